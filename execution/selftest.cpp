// The operator self test.
#include "execution/selftest.h"

#include "core/log.h"

// STUB: the self test replaces this; until then no item is tested.
int TestFctsProcess(ControllerContext*, int) {
  Log("Self test not built: nothing tested (TestFctsProcess)", 1);
  return 0;
}

int32_t TestFctEftError = 0;
// STUB: the self test replaces this; until then it never drives an EFT run.
int TestFctEftRunning() { return 0; }
