// The two serial ports: "/dev/ttyS2" (instrument bus) and "/dev/ttyS1" (remote line).
#pragma once

#include <cstdint>

struct termios;

extern int FD_TTY;
extern int FD_REMOTE_TTY;

int ComPortInit();
int ComPortOpen(const char* path, int flags, int mode);
int ComPortSetParameters(int fd, int speed, int dataBits, int stopBits, int parity);
// The line settings that ComPortSetParameters applies, written into t (control characters untouched).
void ComPortMakeTermios(struct termios* t, int fd, int speed, int dataBits, int stopBits, int parity);
int ComPortFlush(int fd);
// Drains what waits on fd before a request; the bytes are a fault of the module at bus address device
// (the one that answered last), logged when it starts and when a drain finds nothing again.
int ComPortFlushNoted(int fd, int device);
// Waits until what was written has left the port.
int ComPortDrain(int fd);
int ComPortSendChar(int fd, uint8_t byte);
int ComPortSendString(int fd, const uint8_t* bytes, int length);
int ComPortReceiveChar(int fd, uint8_t* byte);
int ComPortClose(int fd);
int ComPortExit();
int ComPortGetState(int fd);
