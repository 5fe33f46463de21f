// The two serial ports of the controller: "/dev/ttyS2" carries the instrument bus, "/dev/ttyS1" the
// remote line to a PC. Opening, line parameters, draining, byte and block writes, reads and closing; no
// protocol lives here. A closed port has a negative descriptor and every operation on it does nothing.
#include "core/serial.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "core/fault_log.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/platform.h"

int FD_TTY = -1;
int FD_REMOTE_TTY = -1;

namespace {

constexpr tcflag_t BUS_PORT_CFLAG = 0x8000;  // the bus port's extra control-mode bit of the board's driver
constexpr int PIECE = 20;                    // block writes go out in pieces so the modules are not overrun
constexpr int WRITE_STALL_POLLS = 100;       // 100 x 10 ms without progress: the peer is gone, give up

struct Speed {
  int baud;
  speed_t code;
};
constexpr Speed SPEEDS[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                            {19200, B19200},   {38400, B38400},   {57600, B57600},   {230400, B230400},
                            {460800, B460800}, {921600, B921600}};

speed_t SpeedCode(int baud) {
  for (const Speed& s : SPEEDS) {
    if (s.baud == baud) return s.code;
  }
  return B115200;
}

// Writes every byte: a non-blocking port that is momentarily full waits (bounded) instead of dropping
// the rest of a frame.
void WriteAll(int fd, const uint8_t* bytes, size_t size) {
  int stalls = 0;
  while (size > 0) {
    ssize_t n = PlatformWrite(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      stalls = 0;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    if (++stalls > WRITE_STALL_POLLS) return;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 10);
  }
}

void OpenAndSet(const char* path, int* fd) {
  *fd = ComPortOpen(path, O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
  ComPortSetParameters(*fd, 115200, 8, 1, 0);
}

}  // namespace

int ComPortInit() {
  OpenAndSet("/dev/ttyS2", &FD_TTY);
  OpenAndSet("/dev/ttyS1", &FD_REMOTE_TTY);
  PlatformSleepMs(10);
  ComPortFlush(FD_TTY);
  ComPortFlush(FD_REMOTE_TTY);
  PlatformSleepMs(100);
  return 1;
}

int ComPortOpen(const char* path, int flags, int mode) {
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  // Close-on-exec: the web server and busybox children never hold the bus or the remote line.
  int fd = mapped[0] ? open(mapped, flags | O_CLOEXEC, mode) : -1;
  if (fd < 0) LogF(2, "Not open : %s (ComPortOpen)", path ? path : "");
  PlatformSleepMs(10);
  return fd;
}

void ComPortMakeTermios(struct termios* t, int fd, int speed, int dataBits, int stopBits, int parity) {
  // VMIN and VTIME stay as the port had them.
  t->c_iflag = IGNBRK;
  t->c_oflag = 0;
  t->c_lflag = 0;
  t->c_cflag = CREAD | CLOCAL | (dataBits == 7 ? CS7 : CS8);
  if (stopBits == 2) t->c_cflag |= CSTOPB;
  if (parity == 2) t->c_cflag |= PARENB | PARODD;
  if (parity == 3) t->c_cflag |= PARENB;
  if (fd == FD_TTY) t->c_cflag |= BUS_PORT_CFLAG;
  speed_t code = SpeedCode(speed);
  cfsetispeed(t, code);
  cfsetospeed(t, code);
}

int ComPortSetParameters(int fd, int speed, int dataBits, int stopBits, int parity) {
  if (fd < 0) return 1;
  termios t{};
  int ok = tcgetattr(fd, &t) == 0;
  if (ok) {
    ComPortMakeTermios(&t, fd, speed, dataBits, stopBits, parity);
    ok = PlatformSetTermios(fd, &t) == 0;
  }
  if (!ok) Log("Com Port Set Parameters Error.", 2);
  tcflush(fd, TCIFLUSH);
  return 1;
}

int ComPortFlush(int fd) { return ComPortFlushNoted(fd, 0); }

int ComPortFlushNoted(int fd, int device) {
  if (fd < 0) return 1;
  int count = 0;
  uint8_t byte = 0;
  while (ComPortReceiveChar(fd, &byte)) {
    ++count;
    if (count > 99) {
      tcflush(fd, TCIFLUSH);
      break;
    }
  }
  if (count == 0) {
    FaultEnd(device, FAULT_FLUSH, nullptr);
    return 1;
  }
  char line[80];
  if (count > 99) {
    // The start line of the fault is the first of the three lines; the other two come with it.
    Format(line, sizeof line, "%s %d", "Too many characters on rx! (ComPortFlush)", count);
    if (FaultNote(device, FAULT_FLUSH, line)) {
      LogInt("Last character (ComPortFlush):", byte, 2);
      LogInt("Flush com port! (ComPortFlush)", count, 2);
    }
    return 1;
  }
  Format(line, sizeof line, "%s %d", "Flush com port! (ComPortFlush)", count);
  FaultNote(device, FAULT_FLUSH, line);
  return 1;
}

int ComPortDrain(int fd) {
  if (fd >= 0) tcdrain(fd);
  return 1;
}

int ComPortSendChar(int fd, uint8_t byte) {
  if (fd >= 0) WriteAll(fd, &byte, 1);
  return 1;
}

int ComPortSendString(int fd, const uint8_t* bytes, int length) {
  if (fd < 0 || bytes == nullptr) return 1;
  for (int offset = 0; offset < length; offset += PIECE) {
    int piece = (length - offset < PIECE) ? length - offset : PIECE;
    WriteAll(fd, bytes + offset, static_cast<size_t>(piece));
    if (piece == PIECE) PlatformSleepMs(1);
  }
  return 1;
}

int ComPortReceiveChar(int fd, uint8_t* byte) {
  if (fd < 0 || byte == nullptr) return 0;
  return read(fd, byte, 1) == 1 ? 1 : 0;
}

int ComPortClose(int fd) {
  if (fd >= 0) close(fd);
  return 0;
}

int ComPortExit() {
  ComPortClose(FD_TTY);
  ComPortClose(FD_REMOTE_TTY);
  FD_TTY = -1;
  FD_REMOTE_TTY = -1;
  return 1;
}

int ComPortGetState(int fd) { return fd >= 0 ? 1 : 0; }
