// Run framework and error processes.
#include "execution/run.h"

// STUB: the run framework replaces these error processes.
int RunEmergencyProcess(ControllerContext*) { return 1; }
int RunVariacRegulationErrorProcess(ControllerContext*) { return 1; }
int RunDIPTempSensErrorProcess(ControllerContext*, char) { return 1; }
