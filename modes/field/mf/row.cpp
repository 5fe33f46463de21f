// The magnetic field test mode's row in the test-mode table, its parameter table MF_VARS, the antenna model
// that turns a field strength into the variac voltage and current range of the antenna, and the rules.
#include "modes/field/mf/mf.h"

#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

Variable MF_VARS[MF_VAR_COUNT];

namespace {

// The order of the choice texts is part of the model: list positions count from 1, the antennas
// must follow MfAntenna, and the current ranges must follow the range numbers in the segments,
// where 2 means "10A".
constexpr ModeParameter MF_DEFAULTS[MF_VAR_COUNT] = {
    {MF_LEVEL, VARIABLE_INT, "30", 1, 160, 1, UNIT_A_PER_M, nullptr, 0x9201},
    {MF_TEST_TIME, VARIABLE_INT, "60", 1, 29999, 1, UNIT_S, nullptr, 0x9205},
    {MF_ANTENNA, VARIABLE_CHOICE, "HX-5300-1", 0, 0, 1, UNIT_NONE, "HX-5300-1\tHX-5300-2\tHX-5300-3\tspecial", 0x920D},
    {MF_RANGE, VARIABLE_CHOICE, "10A", 0, 0, 1, UNIT_NONE, "1A\t10A\t100A\t--A", 0},
};
constexpr ModeTable MF_TABLE = {.records = MF_VARS, .defaults = MF_DEFAULTS, .count = MF_VAR_COUNT,
                                .firstId = MF_LEVEL, .ids = MF_VAR_COUNT, .variants = nullptr};

// One segment of an antenna's law: up to the field strength `upTo`, linear (V = H x K / 1000 + C) or
// hyperbolic (V = (H x K - B) / (D - H x M)), and the current range it selects.
struct Segment {
  // Inclusive bound. Segments are listed in ascending order and the last one ends at ALL, so any
  // level finds a segment.
  int32_t upTo;
  bool hyperbolic;
  // 64 bits wide so that level times constant cannot overflow for any 32-bit level. A linear
  // segment uses only k and c, a hyperbolic one only k, d, b and m.
  int64_t k, c, d, b, m;
  int32_t range;
};
constexpr int32_t ALL = INT32_MAX;
// Initialisers run upTo, hyperbolic, k, c, d, b, m, range. A level of 30 takes the second segment:
// 30 x 5333 / 1000 is 159 in whole numbers, less 5 gives 154 V in range 2.
constexpr Segment ANTENNA1_LOW[] = {{5, false, 41667, 0, 0, 0, 0, 1}, {40, false, 5333, -5, 0, 0, 0, 2},
                                    {ALL, false, 1250, 0, 0, 0, 0, 3}};
constexpr Segment ANTENNA1_HIGH[] = {{5, false, 44170, 0, 0, 0, 0, 1}, {40, true, 2000, 0, 400, 0, 1, 2},
                                     {ALL, false, 1476, 0, 0, 0, 0, 3}};
// The negative b of the middle segment adds to the numerator: a level of 10 gives (6600000 + 8712)
// / (91020 - 1900), which is 74 V.
constexpr Segment ANTENNA2_LOW[] = {{3, false, 62500, 0, 0, 0, 0, 1}, {28, true, 660000, 0, 91020, -8712, 190, 2},
                                    {ALL, true, 212463, 0, 100000, 204729, 0, 3}};
constexpr Segment ANTENNA2_HIGH[] = {{3, false, 67659, 0, 0, 0, 0, 1},
                                     {28, true, 1650000, 0, 210150, -21780, 475, 2},
                                     {ALL, true, 233574, 0, 100000, 262071, 0, 3}};
constexpr Segment ANTENNA3_LOW[] = {{ALL, false, 183, 0, 0, 0, 0, 4}};
// With m at 0 the divisor is constant, so this hyperbolic form is really a straight line: 1000 A/m
// gives 214 V.
constexpr Segment ANTENNA3_HIGH[] = {{ALL, true, 21411, 0, 100000, 0, 0, 4}};

struct Limits {
  int32_t minimum, maximum;
};
// Indexed by antenna position minus 1, with the special antenna as the fourth entry.
constexpr Limits ANTENNA_LIMITS[] = {{1, 160}, {1, 110}, {250, 1100}, {1, 250}};
// By antenna, then range 1 to 3 (antennas 3 and special: their one range).
constexpr Limits RANGE_LIMITS[2][3] = {{{1, 5}, {6, 40}, {41, 160}}, {{1, 3}, {3, 28}, {29, 110}}};

int Position(int id) { return VariableGetPositionInList(MfGetVariable(id), nullptr); }

// A missing setting counts as the internal variac.
bool VariacInternal() {
  const Variable* v = GeneralGetVariable(SETTING_VARIAC_SELECT);
  return v == nullptr || VariableGetPositionInList(v, nullptr) == 1;
}

}  // namespace

int MfInitVars() { return ModeTableMake(&MF_TABLE); }

Variable* MfGetVariable(int id) { return ModeTableVariable(&MF_TABLE, id); }

int32_t MfSupplyVoltage() {
  const int32_t v = VariacInternal() ? POWER.variacInputVoltage : POWER.input1Voltage;
  // The fallback matters to MfGetLevelVAC, which compares the needed voltage with this value: a
  // supply near 0 would pull the maximum level down to almost nothing.
  return v <= 4 ? 230 : v;
}

int32_t MfSupplyFrequency() {
  const int32_t f = VariacInternal() ? POWER.variacInputFrequency : POWER.input1Frequency;
  // A reading of 9999 means no frequency and becomes 0. The run's set-up refuses to start on 0,
  // while MfGetLevelVAC still accepts it and takes the low-frequency laws.
  return f == 9999 ? 0 : f;
}

int MfGetLevelVAC(int antenna, int32_t level, int32_t frequency, int32_t* range, int32_t* voltage, int32_t* maximum,
                  int32_t* minimum) {
  // Any position outside 1 to 3 is handled as the special antenna.
  const int index = antenna >= MF_ANTENNA_1 && antenna <= MF_ANTENNA_3 ? antenna - 1 : 3;
  int32_t max = ANTENNA_LIMITS[index].maximum;
  if (minimum != nullptr) *minimum = ANTENNA_LIMITS[index].minimum;
  // The special antenna has no law: the level is passed on unchanged as the variac voltage, so 120
  // gives 120 V, and the supply does not lower its maximum.
  if (index == 3) {
    if (range != nullptr) *range = 4;
    if (voltage != nullptr) *voltage = level;
    if (maximum != nullptr) *maximum = max;
    return 1;
  }
  const Segment* segments = nullptr;
  int count = 0;
  int64_t scale = 100;  // antenna 1 above 55 Hz: every constant K x 107 / 100
  if (index == 0) {
    // Antenna 1 has three cases: up to 19 Hz the low law, 20 to 55 Hz the high law as it stands,
    // above 55 Hz the high law with k raised by 7 percent, so 2000 becomes 2140.
    if (frequency <= 19) segments = ANTENNA1_LOW, count = 3;
    else segments = ANTENNA1_HIGH, count = 3, scale = frequency > 55 ? 107 : 100;
  } else if (index == 1) {
    if (frequency <= 54) segments = ANTENNA2_LOW, count = 3;
    else segments = ANTENNA2_HIGH, count = 3;
  } else {
    if (frequency <= 54) segments = ANTENNA3_LOW, count = 1;
    else segments = ANTENNA3_HIGH, count = 1;
  }
  const Segment* s = &segments[count - 1];
  // The first segment whose bound is not exceeded wins: on antenna 1 a level of 5 is still range 1
  // and 6 is already range 2.
  for (int i = 0; i < count; ++i)
    if (level <= segments[i].upTo) {
      s = &segments[i];
      break;
    }
  const int64_t k = s->k * scale / 100;
  const int64_t h = level;
  const int64_t supply = MfSupplyVoltage();
  int64_t v = 0;
  if (!s->hyperbolic) {
    v = h * k / 1000 + s->c;
    // Up to 10 percent above the supply is tolerated. Beyond that the law is solved for the level
    // at the supply voltage itself: antenna 1 at 50 Hz and 160 A/m needs 236 V, so a 200 V supply
    // (limit 220) lowers the maximum to 200 x 1000 / 1476 = 135.
    if (v > supply * 110 / 100 && k != 0) max = static_cast<int32_t>((supply - s->c) * 1000 / k);
  } else {
    const int64_t divisor = s->d - h * s->m;
    v = divisor != 0 ? (h * k - s->b) / divisor : 0;
    // Solving the hyperbola for the level gives (D x V + B) / (K + M x V). Antenna 1 at 50 Hz and
    // 40 A/m needs 222 V; with a 180 V supply (limit 198) the maximum becomes 72000 / 2180 = 33.
    const int64_t at = k + s->m * supply;
    if (v > supply * 110 / 100 && at != 0) max = static_cast<int32_t>((s->d * supply + s->b) / at);
  }
  if (range != nullptr) *range = s->range;
  if (voltage != nullptr) *voltage = static_cast<int32_t>(v);
  if (maximum != nullptr) *maximum = max;
  return 1;
}

// Starts from the antenna's full limits and narrows them only for antennas 1 and 2 in ranges 1 to
// 3: antenna 1 in range 2 gives 6 to 40, antenna 3 keeps 250 to 1100. The supply plays no part
// here.
int MfGetLevelLimitsForRange(int antenna, int32_t range, int32_t* maximum, int32_t* minimum) {
  Limits l = ANTENNA_LIMITS[antenna >= MF_ANTENNA_1 && antenna <= MF_ANTENNA_3 ? antenna - 1 : 3];
  if ((antenna == MF_ANTENNA_1 || antenna == MF_ANTENNA_2) && range >= 1 && range <= 3)
    l = RANGE_LIMITS[antenna - 1][range - 1];
  if (maximum != nullptr) *maximum = l.maximum;
  if (minimum != nullptr) *minimum = l.minimum;
  return 1;
}

int MfTestVariable(int id) {
  // Only the level and the antenna feed the model, so a change of test time leaves limits and
  // range alone.
  if (id != MF_LEVEL && id != MF_ANTENNA) return 0;
  Variable* level = MfGetVariable(MF_LEVEL);
  int32_t range = 0, maximum = 0, minimum = 0;
  MfGetLevelVAC(Position(MF_ANTENNA), level->intValue, MfSupplyFrequency(), &range, nullptr, &maximum, &minimum);
  // The new limits go in before the level is pulled inside them: changing from antenna 1 at 30 A/m
  // to antenna 3 sets the minimum to 250 and raises the level to 250.
  VariableSetMin(level, minimum);
  VariableSetMax(level, maximum);
  if (level->intValue < minimum) VariableSetIntValue(level, minimum);
  if (level->intValue > maximum) VariableSetIntValue(level, maximum);
  VariableSetIntValue(MfGetVariable(MF_RANGE), range);
  // The result is 0 even after a correction, so MfVariableModif shows no message for it.
  return 0;
}

const TestModeOperations MF_MODE = {
    .mode = 7,
    .fileWord = "mf",
    .fileLines = 4,
    .led = LED_MF,
    .vs7DcAllowed = 0,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .protocolModule = {"EXT-NEB7200 V", SLAVE_VARIAC},
    .stringInit = MfStringInit,
    .stringLoadHL = MfStringLoadHL,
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
