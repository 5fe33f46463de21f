// Generator module drivers: the EFT, surge, dip, common-mode, short-disturbance and ESD modules. Each
// turns its request record into the text of a SEND message, reads the STAT and RECEI replies into
// integers and stops its module (the shared pattern is bus/drivers/module_driver.h).
#pragma once

#include <cstdint>

constexpr int EFT_SEND_VALUES = 15;
constexpr int SURGE_SEND_VALUES = 13;
constexpr int DIP_SEND_VALUES = 19;
constexpr int CM_SEND_A = 8;
constexpr int CM_SEND_B = 29;
constexpr int CM_MESSAGE_VALUES = CM_SEND_A + CM_SEND_B;
constexpr int CSHORT_SEND_VALUES = 10;

constexpr int EFT_STATUS_VALUES = 6;
constexpr int SURGE_STATUS_VALUES = 6;
constexpr int CM_STATUS_VALUES = 5;
constexpr int CSHORT_STATUS_VALUES = 2;
constexpr int DIP_STATUS_CHARS = 3;  // state, status character, power character
constexpr int SURGE_RECEIVE_VALUES = 2;
constexpr int DIP_RECEIVE_VALUES = 6;
constexpr int CSHORT_RECEIVE_VALUES = 5;

constexpr int32_t SURGE_PEAK_MAX = 9000;  // peak voltage and current of the last pulse
constexpr int32_t CSHORT_FIRST_MAX = 350;
constexpr uint32_t ESD_STATUS_ERROR = 0xF00;  // any of these bits in the ESD status word is an error
constexpr int ESD_PULSES_MAX = 20;
constexpr int ESD_PULSE_BYTES = 5;

// Request records of SEND: the letter picks the message (modules.cpp holds each module's table).
struct EftSendRecord {
  char command;
  int32_t value;  // the long value
  int32_t values[EFT_SEND_VALUES];
};

struct SurgeSendRecord {
  char command;
  int32_t value;
  int32_t values[SURGE_SEND_VALUES];
};

struct DipSendRecord {
  char command;
  int32_t value;
  char power;  // "W": "0" off, "1" input 1, "2" input 2, "N" and "X" give the switching up
  char pfs;    // "X": "0", "1", "2"
  int32_t values[DIP_SEND_VALUES];
};

struct CmSendRecord {
  char command;
  int32_t value;
  int32_t a[CM_SEND_A];  // A1 to A8; A4 goes out as the long it is on the board
  int32_t notSent[2];
  int32_t b[CM_SEND_B];  // B1 to B29
};

struct CShortSendRecord {
  char command;
  int32_t value;  // not sent: the unit takes no long value
  int32_t values[CSHORT_SEND_VALUES];
  int32_t vs7Output[2];  // the output pair of the VS7 source
};

// The ESD module's pulse list: for each kept pulse two 16-bit values and a byte.
struct EsdPulseList {
  int32_t count;
  int32_t first[ESD_PULSES_MAX];
  int32_t second[ESD_PULSES_MAX];
  int32_t byte[ESD_PULSES_MAX];
};

// Status and receive: 1 when a reply frame came (values may be null), else 0. Send and stop: 1 on ACK.
int EftModuleAskStatus(int32_t* values);
int EftModuleP3Send(const EftSendRecord* record);
int EftModuleP3Stop();
int EftModuleSendType(char letter, int32_t value);

int SurgeModuleAskStatus(int32_t* values);
int SurgeModuleP3Send(const SurgeSendRecord* record);
// Peak voltage and current of the last pulse, as magnitudes of at most SURGE_PEAK_MAX; zeros when none
// came. Needs values.
int SurgeModuleP3Receive(int32_t* values);
int SurgeModuleP3Stop();
int SurgeModuleSendType(char letter, int32_t value);

// The characters at positions 0, 2 and 4 of the reply into state (may be null); those the reply lacks
// keep what state held.
int DipModuleAskStatus(char* state);
int DipModuleP3Send(const DipSendRecord* record);
int DipModuleP3Receive(int32_t* values);
int DipModuleP3Stop();
int DipModuleSendStart(int32_t value);
int DipModuleSendStop();
int DipModuleSendTrig();
int DipModulePower(char command);
int DipModuleSetPFSState(int state);
// Bit n (from 1) of the dip module's hardware-modification word; 0 without the module or the word.
int DipModuleECO_HwMod(int bit);

int CmModuleAskStatus(int32_t* values);
int CmModuleP3Send(const CmSendRecord* record);
int CmModuleP3Stop();
int CmModuleSendType(char letter, int32_t value);

int CShortModuleAskStatus(int32_t* values);
int CShortModuleP3Send(const CShortSendRecord* record);
// The first value is kept in 0 to CSHORT_FIRST_MAX; zeros when none came. Needs values.
int CShortModuleP3Receive(int32_t* values);
int CShortModuleSendType(char letter, int32_t value);
int CShortModuleSendVS7Output(int32_t first, int32_t second);

// The status word from the first three characters of the reply; 0 when no reply came.
uint32_t EsdModuleAskStatus();
int EsdModuleP3Send(char letter, int32_t number, const char* text);
// A reply shorter than its pulse count says fails with the count 0. list may be null.
int EsdModuleP3Receive(EsdPulseList* list);
int EsdModuleP3Stop();
