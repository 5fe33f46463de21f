// The voltage variation test mode.
#include "modes/mains/var/var.h"

#include "core/general.h"
#include "panel/menu.h"

// STUB: the voltage variation test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int VarStringInit(int) { return 1; }
int VarInitVars() { return 1; }
Variable* VarGetVariable(int) { return nullptr; }
int VarTestVariable(int) { return 0; }
int VarVariableModif(ControllerContext*) { return 0; }
int VarGetLcdvars(ControllerContext*) { return 1; }
int VarGetLcdscreen(ControllerContext*) { return 1; }
int VarActualizeMenu(ControllerContext*) { return 1; }
int VarMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 601 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int VarRemote(RemoteRequest*) { return 0; }
int VarRun(ControllerContext*) { return 0; }
int VarRunLogTopTab() { return 0; }

// The mode's own settings file, read and written with the rules of the settings pass.
int VarInit() {
  VarInitVars();
  SettingsFileRead("var", 601, 8, VarGetVariable);
  return 1;
}

int VarExit() { return SettingsFileWrite("var", 601, 8, VarGetVariable); }
