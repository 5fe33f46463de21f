// The magnetic field test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/field/mf/mf.h"

#include "panel/interface.h"

// STUB: the magnetic field parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int MfInitVars() { return 1; }
Variable* MfGetVariable(int) { return nullptr; }
int MfTestVariable(int) { return 0; }

const TestModeOperations MF_MODE = {
    .mode = 7,
    .fileWord = "mf",
    .fileLines = 4,
    .led = LED_MF,
    .vs7DcAllowed = 0,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = MfStringInit,
    .stringLoadHL = nullptr,
    .initVars = MfInitVars,
    .getVariable = MfGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = MfTestVariable,
    .variableModif = MfVariableModif,
    .getLcdvars = MfGetLcdvars,
    .getLcdscreen = MfGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = MfMenuAction,
    .remote = MfRemote,
    .run = MfRun,
    .runLogTopTab = MfRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
