// DipDC test mode.
#include "modes/mains/dipdc.h"

// STUB: the DipDC test mode replaces this live refresh of its menu.
int DipDCActualizeMenu(ControllerContext*) { return 1; }
