// The AC voltage dip test mode.
#include "modes/mains/dipac/dipac.h"
#include "panel/menu.h"

// STUB: the AC voltage dip test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int DipStringInit(int) { return 1; }
int DipInitVars() { return 1; }
Variable* DipGetVariable(int) { return nullptr; }
int DipTestVariable(int) { return 0; }
int DipVariableModif(ControllerContext*) { return 0; }
int DipGetLcdvars(ControllerContext*) { return 1; }
int DipGetLcdscreen(ControllerContext*) { return 1; }
int DipMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 401 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int DipRemote(RemoteRequest*) { return 0; }
int DipRun(ControllerContext*) { return 0; }
int DipRunLogTopTab() { return 0; }
