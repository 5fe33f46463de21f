// The voltage variation test mode's menus and keys.
#include "modes/mains/var/var.h"
#include "panel/menu.h"

// STUB: the voltage variation menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int VarVariableModif(ControllerContext*) { return 0; }
int VarGetLcdvars(ControllerContext*) { return 1; }
int VarGetLcdscreen(ControllerContext*) { return 1; }
int VarActualizeMenu(ControllerContext*) { return 1; }
int VarMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&VAR_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
