// General menus and their builders.
#include "core/general_menus.h"

// STUB: the general menus replace this live refresh of menus 4 and 11.
int GeneralActualizeMenu(ControllerContext*) { return 1; }
