// Run framework and error processes.
#include "execution/run.h"

// STUB: the run framework replaces the test run and these error processes.
int Run(ControllerContext*) { return 0; }
int RunEmergencyProcess(ControllerContext*) { return 1; }
int RunVariacRegulationErrorProcess(ControllerContext*) { return 1; }
int RunDIPTempSensErrorProcess(ControllerContext*, char) { return 1; }
