// The DC voltage dip test mode's run: one whole test with its keys, remote commands and results.
#include "modes/mains/dipdc/dipdc.h"

// STUB: the DC voltage dip run replaces this; until then no test runs.
int DipDCRun(ControllerContext*) { return 0; }
