// The EFT/burst test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/impulse/eft/eft.h"

#include "panel/interface.h"

// STUB: the EFT/burst parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int EftInitVars() { return 1; }
Variable* EftGetVariable(int) { return nullptr; }
int EftTestVariable(int) { return 0; }

const TestModeOperations EFT_MODE = {
    .mode = 1,
    .fileWord = "eft",
    .fileLines = 30,
    .led = LED_EFT,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = EftStringInit,
    .stringLoadHL = EftStringLoadHL,
    .initVars = EftInitVars,
    .getVariable = EftGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = EftTestVariable,
    .variableModif = EftVariableModif,
    .getLcdvars = EftGetLcdvars,
    .getLcdscreen = EftGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = EftMenuAction,
    .remote = EftRemote,
    .run = EftRun,
    .runLogTopTab = EftRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
