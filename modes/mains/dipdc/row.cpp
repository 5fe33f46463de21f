// The DC voltage dip test mode's row in the test-mode table, its parameter table DIPDC_VARS with its
// settings file, the rules after a change, the level limit of the dip voltage and the coupling of the
// nominal voltage and level with the VS7 DC voltages of the general settings.
#include "modes/mains/dipdc/dipdc.h"

#include "bus/drivers/coupling_io.h"
#include "bus/slaves.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

// Holds the mode's parameter records and keeps them consistent with one another. DipDCInit builds
// them from DIPDC_DEFAULTS, then reads the settings file; DipDCExit writes it. After a change,
// DipDCTestVariable sends the id to its rule, which may move limits, correct values and return a
// top message. Rules run on to dependent parameters: the mode to high-Z, nominal, level, duration
// and ramp kind, the duration and repetition to the test time. Nominal and level end in
// DipDCSetVS7Voltages, which copies the voltages to the general settings. No rule calls the mode's
// rule again, so the chain ends.
Variable DIPDC_VARS[DIPDC_VAR_COUNT];

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum DipDCRemoteCode : int32_t {
  // The ramp start, stop and step have one code each but two records; the current ramp kind
  // decides which record a code reaches.
  CODE_VNOM = 0x9201, CODE_REP = 0x9203, CODE_NBR = 0x9204, CODE_TTM = 0x9205, CODE_TRIG = 0x9206,
  CODE_MD = 0x920C, CODE_MO = 0x920D, CODE_RAK = 0x9218, CODE_RACA = 0x921A, CODE_RAST = 0x921C,
  CODE_RASP = 0x921D, CODE_RASE = 0x921E, CODE_LVL = 0x9227,
};

// Table order: ids 501 to 509, the ramp start, stop and step of the level, then of the duration, then 513.
constexpr ModeParameter DIPDC_DEFAULTS[DIPDC_VAR_COUNT] = {
    {DIPDC_MODE_ID, VARIABLE_CHOICE, "Volt dips", 0, 0, SHOWN, UNIT_NONE, "Short Int.\tVolt dips\tVolt var.\tPFS",
     CODE_MO},
    {DIPDC_NOMINAL, VARIABLE_INT, "100", DIPDC_VOLTAGE_MIN, DIPDC_VOLTAGE_MAX, SHOWN, UNIT_V, nullptr, CODE_VNOM},
    {DIPDC_LEVEL, VARIABLE_INT, "70", 0, 100, SHOWN, UNIT_PERCENT, nullptr, CODE_LVL},
    {DIPDC_HIGH_Z, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_MD},
    {DIPDC_TEST_TIME, VARIABLE_INT, "60", 1, 29999, SHOWN, UNIT_S, nullptr, CODE_TTM},
    {DIPDC_DURATION, VARIABLE_INT, "200", 1, 29999, SHOWN, UNIT_MS, nullptr, CODE_NBR},
    {DIPDC_REPETITION, VARIABLE_INT, "3", 1, 9999, SHOWN, UNIT_S, nullptr, CODE_REP},
    {DIPDC_TRIGGER, VARIABLE_CHOICE, "auto", 0, 0, SHOWN, UNIT_NONE, "auto\tman", CODE_TRIG},
    {DIPDC_RAMP_KIND, VARIABLE_CHOICE, "No Ramp", 0, 0, SHOWN, UNIT_NONE, "No Ramp\tDuration", CODE_RAK},
    {DIPDC_RAMP_START, VARIABLE_INT, "70", 0, 100, SHOWN, UNIT_PERCENT, nullptr, CODE_RAST},
    {DIPDC_RAMP_STOP, VARIABLE_INT, "100", 0, 100, SHOWN, UNIT_PERCENT, nullptr, CODE_RASP},
    {DIPDC_RAMP_STEP, VARIABLE_INT, "10", 1, 100, SHOWN, UNIT_PERCENT, nullptr, CODE_RASE},
    {DIPDC_RAMP_START, VARIABLE_INT, "200", 1, 29999, SHOWN, UNIT_MS, nullptr, CODE_RAST},
    {DIPDC_RAMP_STOP, VARIABLE_INT, "1000", 1, 29999, SHOWN, UNIT_MS, nullptr, CODE_RASP},
    {DIPDC_RAMP_STEP, VARIABLE_INT, "200", 1, 29999, SHOWN, UNIT_MS, nullptr, CODE_RASE},
    {DIPDC_RAMP_COUNT, VARIABLE_INT, "5", 1, 99, SHOWN, UNIT_NONE, nullptr, CODE_RACA},
};

// Indexed by the position of the ramp kind: index 2 gives the duration records, so without a ramp
// the start, stop and step ids mean the level's.
constexpr int8_t VARIANT_OF_KIND[] = {DIPDC_VARIANT_LEVEL, DIPDC_VARIANT_LEVEL, DIPDC_VARIANT_DURATION};
constexpr ModeVariants DIPDC_RAMP_VARIANTS = {
    .selector = DIPDC_RAMP_KIND, .variantFirstId = DIPDC_RAMP_START, .variantIds = 3, .variants = 2,
    .variantOf = VARIANT_OF_KIND, .positions = static_cast<int>(sizeof VARIANT_OF_KIND)};
// Ids and records differ in number: 9 + 3 + 1 = 13 ids, but the three ramp ids have a second
// record each, which makes 16 rows.
constexpr ModeTable DIPDC_TABLE = {.records = DIPDC_VARS, .defaults = DIPDC_DEFAULTS, .count = DIPDC_VAR_COUNT,
                                   .firstId = DIPDC_MODE_ID, .ids = 13, .variants = &DIPDC_RAMP_VARIANTS};

Variable* V(int id) { return DipDCGetVariable(id); }
int Mode() { return DipDCPosition(DIPDC_MODE_ID); }

void Clamp(Variable* v, int32_t min, int32_t max) {
  VariableSetMax(v, max);
  VariableSetMin(v, min);
}

void SetValue(int id, int32_t n) { VariableSetValue(V(id), nullptr, n, 0.0f); }

// The settings file keeps the level variant of the ramp ids, whatever ramp kind is current.
Variable* SavedRecord(int id) { return DipDCGetVariant(id, DIPDC_VARIANT_LEVEL); }

// Both inputs need a VS7 source answering for the modes that dip to a level; input 2 is asked only when
// input 1 answered.
bool SourcesAnswer() { return VS7IsConnected(1) == 1 && VS7IsConnected(2) == 1; }

int RuleLevel() {
  int32_t voltage = 0, level = 0;
  int result = 0;
  if (!DipDCGetLevelLimit(&voltage, &level)) {
    SetValue(DIPDC_LEVEL, level);
    result = TOP_AUTO_CORRECTION;
  }
  // Read back after the correction, so that the VS7 voltages follow the level as stored.
  const int32_t now = DipDCValue(DIPDC_LEVEL);
  DipDCSetVS7Voltages(&now);
  return result;
}

int RuleRepetition() {
  Variable* rep = V(DIPDC_REPETITION);
  int result = TOP_ITEM_EUT;
  if (Mode() == DIPDC_PFS) {
    // The power-fail switch needs 400 ms beside the dip within one period.
    const int32_t need = DipDCValue(DIPDC_DURATION) + 400;
    // Rounds up to whole seconds: a dip of 700 ms needs 1100 ms, so 2 s; one of 600 ms needs
    // exactly 1000 ms, so 1 s.
    int32_t n = 0;
    while (n * 1000 < need) ++n;
    // Taken before the minimum moves, so that the comparison sees the value as it was entered.
    const int32_t before = rep->intValue;
    VariableSetMin(rep, n);
    if (before < n) result = TOP_AUTO_CORRECTION;
  } else {
    VariableSetMin(rep, 1);
  }
  // The minimum of the test time is one repetition, which may just have changed.
  DipDCTestVariable(DIPDC_TEST_TIME);
  return result;
}

int RuleRamp() {
  // Taken by variant, so the level limits are kept up whatever ramp kind is current; this rule
  // leaves the duration records alone.
  Variable* start = DipDCGetVariant(DIPDC_RAMP_START, DIPDC_VARIANT_LEVEL);
  Variable* stop = DipDCGetVariant(DIPDC_RAMP_STOP, DIPDC_VARIANT_LEVEL);
  Variable* step = DipDCGetVariant(DIPDC_RAMP_STEP, DIPDC_VARIANT_LEVEL);
  switch (Mode()) {
    case DIPDC_VOLT_DIPS:
      Clamp(start, 0, 100);
      Clamp(stop, 0, 100);
      Clamp(step, 1, 100);
      return 0;
    case DIPDC_VOLT_VAR:
      // The same band the level itself gets in RuleMode; the largest step, 40, spans it from 80 to
      // 120.
      Clamp(start, 80, 120);
      Clamp(stop, 80, 120);
      Clamp(step, 1, 40);
      return 0;
    case DIPDC_PFS:
      if (DipDCPosition(DIPDC_RAMP_KIND) == DIPDC_RAMP_NONE) return 0;
      VariableSetIntValue(V(DIPDC_RAMP_KIND), DIPDC_RAMP_NONE);
      return TOP_NOT_IN_MODE;
    default: return 0;
  }
}

int RuleMode() {
  int result = 0;
  const int mode = Mode();
  if ((mode == DIPDC_VOLT_DIPS || mode == DIPDC_VOLT_VAR) && !SourcesAnswer()) {
    VariableSetIntValue(V(DIPDC_MODE_ID), DIPDC_SHORT_INT);
    result = TOP_AUTO_CORRECTION;
  }
  // Asked again, because the fallback above may have changed the mode. If it did, this branch is
  // not taken and the fallback's message survives.
  if (Mode() == DIPDC_VOLT_VAR) {
    Clamp(V(DIPDC_LEVEL), 80, 120);
    result = RuleLevel();
  } else {
    Clamp(V(DIPDC_LEVEL), 0, 100);
  }
  // Runs after the new level limits are set. The results are dropped: the message for a mode
  // change is the one found above.
  for (int id : {DIPDC_HIGH_Z, DIPDC_NOMINAL, DIPDC_LEVEL, DIPDC_DURATION, DIPDC_RAMP_KIND}) DipDCTestVariable(id);
  return result;
}

}  // namespace

int DipDCInitVars() { return ModeTableMake(&DIPDC_TABLE); }

int DipDCInit() {
  // The records must exist before the file is read into them. The read's result is not passed on,
  // so the answer is 1 either way.
  DipDCInitVars();
  SettingsFileRead(DIPDC_MODE.fileWord, DIPDC_MODE_ID, DIPDC_MODE.fileLines, SavedRecord);
  return 1;
}

int DipDCExit() { return SettingsFileWrite(DIPDC_MODE.fileWord, DIPDC_MODE_ID, DIPDC_MODE.fileLines, SavedRecord); }

// For the ramp start, stop and step this follows the current ramp kind; code that needs a given
// variant calls DipDCGetVariant.
Variable* DipDCGetVariable(int id) { return ModeTableVariable(&DIPDC_TABLE, id); }

Variable* DipDCGetVariant(int id, int variant) { return ModeTableVariant(&DIPDC_TABLE, id, variant); }

int DipDCPosition(int id) {
  const Variable* v = DipDCGetVariable(id);
  if (v == nullptr) return 0;
  return v->choices != nullptr ? VariableGetPositionInList(v, nullptr) : v->intValue;
}

int32_t DipDCValue(int id) {
  const Variable* v = DipDCGetVariable(id);
  return v != nullptr ? v->intValue : 0;
}

int DipDCGetLevelLimit(int32_t* voltage, int32_t* level) {
  // At least 1, as the nominal is a divisor below.
  const int32_t nominal = DipDCValue(DIPDC_NOMINAL) > 0 ? DipDCValue(DIPDC_NOMINAL) : 1;
  const int32_t percent = DipDCValue(DIPDC_LEVEL);
  const Variable* range = V(DIPDC_NOMINAL);
  const int32_t u = nominal * percent / 100;
  int32_t outVoltage = u, outLevel = percent;
  int ok = 1;
  if (u > range->max) {
    outVoltage = range->max;
    // The highest whole percent that fits: if the maximum were 300 V, a nominal of 280 V at 120 %
    // would ask for 336 V and be cut to 300 * 100 / 280 = 107 %.
    outLevel = range->max * 100 / nominal;
    ok = 0;
  } else if (Mode() != DIPDC_SHORT_INT && u < range->min) {
    // Short interrupts skip this bound, since their run goes down to level 0.
    outVoltage = range->min;
    outLevel = range->min * 100 / nominal;
    ok = 0;
  }
  if (voltage != nullptr) *voltage = outVoltage;
  if (level != nullptr) *level = outLevel;
  return ok;
}

int DipDCSetVS7Voltages(const int32_t* level) {
  const int32_t nominal = DipDCValue(DIPDC_NOMINAL);
  const int32_t percent = level != nullptr ? *level : DipDCValue(DIPDC_LEVEL);
  VariableSetValue(GeneralGetVariable(SETTING_VS7_VOLTAGE1), nullptr, nominal, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_VS7_VOLTAGE2), nullptr, nominal * percent / 100, 0.0f);
  return 1;
}

int DipDCSetVoltages(const int32_t* nominal, const int32_t* voltage2) {
  // The nominal goes first, because voltage2, in volts, is turned into percent of the new one: 140
  // V of 200 V is 70 %. A nominal of 0 leaves the level alone.
  if (nominal != nullptr) SetValue(DIPDC_NOMINAL, *nominal);
  const int32_t n = DipDCValue(DIPDC_NOMINAL);
  if (voltage2 != nullptr && n > 0) SetValue(DIPDC_LEVEL, *voltage2 * 100 / n);
  return 1;
}

int DipDCGetVoltages(int32_t* nominal, int32_t* level) {
  if (nominal != nullptr) *nominal = DipDCValue(DIPDC_NOMINAL);
  // In percent, whereas DipDCSetVoltages takes its second value in volts.
  if (level != nullptr) *level = DipDCValue(DIPDC_LEVEL);
  return 1;
}

int DipDCTestVariable(int id) {
  switch (id) {
    case DIPDC_MODE_ID: return RuleMode();
    case DIPDC_NOMINAL:
      Clamp(V(DIPDC_NOMINAL), DIPDC_VOLTAGE_MIN, DIPDC_VOLTAGE_MAX);
      return RuleLevel();
    case DIPDC_LEVEL: return RuleLevel();
    case DIPDC_HIGH_Z:
      // High-Z is kept for short interrupts; in the other modes it is switched off and the change
      // reported.
      if (Mode() == DIPDC_SHORT_INT || DipDCPosition(DIPDC_HIGH_Z) != DIPDC_ON) return 0;
      VariableSetIntValue(V(DIPDC_HIGH_Z), DIPDC_OFF);
      return TOP_AUTO_CORRECTION;
    case DIPDC_TEST_TIME: {
      Variable* t = V(DIPDC_TEST_TIME);
      const int32_t before = t->intValue;
      VariableSetMin(t, DipDCValue(DIPDC_REPETITION));
      return before < t->min ? TOP_AUTO_CORRECTION : 0;
    }
    case DIPDC_DURATION:
    case DIPDC_REPETITION: return RuleRepetition();
    case DIPDC_TRIGGER: {
      // DipDCRunInit replaces both values under manual trigger, so they are hidden then.
      const int32_t shown = DipDCPosition(DIPDC_TRIGGER) == DIPDC_TRIGGER_AUTO ? 1 : 0;
      V(DIPDC_TEST_TIME)->visible = shown;
      V(DIPDC_REPETITION)->visible = shown;
      return 0;
    }
    case DIPDC_RAMP_KIND: return RuleRamp();
    default: return 0;
  }
}

// DipDCInit and DipDCExit take the file word and line count from here, so reading and writing
// agree; the 13 lines match the 13 ids of DIPDC_TABLE, not its 16 records.
const TestModeOperations DIPDC_MODE = {
    .mode = TEST_MODE_DIP_DC,
    .fileWord = "dipdc",
    .fileLines = 13,
    .led = LED_DIPS,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 0,
    .pluggableGenerator = 0,
    .eutThroughModule = 1,
    .restartsChangedVs7 = 1,
    .protocolModule = {"EXT-NEB7200 D", SLAVE_DIP},
    .stringInit = DipDCStringInit,
    .stringLoadHL = DipDCStringLoadHL,
    .initVars = DipDCInitVars,
    .getVariable = DipDCGetVariable,
    .init = DipDCInit,
    .exit = DipDCExit,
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
