// The table of the test modes: the one way the core, the settings files, the setup files and the remote
// language reach a mode's own operations. The rows live in the modes' own folders; the controller hands the
// table down at start-up (TestModeSetTable), so nothing here knows a mode. Adding a mode is adding a row.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

constexpr int TEST_MODE_COUNT = 8;

// The climate a mode's standard asks for, whose every miss the protocol's heading names; the limits are
// inclusive, and the note (null: none) follows the misses.
struct ModeClimate {
  int32_t minTemperature, maxTemperature;  // degrees
  int32_t minHumidity, maxHumidity;        // %
  int32_t minPressure, maxPressure;        // hPa
  const char* note;
};

// A module the protocol's identity table names with its serial number.
struct ModeModule {
  const char* name;  // null: the EFT slave's own info text
  int family;        // SlaveFamily
};

struct TestModeOperations {
  int mode;              // TestMode 1 to 8; its menus and parameter ids start at mode x 100 + 1
  const char* fileWord;  // settings file "var/<word>" and the context's file word
  int fileLines;         // lines of the settings file (ids TestModeFirstId to TestModeFirstId + fileLines - 1)
  int led;               // LedIndex of the mode's LED
  int vs7DcAllowed;      // the mode accepts a VS7 source in DC output mode
  int vs7AcAllowed;      // the mode accepts a VS7 source in an AC output mode
  // The mode's generator is a pluggable extension: when a pluggable module comes or goes while the mode is
  // current, the panel returns to the main menu.
  int pluggableGenerator;
  // Data the shared run and protocol read; a row names only those that are not 0.
  // The basis module's outputs for a run. An impulse generator (impulseOutputs not 0) switches those
  // outputs to impulseOn and finds the EUT relay as the operator left it; every other mode switches the
  // EUT relay on, and output 0x40 too when the EUT is fed through the mode's module (eutThroughModule).
  uint32_t impulseOutputs = 0;
  int impulseOn = 0;
  int eutThroughModule = 0;
  // A VS7 source whose voltage setting changed since the mode's last run is restarted before the run.
  int restartsChangedVs7 = 0;
  // The EUT is switched off for the run instead of being powered by the automatic start.
  int eutOffDuringRun = 0;
  // The mode switches the EUT to input 2 for its level (its first parameter): without a source there the
  // level is an interruption (0).
  int levelOnInput2 = 0;
  // The protocol's identity table: the mode's module; a second module, named when the basis module's
  // state word has secondModuleState set (0: always; no name: none).
  ModeModule protocolModule = {nullptr, 0};
  ModeModule secondModule = {nullptr, 0};
  uint32_t secondModuleState = 0;
  // The climate the mode's standard asks for; null: the unit's own working limits.
  const ModeClimate* climate = nullptr;
  // Display texts of a language (1 to 5; English for any other value); the second loader may be null.
  int (*stringInit)(int language);
  int (*stringLoadHL)(int language);
  // Parameter table: builds the defaults; the record of an id (ramp variants by the current ramp kind).
  int (*initVars)();
  Variable* (*getVariable)(int id);
  // The mode's own load and save of its settings file; null when the settings pass does it in line
  // through getVariable with the same rules.
  int (*init)();
  int (*exit)();
  // Rules after a change of a parameter: a TopLineMessage code, or 0.
  int (*testVariable)(int id);
  // Edit hook: 1 when the menu must be rebuilt.
  int (*variableModif)(ControllerContext* ctx);
  // Field and screen builders of the mode's menus; 2 for a menu that is not the mode's.
  int (*getLcdvars)(ControllerContext* ctx);
  int (*getLcdscreen)(ControllerContext* ctx);
  // Live refresh of the shown menu, called by the main loop every second; null when the mode has none.
  int (*actualizeMenu)(ControllerContext* ctx);
  // Key handler: 0 nothing to redraw, 1 rebuild, 2 not the mode's menu.
  int (*menuAction)(ControllerContext* ctx, int key);
  // Remote binding of a parameter or coupling code: 1 when the code is the mode's.
  int (*remote)(RemoteRequest* request);
  // One whole test (blocking).
  int (*run)(ControllerContext* ctx);
  // Top of the result table of the protocol, for the run record of the run in progress.
  int (*runLogTopTab)();
  // Kilobytes the mode's rows add to a protocol of the next run beyond the frame's; null when the rows
  // are small whatever the parameters.
  int (*runLogSizeKb)();
  // Hooks through which others read what one mode owns; null in every other row (TestModeWith finds the owner).
  // Which module the mode's settings select: 2 the external short-disturbance unit with the VS7 source, 1 the
  // mode's own module.
  int (*moduleKind)();
  // Peak voltage and current of the last pulse, kept after the run; 1 when a pulse was measured.
  int (*lastPulsePeaks)(int32_t* voltage, int32_t* current);
  // The DC-dip mode's voltages kept in step with the VS7 DC voltages of the general settings: setDcVoltages
  // takes the nominal voltage and the input 2 voltage (each may be null: left as it is) into the mode's
  // parameters; setVs7Voltages writes the VS7 DC voltages from the mode's nominal voltage and a level in %
  // (null: the mode's own level).
  int (*setDcVoltages)(const int32_t* nominal, const int32_t* voltage2);
  int (*setVs7Voltages)(const int32_t* level);
};

// The table the callers use: TEST_MODE_COUNT rows in mode order, null until the controller hands it down.
// Tests may hand rows of their own.
extern const TestModeOperations* const* TEST_MODES;
void TestModeSetTable(const TestModeOperations* const* rows);

// The row of a TestMode (1 to 8), or null.
const TestModeOperations* TestModeGet(int mode);
// The row of a menu's owner (menu / 100), or null for the general menus.
const TestModeOperations* TestModeOfMenu(int menu);

// A mode's first parameter id and the menu LoadMode enters: both mode x 100 + 1.
constexpr int TestModeFirstId(const TestModeOperations* ops) { return ops->mode * 100 + 1; }
constexpr int TestModeFirstMenu(const TestModeOperations* ops) { return ops->mode * 100 + 1; }

// The first row that fills a hook (TestModeWith(&TestModeOperations::moduleKind)), or null when none does.
template <class Hook>
const TestModeOperations* TestModeWith(Hook TestModeOperations::*hook) {
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* ops = TestModeGet(mode);
    if (ops != nullptr && ops->*hook != nullptr) return ops;
  }
  return nullptr;
}
