// The common-mode test mode's run: one whole test with its keys, remote commands and results.
#include "modes/field/cm/cm.h"

// STUB: the common-mode run replaces this; until then no test runs.
int CmRun(ControllerContext*) { return 0; }
