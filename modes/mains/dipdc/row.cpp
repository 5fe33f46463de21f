// The DC voltage dip test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/mains/dipdc/dipdc.h"

#include "panel/interface.h"

// STUB: the DC voltage dip parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int DipDCInitVars() { return 1; }
Variable* DipDCGetVariable(int) { return nullptr; }
int DipDCTestVariable(int) { return 0; }

const TestModeOperations DIPDC_MODE = {
    .mode = 5,
    .fileWord = "dipdc",
    .fileLines = 13,
    .led = LED_DIPS,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 0,
    .pluggableGenerator = 0,
    .stringInit = DipDCStringInit,
    .stringLoadHL = DipDCStringLoadHL,
    .initVars = DipDCInitVars,
    .getVariable = DipDCGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = DipDCTestVariable,
    .variableModif = DipDCVariableModif,
    .getLcdvars = DipDCGetLcdvars,
    .getLcdscreen = DipDCGetLcdscreen,
    .actualizeMenu = DipDCActualizeMenu,
    .menuAction = DipDCMenuAction,
    .remote = DipDCRemote,
    .run = DipDCRun,
    .runLogTopTab = DipDCRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
};
