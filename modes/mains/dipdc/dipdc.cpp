// The DC voltage dip test mode.
#include "modes/mains/dipdc/dipdc.h"
#include "panel/menu.h"

// STUB: the DC voltage dip test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int DipDCStringInit(int) { return 1; }
int DipDCStringLoadHL(int) { return 1; }
int DipDCInitVars() { return 1; }
Variable* DipDCGetVariable(int) { return nullptr; }
int DipDCTestVariable(int) { return 0; }
int DipDCVariableModif(ControllerContext*) { return 0; }
int DipDCGetLcdvars(ControllerContext*) { return 1; }
int DipDCGetLcdscreen(ControllerContext*) { return 1; }
int DipDCActualizeMenu(ControllerContext*) { return 1; }
int DipDCMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 501 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int DipDCRemote(RemoteRequest*) { return 0; }
int DipDCRun(ControllerContext*) { return 0; }
int DipDCRunLogTopTab() { return 0; }
