// The voltage variation test mode's run: one whole test with its keys, remote commands and results.
#include "modes/mains/var/var.h"

// STUB: the voltage variation run replaces this; until then no test runs.
int VarRun(ControllerContext*) { return 0; }
