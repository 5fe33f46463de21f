// The EFT/burst test mode.
#include "modes/impulse/eft/eft.h"
#include "panel/menu.h"

// STUB: the EFT/burst test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int EftStringInit(int) { return 1; }
int EftStringLoadHL(int) { return 1; }
int EftInitVars() { return 1; }
Variable* EftGetVariable(int) { return nullptr; }
int EftTestVariable(int) { return 0; }
int EftVariableModif(ControllerContext*) { return 0; }
int EftGetLcdvars(ControllerContext*) { return 1; }
int EftGetLcdscreen(ControllerContext*) { return 1; }
int EftMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 101 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int EftRemote(RemoteRequest*) { return 0; }
int EftRun(ControllerContext*) { return 0; }
int EftRunLogTopTab() { return 0; }
