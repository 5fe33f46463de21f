// The test-mode table: the rows of the eight modes in mode order, which the controller hands down at start-up
// (TestModeSetTable). A new mode adds its row here.
#pragma once

#include "core/test_mode.h"

extern const TestModeOperations* const TEST_MODE_TABLE[TEST_MODE_COUNT];
