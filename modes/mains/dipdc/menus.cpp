// The DC voltage dip test mode's menus and keys.
#include "modes/mains/dipdc/dipdc.h"
#include "panel/menu.h"

// STUB: the DC voltage dip menus replace every operation below; until then the mode's first menu serves only the
// shared soft-key pages.
int DipDCVariableModif(ControllerContext*) { return 0; }
int DipDCGetLcdvars(ControllerContext*) { return 1; }
int DipDCGetLcdscreen(ControllerContext*) { return 1; }
int DipDCActualizeMenu(ControllerContext*) { return 1; }
int DipDCMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == TestModeFirstMenu(&DIPDC_MODE) ? MenuActionClassic(ctx, key, MENU_NONE, MENU_NONE, MENU_NONE) : 2;
}
