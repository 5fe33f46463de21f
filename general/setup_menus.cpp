// Setup editor menus.
#include "general/setup_menus.h"

#include "core/codes.h"
#include "core/screen.h"

// STUB: the setup editor replaces these; until then each of its menus shows its title alone, with no fields
// and no keys of its own.
int SetupMenusGetLcdscreen(ControllerContext* ctx) {
  if (ctx->screen.part & SCREEN_TOP) LcdscreenMakeTop(&ctx->screen, ctx->screenName, nullptr);
  return 1;
}
int SetupMenusGetLcdvars(ControllerContext*) { return 1; }
int SetupMenusMenuAction(ControllerContext*, int) { return 0; }
