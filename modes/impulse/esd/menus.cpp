// The ESD test mode's menus and keys.
#include "modes/impulse/esd/esd.h"
#include "panel/menu.h"

// STUB: the ESD menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int EsdVariableModif(ControllerContext*) { return 0; }
int EsdGetLcdvars(ControllerContext*) { return 1; }
int EsdGetLcdscreen(ControllerContext*) { return 1; }
int EsdActualizeMenu(ControllerContext*) { return 1; }
int EsdMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&ESD_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
