// The surge test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/impulse/surge/surge.h"

#include "panel/interface.h"

// STUB: the surge parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int SurgeInitVars() { return 1; }
Variable* SurgeGetVariable(int) { return nullptr; }
int SurgeTestVariable(int) { return 0; }

// STUB: the peaks are the two words kept after the surge parameter records, which the run writes at every
// pulse and SurgeInitVars clears; until the run measures, no pulse was measured.
int SurgeLastPulsePeaks(int32_t* voltage, int32_t* current) {
  *voltage = 0;
  *current = 0;
  return 0;
}

const TestModeOperations SURGE_MODE = {
    .mode = 3,
    .fileWord = "surge",
    .fileLines = 29,
    .led = LED_SURGE,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = SurgeStringInit,
    .stringLoadHL = nullptr,
    .initVars = SurgeInitVars,
    .getVariable = SurgeGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = SurgeTestVariable,
    .variableModif = SurgeVariableModif,
    .getLcdvars = SurgeGetLcdvars,
    .getLcdscreen = SurgeGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = SurgeMenuAction,
    .remote = SurgeRemote,
    .run = SurgeRun,
    .runLogTopTab = SurgeRunLogTopTab,
    .runLogSizeKb = SurgeRunLogSizeKb,
    .moduleKind = nullptr,
    .lastPulsePeaks = SurgeLastPulsePeaks,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
