// The magnetic field test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table, the antenna model and the rules), menus.cpp (menus and keys),
// remote.cpp (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/run_loop.h"

struct RemoteRequest;

extern const TestModeOperations MF_MODE;

enum MfParameterId : int32_t {
  MF_LEVEL = 701,      // field strength, A/m
  MF_TEST_TIME = 702,  // s
  MF_ANTENNA = 703,    // "HX-5300-1", "HX-5300-2", "HX-5300-3", "special"
  MF_RANGE = 704,      // "1A", "10A", "100A", "--A": set by the rules
};
constexpr int MF_VAR_COUNT = 4;
enum MfMenu : int32_t { MF_MENU_MAIN = 701, MF_MENU_RUNNING = 702, MF_MENU_NOT_READY = 703 };
enum MfAntenna { MF_ANTENNA_1 = 1, MF_ANTENNA_2, MF_ANTENNA_3, MF_ANTENNA_SPECIAL };

extern Variable MF_VARS[MF_VAR_COUNT];

// row.cpp
int MfInitVars();
Variable* MfGetVariable(int id);
int MfTestVariable(int id);
// The antenna model: for an antenna (list position) and a field strength at a supply frequency, the current
// range (list position of 704), the variac voltage, and the antenna's limits with the maximum lowered to what
// the supply can give. Every output may be null.
int MfGetLevelVAC(int antenna, int32_t level, int32_t frequency, int32_t* range, int32_t* voltage, int32_t* maximum,
                  int32_t* minimum);
int MfGetLevelLimitsForRange(int antenna, int32_t range, int32_t* maximum, int32_t* minimum);
// The supply the variac is fed from: voltage (4 V or less counts as 230 V) and frequency (0 without a reading).
int32_t MfSupplyVoltage();
int32_t MfSupplyFrequency();

// menus.cpp
int MfVariableModif(ControllerContext* ctx);
int MfGetLcdvars(ControllerContext* ctx);
int MfGetLcdscreen(ControllerContext* ctx);
int MfMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int MfRemote(RemoteRequest* request);

// The record of one MF run.
struct MfRunRecord {
  RunRecord run;
  Variable levelCopy;
  int32_t level;       // A/m in force
  int32_t voltage;     // variac voltage of the level in force
  int32_t antenna;     // list position
  int32_t range;       // list position
  int32_t testTime;    // s
  int32_t frequency;   // Hz of the supply, 0 none
  char unit[8];
  char antennaText[16];
  char rangeText[8];
  uint32_t startTick;
  uint32_t elapsedTicks;
};
extern MfRunRecord MF_RUN;

// run.cpp
int MfRun(ControllerContext* ctx);
// The variac message of the level in force: 1 when it was not needed or acknowledged.
int MfRunSendLevel(MfRunRecord* record);
// The variac rate for a difference of d volts.
int32_t MfVariacRate(int32_t difference);

// protocol.cpp: each writes nothing while protocols are off.
int MfRunLogTopTab();
int MfRunLogParameters(MfRunRecord* record);
int MfRunLogMarkLine(MfRunRecord* record);
int MfRunLogFailedLine(MfRunRecord* record);
int MfRunLogModifyLevel(MfRunRecord* record, int32_t old);
int MfRunLogTestEnd(MfRunRecord* record);

// texts.cpp
enum MfTextCount { MF_TEXT_COUNT = 7 };
extern const char* MfStringStruct[MF_TEXT_COUNT];
int MfStringInit(int language);
int MfStringLoadMS(int language);
int MfStringLoadHL(int language);
const char* MfStringGet(int id, int group);
const char* MfStringGetMS(int id);
const char* MfStringGetHL(int id);
