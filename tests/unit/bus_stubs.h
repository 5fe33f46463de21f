// Stand-ins for the bus tests and the bus fuzz target: the log (captured in memory), the serial
// port operations and the identity globals.
#pragma once

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "core/serial.h"
#include "platform/platform.h"

inline std::vector<std::string> LOG_LINES;  // "level|text" of every line logged while LOG_VALID was set

// STUB (owned elsewhere): the log, the serial port operations and the identity globals stand in
// here, weak, until the process core and the serial ports are merged; the real ones win then.
__attribute__((weak)) uint8_t LOG_VALID = 1;
__attribute__((weak)) uint8_t LOG_SLAVE = 0;
__attribute__((weak)) int FD_TTY = -1;
__attribute__((weak)) char DEVICE_FULL_NAME[41] = "NEB7200";
__attribute__((weak)) char SERIALNB[5] = "0000";
__attribute__((weak)) uint32_t ETHERNET_NUMBER = 0;
__attribute__((weak)) int Log(const char* message, int level) {
  if (LOG_VALID) LOG_LINES.push_back(std::to_string(level) + "|" + message);
  return 1;
}
__attribute__((weak)) int LogF(int level, const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  return Log(line, level);
}
__attribute__((weak)) int ComPortSendString(int fd, const uint8_t* bytes, int length) {
  if (fd < 0) return 1;
  for (int i = 0; i < length; i += 20) {
    int n = length - i < 20 ? length - i : 20;
    PlatformWrite(fd, bytes + i, static_cast<size_t>(n));
    if (n == 20) PlatformSleepMs(1);
  }
  return 1;
}
__attribute__((weak)) int ComPortReceiveChar(int fd, uint8_t* byte) {
  return fd >= 0 && read(fd, byte, 1) == 1 ? 1 : 0;
}
__attribute__((weak)) int ComPortFlush(int fd) {
  uint8_t b;
  int n = 0;
  while (fd >= 0 && read(fd, &b, 1) == 1) ++n;
  if (n) LogF(2, "%s %d", "Flush com port! (ComPortFlush)", n);
  return 1;
}

