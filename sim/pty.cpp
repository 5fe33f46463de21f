// Pseudo-terminals for the simulated serial ports (see pty.h).
#include "sim/pty.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nebsim {

// Each failure path builds its error text before PtyClose, since closing may change errno, and
// leaves both descriptors at -1. Pass a closed Pty: descriptors already in it would be overwritten
// and leaked.
int PtyOpen(Pty& p, speed_t speed, std::string& error) {
  p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    PtyClose(p);
    return 0;
  }
  char name[128];
  if (ptsname_r(p.master, name, sizeof name) != 0) {
    error = "cannot name the pseudo-terminal";
    PtyClose(p);
    return 0;
  }
  p.slaveName = name;
  p.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (p.slave < 0) {
    error = "cannot open " + p.slaveName + ": " + std::strerror(errno);
    PtyClose(p);
    return 0;
  }
  termios t{};
  // Without raw mode the slave's line discipline would echo the simulator's own bytes back to the
  // master and translate control characters.
  if (tcgetattr(p.slave, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(p.slave, TCSANOW, &t);
  }
  // A non-blocking master lets a write into a full buffer return at once, so the serving thread
  // can't hang while holding its lock.
  int fl = fcntl(p.master, F_GETFL);
  fcntl(p.master, F_SETFL, fl | O_NONBLOCK);
  return 1;
}

// Resetting to -1 makes a repeated call harmless.
void PtyClose(Pty& p) {
  if (p.slave >= 0) close(p.slave);
  if (p.master >= 0) close(p.master);
  p.slave = p.master = -1;
}

int PtyLink(const std::string& target, const std::string& link, std::string& error) {
  // A new link under a temporary name renamed over the old one, so a stale link is replaced in one step.
  std::string tmp = link + ".new";
  // symlink refuses an existing name, so a leftover temporary link has to go first.
  unlink(tmp.c_str());
  if (symlink(target.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), link.c_str()) != 0) {
    error = "cannot link " + link + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return 0;
  }
  return 1;
}

// On failure out keeps its earlier values.
int PtyLineSettings(int fd, LineSettings& out) {
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return 0;
  static constexpr struct {
    speed_t code;
    long baud;
  } SPEEDS[] = {{B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200},
                {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  speed_t s = cfgetospeed(&t);
  // A speed outside the table stays negative, so code 7 would read as -7 and can't pass for a
  // listed baud rate.
  out.speed = -static_cast<long>(s);
  for (const auto& e : SPEEDS)
    if (e.code == s) out.speed = e.baud;
  switch (t.c_cflag & CSIZE) {
    case CS5: out.bits = 5; break;
    case CS6: out.bits = 6; break;
    case CS7: out.bits = 7; break;
    default: out.bits = 8; break;
  }
  out.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
  out.stop = (t.c_cflag & CSTOPB) ? 2 : 1;
  return 1;
}

// CheckLine detects changes by comparing this text, so all four settings must appear in it.
std::string LineSettingsText(const LineSettings& s) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%ld %d%c%d", s.speed, s.bits, s.parity, s.stop);
  return buf;
}

}  // namespace nebsim
