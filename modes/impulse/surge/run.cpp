// The surge test mode's run: one whole test with its keys, remote commands and results.
#include "modes/impulse/surge/surge.h"

// STUB: the surge run replaces this; until then no test runs.
int SurgeRun(ControllerContext*) { return 0; }
