// The dip module as the mains test runs drive it: its code sets (the dip kind of the "V" message, the basis
// module's dip mode, the status character and the end code each one sets), the supervision of its status
// during a run, and the run's messages to it (the test description, the start with the pause between two
// dips, the stop). Each mode fills the values from its own record; the dip-module driver of bus/drivers
// sends them.
#pragma once

#include <cstdint>

#include "bus/drivers/modules.h"

// DipModeCode: the first value of the "V" message.
enum DipModeCode : int32_t {
  DIP_CODE_IN_PERIOD = 1,  // dips inside one mains period
  DIP_CODE_PERIODS = 2,    // dips of more than one period
  DIP_CODE_DC = 3,         // DC dips
  DIP_CODE_OPTION = 4,     // the fixed interruption of "Option 3.2"
};

// BasisDipMode: the value of the basis module's "M" command.
enum BasisDipMode : int {
  BASIS_DIP_OFF = 0,     // the basis module switches EUT power alone
  BASIS_DIP_SWITCH = 1,  // the dip module switches the EUT between PWR1 and PWR2
  BASIS_DIP_SECOND = 2,  // the same with a second dip in each period
};

// RunEndCode reasons of the dip runs (low byte the pop-up).
enum DipRunEndCode : int32_t {
  DIP_END_VARIAC_FAULT = 0x05FF,       // the variac still works after 3 s
  DIP_END_TRIGGER_TIMEOUT = 0x08FE,    // no TRIG for 100 s
  DIP_END_NO_SYNC = 0x0BFF,            // status "1"
  DIP_END_MODULE = 0x0EFF,             // a message refused, status "E" or an unlisted status
  DIP_END_COMMUNICATION = 0x14FF,      // status "6"
  DIP_END_BAD_PARAMETERS = 0x15FF,     // status "5"
  DIP_END_PWR1 = 0x16FF,               // status "2", "4", "7"; the hand-over of EUT power failed
  DIP_END_PWR2 = 0x17FF,               // status "3"
};

// The end code a status character sets: 0 for "0"; "8" (no temperature sensor) and "9" (over-temperature)
// count only when the module has the sensor (sensorFitted), else 0.
int32_t DipModuleStatusEndCode(char status, int sensorFitted);

// One status read of a run: STAT, the three state characters kept in state; the end code the module's
// state sets (0 while all is well). The log lines begin with runName ("DIP AC Run"): "<name> Error 1 <code
// of the status character>" and "<name> Error 2" for a module error. No reply: 0 (the driver logs it).
int32_t DipModuleSupervise(const char* runName, char (&state)[DIP_STATUS_CHARS]);

// The test description ("V" and its values); 1 when acknowledged.
int DipModuleSendValues(const int32_t (&values)[DIP_SEND_VALUES]);
// Starts the dips ("1"): the pause between two dips in ticks, repetition x 100 less the dip's ticks, never
// below 0; 1 when acknowledged.
int DipModuleStartDips(int32_t repetitionSeconds, int32_t dipTicks);
// Stops the dips ("0"); when that is refused, the module's STOP. 1 when one of them was acknowledged.
int DipModuleStopDips();
