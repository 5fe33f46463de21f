// The common-mode test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include <cstddef>

#include "bus/drivers/coupling_io.h"
#include "bus/drivers/modules.h"
#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/run_loop.h"

struct RemoteRequest;

extern const TestModeOperations CM_MODE;

// Parameter ids of CM_VARS. The sweep points form one family: for point n (1 to 8) the time is
// CM_POINT_TIME + n - 1, the kHz part CM_POINT_KHZ + n - 1, the Hz part CM_POINT_HZ + n - 1, the voltage
// CM_POINT_VOLTAGE + n - 1 and the switch CM_POINT_SWITCH + n - 1.
enum CmParameterId : int32_t {
  CM_TEST_TYPE = 801,      // CmTestType
  CM_FIX_HZ = 802,         // Hz part of the fixed frequency
  CM_MAINS_MODE = 803,     // "Short", "Continuous"
  CM_REPETITION = 804,     // s
  CM_TRIGGER = 805,        // "auto", "man"
  CM_DURATION = 806,       // s
  CM_MAINS_FREQ = 807,     // "DC", "16.7Hz", "50Hz", "60Hz"
  CM_RANGE_MODE = 808,     // "Fix", "Sweep"
  CM_FIX_KHZ = 809,        // kHz part of the fixed frequency
  CM_VOLTAGE = 810,        // 0.01 V in the integer value
  CM_TEST_TIME = 811,      // s
  CM_DECADE_TIME = 812,    // s
  CM_STEP_SIZE = 813,      // %
  CM_MODULE = 814,         // "Intern", "Extern"
  CM_EXT_VOLTAGE = 815,    // V
  CM_VS7_SERIAL = 816,
  CM_POINT_TIME = 817,     // 817 to 824
  CM_POINT_KHZ = 825,      // 825 to 832
  CM_POINT_HZ = 833,       // 833 to 840
  CM_POINT_VOLTAGE = 841,  // 841 to 848, 0.01 V
  CM_CYCLES = 849,
  CM_POINT_SWITCH = 850,   // 850 to 857, "on", "off"
  CM_SWEEP_TEST_TIME = 858,   // text
  CM_SWEEP_CYCLE_TIME = 859,  // text
  CM_VOLTAGE_RAMP = 860,      // "Linear", "Logarithmic"
  CM_FREQ_RAMP = 861,
  CM_LIVE_FREQ = 862,         // templates of the run's live texts; no lookup returns them
  CM_LIVE_VOLTAGE = 863,
};
constexpr int CM_VAR_COUNT = 63;
constexpr int CM_POINTS = 8;

// List positions of the choice parameters.
enum CmTestType { CM_TYPE_MAINS = 1, CM_TYPE_RANGE, CM_TYPE_SWEEP };
enum CmMainsMode { CM_MAINS_SHORT = 1, CM_MAINS_CONTINUOUS };
enum CmRangeMode { CM_RANGE_FIX = 1, CM_RANGE_SWEEP };
enum CmTrigger { CM_TRIGGER_AUTO = 1, CM_TRIGGER_MAN };
enum CmModule { CM_MODULE_INTERN = 1, CM_MODULE_EXTERN };
enum CmMainsFrequency { CM_FREQ_DC = 1, CM_FREQ_16_7, CM_FREQ_50, CM_FREQ_60 };
enum CmSwitch { CM_POINT_ON = 1, CM_POINT_OFF };

// menus
enum CmMenu : int32_t {
  CM_MENU_MAIN = 801, CM_MENU_RUNNING, CM_MENU_POINTS1, CM_MENU_POINTS2, CM_MENU_RAMP,
  CM_MENU_NO_CSHORT = 806,     // the external unit chosen but not connected
  CM_MENU_NO_MODULE = 807,     // no internal module
  CM_MENU_CONNECT_VS7 = 808,
  CM_MENU_SOURCES = 809,       // the power inputs' sources are not both "No"
  CM_MENU_POWER_ON = 810,      // EUT power on
  CM_MENU_VS7 = 811,           // the VS7 of the external unit does not answer
  CM_MENU_TIMING_8 = 812,      // 812 to 818: a sweep point earlier than the one before it (t8<t7 .. t2<t1)
  CM_MENU_TIMING_2 = 818,
  CM_MENU_ONE_POINT = 819,
  CM_MENU_NO_POINT = 820,
};

extern Variable CM_VARS[CM_VAR_COUNT];

// row.cpp
int CmInitVars();
// The table's defaults, then the settings file var/cm over them; 1.
int CmInit();
// Writes var/cm: 1 written.
int CmExit();
Variable* CmGetVariable(int id);
// Also the run's live templates 862 and 863, which CmGetVariable leaves out.
Variable* CmGetRecord(int id);
int CmTestVariable(int id);
// The module the settings select (moduleKind of the row): 2 when test type, disturbance and module are
// at "Mains", "Short" and "Extern" (the external short-disturbance unit with the VS7), 1 otherwise,
// and 1 when a record is missing.
int CmModuleOf(const Variable* type, const Variable* disturbance, const Variable* module);
int CmModuleKind();
// The sweep points in use: the points before the first one switched off (8 when all are on).
int CmActivePoints();
// Cycle time of the sweep (the time of the last point in use; point 1's with fewer than two) and the test
// time of the cycles, with the cycles reduced until it is at most 29999 s; cycles may be null.
int32_t CmSweepCycleTime();
int32_t CmSweepTestTime(int32_t* cycles);
// 1 when the internal module (the external unit) is connected.
int CmModulePresent();
int CmCShortPresent();

// menus.cpp
int CmVariableModif(ControllerContext* ctx);
int CmGetLcdvars(ControllerContext* ctx);
int CmGetLcdscreen(ControllerContext* ctx);
int CmMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int CmRemote(RemoteRequest* request);

// The generator of a run.
enum CmRunModule { CM_RUN_INTERN = 1, CM_RUN_CSHORT = 2 };
// CmModuleStatus and CShortStatus: the first value of the generators' status replies.
enum CmModuleStatus {
  CM_STATUS_NOT_READY = 1, CM_STATUS_READY, CM_STATUS_RUNNING, CM_STATUS_WAIT_TRIGGER, CM_STATUS_BUSY,
  CM_STATUS_ENDED = 7, CM_STATUS_ERROR,
};
enum CShortStatus {
  CSHORT_STATUS_NOT_READY = 1, CSHORT_STATUS_READY, CSHORT_STATUS_RUNNING, CSHORT_STATUS_WAIT_TRIGGER,
  CSHORT_STATUS_BUSY, CSHORT_STATUS_ENDED, CSHORT_STATUS_ERROR,
};
// The states of the run.
enum CmRunState { CM_STATE_PREPARE = 0, CM_STATE_WAIT_READY = 1, CM_STATE_RUNNING = 3, CM_STATE_WAIT_TRIG = 4 };

constexpr size_t CM_RUN_TEXT_SIZE = 200;

// One common-mode run: the loop's record first, then what the run copied from the parameters, the
// source of the external unit, and the loop's own timing and the generators' last status.
struct CmRunRecord {
  RunRecord run;
  int32_t elapsedTicks;  // since the start of the current running or trigger-wait period
  Variable liveVoltage, liveKHz, liveHz, liveFreqText, liveVoltageText;
  int32_t cycles;
  int32_t activePoints;
  int32_t pointFrequency[CM_POINTS];  // Hz
  int32_t pointTime[CM_POINTS];       // s from the start of a cycle
  int32_t pointVoltage[CM_POINTS];    // 0.01 V
  int32_t rampKind;    // 1 linear/linear, 2 log/log, 3 log voltage/linear frequency, 4 linear/log
  int32_t voltage;     // 0.01 V
  int32_t testType;    // CmTestType; 3 also for the built-in sweep once it is sent
  int32_t subMode;     // position of the mains or frequency-range form; 0 for the sweep
  int32_t frequency;   // Hz; 16.7 Hz held as 17
  int32_t is16Hz7;
  int32_t testTime;    // s
  char typeText[CM_RUN_TEXT_SIZE];
  char subText[CM_RUN_TEXT_SIZE];
  int32_t failAction;  // general setting 19
  int32_t trigger;     // 1 auto, 2 man
  int32_t duration;    // s
  int32_t repetition;  // s; the cycle time of the sweep
  int32_t module;      // CmRunModule
  int32_t decadeTime;  // s
  int32_t beepOnFail;  // 1 on, 2 off
  VS7State source;     // the external unit's own source
  uint32_t stateStart, sourceTick, outputTick;
  int32_t cmStatus[CM_STATUS_VALUES];
  int32_t cshortStatus[CSHORT_STATUS_VALUES];
};

// run.cpp
int CmRun(ControllerContext* ctx);
// Fills the record from the parameters: 1 when the run may start, else the not-ready menu; the context's
// menu becomes the running screen.
int CmRunInit(CmRunRecord* run, ControllerContext* ctx);
// The generators' parameter messages from the record.
void CmRunModuleMessage(const CmRunRecord* run, CmSendRecord* message);
void CmRunCShortMessage(const CmRunRecord* run, CShortSendRecord* message);
// A frequency in kHz as the 10-character text of the running screen (15500 Hz: "      15.5").
void CmFrequencyText(int32_t hz, char* text, size_t size);
// The end code of a generator's error number.
int32_t CmModuleErrorCode(int32_t error);
int32_t CShortErrorCode(int32_t error);
int CmRunSendParameters(CmRunRecord* run);
// A frequency typed into the live kHz or Hz field of a fixed-frequency run.
int CmRunModifyFreq(ControllerContext* ctx, CmRunRecord* run, int32_t newKHz, int32_t newHz);

// protocol.cpp
int CmRunLogParameters(const CmRunRecord* run);
int CmRunLogTopTab(const CmRunRecord* run);
// The row's hook: the result heading of the run in progress.
int CmRunLogTopTab();
int CmRunLogMarkLine(const CmRunRecord* run, const int32_t* status);
int CmRunLogFailedLine(const CmRunRecord* run, const int32_t* status);
int CmRunLogTestEnd(const CmRunRecord* run);

// texts.cpp: CmStringStruct, the mode's texts of the current language (15 messages, 24 help lines).
enum CmTextCount { CM_TEXT_COUNT = 39 };
extern const char* CmStringStruct[CM_TEXT_COUNT];
int CmStringInit(int language);
int CmStringLoadML3(int language);
int CmStringLoadML4(int language);
int CmStringLoadML5(int language);
int CmStringLoadML6(int language);
int CmStringLoadMS(int language);
int CmStringLoadHL(int language);
const char* CmStringGet(int id, int group);
const char* CmStringGetML3(int id);
const char* CmStringGetML4(int id);
const char* CmStringGetML5(int id);
const char* CmStringGetML6(int id);
const char* CmStringGetMS(int id);
const char* CmStringGetHL(int id);
// Help-line ids of the CM texts.
enum CmHelpLine {
  CM_HL_VOLTAGE = 1, CM_HL_VOLTAGE_FIX, CM_HL_VOLTAGE_SHORT, CM_HL_MAINS_FREQ, CM_HL_KHZ, CM_HL_HZ, CM_HL_TRIGGER,
  CM_HL_TEST_TIME, CM_HL_TEST_TYPE, CM_HL_MAINS_MODE, CM_HL_RANGE_MODE, CM_HL_DURATION, CM_HL_REPETITION,
  CM_HL_EXT_VOLTAGE, CM_HL_STEP_SIZE, CM_HL_DECADE_TIME, CM_HL_MODULE, CM_HL_DURATION_EXT, CM_HL_REPETITION_EXT,
  CM_HL_CYCLES, CM_HL_POINT_TIME, CM_HL_POINT_FREQ, CM_HL_POINT_VOLTAGE, CM_HL_POINT_SWITCH,
};
