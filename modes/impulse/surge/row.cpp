// The surge test mode's row in the test-mode table, its parameter table SURGE_VARS with the two words of
// the last pulse's peaks, the rules after a change, the conversion of the field waveforms' peak values and
// the repetition limit that ties the peak to the shortest interval between pulses.
#include "modes/impulse/surge/surge.h"

#include "bus/slaves.h"
#include "core/codes.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

// Holds the mode's parameters and the rules that keep them consistent with one another.
// SurgeInitVars builds the records from SURGE_DEFAULTS by way of SURGE_TABLE, and the code then
// reaches them through SurgeGetVariable or SurgeGetVariant. After a change SurgeTestVariable
// adjusts the records that depend on it and answers with a message number when a choice had to be
// taken back. LimitsOf picks one row per waveform, and the range rule, the conversions and the
// repetition limit all work from that row. SURGE_PEAKS carries the measured peaks from a run to
// whoever asks afterwards.
Variable SURGE_VARS[SURGE_VAR_COUNT];
// Both words at 0 stand for "no pulse measured". SurgeInitVars and the start of SurgeRun clear
// them, and SurgeLastPulsePeaks relies on that.
SurgePeakWords SURGE_PEAKS;

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum SurgeRemoteCode : int32_t {
  // Some of these values are declared a second time in the enum of remote.cpp, among them
  // CODE_RAK, CODE_CLN, CODE_CLP and CODE_CNP. The remote map works with its own copy, so a value
  // changed in one enum has to change in the other as well.
  CODE_VNOM = 0x9201, CODE_POL = 0x9202, CODE_REP = 0x9203, CODE_NBR = 0x9204, CODE_TRIG = 0x9206,
  CODE_SYM = 0x9207, CODE_SYA = 0x9209, CODE_MO = 0x920D, CODE_RAK = 0x9218, CODE_RACA = 0x921A,
  CODE_RAST = 0x921C, CODE_RASP = 0x921D, CODE_RASE = 0x921E,
  CODE_CL = 0x9302, CODE_CLN = 0x9305, CODE_CLP = 0x9306, CODE_CNP = 0x9307, CODE_CL12 = 0x930A,
  CODE_CL13 = 0x930B, CODE_CL23 = 0x930C, CODE_CL2N = 0x930D, CODE_CL3N = 0x930E, CODE_CL2P = 0x930F,
  CODE_CL3P = 0x9310, CODE_CTO = 0x9311, CODE_CL1N = 0x9313, CODE_CL1P = 0x9314, CODE_CNP3 = 0x9317,
};

// Table order: ids 301 to 324, the peak variant of 325 to 327, their angle variant, then 328.
constexpr ModeParameter SURGE_DEFAULTS[SURGE_VAR_COUNT] = {
    {SURGE_WAVEFORM, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "CWG\tHX-1\tHX-2", CODE_MO},
    {SURGE_PEAK, VARIABLE_INT, "1000", 250, 4100, SHOWN, UNIT_V, nullptr, CODE_VNOM},
    {SURGE_POLARITY, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "pos\tneg", CODE_POL},
    {SURGE_PULSES, VARIABLE_INT, "10", 1, 30000, SHOWN, UNIT_NONE, nullptr, CODE_NBR},
    {SURGE_REPETITION, VARIABLE_INT, "5", 3, 99, SHOWN, UNIT_S, nullptr, CODE_REP},
    {SURGE_TRIGGER, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "auto\tman", CODE_TRIG},
    {SURGE_SYNC, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "Off\tPower\tOutput\tExtern", CODE_SYM},
    {SURGE_SYNC_ANGLE, VARIABLE_INT, "90", 0, 360, HIDDEN, UNIT_DEGREE, nullptr, CODE_SYA},
    {SURGE_OUTPUT, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "Impulse-Out\tEUT-Power\tCDN-3phase", CODE_CTO},
    {SURGE_PATH_LN, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CLN},
    {SURGE_PATH_LPE, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CLP},
    {SURGE_PATH_NPE, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CNP},
    {SURGE_DOUBLE_PEAK, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL},
    {SURGE_PATH3_L1L2, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL12},
    {315, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL13},
    {316, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL23},
    {SURGE_PATH3_L1N, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL1N},
    {318, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL2N},
    {319, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL3N},
    {SURGE_PATH3_L1PE, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL1P},
    {321, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL2P},
    {322, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL3P},
    {SURGE_PATH3_NPE, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CNP3},
    {SURGE_RAMP_KIND, VARIABLE_CHOICE, nullptr, 0, 0, SHOWN, UNIT_NONE, "No Ramp\tV-Peak\tPolarity\tSynchro Deg",
     CODE_RAK},
    {SURGE_RAMP_START, VARIABLE_INT, "1000", 250, 4100, SHOWN, UNIT_V, nullptr, CODE_RAST},
    {SURGE_RAMP_STOP, VARIABLE_INT, "2000", 250, 4100, SHOWN, UNIT_V, nullptr, CODE_RASP},
    {SURGE_RAMP_STEP, VARIABLE_INT, "100", 1, 4100, SHOWN, UNIT_V, nullptr, CODE_RASE},
    {SURGE_RAMP_START, VARIABLE_INT, "0", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RAST},
    {SURGE_RAMP_STOP, VARIABLE_INT, "360", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RASP},
    {SURGE_RAMP_STEP, VARIABLE_INT, "90", 1, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RASE},
    {SURGE_RAMP_PULSES, VARIABLE_INT, "5", 1, 99, SHOWN, UNIT_NONE, nullptr, CODE_RACA},
};

// Only "Synchro Deg" (position 4) picks the angle variant.
constexpr int8_t VARIANT_OF_KIND[] = {SURGE_VARIANT_PEAK, SURGE_VARIANT_PEAK, SURGE_VARIANT_PEAK,
                                      SURGE_VARIANT_PEAK, SURGE_VARIANT_ANGLE};
// The array of variants is indexed by the ramp kind's list position. Positions start at 1, so
// entry 0 covers "no position" and four choices need five entries.
constexpr ModeVariants SURGE_RAMP_VARIANTS = {
    .selector = SURGE_RAMP_KIND, .variantFirstId = SURGE_RAMP_START, .variantIds = 3, .variants = 2,
    .variantOf = VARIANT_OF_KIND, .positions = static_cast<int>(sizeof VARIANT_OF_KIND)};
// Here ids counts distinct parameter numbers, 301 to 328, while the defaults hold 31 records: 24
// up to the ramp kind, two variants of three ramp values, and the pulses per ramp step. A new
// variant adds records but no ids.
constexpr ModeTable SURGE_TABLE = {.records = SURGE_VARS, .defaults = SURGE_DEFAULTS, .count = SURGE_VAR_COUNT,
                                   .firstId = SURGE_WAVEFORM, .ids = 28, .variants = &SURGE_RAMP_VARIANTS};

// The peak's range and unit by waveform, and the two peaks above which the repetition must be longer.
struct WaveformLimits {
  // The thresholds are in the waveform's own unit and match 1000 V and 3000 V through the factor:
  // 1000 * 36 / 100 = 360 and 3000 * 36 / 100 = 1080 for the second row.
  int32_t min, max, unit, lowerThreshold, upperThreshold, factor;  // factor: field value per 100 V
};
// The rows follow the order of the waveform choices, CWG, HX-1, HX-2, because LimitsOf indexes
// them by position minus 1.
constexpr WaveformLimits WAVEFORMS[] = {
    {250, 4100, UNIT_V, 1000, 3000, 100},
    {85, 1400, UNIT_A_PER_M, 360, 1080, 36},
    {70, 1100, UNIT_A_PER_M, 250, 750, 25},
};
const WaveformLimits& LimitsOf(int waveform) {
  // A position outside the list gets the CWG row, so callers can use the reference without a
  // check.
  return WAVEFORMS[waveform >= SURGE_CWG && waveform <= SURGE_HX2 ? waveform - 1 : 0];
}

int Position(int id) { return VariableGetPositionInList(SurgeGetVariable(id), nullptr); }
int Waveform() { return Position(SURGE_WAVEFORM); }

// New range and unit of a peak record: the minimum first (the value raised to it), then the maximum.
void ApplyRange(Variable* v, int32_t min, int32_t max, int32_t unit) {
  if (v == nullptr) return;
  v->unit = unit;
  // Setting the minimum first works for each switch of waveform, since the largest minimum, 250,
  // is still below the smallest maximum, 1100. The new minimum therefore cannot pass the old
  // maximum.
  VariableSetMin(v, min);
  VariableSetMax(v, max);
}

// The angle and an angle ramp exist only with power or output synchronisation: 9 when the rule had to
// take the angle ramp back.
int SyncRule() {
  const int sync = Position(SURGE_SYNC);
  const bool angle = sync == SURGE_SYNC_POWER || sync == SURGE_SYNC_OUTPUT;
  SurgeGetVariable(SURGE_SYNC_ANGLE)->visible = angle ? SHOWN : HIDDEN;
  // Both a change of the synchronisation and a choice of the angle ramp lead here, so the pair is
  // checked whichever was set last. Choosing "Synchro Deg" while the synchronisation is Off ends
  // in "No Ramp" and the message.
  if (angle || Position(SURGE_RAMP_KIND) != SURGE_RAMP_SYNC) return 0;
  VariableSetIntValue(SurgeGetVariable(SURGE_RAMP_KIND), SURGE_RAMP_NONE);
  return TOP_NOT_IN_MODE;
}

void WaveformRule() {
  const int waveform = Waveform();
  const WaveformLimits& l = LimitsOf(waveform);
  // The field waveforms exist only at the impulse output, so leaving CWG also drops a selected
  // EUT-Power or CDN-3phase output.
  if (waveform != SURGE_CWG) VariableSetIntValue(SurgeGetVariable(SURGE_OUTPUT), SURGE_OUTPUT_IMPULSE);
  ApplyRange(SurgeGetVariable(SURGE_PEAK), l.min, l.max, l.unit);
  if (Position(SURGE_RAMP_KIND) != SURGE_RAMP_VPEAK) return;
  ApplyRange(SurgeGetVariant(SURGE_RAMP_START, SURGE_VARIANT_PEAK), l.min, l.max, l.unit);
  ApplyRange(SurgeGetVariant(SURGE_RAMP_STOP, SURGE_VARIANT_PEAK), l.min, l.max, l.unit);
  // A step is a difference between peaks, so its minimum is 1 and not the waveform's lowest peak.
  // A 100 V step would otherwise fall below the CWG minimum of 250.
  ApplyRange(SurgeGetVariant(SURGE_RAMP_STEP, SURGE_VARIANT_PEAK), 1, l.max, l.unit);
}

int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace

int SurgeInitVars() {
  SURGE_PEAKS = SurgePeakWords{};
  return ModeTableMake(&SURGE_TABLE);
}

Variable* SurgeGetVariable(int id) { return ModeTableVariable(&SURGE_TABLE, id); }

Variable* SurgeGetVariant(int id, int variant) { return ModeTableVariant(&SURGE_TABLE, id, variant); }

// Works on the value already stored under id. A result of 0 means the value stands;
// TOP_NOT_IN_MODE means it was replaced, so the caller's view of it is out of date.
int SurgeTestVariable(int id) {
  switch (id) {
    case SURGE_WAVEFORM: WaveformRule(); return 0;
    case SURGE_TRIGGER:
      // Hiding leaves the stored repetition untouched, and SurgeGetRepetitionLimit goes on reading
      // it with a manual trigger too.
      SurgeGetVariable(SURGE_REPETITION)->visible = Position(SURGE_TRIGGER) == SURGE_TRIGGER_AUTO ? SHOWN : HIDDEN;
      return 0;
    case SURGE_SYNC: return SyncRule();
    case SURGE_OUTPUT:
      if (Waveform() == SURGE_CWG) return 0;
      VariableSetIntValue(SurgeGetVariable(SURGE_OUTPUT), SURGE_OUTPUT_IMPULSE);
      return TOP_NOT_IN_MODE;
    case SURGE_RAMP_KIND: return Position(SURGE_RAMP_KIND) == SURGE_RAMP_SYNC ? SyncRule() : 0;
    default: return 0;
  }
}

// The product is formed in 64 bits so that it cannot overflow, and the division cuts off the
// remainder. For HX-1, 360 A/m gives 36000 / 36 = 1000 V. A round trip can lose one unit: 100 A/m
// gives 277 V, which converts back to 99 A/m.
int32_t SurgeWaveformValue2Voltage(int waveform, int32_t value) {
  const int32_t factor = LimitsOf(waveform).factor;
  return factor == 100 ? value : static_cast<int32_t>(static_cast<int64_t>(value) * 100 / factor);
}

int32_t SurgeWaveformVoltage2Value(int waveform, int32_t voltage) {
  const int32_t factor = LimitsOf(waveform).factor;
  return factor == 100 ? voltage : static_cast<int32_t>(static_cast<int64_t>(voltage) * factor / 100);
}

// This pair uses the waveform selected in the table at the moment of the call.
int32_t SurgeValue2Voltage(int32_t value) { return SurgeWaveformValue2Voltage(Waveform(), value); }
int32_t SurgeVoltage2Value(int32_t voltage) { return SurgeWaveformVoltage2Value(Waveform(), voltage); }

// Checks a peak against the stored repetition and returns 1 when they fit. Both outputs are filled
// even when the answer is 0, so a caller can correct its value from them. Either pointer may be
// null.
int SurgeGetRepetitionLimit(int32_t* maxPeak, int32_t* minRepetition, int32_t peak) {
  const int32_t r = SurgeGetVariable(SURGE_REPETITION)->intValue;
  int32_t p = peak;
  // A peak of 0 asks about the stored settings. With a peak ramp the higher end counts, and that
  // may be the start, since a ramp can run downwards.
  if (p == 0) {
    p = SurgeGetVariable(SURGE_PEAK)->intValue;
    if (Position(SURGE_RAMP_KIND) == SURGE_RAMP_VPEAK)
      p = Larger(SurgeGetVariant(SURGE_RAMP_START, SURGE_VARIANT_PEAK)->intValue,
                 SurgeGetVariant(SURGE_RAMP_STOP, SURGE_VARIANT_PEAK)->intValue);
  }
  const WaveformLimits& l = LimitsOf(Waveform());
  // The comparisons are strict, so a CWG peak of exactly 1000 V still goes with 3 s, 1001 V needs
  // 4 s and 3001 V needs 5 s.
  const int32_t minimum = p > l.upperThreshold ? 5 : p > l.lowerThreshold ? 4 : 3;
  // The generator's limit is a peak voltage; for the field waveforms it is reported as the field value it
  // gives, so that it can be compared with and written into a peak in A/m.
  const int32_t maximum = SurgeVoltage2Value(r <= 3 ? 1000 : r == 4 ? 3000 : 5000);
  if (minRepetition != nullptr) *minRepetition = minimum;
  if (maxPeak != nullptr) *maxPeak = maximum;
  // With CWG, 4 s and a peak of 3500 V the minimum is 5, so the answer is 0 and maxPeak holds
  // 3000. From 5 s on the limit of 5000 V lies above each waveform's range, for HX-1 as 1800
  // against 1400 A/m.
  if (minimum > r) return 0;
  return maximum >= p ? 1 : 0;
}

int SurgeSetPeak(int32_t peak, int32_t current) {
  SURGE_PEAKS.peak = peak;
  SURGE_PEAKS.current = current;
  return 1;
}

int SurgeGetPeak(int32_t* peak, int32_t* current) {
  if (peak == nullptr && current == nullptr) return 0;
  if (peak != nullptr) *peak = SURGE_PEAKS.peak;
  if (current != nullptr) *current = SURGE_PEAKS.current;
  return 1;
}

// The outputs are written in either case; the return value tells whether they mean anything. Two
// zeros count as no pulse.
int SurgeLastPulsePeaks(int32_t* voltage, int32_t* current) {
  SurgeGetPeak(voltage, current);
  return SURGE_PEAKS.peak != 0 || SURGE_PEAKS.current != 0 ? 1 : 0;
}

// The function entries are the mode's hooks, and nullptr marks those it does not supply.
// Designated initialisers must keep the order in which the structure declares its members.
const TestModeOperations SURGE_MODE = {
    .mode = 3,
    .fileWord = "surge",
    .fileLines = 29,
    .led = LED_SURGE,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .impulseOutputs = 0x58,
    .impulseOn = 1,
    .protocolModule = {"EXT-NEB7200 S", SLAVE_SURGE},
    .stringInit = SurgeStringInit,
    .stringLoadHL = SurgeStringLoadHL,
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
