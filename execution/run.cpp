// Run framework and error processes.
#include "execution/run.h"

#include "core/log.h"

// STUB: the run framework replaces the test run and these error processes. Until then a start fails with
// its line in the error log.
int Run(ControllerContext*) {
  Log("Test run not built: no test started (Run)", 2);
  return 0;
}
int RunEmergencyProcess(ControllerContext*) { return 1; }
int RunVariacRegulationErrorProcess(ControllerContext*) { return 1; }
int RunDIPTempSensErrorProcess(ControllerContext*, char) { return 1; }
