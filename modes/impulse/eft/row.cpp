// The EFT/burst test mode's row in the test-mode table, its parameter table EFT_VARS, the rules after a
// change, the peak-voltage limit of the connected module and the spike-rate limit of the generator.
#include "modes/impulse/eft/eft.h"

#include <cstring>

#include "bus/slaves.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

// Holds the burst mode's parameter records and the rules between them. EFT_TABLE ties the default
// rows to the records, and EftGetVariable finds a record by its id, with the current ramp kind
// choosing among the ramp start and stop pairs. After a change EftTestVariable adjusts visibility,
// the peak limit and the ramp kind, and EftGetSpikeRate compares the average spike rate with what
// the peak voltage permits. EFT_MODE passes these functions to the rest of the program together
// with the run, menu and remote functions defined elsewhere.
Variable EFT_VARS[EFT_VAR_COUNT];

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum EftRemoteCode : int32_t {
  CODE_VNOM = 0x9201, CODE_POL = 0x9202, CODE_REP = 0x9203, CODE_TTM = 0x9205, CODE_TRIG = 0x9206,
  CODE_SYM = 0x9207, CODE_SYA = 0x9209, CODE_ESF = 0x920A, CODE_EBD = 0x920B, CODE_MD = 0x920C,
  // CODE_RAST and CODE_RASP stand in four table rows each, one per ramp pair. The unit of a value
  // sent with them therefore follows the ramp kind: volts, kilohertz, milliseconds or degrees.
  CODE_RAK = 0x9218, CODE_RATM = 0x9219, CODE_SPB = 0x921B, CODE_RAST = 0x921C, CODE_RASP = 0x921D,
  CODE_CL = 0x9302, CODE_CN = 0x9303, CODE_CP = 0x9304, CODE_CLN = 0x9305, CODE_CLP = 0x9306,
  CODE_CNP = 0x9307, CODE_CLNP = 0x9308, CODE_CL2N = 0x930D, CODE_CL3N = 0x930E, CODE_CTO = 0x9311,
  CODE_COAL = 0x9312, CODE_CL1N = 0x9313, CODE_CN3 = 0x9315, CODE_CP3 = 0x9316, CODE_CNP3 = 0x9317,
};

// Table order: ids 101 to 126, the ramp start and stop of each ramp kind, then 129 and 130.
constexpr ModeParameter EFT_DEFAULTS[EFT_VAR_COUNT] = {
    {EFT_PEAK, VARIABLE_INT, "1000", 250, EFT_PEAK_MAX, SHOWN, UNIT_V, nullptr, CODE_VNOM},
    {EFT_POLARITY, VARIABLE_CHOICE, "pos", 0, 0, SHOWN, UNIT_NONE, "pos\tneg", CODE_POL},
    {EFT_TEST_TIME, VARIABLE_INT, "60", 1, 29999, SHOWN, UNIT_S, nullptr, CODE_TTM},
    {EFT_SPIKE_FREQ, VARIABLE_FLOAT1, "5", 10, 10000, SHOWN, UNIT_KHZ, nullptr, CODE_ESF},
    {EFT_BURST, VARIABLE_FLOAT3, "15", 10, 30000, SHOWN, UNIT_MS, nullptr, CODE_EBD},
    {EFT_SYNC_ANGLE, VARIABLE_INT, "90", 0, 360, HIDDEN, UNIT_DEGREE, nullptr, CODE_SYA},
    {EFT_REPETITION, VARIABLE_INT, "300", 1, 1000, SHOWN, UNIT_MS, nullptr, CODE_REP},
    {EFT_TRIGGER, VARIABLE_CHOICE, "auto", 0, 0, SHOWN, UNIT_NONE, "auto\tman", CODE_TRIG},
    {EFT_SYNC, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, "off\tpower\textern", CODE_SYM},
    {EFT_RANDOM, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_MD},
    {EFT_OUTPUT, VARIABLE_CHOICE, "Impulse-Out", 0, 0, SHOWN, UNIT_NONE, "Impulse-Out\tEUT-Power\tCDN-3phase",
     CODE_CTO},
    {112, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL},
    {113, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CN},
    {114, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CP},
    {115, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CLN},
    {116, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CLP},
    {117, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CNP},
    {EFT_PATH_LNPE, VARIABLE_CHOICE, "on", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CLNP},
    {EFT_PATH3_L1, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL1N},
    {EFT_PATH3_L2, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL2N},
    {EFT_PATH3_L3, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CL3N},
    {EFT_PATH3_N, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CN3},
    {EFT_PATH3_PE, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CP3},
    {EFT_PATH3_NPE, VARIABLE_CHOICE, "off", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_CNP3},
    {EFT_PATH3_ALL, VARIABLE_CHOICE, "on", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_COAL},
    {EFT_RAMP_KIND, VARIABLE_CHOICE, "No Ramp", 0, 0, SHOWN, UNIT_NONE,
     "No Ramp\tV-Peak\tSpike Freq\tBurst Dur.\tSynchro Deg", CODE_RAK},
    {EFT_RAMP_START, VARIABLE_INT, "1000", 250, EFT_PEAK_MAX, SHOWN, UNIT_V, nullptr, CODE_RAST},
    {EFT_RAMP_STOP, VARIABLE_INT, "2000", 250, EFT_PEAK_MAX, SHOWN, UNIT_V, nullptr, CODE_RASP},
    {EFT_RAMP_START, VARIABLE_FLOAT1, "5", 10, 10000, SHOWN, UNIT_KHZ, nullptr, CODE_RAST},
    {EFT_RAMP_STOP, VARIABLE_FLOAT1, "10", 10, 10000, SHOWN, UNIT_KHZ, nullptr, CODE_RASP},
    {EFT_RAMP_START, VARIABLE_FLOAT3, "15", 10, 30000, SHOWN, UNIT_MS, nullptr, CODE_RAST},
    {EFT_RAMP_STOP, VARIABLE_FLOAT3, "20", 10, 30000, SHOWN, UNIT_MS, nullptr, CODE_RASP},
    {EFT_RAMP_START, VARIABLE_INT, "0", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RAST},
    {EFT_RAMP_STOP, VARIABLE_INT, "360", 0, 360, SHOWN, UNIT_DEGREE, nullptr, CODE_RASP},
    {EFT_RAMP_TIME, VARIABLE_INT, "20", 1, 99, SHOWN, UNIT_S, nullptr, CODE_RATM},
    {EFT_SPIKES, VARIABLE_INT, "10", 1, 999, SHOWN, UNIT_NONE, nullptr, CODE_SPB},
};

// The ramp start and stop pairs: V-Peak (also for "No Ramp"), Spike Freq, Burst Dur., Synchro Deg.
enum EftRampVariant { VARIANT_VPEAK = 0, VARIANT_SPIKE_FREQ, VARIANT_BURST, VARIANT_SYNC };
// Indexed by the ramp kind's list position, which counts from 1, so six entries serve five words
// and entry 0 covers a position of zero. "Burst Dur." is the fourth word, and entry 4 gives
// VARIANT_BURST.
constexpr int8_t VARIANT_OF_KIND[] = {VARIANT_VPEAK, VARIANT_VPEAK, VARIANT_VPEAK, VARIANT_SPIKE_FREQ,
                                      VARIANT_BURST, VARIANT_SYNC};
// sizeof gives the number of positions only because the entries are one byte wide; a wider element
// type would need a division.
constexpr ModeVariants EFT_RAMP_VARIANTS = {
    .selector = EFT_RAMP_KIND, .variantFirstId = EFT_RAMP_START, .variantIds = 2, .variants = 4,
    .variantOf = VARIANT_OF_KIND, .positions = static_cast<int>(sizeof VARIANT_OF_KIND)};
// There are more records than ids: 28 ids have one row each and the two ramp ids have four, which
// makes 36 rows for 30 ids.
constexpr ModeTable EFT_TABLE = {.records = EFT_VARS, .defaults = EFT_DEFAULTS, .count = EFT_VAR_COUNT,
                                 .firstId = EFT_PEAK, .ids = 30, .variants = &EFT_RAMP_VARIANTS};

int Position(int id) { return VariableGetPositionInList(EftGetVariable(id), nullptr); }
// Decimal parameters are read as scaled integers: the spike frequency in tenths of a kilohertz,
// the burst in microseconds. The defaults of 5 kHz and 15 ms read as 50 and 15000.
int32_t Value(int id) { return EftGetVariable(id)->intValue; }
int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }

// Only the visibility flag changes. The value of a hidden parameter stays as it was and can still
// be read.
void SetShown(int id, bool shown) { EftGetVariable(id)->visible = shown ? 1 : 0; }

void LimitPeak(Variable* v) {
  if (v != nullptr) VariableSetMax(v, EftIsExtendedModule() ? EFT_PEAK_MAX_EXTENDED : EFT_PEAK_MAX);
}

// The synchronisation angle exists only with power synchronisation, and so does an angle ramp.
void SyncRule() {
  const bool power = Position(EFT_SYNC) == EFT_SYNC_POWER;
  SetShown(EFT_SYNC_ANGLE, power);
  // An angle ramp cannot stay without power synchronisation, so the kind falls back to no ramp.
  // From then on the ramp start and stop ids lead to the V-Peak pair.
  if (!power && Position(EFT_RAMP_KIND) == EFT_RAMP_SYNC) VariableSetIntValue(EftGetVariable(EFT_RAMP_KIND), EFT_RAMP_NONE);
}

// Saturates instead of wrapping, so a 64-bit result that is too large still compares as a very
// large one.
int32_t ClampToInt32(int64_t n) {
  return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

}  // namespace

int EftInitVars() { return ModeTableMake(&EFT_TABLE); }

// For the ramp start and stop ids the answer depends on the ramp kind at the time of the call. A
// pointer fetched before a change of kind still refers to the former pair.
Variable* EftGetVariable(int id) { return ModeTableVariable(&EFT_TABLE, id); }

// Compares only the leading characters, without the terminator, so any text may follow the model
// name. Without module information the answer is 0 and the lower peak limit applies.
int EftIsExtendedModule() {
  const char* info = SlaveGetInfo(SLAVE_EFT);
  return info != nullptr && strncmp(info, EFT_EXTENDED_MODEL, sizeof EFT_EXTENDED_MODEL - 1) == 0;
}

// The ramp records are addressed by variant because EftGetVariable would return the pair of the
// current kind. During a burst ramp that would put a limit in volts on a duration.
int EftApplyPeakLimit() {
  LimitPeak(EftGetVariable(EFT_PEAK));
  LimitPeak(ModeTableVariant(&EFT_TABLE, EFT_RAMP_START, VARIANT_VPEAK));
  LimitPeak(ModeTableVariant(&EFT_TABLE, EFT_RAMP_STOP, VARIANT_VPEAK));
  return 1;
}

int EftTestVariable(int id) {
  switch (id) {
    case EFT_PEAK: LimitPeak(EftGetVariable(EFT_PEAK)); break;
    case EFT_TRIGGER: {
      // With a manual trigger the run uses its own fixed repetition, so the repetition and test
      // time settings are hidden.
      const bool automatic = Position(EFT_TRIGGER) == EFT_TRIGGER_AUTO;
      SetShown(EFT_REPETITION, automatic);
      SetShown(EFT_TEST_TIME, automatic);
      break;
    }
    case EFT_SYNC: SyncRule(); break;
    case EFT_RAMP_KIND:
      // Choosing the angle ramp is undone at once by SyncRule unless power synchronisation is
      // already selected, so the synchronisation has to be set first.
      if (Position(EFT_RAMP_KIND) == EFT_RAMP_SYNC) SyncRule();
      break;
    // Always the V-Peak pair, whatever ramp kind is current.
    case EFT_RAMP_START:
    case EFT_RAMP_STOP: LimitPeak(ModeTableVariant(&EFT_TABLE, id, VARIANT_VPEAK)); break;
    default: break;
  }
  return 1;  // the top line refreshes its EUT item after every EFT change
}

int32_t EftGetBurstDurRampSettingMaximums(int32_t* maximum) {
  // A ramp may fall as well as rise, so either end can be the longest burst.
  const int32_t m = Larger(ModeTableVariant(&EFT_TABLE, EFT_RAMP_START, VARIANT_BURST)->intValue,
                           ModeTableVariant(&EFT_TABLE, EFT_RAMP_STOP, VARIANT_BURST)->intValue);
  if (maximum != nullptr) *maximum = m;
  return m;
}

int32_t EftGetSpikeFreqRampSettingMaximums(int32_t* burst, int32_t* frequency) {
  int32_t f = Larger(ModeTableVariant(&EFT_TABLE, EFT_RAMP_START, VARIANT_SPIKE_FREQ)->intValue,
                     ModeTableVariant(&EFT_TABLE, EFT_RAMP_STOP, VARIANT_SPIKE_FREQ)->intValue);
  // The frequency is a divisor below, so it is kept at 1 or more.
  if (f < 1) f = 1;
  // The time the set number of spikes takes at the higher frequency, in microseconds. With 10
  // spikes and f = 100, which is 10 kHz, this is 10 * 10000 / 100 = 1000, or 1 ms.
  const int32_t b = ClampToInt32(static_cast<int64_t>(Value(EFT_SPIKES)) * 10000 / f);
  if (frequency != nullptr) *frequency = f;
  if (burst != nullptr) *burst = b;
  return b;
}

int EftGetSpikeRate(int32_t* rate, int32_t* limit, int32_t* peak, int32_t* frequency, int32_t* burst) {
  // The last three pointers work both ways: a value passed in replaces the setting, and on return
  // it holds the highest value permitted with the others. Callers must pass copies if they still
  // need the input.
  int64_t v = peak != nullptr ? *peak : Value(EFT_PEAK);
  int64_t f = frequency != nullptr ? *frequency : Value(EFT_SPIKE_FREQ);
  int64_t bd = burst != nullptr ? *burst : Value(EFT_BURST);
  const int64_t rep = Value(EFT_REPETITION) > 0 ? Value(EFT_REPETITION) : 1;
  // A ramp in the settings overrides even the values passed in, so the rate is judged at the
  // ramp's end values. For V-Peak that is the stop, as the limit falls with rising voltage.
  switch (Position(EFT_RAMP_KIND)) {
    case EFT_RAMP_VPEAK: v = ModeTableVariant(&EFT_TABLE, EFT_RAMP_STOP, VARIANT_VPEAK)->intValue; break;
    case EFT_RAMP_SPIKE_FREQ: {
      int32_t b = 0, fr = 0;
      EftGetSpikeFreqRampSettingMaximums(&b, &fr);
      f = fr;
      bd = b;
      break;
    }
    case EFT_RAMP_BURST: bd = EftGetBurstDurRampSettingMaximums(nullptr); break;
    default: break;
  }
  // Spikes per second, averaged over the repetition. The defaults give 50 * 15000 / (300 * 10) =
  // 250, that is 75 spikes in each burst every 300 ms.
  const int64_t r = f * bd / (rep * 10);
  // The limit falls linearly to 1000 at 4000 V and stays there. At 1000 V it is 3428 * 7 / 3 + 2 =
  // 8000 in integer arithmetic.
  const int64_t l = v >= 4000 ? 1000 : (4428 - v) * 7 / 3 + 2;
  if (rate != nullptr) *rate = ClampToInt32(r);
  if (limit != nullptr) *limit = ClampToInt32(l);
  // The limit formula solved for the voltage: a rate of 1003 gives 4428 - 3003 / 7 = 3999 V.
  if (peak != nullptr) *peak = ClampToInt32(4428 - (3 * r - 6) / 7);
  // The rate formula solved for the frequency. At 1000 V with the default burst and repetition it
  // gives 8000 * 300 * 10 / 15000 = 1600, or 160 kHz.
  if (frequency != nullptr) *frequency = ClampToInt32(bd > 0 ? l * rep * 10 / bd : 0);
  if (burst != nullptr) *burst = ClampToInt32(f > 0 ? l * rep * 10 / f : 0);
  return r <= l ? 1 : 0;
}

// C++ requires designated initialisers in the order of the struct's members, so a new entry must
// go where its member is declared.
const TestModeOperations EFT_MODE = {
    .mode = 1,
    .fileWord = "eft",
    .fileLines = 30,
    .led = LED_EFT,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .impulseOutputs = 0x18,
    .protocolModule = {nullptr, SLAVE_EFT},
    .stringInit = EftStringInit,
    .stringLoadHL = EftStringLoadHL,
    .initVars = EftInitVars,
    .getVariable = EftGetVariable,
    .init = nullptr,
    .exit = nullptr,
    .testVariable = EftTestVariable,
    .variableModif = EftVariableModif,
    .getLcdvars = EftGetLcdvars,
    .getLcdscreen = EftGetLcdscreen,
    .actualizeMenu = nullptr,
    .menuAction = EftMenuAction,
    .remote = EftRemote,
    .run = EftRun,
    .runLogTopTab = EftRunLogTopTab,
    .runLogSizeKb = nullptr,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
