// The lookup of the test-mode table that the controller hands down at start-up.
#include "core/test_mode.h"

const TestModeOperations* const* TEST_MODES = nullptr;

void TestModeSetTable(const TestModeOperations* const* rows) { TEST_MODES = rows; }

const TestModeOperations* TestModeGet(int mode) {
  if (TEST_MODES == nullptr || mode < 1 || mode > TEST_MODE_COUNT) return nullptr;
  return TEST_MODES[mode - 1];
}

const TestModeOperations* TestModeOfMenu(int menu) { return TestModeGet(menu / 100); }
