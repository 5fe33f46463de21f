// The AC voltage dip test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/mains/dipac/dipac.h"

#include "panel/interface.h"

// STUB: the AC voltage dip parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int DipInitVars() { return 1; }
Variable* DipGetVariable(int) { return nullptr; }
int DipTestVariable(int) { return 0; }

const TestModeOperations DIPAC_MODE = {
    .mode = 4,
    .fileWord = "dipac",
    .fileLines = 25,
    .led = LED_DIPS,
    .vs7DcAllowed = 0,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = DipStringInit,
    .stringLoadHL = nullptr,
    .initVars = DipInitVars,
    .getVariable = DipGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = DipTestVariable,
    .variableModif = DipVariableModif,
    .getLcdvars = DipGetLcdvars,
    .getLcdscreen = DipGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = DipMenuAction,
    .remote = DipRemote,
    .run = DipRun,
    .runLogTopTab = DipRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
