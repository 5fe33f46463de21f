// The common-mode test mode's menus and keys.
#include "modes/field/cm/cm.h"
#include "panel/menu.h"

// STUB: the common-mode menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int CmVariableModif(ControllerContext*) { return 0; }
int CmGetLcdvars(ControllerContext*) { return 1; }
int CmGetLcdscreen(ControllerContext*) { return 1; }
int CmMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&CM_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
