// The common-mode test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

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

// run.cpp
int CmRun(ControllerContext* ctx);

// protocol.cpp
int CmRunLogTopTab();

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
