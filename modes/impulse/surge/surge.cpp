// The surge test mode.
#include "modes/impulse/surge/surge.h"
#include "panel/menu.h"

// STUB: the surge test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int SurgeStringInit(int) { return 1; }
int SurgeInitVars() { return 1; }
Variable* SurgeGetVariable(int) { return nullptr; }
int SurgeTestVariable(int) { return 0; }
int SurgeVariableModif(ControllerContext*) { return 0; }
int SurgeGetLcdvars(ControllerContext*) { return 1; }
int SurgeGetLcdscreen(ControllerContext*) { return 1; }
int SurgeMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 301 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int SurgeRemote(RemoteRequest*) { return 0; }
int SurgeRun(ControllerContext*) { return 0; }
int SurgeRunLogTopTab() { return 0; }
