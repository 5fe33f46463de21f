// The table of the eight test modes: the one way the core, the settings files, the setup files and the
// remote language reach a mode's own operations. Adding a mode is adding a row.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

constexpr int TEST_MODE_COUNT = 8;

struct TestModeOperations {
  int mode;              // TestMode 1 to 8; its menus and parameter ids start at mode x 100 + 1
  const char* fileWord;  // settings file "var/<word>" and the context's file word
  int firstId;           // first parameter id
  int fileLines;         // lines of the settings file (ids firstId to firstId + fileLines - 1)
  int firstMenu;         // menu entered by LoadMode
  int led;               // LedIndex of the mode's LED
  int vs7DcAllowed;      // the mode accepts a VS7 source in DC output mode
  int vs7AcAllowed;      // the mode accepts a VS7 source in an AC output mode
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
};

// The table the callers use; tests may point it at rows of their own (TEST_MODE_COUNT rows).
extern const TestModeOperations* TEST_MODES;
extern const TestModeOperations TEST_MODE_TABLE[TEST_MODE_COUNT];

// The row of a TestMode (1 to 8), or null.
const TestModeOperations* TestModeGet(int mode);
// The row of a menu's owner (menu / 100), or null for the general menus.
const TestModeOperations* TestModeOfMenu(int menu);
