// The external power source VS7 (mode-1 frames with a message layout of its own and two-byte values) and
// the coupling I/O module (plain ASCII commands at 9600 baud on the bus port, switched down and back
// around every exchange).
#pragma once

#include <cstdint>

// One source: two inside POWER (one per input); the runs that drive a source of their own keep theirs.
struct VS7State {
  uint8_t running;      // 1 after an acknowledged START; 0 after an acknowledged STOP or an "off" status
  uint8_t answerState;  // 0 regarded as disconnected (failures no longer logged); 1 after any answer
  int32_t address;      // 16 bits used
  int32_t mode;         // VS7Mode
  int32_t polarity;     // 0 AC, 1 positive DC, 2 negative DC (set by VS7Start)
  int32_t frequency;    // Hz; 0 DC
  int32_t voltage;      // V (rms for AC, signed for DC)
  int32_t currentLimit;
  int32_t statusValue1;
  int32_t statusValue2;
};

// VS7Mode: the source's stored programs, and the user level sent as program 8 with the record's values.
enum VS7Mode : int32_t {
  VS7_MODE_230V_50HZ = 1,
  VS7_MODE_115V_60HZ = 2,
  VS7_MODE_115V_400HZ = 4,
  VS7_MODE_230V_17HZ = 8,
  VS7_MODE_USER = 0x1008,
};

// VS7Command numbers.
enum VS7Command : int {
  VS7_START = 1,
  VS7_STOP = 2,
  VS7_TSTP = 3,
  VS7_STAT = 4,
  VS7_CDAT = 5,
  VS7_SDAT = 6,
  VS7_LSDAT = 7,
  VS7_DSDAT = 8,
};

// VS7StatusCode: the result of VS7Status (bits, so that VS7StopIfCondition takes a mask of them).
enum VS7StatusCode : int {
  VS7_STATUS_OK = 1,         // output as requested
  VS7_STATUS_OTHER = 2,      // another output, or stopped after an error the source reported
  VS7_STATUS_OFF = 4,        // output off
  VS7_STATUS_NO_ANSWER = 8,
};

constexpr int VS7_HEADER_SIZE = 9;     // 0x01, address high and low, the command word, "?" or ":"
constexpr int VS7_REPLY_SIZE = 256;    // a caller's reply buffer
constexpr int VS7_TIMEOUT_TICKS = 10;
constexpr int VS7_TSTP_VALUES = 17;

// One exchange. payload may be null; length 0 takes its string length. With a reply buffer
// (VS7_REPLY_SIZE bytes, cleared first) the command is a query and the reply data after the echoed
// header is copied into it by length. Returns 1 (query answered), 6 (ACK), 21 (NAK) or 0.
int VS7(int address, int command, const uint8_t* payload, uint8_t* reply, int length);
int VS7Start(VS7State* s);
int VS7Stop(VS7State* s);
int VS7Status(VS7State* s);
// Stops the source when its status has a bit of mask (VS7StatusCode bits); 1 when a STOP was sent.
int VS7StopIfCondition(VS7State* s, int mask);
// STAT to the address of the input's setting; 1 answered, 8 no answer (nothing logged).
int VS7IsConnected(int input);
// Seconds after a START before the output can be used.
int VS7GetTimeToWaitStartInSec(const VS7State* s);
int VS7InitData(VS7State* s);
// The TSTP form of a user level: peak voltage and 0.1 Hz for AC, the signed voltage and 0 for DC.
int VS7ParametersToTSTP(int voltage, int frequency, int* voltageOut, int* frequencyOut);
// Writes value as high byte, ";", low byte, ";"; returns the position after it.
uint8_t* VS7ParameterToString(int value, uint8_t* buffer);
int VS7String2BToParameter(const uint8_t* s);
int VS7String1BToParameter(const uint8_t* s);

// Coupling I/O module addresses the controller writes itself.
constexpr int ECM_PFS_MODULE = 6;  // the PFS outputs, channel 0
constexpr int ECM_ANSWER_SIZE = 6;  // "@" and four hexadecimal digits

// One exchange: the port to 9600 baud, the text, the answer ("@" and four characters) when answer is not
// null, the port back at 115200 baud. 1, or 0 when an awaited answer did not come.
int ECMSendReceive(const char* command, char* answer);
int ECMSendReset();
int ECMSendNewAddress(int oldAddress, int newAddress);
int ECMSendValue(int address, int channel, int value);
int ECMSendDigOut(int address, int value);
// Reads a register; 1 with the value (0 to 255) when the answer came and named the module, else 0.
int ECMAsk(int address, int reg, int* value);
// The remote pass-through: 1 when a command was sent, 0 when the text was refused.
int ECMCommand(const char* text);
