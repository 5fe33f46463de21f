// Esd test mode.
#include "modes/impulse/esd.h"

// STUB: the Esd test mode replaces this live refresh of its menu.
int EsdActualizeMenu(ControllerContext*) { return 1; }
