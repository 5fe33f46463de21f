// Setup editor menus: the general menus reach them here; their builders and keys live with the setup
// files, the sequences and the runs they call (execution/setup_menus.cpp), handed down at start-up.
#include "general/setup_menus.h"

#include "core/codes.h"
#include "core/screen.h"
#include "general/calls.h"

int SetupMenusGetLcdscreen(ControllerContext* ctx) {
  if (GENERAL_CALLS.setupMenus != nullptr) return GENERAL_CALLS.setupMenus->getLcdscreen(ctx);
  // Not handed down: the title alone.
  if (ctx->screen.part & SCREEN_TOP) LcdscreenMakeTop(&ctx->screen, ctx->screenName, nullptr);
  return 1;
}

int SetupMenusGetLcdvars(ControllerContext* ctx) {
  return GENERAL_CALLS.setupMenus != nullptr ? GENERAL_CALLS.setupMenus->getLcdvars(ctx) : 1;
}

int SetupMenusMenuAction(ControllerContext* ctx, int key) {
  return GENERAL_CALLS.setupMenus != nullptr ? GENERAL_CALLS.setupMenus->menuAction(ctx, key) : 0;
}
