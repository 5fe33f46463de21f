// The ESD test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/impulse/esd/esd.h"

#include "core/general.h"
#include "panel/interface.h"

// STUB: the ESD parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int EsdInitVars() { return 1; }
Variable* EsdGetVariable(int) { return nullptr; }
int EsdTestVariable(int) { return 0; }

// The mode's own settings file, read and written with the rules of the settings pass.
int EsdInit() {
  EsdInitVars();
  return ModeSettingsRead(&ESD_MODE);
}

int EsdExit() {
  return ModeSettingsWrite(&ESD_MODE);
}

const TestModeOperations ESD_MODE = {
    .mode = 2,
    .fileWord = "esd",
    .fileLines = 12,
    .led = LED_ESD,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 1,
    .stringInit = EsdStringInit,
    .stringLoadHL = nullptr,
    .initVars = EsdInitVars,
    .getVariable = EsdGetVariable,
    .init = EsdInit,
    .exit = EsdExit,
    .testVariable = EsdTestVariable,
    .variableModif = EsdVariableModif,
    .getLcdvars = EsdGetLcdvars,
    .getLcdscreen = EsdGetLcdscreen,
    .actualizeMenu = EsdActualizeMenu,
    .menuAction = EsdMenuAction,
    .remote = EsdRemote,
    .run = EsdRun,
    .runLogTopTab = EsdRunLogTopTab,
    .runLogSizeKb = EsdRunLogSizeKb,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
