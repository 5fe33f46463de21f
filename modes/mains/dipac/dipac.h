// The AC voltage dip test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "bus/drivers/modules.h"
#include "core/context.h"
#include "core/coupling.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/protocol_page.h"
#include "execution/run_loop.h"
#include "modes/mains/common/run_screens.h"

struct RemoteRequest;

extern const TestModeOperations DIPAC_MODE;

// Parameter ids of DIP_VARS.
enum DipParameterId : int32_t {
  DIP_LEVEL = 401,       // % of PWR1
  DIP_TEST_TIME = 402,   // s
  DIP_MODE = 403,        // "< 1 Period", "> 1 Period", "Option 3.2"
  DIP_DURATION = 404,    // ms, or periods in "< 1 Period"
  DIP_REPETITION = 405,  // s
  DIP_BEGIN1 = 406,      // degrees
  DIP_BEGIN2 = 407,
  DIP_END1 = 408,
  DIP_END2 = 409,
  DIP_SECOND = 410,      // second dip in the same period: "on", "off"
  DIP_TRIGGER = 411,     // "auto", "man"
  DIP_HIGH_Z = 412,      // high impedance during a 0 % dip: "on", "off"
  DIP_OUTPUT = 413,      // "EUT-Power", "PFS", "PFS-SRC"
  DIP_PATH_L1 = 414,     // paths L1, L2, L3, L123, L1L2, L2L3, L1L3: 414 to 420
  DIP_PATH_L2 = 415,
  DIP_PATH_L3 = 416,
  DIP_PATH_L123 = 417,
  DIP_PATH_L1L2 = 418,
  DIP_PATH_L2L3 = 419,
  DIP_PATH_L1L3 = 420,
  DIP_RAMP_KIND = 421,
  DIP_RAMP_START = 422,  // one record per ramp variant (angle, level, duration)
  DIP_RAMP_STOP = 423,
  DIP_RAMP_STEP = 424,
  DIP_RAMP_DIPS = 425,   // dips per ramp step
};
constexpr int DIP_VAR_COUNT = 31;
constexpr int32_t DIP_DURATION_MAX = 29999;

// List positions of the choice parameters.
enum DipMode { DIP_MODE_IN_PERIOD = 1, DIP_MODE_PERIODS, DIP_MODE_OPTION };
enum DipRampKind { DIP_RAMP_NONE = 1, DIP_RAMP_LEVEL, DIP_RAMP_DURATION, DIP_RAMP_BEGIN, DIP_RAMP_END };
enum DipOutput { DIP_OUTPUT_EUT_POWER = 1, DIP_OUTPUT_PFS, DIP_OUTPUT_PFS_SRC };
enum DipOnOff { DIP_ON = 1, DIP_OFF };
enum DipTrigger { DIP_TRIGGER_AUTO = 1, DIP_TRIGGER_MAN };
// The ramp variants of ids 422 to 424.
enum DipRampVariant { DIP_VARIANT_ANGLE = 0, DIP_VARIANT_LEVEL, DIP_VARIANT_DURATION };

// menus
enum DipMenu : int32_t {
  DIP_MENU_MAIN1 = 401, DIP_MENU_MAIN2, DIP_MENU_MAIN3, DIP_MENU_MAIN4, DIP_MENU_RAMP, DIP_MENU_RUNNING,
  DIP_MENU_RESULT,
  DIP_MENU_NO_PATH,         // 408: no coupling path
  DIP_MENU_SHORT_DURATION,  // 409: duration shorter than one period
  DIP_MENU_NO_FREQUENCY,    // 410: PWR1 (or the variac input) has no frequency
  DIP_MENU_SYNC,            // 411: the duration does not fit the dip angles
  DIP_MENU_NEED_VARIAC,     // 412: a level other than 0 needs the variac on PWR2
  DIP_MENU_PWR1_NO,         // 413: PWR1 "No" carries voltage
};

extern Variable DIP_VARS[DIP_VAR_COUNT];

// row.cpp
int DipInitVars();
Variable* DipGetVariable(int id);
// The record of a ramp variant of 422 to 424 whatever the ramp kind (any other id: as DipGetVariable).
Variable* DipGetVariant(int id, int variant);
int DipTestVariable(int id);
// 1 when the dip 1 duration fits the dip 1 angles at the PWR1 frequency; each output given (any may be
// null) receives a proposal: the values unchanged when they fit or without a frequency.
int DipGetDurationLimit(int32_t* newDuration, int32_t* newBegin, int32_t* newEnd);
// The PWR1 frequency as the mode's checks read it: Hz, 0 for none (9999 or 0 measured).
int32_t DipPower1Frequency();

// menus.cpp
int DipVariableModif(ControllerContext* ctx);
int DipGetLcdvars(ControllerContext* ctx);
int DipGetLcdscreen(ControllerContext* ctx);
int DipMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int DipRemote(RemoteRequest* request);

// run.cpp: one test, its record and the steps the loop and the screens take from it.
// DipRunState: the states of a path.
enum DipRunState : int32_t {
  DIP_STATE_PATH_START = 1, DIP_STATE_VARIAC, DIP_STATE_DIPS, DIP_STATE_TRIG, DIP_STATE_PATH_END = 6,
  DIP_STATE_OPTION,  // 7: one "Option 3.2" dip
};
// Ramp markers of the record, in this order.
enum DipMarker { DIP_MARK_LEVEL, DIP_MARK_DURATION, DIP_MARK_BEGIN, DIP_MARK_END, DIP_MARKS };

struct DipRunRecord {
  RunRecord run;          // elapsed seconds, end code, first-failure code (failure), keys, current path code
  int32_t state;          // DipRunState
  int32_t level;          // %, the ramp value during a level ramp
  int32_t duration;       // ms, or periods in "< 1 Period"; 3100 in "Option 3.2"
  int32_t begin1, end1;   // dip 1 angles
  char markers[DIP_MARKS];  // blank, or the up or down arrow while a ramp rises or falls
  int32_t testTime;       // s
  int32_t mode;           // DipMode position
  int32_t repetition;     // s
  int32_t second;         // DipOnOff position; off outside "< 1 Period"
  int32_t begin2, end2;
  int32_t trigger;        // DipTrigger position
  int32_t highZ;          // DipOnOff position
  int32_t output;         // DipOutput position
  int32_t failAction;     // general setting 19: 1 "Protocol", 2 "Next Setup", 3 "Stop RUN"
  uint8_t beepFail, beepTrigger;
  int32_t frequency;      // PWR1, Hz; 0 when not measured
  char unit[8];           // of the duration: "ms" or "Per"
  MainsResult result;
  CouplingList coupling;
  RampRecord ramp;
  // Timers in ticks: start of the path, run ticks (pauses excluded), time spent waiting for TRIG, the run
  // tick of the next repetition and of the end of an "Option 3.2" dip.
  uint32_t startTick;
  int32_t runTicks, pause, deadline, dipEnd;
  char dipState[DIP_STATUS_CHARS];  // the dip module's latest status characters
  int32_t valuesSent;     // a test description went to the dip module
  int32_t looping;        // the loop's first refresh has been done
  int32_t failInput;      // the basis module's EUT-fail input at the last status
  int32_t ending;         // the end's refresh: the test time in place of the ticks
};

int DipRun(ControllerContext* ctx);
// The record of the run in progress, or of the last run once it ended (its result screen); null before any.
const DipRunRecord* DipRunInProgress();
// Readiness and filling of the record: 1 when the test may start, else the not-ready menu (408 to 413).
int DipRunInit(DipRunRecord* record, ControllerContext* ctx);
int DipRunGetCoupling(DipRunRecord* record);
int DipRunRamp(DipRunRecord* record);
// The values of the "V" message for the current path.
void DipRunValues(const DipRunRecord* record, int32_t (&values)[DIP_SEND_VALUES]);
// The ticks one dip lasts, from which the "1" message's pause is reckoned.
int32_t DipRunDipTicks(const DipRunRecord* record);
// The ramped value for the elapsed seconds; 1 when it changed.
int DipRunRampIncrement(DipRunRecord* record, int32_t seconds);
// The running menu's fields for ticks of the path, an end code and a state (the record's when the state is 0).
int DipRunSendInterface(ControllerContext* ctx, DipRunRecord* record, int32_t ticks, int32_t endCode, int32_t state);
// The fields of the results menu 407 (as built) from the last run's result block.
int DipRunResultFields(ControllerContext* ctx);

// protocol.cpp
int DipRunLogParameters(const DipRunRecord* record);
int DipRunLogTopTab();
int DipRunLogCouplingLine(const DipRunRecord* record);
int DipRunLogFailedLine(const DipRunRecord* record, int32_t seconds);
int DipRunLogMarkLine(const DipRunRecord* record, int32_t seconds);
int DipRunLogTestEnd(const DipRunRecord* record, int32_t endCode, int32_t seconds);

// texts.cpp: DipStringStruct, the mode's texts of the current language.
enum DipTextCount { DIP_TEXT_COUNT = 39 };
extern const char* DipStringStruct[DIP_TEXT_COUNT];
int DipStringInit(int language);
int DipStringLoadML3(int language);
int DipStringLoadML4(int language);
int DipStringLoadML5(int language);
int DipStringLoadML6(int language);
int DipStringLoadMS(int language);
int DipStringLoadHL(int language);
const char* DipStringGet(int id, int group);
const char* DipStringGetML3(int id);
const char* DipStringGetML4(int id);
const char* DipStringGetML5(int id);
const char* DipStringGetML6(int id);
const char* DipStringGetMS(int id);
const char* DipStringGetHL(int id);
// Message ids of the texts.
enum DipMessage {
  DIP_MS_FIRST_DIP = 1, DIP_MS_EMERGENCY, DIP_MS_NO_PATH, DIP_MS_SHORT_DURATION, DIP_MS_CONNECT_POWER,
  DIP_MS_SYNC_FAULT, DIP_MS_READY, DIP_MS_NEED_VARIAC, DIP_MS_PWR1_NO,
};
