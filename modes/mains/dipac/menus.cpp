// The AC voltage dip test mode's menus and keys.
#include "modes/mains/dipac/dipac.h"
#include "panel/menu.h"

// STUB: the AC voltage dip menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int DipVariableModif(ControllerContext*) { return 0; }
int DipGetLcdvars(ControllerContext*) { return 1; }
int DipGetLcdscreen(ControllerContext*) { return 1; }
int DipMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&DIPAC_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
