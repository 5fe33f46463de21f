// EUT power: the record POWER, the power settings copied into it, the switching of EUT power through
// the basis or the dip module, the hand-over of the switching between them, the PFS outputs, the variac
// level, the checks of an input before it is switched on, the periodic supervision, the automatic stop
// after a test, and the texts of the power values that the menus show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/drivers/coupling_io.h"
#include "core/context.h"

// PowerHand: which module switches the EUT.
enum PowerHand : int32_t { POWER_HAND_NONE = 0, POWER_HAND_BASIS = 1, POWER_HAND_DIP = 2 };

// PowerSourceType: the position in the source list of each input (settings 4 and 5).
enum PowerSourceType : int32_t {
  POWER_SOURCE_NO = 1,
  POWER1_SOURCE_MAIN = 2,
  POWER2_SOURCE_VARIAC = 2,
  POWER_SOURCE_VS7 = 3,
  POWER2_SOURCE_MAIN = 4,
};

// PowerTarget, the argument of PowerSet; any other value from 0xF0 up means off.
enum PowerTarget : int {
  POWER_OFF = 0,
  POWER_INPUT1 = 1,
  POWER_INPUT2 = 2,
  POWER_TOGGLE1 = 0xF1,
  POWER_TOGGLE2 = 0xF2,
};

// PowerSet's result when the check of the target refused DC above 110 V on input 1 without a dip module.
constexpr int POWER_SET_DC_REFUSED = 2;

// The EUT power record: who switches, which input feeds the EUT, the settings copied from the general
// table and the last measurements of the basis module.
struct PowerStruct {
  int32_t hand;          // PowerHand
  uint8_t switchState;   // input of the changeover switch (dip module or basis), 0 off
  uint8_t relayState;    // input whose basis relay is closed, 0 off
  uint8_t activeInput;   // the relay state when not 0, else the switch state; 0 EUT power off
  int32_t sourceType1;   // PowerSourceType
  int32_t sourceType2;
  int32_t onAngle;
  int32_t offAngle;
  int32_t automaticPower;  // 1 "on", 2 "off"
  int32_t minutesBefore;
  int32_t minutesAfter;
  int32_t autoStopDeadline;  // tick at which EUT power goes off after a test; 0 none
  int32_t input1Voltage;
  int32_t input1Frequency;  // 9999 none, 0 DC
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
  VS7State vs7Input1;
  VS7State vs7Input2;
  char relayMode;  // '2' with a dip module at start-up, else '3'
  int32_t pollCounter;
  int32_t lastVariacLevel;
  int32_t lastCouplingOutput;  // the value last written to the PFS outputs of the coupling I/O module
};
extern PowerStruct POWER;

// What EUT power shows on the panel and the web mirror, handed down by the controller at start-up
// (ControllerConnectLayers); an entry left null shows nothing. Tests put doubles here.
struct PowerCalls {
  // A power error: pop-up code, top-line message "POWER INPUT FAULT", no fields, the pop-up screen sent.
  void (*showError)(ControllerContext* ctx, int popup);
  // The pop-ups of a starting source (shown alone, without the top-line message), and their end.
  void (*showPopup)(ControllerContext* ctx, int popup);
  void (*endPopup)(ControllerContext* ctx);
  int (*setLed)(int index, char state);
  char (*getLed)(int index);
  int (*sendLeds)();  // the LED command to the panel and the web mirror
};
extern PowerCalls POWER_CALLS;

int PowerInit(ControllerContext* ctx);
// Copies the power settings of the general table into POWER; switches EUT power off when the source of
// the active input changed.
int PowerGetMenuValues(ControllerContext* ctx);
// Switches EUT power (PowerTarget). 1 done, 0 refused or failed, 2 DC refused on input 1 (nothing switched).
// Switching off is never refused and never starts a source.
int PowerSet(ControllerContext* ctx, int target);
int PowerSetErrorInterface(ControllerContext* ctx, int popup);
// Reads the dip and basis modules' states and repairs POWER; 1 when everything agreed.
int PowerGetCurrentPower();
int PowerSwitchHandToDipModule();
int PowerSwitchHandToBasisModule();
// The PFS outputs: the low 6 bits of mask, or the input of state.
int PowerSetPFS(int mask, int state);
// Sets the variac output level; 0 when no variac is connected.
int PowerSetVariac(int level, int rate);
// Basis measurement into POWER; 0 (nothing changed) when the module does not answer.
int PowerGetMeas();
int PowerIsPower1();
int PowerIsPower2();
int PowerIsPowerNo();
int PowerEUTIsDC();
// The active EUT power input of the power record (0 when EUT power is off).
int PowerActiveInput();

// Input checks before switching on: 1 allowed, 0 refused (pop-up shown), 2 DC above 110 V on input 1
// without a dip module.
int Power1TestInput(ControllerContext* ctx);
int Power2TestInput(ControllerContext* ctx);
// Makes the input's source deliver its configured output (state null: the input's record in POWER).
int PowerSetVS7(ControllerContext* ctx, int input, VS7State* state);
// The periodic supervision (every 30 ticks in the main loop; the runs call it in their loops).
int PowerPolling(ControllerContext* ctx);
// The supervision without the automatic stop: the step an operator wait keeps running. 0 when it
// switched EUT power off (the wait then ends).
int PowerSupervision(ControllerContext* ctx);
// The emergency-stop watch the same wait keeps running: asks the basis module's status, and when the
// emergency stop is pressed switches EUT power off and answers 0 (the wait ends). The emergency process
// itself is the main loop's, which reads the same status in its next pass.
int PowerEmergencyStopWatch(ControllerContext* ctx);
int PowerAutoStopBegin();
int PowerAutoStopPolling(ControllerContext* ctx);
// EUT power off, STOP to the source and a wait until its output is off; 1 when it reports off.
int PowerOffStopVS7AndWaitOff(int input, VS7State* state);
// Stops the source when it shows an output; 1 (0 for a bad input without a state).
int PowerStopVS7(int input, VS7State* state);
// EUT power off, whatever it takes, and every source of an input stopped: the end of the emergency
// process and of the shut-down. 1 when EUT power is off.
int PowerOffAll();

// Texts of the power values (written when text is not null; at least 16 bytes); each returns the first value.
int PowerGetIn1(char* text, size_t size, int* voltage, int* frequency);
int PowerGetIn1U(char* text, size_t size);
int PowerGetIn1F(char* text, size_t size);
int PowerGetIn2(char* text, size_t size, int* voltage, int* frequency);
int PowerGetIn2U(char* text, size_t size);
int PowerGetIn2F(char* text, size_t size);
int PowerGetOut(char* text, size_t size, int* voltage, int* current);
int PowerGetOutU(char* text, size_t size);
int PowerGetOutI(char* text, size_t size);
int PowerGetVarInU(char* text, size_t size);
int PowerGetVarInF(char* text, size_t size);
int PowerGetVariacInput(char* text, size_t size, int* voltage, int* frequency);
int PowerGetVariacOutput(char* text, size_t size, int* voltage, int* frequency);
