// Pseudo-terminals for the simulated serial ports: creation, links in the unit root, line settings.
#pragma once

#include <string>
#include <termios.h>

namespace nebsim {

// One pty. The simulator keeps its own descriptor of the slave open, so the master never sees a hang-up while
// the controller closes and reopens its end, and the line settings stay readable.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;
};

// Opens a pty with the slave in raw mode at the given speed; returns 1, or 0 with the reason.
int PtyOpen(Pty& p, speed_t speed, std::string& error);
void PtyClose(Pty& p);
// Makes link point at target, replacing whatever was there; returns 1, or 0 with the reason.
int PtyLink(const std::string& target, const std::string& link, std::string& error);

// The line settings that must agree at both ends of a cable: speed, data bits, parity, stop bits.
struct LineSettings {
  long speed = 0;
  int bits = 8;
  char parity = 'N';
  int stop = 1;
  bool operator==(const LineSettings& o) const {
    return speed == o.speed && bits == o.bits && parity == o.parity && stop == o.stop;
  }
};
int PtyLineSettings(int fd, LineSettings& out);
std::string LineSettingsText(const LineSettings& s);  // "9600 8N1"

}  // namespace nebsim
