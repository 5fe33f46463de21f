// The ESD test mode's run: one whole test with its keys, remote commands and results.
#include "modes/impulse/esd/esd.h"

// STUB: the ESD run replaces this; until then no test runs.
int EsdRun(ControllerContext*) { return 0; }
