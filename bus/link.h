// Link layer of the instrument bus: the byte frame, one request/answer exchange, the addressed
// command message to a slave and the small wrappers every driver talks through, plus the trace of
// the exchanges with one chosen address on standard output.
#pragma once

#include <cstddef>
#include <cstdint>

// Control bytes of the frame and of single-byte answers.
constexpr uint8_t BUS_STX = 0x02;
constexpr uint8_t BUS_ETX = 0x03;
constexpr uint8_t BUS_EOT = 0x04;
constexpr uint8_t BUS_ACK = 0x06;
constexpr uint8_t BUS_NAK = 0x15;

// Frame modes: 1 the external source's variant (sum over STX, length and data, end byte EOT),
// anything else the slaves' variant (sum over the data, end byte ETX).
constexpr int P1_MODE_VS7 = 1;
constexpr int P1_MODE_P2 = 2;

// SlaveReply: the result of an exchange.
enum SlaveReply : int {
  SLAVE_REPLY_FAILED = 0,
  SLAVE_REPLY_FRAME = 1,
  SLAVE_REPLY_ACK = 6,
  SLAVE_REPLY_NAK = 21,
};

// SlaveCommand characters.
enum SlaveCommandChar : char {
  SLAVE_CMD_INIT = '0',
  SLAVE_CMD_STAT = '1',
  SLAVE_CMD_SEND = '2',
  SLAVE_CMD_RECEI = '3',
  SLAVE_CMD_LOADF = '4',
  SLAVE_CMD_STOP = '5',
  SLAVE_CMD_CALIB = '6',
  SLAVE_CMD_SERV = '7',
};

constexpr int P1_BUFFER_SIZE = 256;   // receive buffer: 255 data bytes and a terminating zero
constexpr int P2_HEADER_SIZE = 9;     // address, "SN", five-character word, ":"
constexpr int P2_PAYLOAD_MAX = 246;   // so that the whole message fits the 255 data bytes of a frame
constexpr int P2_REPLY_SIZE = 255;    // a caller's reply buffer: 254 reply bytes and a zero
constexpr int BUS_TIMEOUT_TICKS = 15;
constexpr int BUS_ENV_TIMEOUT_TICKS = 3;
constexpr int BUS_ENV_ADDRESS = 0x60;

// Incremented after every exchange that waited for an answer; the main loop sleeps one tick after a
// pass that did none, so it never spins when every module is absent.
extern uint32_t BUS_WAITED_EXCHANGES;
// The idle pass of every loop that polls the bus: sleeps one tick when BUS_WAITED_EXCHANGES still equals
// waitedBefore (the value noted at the start of the pass).
void BusIdle(uint32_t waitedBefore);

// Builds the frame of data (1 to 255 bytes) into out; returns the frame length, 0 when the data
// length is out of range or out is too small.
int P1FrameBuild(uint8_t* out, size_t outSize, const uint8_t* data, int length, int mode);
int P1ComWrite(int fd, const uint8_t* data, int length, int mode);
// buffer must hold P1_BUFFER_SIZE bytes.
int P1ComRead(int fd, uint8_t* buffer, int timeoutTicks, uint8_t* length, int mode, int singleByte);
// *length: bytes to send on entry, bytes received on return.
int P1SendMessage(int fd, const uint8_t* data, int timeoutTicks, uint8_t* buffer, uint8_t* length, int mode,
                  int singleByte);

// One addressed command. address 0 means "not connected": nothing is sent or logged. payload may be
// null; reply (P2_REPLY_SIZE bytes) may be null; length may be null, else payload length on entry
// (0: text, counted) and reply length on return.
int P2(int address, const void* payload, char command, char* reply, uint8_t* length);

int P3Init(int address, char* reply);
int P3Status(int address, char* reply);
int P3Receive(int address, char* reply, uint8_t* length);
int P3Send(int address, const char* text);
int P3nSend(int address, const uint8_t* data, int n);
int P3Stop(int address);
int P3LoadF(int address, int n);
int P3Calib(int address, int n, char* reply);
int P3Serv(int address, int n, char* reply);

// The two level-2 lines of a SEND to the module at bus address device that was not acknowledged, when
// such failures start (drivers and the panel link too); repeated ones are counted (core/fault_log.h).
int P3LogSendFailure(int device, const uint8_t* data, int n);
