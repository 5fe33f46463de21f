// The DC voltage dip test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts),
// messages.cpp (the messages to the dip, basis and coupling I/O modules, built from the run record).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/protocol_page.h"
#include "execution/run_loop.h"
#include "modes/mains/common/run_screens.h"

struct RemoteRequest;

extern const TestModeOperations DIPDC_MODE;

// Parameter ids of DIPDC_VARS.
enum DipDCParameterId : int32_t {
  DIPDC_MODE_ID = 501,     // "Short Int.", "Volt dips", "Volt var.", "PFS"
  DIPDC_NOMINAL = 502,     // V
  DIPDC_LEVEL = 503,       // % of the nominal voltage during a dip
  DIPDC_HIGH_Z = 504,      // "on", "off"
  DIPDC_TEST_TIME = 505,   // s
  DIPDC_DURATION = 506,    // ms of one dip
  DIPDC_REPETITION = 507,  // s between two dips
  DIPDC_TRIGGER = 508,     // "auto", "man"
  DIPDC_RAMP_KIND = 509,   // "No Ramp", "Duration"
  DIPDC_RAMP_START = 510,  // one record per variant: level (%) and duration (ms)
  DIPDC_RAMP_STOP = 511,
  DIPDC_RAMP_STEP = 512,
  DIPDC_RAMP_COUNT = 513,  // dips per ramp step
};
constexpr int DIPDC_VAR_COUNT = 16;

// List positions of the choice parameters.
enum DipDCMode { DIPDC_SHORT_INT = 1, DIPDC_VOLT_DIPS, DIPDC_VOLT_VAR, DIPDC_PFS };
enum DipDCOnOff { DIPDC_ON = 1, DIPDC_OFF };
enum DipDCTrigger { DIPDC_TRIGGER_AUTO = 1, DIPDC_TRIGGER_MAN };
enum DipDCRampKind { DIPDC_RAMP_NONE = 1, DIPDC_RAMP_DURATION };
// The variants of the ramp ids.
enum DipDCRampVariant { DIPDC_VARIANT_LEVEL = 0, DIPDC_VARIANT_DURATION };

// The range of the nominal voltage, which the dip voltage must keep too.
constexpr int32_t DIPDC_VOLTAGE_MIN = 10;
constexpr int32_t DIPDC_VOLTAGE_MAX = 300;

// menus
enum DipDCMenu : int32_t {
  DIPDC_MENU_MAIN = 501, DIPDC_MENU_RAMP, DIPDC_MENU_RUNNING, DIPDC_MENU_RESULT,
  DIPDC_MENU_PWR1_NOT_DC,     // 505: input 1 is no DC supply
  DIPDC_MENU_PWR2_NOT_DC,     // 506: input 2 is no DC supply
  DIPDC_MENU_LEVEL,           // 507: the dip voltage outside the nominal range
  DIPDC_MENU_PWR1_WRONG,      // 508: input 1 away from the nominal voltage
  DIPDC_MENU_UNUSED,          // 509: no check selects it
  DIPDC_MENU_NO_VS7_2,        // 510: no VS7 source on input 2
  DIPDC_MENU_PWR1_NOT_0V,     // 511: a voltage on input 1 without a source
  DIPDC_MENU_PWR2_NOT_0V,     // 512
  DIPDC_MENU_PWR1_NO_VOLTAGE, // 513: mains on input 1 without a voltage
  DIPDC_MENU_PWR2_NO_VOLTAGE, // 514
  DIPDC_MENU_NO_VS7_1,        // 515: no VS7 source on input 1
};

extern Variable DIPDC_VARS[DIPDC_VAR_COUNT];

// row.cpp
int DipDCInitVars();
int DipDCInit();
int DipDCExit();
Variable* DipDCGetVariable(int id);
// The record of a ramp id in a given variant (any other id: as DipDCGetVariable).
Variable* DipDCGetVariant(int id, int variant);
int DipDCTestVariable(int id);
// The nominal voltage times the level against the range of the nominal voltage: 1 when allowed. The
// allowed dip voltage (V) and level (%) go to the arguments that are not null.
int DipDCGetLevelLimit(int32_t* voltage, int32_t* level);
// nominal (parameter 502) and the input 2 voltage that sets the level (503); null leaves that one.
int DipDCSetVoltages(const int32_t* nominal, const int32_t* voltage2);
// The VS7 DC voltages (general settings 9 and 10) from the nominal voltage and a level (null: 503).
int DipDCSetVS7Voltages(const int32_t* level);
int DipDCGetVoltages(int32_t* nominal, int32_t* level);
// List position of a choice parameter, value of another.
int DipDCPosition(int id);
int32_t DipDCValue(int id);

// menus.cpp
int DipDCVariableModif(ControllerContext* ctx);
int DipDCGetLcdvars(ControllerContext* ctx);
int DipDCGetLcdscreen(ControllerContext* ctx);
int DipDCActualizeMenu(ControllerContext* ctx);
int DipDCMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int DipDCRemote(RemoteRequest* request);

// The run record, filled by DipDCRunInit and shared by the run, its screens and its protocol rows. It starts
// with the run loop's record: the elapsed seconds, the end code, the first EUT failure (its failure code) and
// the shut-down flag are there.
enum DipDCRunState { DIPDC_STATE_START = 1, DIPDC_STATE_RUNNING = 3, DIPDC_STATE_WAIT_TRIG = 4, DIPDC_STATE_END = 6 };
struct DipDCRunRecord {
  RunRecord run;
  // The mode's own state (the run loop's stays at 1 all through, so that "ST" answers "B").
  int32_t state;
  int32_t level;         // %: 0 in "Short Int." and "PFS"
  int32_t duration;      // ms, the ramped value while a duration ramp runs
  char levelArrow;       // ' ', or the panel's up (0xA6) or down (0xA7) glyph
  char durationArrow;
  int32_t manualDips;
  int32_t utest;         // V: the nominal voltage with a VS7 source on input 1, else measured; never 0
  int32_t testTime;      // s
  int32_t mode;          // DipDCMode
  int32_t repetition;    // s
  int32_t trigger;       // DipDCTrigger
  int32_t highZ;         // DipDCOnOff
  int32_t failAction;    // position of the general fail action
  uint8_t beepFail;
  uint8_t beepTrigger;
  MainsResult result;    // end code, level, seconds, duration (begin and end unused)
  RampRecord ramp;       // RAMP_DIP_DURATION or RAMP_NONE
  // The timing of the loop: start of the timed part, ticks run and ticks waited for TRIG.
  uint32_t t0, runTicks, pauseTicks;
  int32_t started;       // the dip module has the test
  int32_t beepDone;      // the beep of the current repetition is given
};
extern DipDCRunRecord DIPDC_RUN;

// messages.cpp: the run record's messages and the pure parts of the run.
// The 19 values of the dip module's 'V' message with the whole test description.
int DipDCRunValues(const DipDCRunRecord* r, int32_t (&values)[19]);
// The ticks of one dip that the '1' start message takes off the repetition: the duration, or the ramp's start.
int32_t DipDCRunDipTicks(const DipDCRunRecord* r);
// The PFS output word of the dip module's power-fail switch state (its sixth RECEI value), during the
// run and at its end.
int DipDCPfsOutput(int32_t switchState, int atEnd);
// The ramp from the parameters; 1.
int DipDCRunRamp(DipDCRunRecord* r);
// The ramped duration at a run time in seconds; 1 (0 for a ramp kind it does not handle).
int DipDCRunRampIncrement(DipDCRunRecord* r, int32_t seconds);
// Copies the values of the moment into the result block while it holds no end yet, or for an EUT failure.
int DipDCRunCopyResult(DipDCRunRecord* r, int32_t endCode, int32_t seconds);
// The readiness check: 1 ready, else the not-ready menu.
int DipDCRunReadiness(const DipDCRunRecord* r);
// Fills the record from the parameters, the general settings and the measured inputs; sets the running
// menu; 1 ready, or the not-ready menu.
int DipDCRunInit(DipDCRunRecord* r, ControllerContext* ctx);
// The supervision of the two inputs: 0 within their windows, else the end code.
int32_t DipDCInputCheck(const DipDCRunRecord* r, int32_t input1, int32_t input2);

// run.cpp
int DipDCRun(ControllerContext* ctx);
int DipDCRunSendInterface(ControllerContext* ctx, DipDCRunRecord* r, int32_t seconds, int32_t endCode, int32_t state);
int DipDCRunGetResults(DipDCRunRecord* r, ControllerContext* ctx);

// protocol.cpp; the result heading of the run in progress (DIPDC_RUN), the other rows of a record. Each
// writes nothing while protocols are off.
int DipDCRunLogTopTab();
int DipDCRunLogParameters(const DipDCRunRecord* r);
int DipDCRunLogTopTab(const DipDCRunRecord* r);
int DipDCRunLogFailedLine(const DipDCRunRecord* r, int32_t seconds);
int DipDCRunLogMarkLine(const DipDCRunRecord* r, int32_t seconds);
int DipDCRunLogTestEnd(const DipDCRunRecord* r, int32_t endCode, int32_t seconds);

// texts.cpp: DipDCStringStruct, the mode's texts of the current language.
enum DipDCTextCount { DIPDC_TEXT_COUNT = 24 };
extern const char* DipDCStringStruct[DIPDC_TEXT_COUNT];
int DipDCStringInit(int language);
int DipDCStringLoadML3(int language);
int DipDCStringLoadML4(int language);
int DipDCStringLoadML5(int language);
int DipDCStringLoadML6(int language);
int DipDCStringLoadMS(int language);
int DipDCStringLoadHL(int language);
const char* DipDCStringGet(int id, int group);
const char* DipDCStringGetML3(int id);
const char* DipDCStringGetML4(int id);
const char* DipDCStringGetML5(int id);
const char* DipDCStringGetML6(int id);
const char* DipDCStringGetMS(int id);
const char* DipDCStringGetHL(int id);
