// The voltage variation test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table, its rules and the two limit checks), menus.cpp (menus and
// keys), remote.cpp (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the
// display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/run_loop.h"

struct RemoteRequest;
struct BasisSendRecord;

extern const TestModeOperations VAR_MODE;

// Parameter ids of VAR_VARS.
enum VarParameterId : int32_t {
  VAR_TN = 601,       // s at the nominal voltage
  VAR_NOMINAL = 602,  // V; hidden in "Abrupt", where the measured input 1 voltage is the nominal
  VAR_MODE_ID = 603,  // "Abrupt", "Adjust"
  VAR_TD = 604,       // periods down to the level; hidden in "Abrupt"
  VAR_TS = 605,       // periods at the level
  VAR_LEVEL = 606,    // % of the nominal voltage
  VAR_TI = 607,       // periods back up
  VAR_CYCLES = 608,
};
constexpr int VAR_VAR_COUNT = 8;

// List positions of the transition mode.
enum VarTransition { VAR_ABRUPT = 1, VAR_ADJUST = 2 };

enum VarMenu : int32_t {
  VAR_MENU_MAIN = 601,
  VAR_MENU_RUNNING = 602,
  VAR_MENU_NO_VARIAC = 603,   // power input 2 is not the variac, or the variac input has no frequency
  VAR_MENU_VOLTAGE = 604,     // the voltages above 110 % of input 1
  VAR_MENU_TIME = 605,        // a transition faster than the variac can follow
};

extern Variable VAR_VARS[VAR_VAR_COUNT];

// row.cpp
int VarInitVars();
Variable* VarGetVariable(int id);
int VarInit();
int VarExit();
int VarTestVariable(int id);
// The voltage limit: 1 when the level voltage and the nominal are at most 110 % of the measured input 1
// voltage. Outputs (each may be null): the level in %, the level voltage, the nominal, the maximum.
int VarGetMaxLevel(int32_t* level, int32_t* levelVolts, int32_t* nominal, int32_t* maximum);
// The minimum transition time the variac needs: 1 when td (in "Adjust") and ti are long enough. Outputs
// (each may be null): the least number of periods and, on failure, the level at which the time that
// failed would do (0 on success, and when no proposal can be made: input 1 reads 0 V or less).
int VarGetMinTime(int32_t* minPeriods, int32_t* minLevel);
// The position of the transition mode (VarTransition).
int VarTransitionMode();

// menus.cpp
int VarVariableModif(ControllerContext* ctx);
int VarGetLcdvars(ControllerContext* ctx);
int VarGetLcdscreen(ControllerContext* ctx);
int VarActualizeMenu(ControllerContext* ctx);
int VarMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int VarRemote(RemoteRequest* request);

// The run record of one variation test (run.cpp fills it, the running screen and the protocol rows read it).
// Times are ticks of 10 ms counted from the start of the current cycle.
struct VarRunRecord {
  RunRecord run;          // state: VAR_RUN_START, VAR_RUN_RUNNING
  int32_t elapsedTicks;   // since the start of the current cycle
  int32_t cycle;          // the cycle in progress, from 1
  int32_t cycles;
  int32_t mode;           // VarTransition
  int32_t tn;             // s
  int32_t td, ts, ti;     // periods; td 0 in "Abrupt"
  int32_t level;          // %
  int32_t frequency;      // Hz of the variac input; 50 when none is measured
  int32_t nominal;        // V
  int32_t tnTicks, endOfTd, endOfTs, cycleLength;
  uint32_t cycleStart;    // tick at which the current cycle began
  int32_t phase;          // the basis module's variation phase, as last reported
  int32_t phasesDone;     // its count of finished cycles
  int32_t previousPhase;
  char pwrLeds[2];        // the PWR1 and PWR2 LEDs as last sent ("Abrupt")
};
enum VarRunState : int32_t { VAR_RUN_START = 1, VAR_RUN_RUNNING = 3 };

// run.cpp
// Fills the record from the parameters and the measured supply; 1 ready, else the not-ready menu (603, 604 or
// 605). Sets the context's menu to the running menu.
int VarRunInit(VarRunRecord* run, ControllerContext* ctx);
// The basis module's "v" message of the record: the whole cycle plan.
BasisSendRecord VarRunVariationMessage(const VarRunRecord* run);
// The end code a phase the basis module reports ends the run with; 0 for the phases of a run that goes on.
int32_t VarRunPhaseEndCode(int32_t phase);
// The running screen: built and sent whole the first time (first 1), then the top line, the status word when
// it changed and the fields that move; the whole cycle shows once the run has ended.
int VarRunSendInterface(ControllerContext* ctx, VarRunRecord* run, int first);
int VarRun(ControllerContext* ctx);
// The record of the run in progress (null outside a run).
const VarRunRecord* VarRunCurrent();

// protocol.cpp: each writes nothing and returns 0 while protocols are off.
int VarRunLogParameters(const VarRunRecord* run);
int VarRunLogTopTab(const VarRunRecord* run);
int VarRunLogMarkLine(const VarRunRecord* run, int32_t seconds);
int VarRunLogFailedLine(const VarRunRecord* run, int32_t seconds);
int VarRunLogTestEnd(const VarRunRecord* run, int32_t endCode);
// The row's hook: the top of the result table for the run in progress.
int VarRunLogTopTab();

// texts.cpp: VarStringStruct, the mode's texts of the current language: the curve drawings (two entries in
// each of the groups of screen lines 3 to 6, the same in every language), the messages and the help lines.
enum VarTextCount { VAR_TEXT_COUNT = 25 };
extern const char* VarStringStruct[VAR_TEXT_COUNT];
int VarStringInit(int language);
int VarStringLoadML3(int language);
int VarStringLoadML4(int language);
int VarStringLoadML5(int language);
int VarStringLoadML6(int language);
int VarStringLoadMS(int language);
int VarStringLoadHL(int language);
const char* VarStringGet(int id, int group);
const char* VarStringGetML3(int id);
const char* VarStringGetML4(int id);
const char* VarStringGetML5(int id);
const char* VarStringGetML6(int id);
const char* VarStringGetMS(int id);
const char* VarStringGetHL(int id);

// Message and help-line ids of the variation texts.
enum VarMessage {
  VAR_MS_EMERGENCY = 1, VAR_MS_SELECT_VARIAC, VAR_MS_CONNECT_VARIAC, VAR_MS_VERIFY_INPUT, VAR_MS_VOLTAGE_LIMITS,
  VAR_MS_VOLTAGES, VAR_MS_VOLTAGES_GOOD, VAR_MS_PRESS_RUN, VAR_MS_ADJUST_PERIOD, VAR_MS_MINIMUM,
  VAR_MS_PERIODS_GOOD,
};
enum VarHelpLine { VAR_HL_NOMINAL = 1, VAR_HL_MODE, VAR_HL_TRANSITION, VAR_HL_DURATION, VAR_HL_LEVEL, VAR_HL_CYCLES };
