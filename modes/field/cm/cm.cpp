// The common-mode test mode.
#include "modes/field/cm/cm.h"
#include "panel/menu.h"

// STUB: the common-mode test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int CmStringLoadMS(int) { return 1; }
int CmStringLoadHL(int) { return 1; }
int CmInitVars() { return 1; }
Variable* CmGetVariable(int) { return nullptr; }
int CmTestVariable(int) { return 0; }
int CmVariableModif(ControllerContext*) { return 0; }
int CmGetLcdvars(ControllerContext*) { return 1; }
int CmGetLcdscreen(ControllerContext*) { return 1; }
int CmMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 801 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int CmRemote(RemoteRequest*) { return 0; }
int CmRun(ControllerContext*) { return 0; }
int CmRunLogTopTab() { return 0; }
