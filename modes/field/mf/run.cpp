// The magnetic field test mode's run: one whole test with its keys, remote commands and results.
#include "modes/field/mf/mf.h"

// STUB: the magnetic field run replaces this; until then no test runs.
int MfRun(ControllerContext*) { return 0; }
