// The AC voltage dip test mode's row in the test-mode table, its parameter table DIP_VARS, the rules after a
// change and the check that a dip duration fits the dip angles at the mains frequency.
#include "modes/mains/dipac/dipac.h"

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

// Holds the parameters of the AC voltage dip mode and keeps them consistent after a change.
// DIP_TABLE ties the records in DIP_VARS to their defaults, and DipGetVariable and DipGetVariant
// find a record through it, so the rules below read and write the same shared records as the run.
// After a change, DipTestVariable picks the rule for the changed id; the rule adjusts level, units
// or visibility in place and returns TOP_AUTO_CORRECTION when it forced the level.
// DipGetDurationLimit is separate: it changes nothing and only proposes values. DIPAC_MODE hands
// these functions and the run, screen and protocol functions to the caller as one table.
Variable DIP_VARS[DIP_VAR_COUNT];

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum DipRemoteCode : int32_t {
  CODE_VNOM = 0x9201, CODE_REP = 0x9203, CODE_NBR = 0x9204, CODE_TTM = 0x9205, CODE_TRIG = 0x9206,
  CODE_MD = 0x920C, CODE_MO = 0x920D, CODE_D1B = 0x920E, CODE_D1E = 0x920F, CODE_D2B = 0x9210,
  // CODE_RAK is defined again in remote.cpp, where the one-letter ramp words hang on it, so both
  // values must change together.
  CODE_D2E = 0x9211, CODE_RAK = 0x9218, CODE_RACA = 0x921A, CODE_RAST = 0x921C, CODE_RASP = 0x921D,
  CODE_RASE = 0x921E, CODE_D2S = 0x921F, CODE_CL12 = 0x930A, CODE_CL13 = 0x930B, CODE_CL23 = 0x930C,
  CODE_CL2N = 0x930D, CODE_CL3N = 0x930E, CODE_CTO = 0x9311, CODE_COAL = 0x9312, CODE_CL1N = 0x9313,
};

// Table order: ids 401 to 421, the ramp start, stop and step of each variant (angle, level, duration), 425.
constexpr ModeParameter DIP_DEFAULTS[DIP_VAR_COUNT] = {
    {DIP_LEVEL, VARIABLE_INT, "70", 0, 110, SHOWN, UNIT_PERCENT, nullptr, CODE_VNOM},
    {DIP_TEST_TIME, VARIABLE_INT, "60", 1, 29999, SHOWN, UNIT_S, nullptr, CODE_TTM},
    {DIP_MODE, VARIABLE_CHOICE, "> 1 Period", 0, 0, SHOWN, UNIT_NONE, "< 1 Period\t> 1 Period\tOption 3.2", CODE_MO},
    {DIP_DURATION, VARIABLE_INT, "210", 1, DIP_DURATION_MAX, SHOWN, UNIT_MS, nullptr, CODE_NBR},
    {DIP_REPETITION, VARIABLE_INT, "3", 1, 9999, SHOWN, UNIT_S, nullptr, CODE_REP},
    {DIP_BEGIN1, VARIABLE_INT, "80", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_D1B},
    {DIP_BEGIN2, VARIABLE_INT, "100", 0, 360, HIDDEN, UNIT_DEGREE, nullptr, CODE_D2B},
    {DIP_END1, VARIABLE_INT, "260", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_D1E},
    {DIP_END2, VARIABLE_INT, "280", 0, 360, HIDDEN, UNIT_DEGREE, nullptr, CODE_D2E},
    {DIP_SECOND, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_D2S},
    {DIP_TRIGGER, VARIABLE_CHOICE, "auto", 0, 0, SHOWN, UNIT_NONE, "auto\tman", CODE_TRIG},
    {DIP_HIGH_Z, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_MD},
    {DIP_OUTPUT, VARIABLE_CHOICE, "EUT-Power", 0, 0, SHOWN, UNIT_NONE, "EUT-Power\tPFS\tPFS-SRC", CODE_CTO},
    {DIP_PATH_L1, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL1N},
    {DIP_PATH_L2, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL2N},
    {DIP_PATH_L3, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL3N},
    {DIP_PATH_L123, VARIABLE_CHOICE, "on", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_COAL},
    {DIP_PATH_L1L2, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL12},
    {DIP_PATH_L2L3, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL23},
    {DIP_PATH_L1L3, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL13},
    {DIP_RAMP_KIND, VARIABLE_CHOICE, "No Ramp", 0, 0, SHOWN, UNIT_NONE, "No Ramp\tLevel\tDuration\tDIP Begin\tDIP End",
     CODE_RAK},
    {DIP_RAMP_START, VARIABLE_INT, "90", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RAST},
    {DIP_RAMP_STOP, VARIABLE_INT, "180", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RASP},
    {DIP_RAMP_STEP, VARIABLE_INT, "45", 1, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RASE},
    {DIP_RAMP_START, VARIABLE_INT, "50", 0, 110, SHOWN, UNIT_PERCENT, nullptr, CODE_RAST},
    {DIP_RAMP_STOP, VARIABLE_INT, "100", 0, 110, SHOWN, UNIT_PERCENT, nullptr, CODE_RASP},
    {DIP_RAMP_STEP, VARIABLE_INT, "10", 1, 110, SHOWN, UNIT_PERCENT, nullptr, CODE_RASE},
    {DIP_RAMP_START, VARIABLE_INT, "210", 1, DIP_DURATION_MAX, SHOWN, UNIT_MS, nullptr, CODE_RAST},
    {DIP_RAMP_STOP, VARIABLE_INT, "400", 1, DIP_DURATION_MAX, SHOWN, UNIT_MS, nullptr, CODE_RASP},
    {DIP_RAMP_STEP, VARIABLE_INT, "10", 1, DIP_DURATION_MAX, SHOWN, UNIT_MS, nullptr, CODE_RASE},
    {DIP_RAMP_DIPS, VARIABLE_INT, "5", 1, 99, SHOWN, UNIT_NONE, nullptr, CODE_RACA},
};

// By ramp kind position: "Level" the level variant, "Duration" the duration variant, any other the angles.
constexpr int8_t VARIANT_OF_KIND[] = {DIP_VARIANT_ANGLE, DIP_VARIANT_ANGLE, DIP_VARIANT_LEVEL, DIP_VARIANT_DURATION,
                                      DIP_VARIANT_ANGLE, DIP_VARIANT_ANGLE};
// Positions count from 1, so the five ramp kinds need six entries and entry 0 covers position 0.
// The sizeof is a valid entry count only while the elements are one byte wide.
constexpr ModeVariants DIP_RAMP_VARIANTS = {
    .selector = DIP_RAMP_KIND, .variantFirstId = DIP_RAMP_START, .variantIds = 3, .variants = 3,
    .variantOf = VARIANT_OF_KIND, .positions = static_cast<int>(sizeof VARIANT_OF_KIND)};
// There are 25 ids but 31 records, because ramp start, stop and step have three records each: 21 +
// 3 * 3 + 1.
constexpr ModeTable DIP_TABLE = {.records = DIP_VARS, .defaults = DIP_DEFAULTS, .count = DIP_VAR_COUNT,
                                 .firstId = DIP_LEVEL, .ids = 25, .variants = &DIP_RAMP_VARIANTS};

// General setting 5, the source of PWR2: "No", "Variac", "VS7", "Main".
constexpr int PWR2_NO = 1;
constexpr int PWR2_MAIN = 4;

int Position(int id) { return VariableGetPositionInList(DipGetVariable(id), nullptr); }
// The lookup result is used without a null test, so id must be one of the table's.
int32_t Value(int id) { return DipGetVariable(id)->intValue; }
// Only the flag changes; a hidden parameter keeps its value.
void SetShown(int id, bool shown) { DipGetVariable(id)->visible = shown ? 1 : 0; }

// Sets the level to 0: 1 when it was not 0.
int LevelToZero() {
  Variable* level = DipGetVariable(DIP_LEVEL);
  if (level->intValue == 0) return 0;
  // The caller reports a correction only for a real change, hence the test for 0 before this
  // write.
  VariableSetIntValue(level, 0);
  return 1;
}

// The level the output and the source of PWR2 allow.
int LevelRule() {
  int result = 0;
  const Variable* source = GeneralGetVariable(SETTING_POWER2_SOURCE);
  // A missing setting gives 0, which matches neither source constant, so the level is then not
  // forced here.
  const int pwr2 = source != nullptr ? VariableGetPositionInList(source, nullptr) : 0;
  if (pwr2 == PWR2_NO || pwr2 == PWR2_MAIN) {
    VariableSetIntValue(DipGetVariable(DIP_LEVEL), 0);
    result = TOP_AUTO_CORRECTION;  // also when the level was 0 already: the operator learns why it stays
  }
  const int output = Position(DIP_OUTPUT);
  // If PWR2 has already forced the level to 0, neither branch below finds anything to change, and
  // the correction noted in result is returned at the end.
  if (Position(DIP_MODE) == DIP_MODE_OPTION || output == DIP_OUTPUT_PFS) {
    if (LevelToZero()) return TOP_AUTO_CORRECTION;
  } else if (output == DIP_OUTPUT_PFS_SRC) {
    // The PFS source has taps at 0, 40, 70 and 80 %.
    const int32_t level = Value(DIP_LEVEL);
    if (level != 0 && level != 40 && level != 70 && level != 80) {
      // Rounds down to the next tap, never up: 39 gives 0, 65 gives 40, 75 gives 70 and 110 gives
      // 80.
      VariableSetIntValue(DipGetVariable(DIP_LEVEL), level <= 39 ? 0 : level <= 69 ? 40 : level <= 79 ? 70 : 80);
      return TOP_AUTO_CORRECTION;
    }
  }
  return result;
}

// The ramp kind: none in "Option 3.2"; a duration ramp counts in the unit of the mode.
int RampRule() {
  const int mode = Position(DIP_MODE);
  if (mode == DIP_MODE_OPTION) {
    VariableGetValueInList(DipGetVariable(DIP_RAMP_KIND), DIP_RAMP_NONE);
    return 0;
  }
  if (Position(DIP_RAMP_KIND) == DIP_RAMP_DURATION) {
    const int32_t unit = mode == DIP_MODE_PERIODS ? UNIT_MS : UNIT_PER;
    // Addresses the duration variant directly and relies on start, stop and step having
    // consecutive ids. Only the unit changes; the stored numbers are not converted.
    for (int id = DIP_RAMP_START; id <= DIP_RAMP_STEP; ++id) DipGetVariant(id, DIP_VARIANT_DURATION)->unit = unit;
  }
  return 0;
}

// Fits duration, second dip and ramp unit to the chosen mode. RampRule is called from here because
// the unit of a duration ramp depends on the mode as well as on the ramp kind.
int ModeRule() {
  Variable* duration = DipGetVariable(DIP_DURATION);
  switch (Position(DIP_MODE)) {
    case DIP_MODE_IN_PERIOD:
      duration->visible = 1;
      duration->unit = UNIT_PER;
      SetShown(DIP_SECOND, true);
      return Position(DIP_RAMP_KIND) == DIP_RAMP_DURATION ? RampRule() : 0;
    case DIP_MODE_PERIODS:
      duration->visible = 1;
      duration->unit = UNIT_MS;
      // The switch keeps its value while hidden; DipRunInit takes the second dip as off in this
      // mode.
      SetShown(DIP_SECOND, false);
      return Position(DIP_RAMP_KIND) == DIP_RAMP_DURATION ? RampRule() : 0;
    default:
      // The run uses its own fixed duration here, so the setting is hidden. The ramp kind stays as
      // it is, since DipRunRamp builds no ramp in this mode.
      duration->visible = 0;
      duration->unit = UNIT_MS;
      return LevelToZero() ? TOP_AUTO_CORRECTION : 0;
  }
}

// (v brought into 0 to 359 by one turn at most.)
int32_t OneTurn(int32_t v) { return v >= 360 ? v - 360 : v < 0 ? v + 360 : v; }

}  // namespace

int DipInitVars() { return ModeTableMake(&DIP_TABLE); }

// For ramp start, stop and step the record depends on the current ramp kind, so a pointer fetched
// before the kind changes may belong to another variant afterwards.
Variable* DipGetVariable(int id) { return ModeTableVariable(&DIP_TABLE, id); }

// Reaches a given variant whatever ramp kind is selected.
Variable* DipGetVariant(int id, int variant) { return ModeTableVariant(&DIP_TABLE, id, variant); }

int DipTestVariable(int id) {
  switch (id) {
    case DIP_LEVEL:
    case DIP_OUTPUT: return LevelRule();
    case DIP_MODE: return ModeRule();
    case DIP_SECOND: {
      const bool on = Position(DIP_SECOND) == DIP_ON;
      SetShown(DIP_BEGIN2, on);
      SetShown(DIP_END2, on);
      return 0;
    }
    case DIP_TRIGGER: {
      // With manual trigger both times are hidden, and DipRunInit takes the longest test time and
      // the shortest repetition instead of the set values.
      const bool automatic = Position(DIP_TRIGGER) == DIP_TRIGGER_AUTO;
      SetShown(DIP_TEST_TIME, automatic);
      SetShown(DIP_REPETITION, automatic);
      return 0;
    }
    case DIP_RAMP_KIND: return RampRule();
    default: return 0;
  }
}

// Mains frequency in Hz, with 0 standing for both the no-frequency marker and negative readings,
// so callers need only test for more than 0.
int32_t DipPower1Frequency() {
  const int32_t f = POWER.input1Frequency;
  return f == BASIS_NO_FREQUENCY || f < 0 ? 0 : f;
}

// Returns 1 when the duration, less whole periods, covers the angle from begin to end. Otherwise
// it offers three alternatives, to be applied singly: a new duration, begin or end. Without a
// frequency it returns 0 and hands back the current values. The duration must be in milliseconds,
// so DipRunInit asks only in the "> 1 Period" mode.
int DipGetDurationLimit(int32_t* newDuration, int32_t* newBegin, int32_t* newEnd) {
  const int64_t d = Value(DIP_DURATION), b = Value(DIP_BEGIN1), e = Value(DIP_END1);
  const int64_t f = DipPower1Frequency();
  int64_t duration = d, begin = b, end = e;
  int fits = 0;
  if (f > 0) {
    // The angles run from 0 to 360, so one turn is enough. A span of 360 becomes 0, just as a
    // whole period does in the angle below.
    const int64_t span = OneTurn(static_cast<int32_t>(e - b));
    // One millisecond covers f * 0.36 degrees, rounded here to a whole degree. With 210 ms at 50
    // Hz this is 3780 degrees, or 180 after ten full turns, which fits the default angles 80 and
    // 260.
    const int64_t angle = ((d * f * 36 + 50) / 100) % 360;  // the angle d milliseconds cover
    fits = angle == span;
    if (!fits) {
      const int64_t diff = OneTurn(static_cast<int32_t>(span - angle));
      // Lengthens the dip by the missing angle, rounded to a whole millisecond. For 215 ms at 50
      // Hz the angle is 270 against a span of 180, so diff is 270 and the proposal is 215 + 15 =
      // 230 ms.
      duration = d + (f * 180 + diff * 1000) / (f * 360);
      // Taking off one period, 20 ms at 50 Hz or 17 ms at 60 Hz, brings the value back under the
      // maximum at nearly the same angle.
      if (duration > DIP_DURATION_MAX) duration -= (1000 + f / 2) / f;
      // Moving begin forward or end back by diff makes the span equal the angle exactly; in the
      // 215 ms example both become 350.
      begin = OneTurn(static_cast<int32_t>(b + diff));
      end = OneTurn(static_cast<int32_t>(e - diff));
    }
  }
  // Each output may be null; DipRunInit passes three nulls and uses only the result.
  if (newDuration != nullptr) *newDuration = static_cast<int32_t>(duration);
  if (newBegin != nullptr) *newBegin = static_cast<int32_t>(begin);
  if (newEnd != nullptr) *newEnd = static_cast<int32_t>(end);
  return fits;
}

// Designated initializers must follow the order in which the structure declares its members, so a
// new entry cannot go just anywhere. The null entries are operations this mode does not supply.
const TestModeOperations DIPAC_MODE = {
    .mode = 4,
    .fileWord = "dipac",
    .fileLines = 25,
    .led = LED_DIPS,
    .vs7DcAllowed = 0,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .eutThroughModule = 1,
    .levelOnInput2 = 1,
    .protocolModule = {"EXT-NEB7200 D", SLAVE_DIP},
    .secondModule = {"EXT-NEB7200 V", SLAVE_VARIAC},
    .secondModuleState = 1,
    .stringInit = DipStringInit,
    .stringLoadHL = DipStringLoadHL,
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
