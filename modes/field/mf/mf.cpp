// The magnetic field test mode.
#include "modes/field/mf/mf.h"
#include "panel/menu.h"

// STUB: the magnetic field test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int MfStringInit(int) { return 1; }
int MfInitVars() { return 1; }
Variable* MfGetVariable(int) { return nullptr; }
int MfTestVariable(int) { return 0; }
int MfVariableModif(ControllerContext*) { return 0; }
int MfGetLcdvars(ControllerContext*) { return 1; }
int MfGetLcdscreen(ControllerContext*) { return 1; }
int MfMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 701 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int MfRemote(RemoteRequest*) { return 0; }
int MfRun(ControllerContext*) { return 0; }
int MfRunLogTopTab() { return 0; }
