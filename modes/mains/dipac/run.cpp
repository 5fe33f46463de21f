// The AC voltage dip test mode's run: one whole test with its keys, remote commands and results.
#include "modes/mains/dipac/dipac.h"

// STUB: the AC voltage dip run replaces this; until then no test runs.
int DipRun(ControllerContext*) { return 0; }
