// EUT power: record, settings, switching and supervision.
#pragma once

#include <cstdint>

#include "core/context.h"

// The EUT power record: who switches, which input feeds the EUT, the settings copied from the general
// table and the last measurements of the basis module.
struct PowerStruct {
  int32_t hand;
  uint8_t switchState;
  uint8_t relayState;
  uint8_t activeInput;
  int32_t sourceType1;
  int32_t sourceType2;
  int32_t onAngle;
  int32_t offAngle;
  int32_t automaticPower;
  int32_t minutesBefore;
  int32_t minutesAfter;
  int32_t autoStopDeadline;
  int32_t input1Voltage;
  int32_t input1Frequency;
  int32_t negativeDc;
  int32_t input2Voltage;
  int32_t input2Frequency;
  int32_t variacInputVoltage;
  int32_t variacInputFrequency;
  int32_t variacOutputVoltage;
  int32_t eutVoltage;
  int32_t nVoltage;
  int32_t eutCurrent;  // 0.1 A
  int32_t variacSelection;  // 1 internal, 2 external
  int32_t currentLimit;
  char relayMode;
  int32_t pollCounter;
  int32_t lastVariacLevel;
  int32_t lastCouplingOutput;
};
extern PowerStruct POWER;

int PowerInit(ControllerContext* ctx);
int PowerPolling(ControllerContext* ctx);
int PowerSet(ControllerContext* ctx, int target);
// Copies the power settings of the general table into POWER.
int PowerGetMenuValues(ControllerContext* ctx);
// The active EUT power input of the power record (0 when EUT power is off).
int PowerActiveInput();
// Sets the variac output level (rate in V/s); 0 when no variac is connected.
int PowerSetVariac(int level, int rate);
