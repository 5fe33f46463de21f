// Setup editor menus: the setup and sequence lists and their editors (menus 2, 3, 10 and 23 to 29).
#pragma once

#include "core/context.h"

// What these menus add to the general builders: their own top lines, body lines and soft keys (screen)
// and their fields.
int SetupMenusGetLcdscreen(ControllerContext* ctx);
int SetupMenusGetLcdvars(ControllerContext* ctx);
// Key handler: 1 rebuild, 0 nothing changed, 2 not their menu.
int SetupMenusMenuAction(ControllerContext* ctx, int key);
