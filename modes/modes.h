// The table of the eight test modes: the one way the core, the settings files, the setup files and the
// remote language reach a mode's own operations.
#pragma once

#include "core/context.h"

struct TestModeOperations {
  int mode;
  const char* fileWord;
  // Live refresh of the shown menu, called by the main loop every second; null when the mode has none.
  int (*actualizeMenu)(ControllerContext* ctx);
};

// The row of a TestMode (1 to 8), or null.
const TestModeOperations* TestModeGet(int mode);
