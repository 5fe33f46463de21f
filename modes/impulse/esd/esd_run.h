// The ESD run's record and the pieces of the run that run.cpp and protocol.cpp share: the record filled
// from the parameters, the ramp mirror, the parameter message, the running and result screens and the
// protocol rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "execution/protocol_page.h"
#include "execution/run.h"
#include "execution/run_loop.h"

// The states of the run (the record's run.state).
enum EsdRunState : int32_t {
  ESD_STATE_SEND = 0,         // send the set-up and start the module
  ESD_STATE_CALIBRATION = 1,  // wait for the module's calibration
  ESD_STATE_DISCHARGING = 3,
  ESD_STATE_TRIGGER = 4,      // wait for the trigger
  ESD_STATE_END = 6,
};

// The ESD module's status word: the trigger button, the state nibble, the error bits.
constexpr uint32_t ESD_STATUS_BUTTON = 0x1;
constexpr uint32_t ESD_STATUS_LIMITED = 0x100;
enum EsdModuleState : uint32_t {
  ESD_MODULE_CALIBRATING = 1, ESD_MODULE_DONE = 2, ESD_MODULE_READY = 3, ESD_MODULE_STATE_ERROR = 6,
  ESD_MODULE_NEXT = 7,
};
constexpr uint32_t EsdModuleNibble(uint32_t status) { return (status >> 4) & 0xF; }

// End code of a module fault during the run.
constexpr int32_t ESD_END_MALFUNCTION = 0xDFF;

// Arrow bytes beside the voltage in force.
constexpr char ESD_ARROW_NONE = ' ';
constexpr char ESD_ARROW_UP = '\xA6';
constexpr char ESD_ARROW_DOWN = '\xA7';

struct EsdRunRecord {
  RunRecord run;        // state, end and failure codes, TRIG, shut-down, the screen sent once
  int32_t mark;         // the next protocol row is marked
  uint32_t voltage;     // charge voltage in force, V
  int32_t polarity;     // EsdPolarity
  int32_t pulse;        // number of the last discharge the module reported
  uint8_t result;       // its result byte: 0 made, 3 or 5 none, 4 too early, else an error number
  char arrow;           // ESD_ARROW_*
  int32_t reported;     // the charge voltage the module reported for it, V
  int32_t count;        // discharges to make
  int32_t discharge;    // EsdDischarge
  int32_t interval;     // ms
  int32_t counter;      // EsdCounter
  int32_t trigger;      // EsdTrigger
  int32_t beepTrigger;  // 1 on
  int32_t beepFail;     // 1 on
  int32_t lastCode;     // RunEndCode of the first event the result screen reports; completed while none
  int32_t lastVoltage;  // the reported voltage signed by the polarity at that event
  int32_t lastPulse;
  RampRecord ramp;
  // The loop's own.
  uint32_t status;        // the last usable module status
  int32_t missing;        // passes in a row without a usable status
  uint32_t startTick;     // start of the current interval (of the set-up while it calibrates)
  int32_t elapsed;        // ms of the current interval, as last computed while discharging
  int32_t batchFailed;    // an EUT failure let the run go on: the next rows received carry it
  int32_t failInputSeen;  // the external EUT-fail input as last seen
};

// Fills the record and makes the running screen the current menu, then checks the module: 1 when the run
// may start, else the not-ready menu (206 to 208).
int EsdRunInit(EsdRunRecord* record, ControllerContext* ctx);
// The mode's part of the run's keys.
int EsdRunButtonActions(ControllerContext* ctx, EsdRunRecord* record, int key);
// The parameter message "V" from the record and the ramp (zeros without one); 1 when acknowledged.
int EsdEsdModuleP3SendValues(const EsdRunRecord* record, const RampRecord* ramp);
// The record from the parameters and the general settings (end code and last result completed, nothing
// received yet); the ramp by EsdRunRamp.
void EsdRunFill(EsdRunRecord* record);
// The ramp record and the voltage or polarity it starts with; 1.
int EsdRunRamp(EsdRunRecord* record);
// The ramp mirror after a discharge (and once before the first): the voltage or polarity in force; 1.
int EsdRunRampIncrement(EsdRunRecord* record);
// The text of the parameter message: 14 integers, each followed by a line feed.
void EsdRunValuesText(const EsdRunRecord* record, const RampRecord* ramp, char* text, size_t size);
// Stores code as the last result when none is stored yet or code is an EUT failure; 1 when stored.
int EsdRunCopyResult(EsdRunRecord* record, int32_t code);

// protocol.cpp: screens and protocol rows.
int EsdRunSendInterface(ControllerContext* ctx, EsdRunRecord* record, int32_t elapsedMs, int32_t endCode,
                        int32_t state);
// Fills the result screen (menu 205, built from its field list) from the run's last result.
int EsdRunGetResults(const EsdRunRecord* record, ControllerContext* ctx);
int EsdRunLogParameters(const EsdRunRecord* record);
int EsdRunLogValueLine(const EsdRunRecord* record, int32_t endCode, int32_t* mark);
// The comment of a protocol row.
const char* EsdRunComment(int32_t endCode, int32_t mark, int result, char* buffer, size_t size);
