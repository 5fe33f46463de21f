// Var test mode.
#include "modes/mains/var.h"

// STUB: the Var test mode replaces this live refresh of its menu.
int VarActualizeMenu(ControllerContext*) { return 1; }
