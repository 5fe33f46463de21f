// The voltage variation test mode's row in the test-mode table, its parameter table VAR_VARS, the rules after a
// change, and the two checks of a set-up against the supply: the voltage limit (110 % of input 1) and the
// minimum transition time the variac can follow.
#include "modes/mains/var/var.h"

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "modes/mains/common/supply.h"
#include "panel/interface.h"

Variable VAR_VARS[VAR_VAR_COUNT];

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum VarRemoteCode : int32_t {
  CODE_VNOM = 0x9201, CODE_NBR = 0x9204, CODE_VATN = 0x9212, CODE_VAMD = 0x9213, CODE_VATD = 0x9214,
  CODE_VATS = 0x9215, CODE_VAL = 0x9216, CODE_VATI = 0x9217,
};

constexpr ModeParameter VAR_DEFAULTS[VAR_VAR_COUNT] = {
    {VAR_TN, VARIABLE_INT, "5", 1, 99, SHOWN, UNIT_S, nullptr, CODE_VATN},
    {VAR_NOMINAL, VARIABLE_INT, "230", 0, 400, HIDDEN, UNIT_V, nullptr, CODE_VNOM},
    {VAR_MODE_ID, VARIABLE_CHOICE, "Abrupt", 0, 0, SHOWN, UNIT_NONE, "Abrupt\tAdjust", CODE_VAMD},
    {VAR_TD, VARIABLE_INT, "25", 25, 999, HIDDEN, UNIT_PER, nullptr, CODE_VATD},
    {VAR_TS, VARIABLE_INT, "250", 1, 999, SHOWN, UNIT_PER, nullptr, CODE_VATS},
    {VAR_LEVEL, VARIABLE_INT, "70", 0, 110, SHOWN, UNIT_PERCENT, nullptr, CODE_VAL},
    {VAR_TI, VARIABLE_INT, "25", 25, 999, SHOWN, UNIT_PER, nullptr, CODE_VATI},
    {VAR_CYCLES, VARIABLE_INT, "1", 1, 9999, SHOWN, UNIT_NONE, nullptr, CODE_NBR},
};

constexpr ModeTable VAR_TABLE = {.records = VAR_VARS, .defaults = VAR_DEFAULTS, .count = VAR_VAR_COUNT,
                                 .firstId = VAR_TN, .ids = VAR_VAR_COUNT, .variants = nullptr};

int32_t Value(int id) { return VarGetVariable(id)->intValue; }

// In "Abrupt" the supply jumps to the level at once, so the time at the nominal voltage must let it recover:
// 3 s below half the nominal, else 2 s.
int TnRule() {
  if (VarTransitionMode() != VAR_ABRUPT) return TOP_NONE;
  const int32_t least = Value(VAR_LEVEL) < 50 ? 3 : 2;
  if (Value(VAR_TN) >= least) return TOP_NONE;
  VariableSetIntValue(VarGetVariable(VAR_TN), least);
  return TOP_AUTO_CORRECTION;
}

}  // namespace

int VarInitVars() { return ModeTableMake(&VAR_TABLE); }

Variable* VarGetVariable(int id) { return ModeTableVariable(&VAR_TABLE, id); }

int VarTransitionMode() { return VariableGetPositionInList(VarGetVariable(VAR_MODE_ID), nullptr); }

int VarTestVariable(int id) {
  switch (id) {
    case VAR_MODE_ID: {
      const int32_t adjust = VarTransitionMode() == VAR_ADJUST ? SHOWN : HIDDEN;
      VarGetVariable(VAR_NOMINAL)->visible = adjust;
      VarGetVariable(VAR_TD)->visible = adjust;
      return TnRule();
    }
    case VAR_LEVEL:
    case VAR_TN: return TnRule();
    default: return TOP_NONE;
  }
}

int VarGetMaxLevel(int32_t* level, int32_t* levelVolts, int32_t* nominal, int32_t* maximum) {
  const int64_t u1 = POWER.input1Voltage;
  const int64_t nom = VarTransitionMode() == VAR_ABRUPT ? u1 : Value(VAR_NOMINAL);
  const int64_t max = u1 * 110 / 100;
  const int64_t volts = nom * Value(VAR_LEVEL) / 100;
  if (level != nullptr) *level = Value(VAR_LEVEL);
  if (levelVolts != nullptr) *levelVolts = static_cast<int32_t>(volts);
  if (nominal != nullptr) *nominal = static_cast<int32_t>(nom);
  if (maximum != nullptr) *maximum = static_cast<int32_t>(max);
  return volts <= max && nom <= max ? 1 : 0;
}

int VarGetMinTime(int32_t* minPeriods, int32_t* minLevel) {
  if (minPeriods != nullptr) *minPeriods = 0;
  if (minLevel != nullptr) *minLevel = 0;
  // Without a measured input 1 voltage the variac's speed is unknown: no run, and no proposal either.
  const int64_t u1 = POWER.input1Voltage;
  if (u1 <= 0) return 0;
  const Variable* select = GeneralGetVariable(SETTING_VARIAC_SELECT);
  const bool internal = select == nullptr || VariableGetPositionInList(select, nullptr) == 1;
  // The periods count at the variac's input frequency; "none" counts as 0.
  const int32_t hertz = MainsVariacInputFrequency();
  const int64_t f = MainsFrequencyMissing(hertz) ? 0 : hertz;
  const int64_t k = (internal ? 800 : 1600) / u1;
  const int64_t product = Value(VAR_NOMINAL) * f * k;  // 64 bits: a low input 1 voltage makes k large
  const int64_t least = (100 - Value(VAR_LEVEL)) * product / 100000;
  if (minPeriods != nullptr) *minPeriods = static_cast<int32_t>(least);
  const bool adjust = VarTransitionMode() == VAR_ADJUST;
  const bool tdShort = adjust && Value(VAR_TD) < least;
  const bool tiShort = Value(VAR_TI) < least;
  if (!tdShort && !tiShort) return 1;
  // The proposal is the level at which the shorter of the times that failed would do.
  int64_t time = tiShort ? Value(VAR_TI) : Value(VAR_TD);
  if (tdShort && Value(VAR_TD) < time) time = Value(VAR_TD);
  if (minLevel != nullptr && product > 0) *minLevel = static_cast<int32_t>(100 - time * 100000 / product);
  return 0;
}

// The mode's own settings file, read and written with the rules of the settings pass; a missing file leaves
// the defaults.
int VarInit() {
  VarInitVars();
  ModeSettingsRead(&VAR_MODE);
  return 1;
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
    .protocolModule = {"EXT-NEB7200 V", SLAVE_VARIAC},
    .secondModule = {"EXT-NEB7200 D", SLAVE_DIP},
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
