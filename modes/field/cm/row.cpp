// The common-mode test mode's row in the test-mode table, its parameter table and the rules after a change.
#include "modes/field/cm/cm.h"

#include "panel/interface.h"

// STUB: the common-mode parameter table and its rules replace the three operations below; until then the mode
// has no parameters.
int CmInitVars() { return 1; }
Variable* CmGetVariable(int) { return nullptr; }
int CmTestVariable(int) { return 0; }

namespace {

constexpr int CM_TEST_TYPE = 801;    // "Mains\tFreq. Range"
constexpr int CM_DISTURBANCE = 803;  // "Short\tContinuous"
constexpr int CM_MODULE = 814;       // "Intern\tExtern"

}  // namespace

int CmModuleOf(const Variable* type, const Variable* disturbance, const Variable* module) {
  if (type == nullptr || disturbance == nullptr || module == nullptr) return 1;
  if (VariableGetPositionInList(type, nullptr) == 1 && VariableGetPositionInList(disturbance, nullptr) == 1 &&
      VariableGetPositionInList(module, nullptr) == 2)
    return 2;
  return 1;
}

int CmModuleKind() {
  return CmModuleOf(CmGetVariable(CM_TEST_TYPE), CmGetVariable(CM_DISTURBANCE), CmGetVariable(CM_MODULE));
}

const TestModeOperations CM_MODE = {
    .mode = 8,
    .fileWord = "cm",
    .fileLines = 63,
    .led = LED_CM,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .stringInit = CmStringLoadMS,
    .stringLoadHL = CmStringLoadHL,
    .initVars = CmInitVars,
    .getVariable = CmGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = CmTestVariable,
    .variableModif = CmVariableModif,
    .getLcdvars = CmGetLcdvars,
    .getLcdscreen = CmGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = CmMenuAction,
    .remote = CmRemote,
    .run = CmRun,
    .runLogTopTab = CmRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = CmModuleKind,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
