// The voltage variation test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/mains/var/var.h"

#include "core/general.h"
#include "panel/interface.h"

// STUB: the voltage variation parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int VarInitVars() { return 1; }
Variable* VarGetVariable(int) { return nullptr; }
int VarTestVariable(int) { return 0; }

// The mode's own settings file, read and written with the rules of the settings pass.
int VarInit() {
  VarInitVars();
  return ModeSettingsRead(&VAR_MODE);
}

int VarExit() {
  return ModeSettingsWrite(&VAR_MODE);
}

const TestModeOperations VAR_MODE = {
    .mode = 6,
    .fileWord = "var",
    .fileLines = 8,
    .led = LED_VARIATION,
    .vs7DcAllowed = 0,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = VarStringInit,
    .stringLoadHL = nullptr,
    .initVars = VarInitVars,
    .getVariable = VarGetVariable,
    .init = VarInit,
    .exit = VarExit,
    .testVariable = VarTestVariable,
    .variableModif = VarVariableModif,
    .getLcdvars = VarGetLcdvars,
    .getLcdscreen = VarGetLcdscreen,
    .actualizeMenu = VarActualizeMenu,
    .menuAction = VarMenuAction,
    .remote = VarRemote,
    .run = VarRun,
    .runLogTopTab = VarRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
