// The EFT/burst test mode's menus and keys.
#include "modes/impulse/eft/eft.h"
#include "panel/menu.h"

// STUB: the EFT/burst menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int EftVariableModif(ControllerContext*) { return 0; }
int EftGetLcdvars(ControllerContext*) { return 1; }
int EftGetLcdscreen(ControllerContext*) { return 1; }
int EftMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&EFT_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
