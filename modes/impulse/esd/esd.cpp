// The ESD test mode.
#include "modes/impulse/esd/esd.h"

#include "core/general.h"
#include "panel/menu.h"

// STUB: the ESD test mode replaces every operation below; until then it has no parameters, no texts and
// no run, and its first menu serves only the shared soft-key pages.
int EsdStringInit(int) { return 1; }
int EsdInitVars() { return 1; }
Variable* EsdGetVariable(int) { return nullptr; }
int EsdTestVariable(int) { return 0; }
int EsdVariableModif(ControllerContext*) { return 0; }
int EsdGetLcdvars(ControllerContext*) { return 1; }
int EsdGetLcdscreen(ControllerContext*) { return 1; }
int EsdActualizeMenu(ControllerContext*) { return 1; }
int EsdMenuAction(ControllerContext* ctx, int key) {
  return ctx->menu == 201 ? MenuActionClassic(ctx, key, 0, 0, 0) : 2;
}
int EsdRemote(RemoteRequest*) { return 0; }
int EsdRun(ControllerContext*) { return 0; }
int EsdRunLogTopTab() { return 0; }

// The mode's own settings file, read and written with the rules of the settings pass.
int EsdInit() {
  EsdInitVars();
  SettingsFileRead("esd", 201, 12, EsdGetVariable);
  return 1;
}

int EsdExit() { return SettingsFileWrite("esd", 201, 12, EsdGetVariable); }
