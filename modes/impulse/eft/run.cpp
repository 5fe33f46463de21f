// The EFT/burst test mode's run: one whole test with its keys, remote commands and results.
#include "modes/impulse/eft/eft.h"

// STUB: the EFT/burst run replaces this; until then no test runs.
int EftRun(ControllerContext*) { return 0; }
