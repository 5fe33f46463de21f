// The surge test mode's menus and keys.
#include "modes/impulse/surge/surge.h"
#include "panel/menu.h"

// STUB: the surge menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int SurgeVariableModif(ControllerContext*) { return 0; }
int SurgeGetLcdvars(ControllerContext*) { return 1; }
int SurgeGetLcdscreen(ControllerContext*) { return 1; }
int SurgeMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&SURGE_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
