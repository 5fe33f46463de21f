// The magnetic field test mode's menus and keys.
#include "modes/field/mf/mf.h"
#include "panel/menu.h"

// STUB: the magnetic field menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int MfVariableModif(ControllerContext*) { return 0; }
int MfGetLcdvars(ControllerContext*) { return 1; }
int MfGetLcdscreen(ControllerContext*) { return 1; }
int MfMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&MF_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
