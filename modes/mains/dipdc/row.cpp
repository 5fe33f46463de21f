// The DC voltage dip test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/mains/dipdc/dipdc.h"

#include "panel/interface.h"

// STUB: the DC voltage dip parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int DipDCInitVars() { return 1; }
Variable* DipDCGetVariable(int) { return nullptr; }
int DipDCTestVariable(int) { return 0; }
// STUB: the DC voltage dip parameter table couples its nominal voltage and level with the VS7 DC voltages of the
// general settings; until then the mode has no voltages of its own and both leave the settings as they are.
int DipDCSetVoltages(const int32_t*, const int32_t*) { return 1; }
int DipDCSetVS7Voltages(const int32_t*) { return 1; }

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
    .setDcVoltages = DipDCSetVoltages,
    .setVs7Voltages = DipDCSetVS7Voltages,
};
