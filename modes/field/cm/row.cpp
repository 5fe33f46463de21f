// The common-mode test mode's row in the test-mode table, its parameter table CM_VARS and the rules after a
// change: which fields the test type, the mains form and the generator show, the ranges the generator
// gives the burst duration and repetition, the sweep points kept contiguous, and the sweep's cycle and
// test times.
#include "modes/field/cm/cm.h"

#include <array>

#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

Variable CM_VARS[CM_VAR_COUNT];

namespace {

constexpr int32_t TEST_TIME_MAX = 29999;
constexpr int32_t VOLTAGE_MIN = 10;         // 0.10 V
constexpr int32_t SWEEP_VOLTAGE_MIN = 100;  // 1.00 V: the built-in sweep goes down to a tenth of it
constexpr int32_t KHZ_MAX = 150;

// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum CmRemoteCode : int32_t {
  CODE_VNOM = 0x9201, CODE_REP = 0x9203, CODE_NBR = 0x9204, CODE_TTM = 0x9205, CODE_TRIG = 0x9206,
  CODE_ESF = 0x920A, CODE_EBD = 0x920B, CODE_MD = 0x920C, CODE_MO = 0x920D, CODE_RAK = 0x9218,
  CODE_MO2 = 0x9220, CODE_MO3 = 0x9221, CODE_PSCM = 0x9222, CODE_MODU = 0x9223, CODE_STSZ = 0x9224,
  CODE_DETI = 0x9225, CODE_VEXT = 0x9226, CODE_SWT1 = 0x9228, CODE_SFU1 = 0x9230, CODE_SFL1 = 0x9238,
  CODE_SWO1 = 0x9240, CODE_SWL1 = 0x9248, CODE_SWNO = 0x9250, CODE_RAFK = 0x9251,
};

constexpr const char* RAMPS = "Linear\tLogarithmic";

// Table order is id order, 801 to 863.
consteval std::array<ModeParameter, CM_VAR_COUNT> Defaults() {
  std::array<ModeParameter, CM_VAR_COUNT> t{};
  t[0] = {CM_TEST_TYPE, VARIABLE_CHOICE, "Mains", 0, 0, SHOWN, UNIT_NONE, "Mains\tFreq. Range\tCM-Sweep", CODE_MO};
  t[1] = {CM_FIX_HZ, VARIABLE_INT, "50", 0, 999, HIDDEN, UNIT_HZ, nullptr, CODE_MD};
  t[2] = {CM_MAINS_MODE, VARIABLE_CHOICE, "Continuous", 0, 0, SHOWN, UNIT_NONE, "Short\tContinuous", CODE_MO2};
  t[3] = {CM_REPETITION, VARIABLE_INT, "10", 2, 9999, HIDDEN, UNIT_S, nullptr, CODE_REP};
  t[4] = {CM_TRIGGER, VARIABLE_CHOICE, "auto", 0, 0, HIDDEN, UNIT_NONE, "auto\tman", CODE_TRIG};
  t[5] = {CM_DURATION, VARIABLE_INT, "1", 1, 10, HIDDEN, UNIT_S, nullptr, CODE_NBR};
  t[6] = {CM_MAINS_FREQ, VARIABLE_CHOICE, "50Hz", 0, 0, SHOWN, UNIT_NONE, "DC\t16.7Hz\t50Hz\t60Hz", CODE_EBD};
  t[7] = {CM_RANGE_MODE, VARIABLE_CHOICE, "Fix", 0, 0, HIDDEN, UNIT_NONE, "Fix\tSweep", CODE_MO3};
  t[8] = {CM_FIX_KHZ, VARIABLE_INT, "0", 0, KHZ_MAX, HIDDEN, UNIT_KHZ, nullptr, CODE_ESF};
  t[9] = {CM_VOLTAGE, VARIABLE_FLOAT2, "10.00", VOLTAGE_MIN, 3500, SHOWN, UNIT_V, nullptr, CODE_VNOM};
  t[10] = {CM_TEST_TIME, VARIABLE_INT, "60", 1, TEST_TIME_MAX, SHOWN, UNIT_S, nullptr, CODE_TTM};
  t[11] = {CM_DECADE_TIME, VARIABLE_INT, "100", 10, 1000, HIDDEN, UNIT_S, nullptr, CODE_DETI};
  t[12] = {CM_STEP_SIZE, VARIABLE_INT, "10", 2, 10, HIDDEN, UNIT_PERCENT, nullptr, CODE_STSZ};
  t[13] = {CM_MODULE, VARIABLE_CHOICE, "Intern", 0, 0, HIDDEN, UNIT_NONE, "Intern\tExtern", CODE_MODU};
  t[14] = {CM_EXT_VOLTAGE, VARIABLE_INT, "100", 30, 330, HIDDEN, UNIT_V, nullptr, CODE_VEXT};
  t[15] = {CM_VS7_SERIAL, VARIABLE_INT, "10", 0, 32700, SHOWN, UNIT_NONE, nullptr, CODE_PSCM};
  for (int i = 0; i < CM_POINTS; ++i) {
    // Point 1 always starts the cycle: its range 0 to 0 turns the text into 0.
    t[16 + i] = {CM_POINT_TIME + i, VARIABLE_INT, "10", 0, i == 0 ? 0 : TEST_TIME_MAX, SHOWN, UNIT_S, nullptr,
                 CODE_SWT1 + i};
    t[24 + i] = {CM_POINT_KHZ + i, VARIABLE_INT, "10", 0, KHZ_MAX, SHOWN, UNIT_KHZ, nullptr, CODE_SFU1 + i};
    t[32 + i] = {CM_POINT_HZ + i, VARIABLE_INT, "10", 0, 999, SHOWN, UNIT_HZ, nullptr, CODE_SFL1 + i};
    t[40 + i] = {CM_POINT_VOLTAGE + i, VARIABLE_FLOAT2, "10.00", VOLTAGE_MIN, 3500, SHOWN, UNIT_V, nullptr,
                 CODE_SWL1 + i};
    t[49 + i] = {CM_POINT_SWITCH + i, VARIABLE_CHOICE, "on", 0, 0, SHOWN, UNIT_NONE, ON_OFF, CODE_SWO1 + i};
  }
  t[48] = {CM_CYCLES, VARIABLE_INT, "10", 1, 99, HIDDEN, UNIT_NONE, nullptr, CODE_SWNO};
  t[57] = {CM_SWEEP_TEST_TIME, VARIABLE_CHOICE, "", 0, 0, HIDDEN, UNIT_S, nullptr, 0};
  t[58] = {CM_SWEEP_CYCLE_TIME, VARIABLE_CHOICE, "", 0, 0, HIDDEN, UNIT_S, nullptr, 0};
  t[59] = {CM_VOLTAGE_RAMP, VARIABLE_CHOICE, "Linear", 0, 0, SHOWN, UNIT_NONE, RAMPS, CODE_RAK};
  t[60] = {CM_FREQ_RAMP, VARIABLE_CHOICE, "Logarithmic", 0, 0, SHOWN, UNIT_NONE, RAMPS, CODE_RAFK};
  t[61] = {CM_LIVE_FREQ, VARIABLE_CHOICE, "", 0, 0, SHOWN, UNIT_KHZ, nullptr, 0};
  t[62] = {CM_LIVE_VOLTAGE, VARIABLE_CHOICE, "", 0, 0, SHOWN, UNIT_V, nullptr, 0};
  return t;
}
constexpr std::array<ModeParameter, CM_VAR_COUNT> CM_DEFAULTS = Defaults();
constexpr ModeTable CM_TABLE = {.records = CM_VARS, .defaults = CM_DEFAULTS.data(), .count = CM_VAR_COUNT,
                                .firstId = CM_TEST_TYPE, .ids = CM_VAR_COUNT, .variants = nullptr};

Variable* V(int id) { return CmGetRecord(id); }
int Position(int id) { return VariableGetPositionInList(V(id), nullptr); }
int32_t Value(int id) { return V(id)->intValue; }
void Show(int id, bool shown) { V(id)->visible = shown ? 1 : 0; }

// The rules' outcome: a correction that is reported, or a recomputed sweep time.
struct Outcome {
  bool flagged = false;
  bool times = false;
  int Result() const { return flagged ? TOP_AUTO_CORRECTION : times ? TOP_ITEM_EUT : TOP_NONE; }
};

// Sets a list position or a value; a change is reported when flag is set.
void SetPosition(int id, int position, bool flag, Outcome& out) {
  if (Position(id) == position) return;
  VariableSetIntValue(V(id), position);
  if (flag) out.flagged = true;
}
void SetValue(int id, int32_t value, bool flag, Outcome& out) {
  if (Value(id) == value) return;
  VariableSetIntValue(V(id), value);
  if (flag) out.flagged = true;
}
// A new range; a value outside it goes to the nearer bound without a report.
void SetRange(int id, int32_t min, int32_t max) {
  VariableSetMin(V(id), min);
  VariableSetMax(V(id), max);
}

// The repetition's new minimum; a repetition below it is raised, reported.
void RepetitionAtLeast(int32_t min, Outcome& out) {
  if (Value(CM_REPETITION) < min) out.flagged = true;
  VariableSetMin(V(CM_REPETITION), min);
}

void ShowPoint(int point, bool shown) {
  for (int first : {CM_POINT_TIME, CM_POINT_KHZ, CM_POINT_HZ, CM_POINT_VOLTAGE}) Show(first + point - 1, shown);
}

void Recompute(Outcome& out) {
  for (int id = CM_FIX_HZ; id <= CM_VS7_SERIAL; ++id) Show(id, false);
  for (int id : {CM_CYCLES, CM_SWEEP_TEST_TIME, CM_SWEEP_CYCLE_TIME}) Show(id, false);
  if (!CmModulePresent()) {
    SetPosition(CM_TEST_TYPE, CM_TYPE_MAINS, true, out);
    SetPosition(CM_MAINS_MODE, CM_MAINS_SHORT, true, out);
    SetPosition(CM_MODULE, CM_MODULE_EXTERN, true, out);
  }
  if (!CmCShortPresent()) SetPosition(CM_MODULE, CM_MODULE_INTERN, true, out);
  const bool automatic = Position(CM_TRIGGER) == CM_TRIGGER_AUTO;
  switch (Position(CM_TEST_TYPE)) {
    case CM_TYPE_SWEEP:
      for (int id : {CM_CYCLES, CM_SWEEP_CYCLE_TIME, CM_TRIGGER}) Show(id, true);
      Show(CM_SWEEP_TEST_TIME, automatic);
      return;
    case CM_TYPE_RANGE:
      Show(CM_VOLTAGE, true);
      Show(CM_RANGE_MODE, true);
      if (Position(CM_RANGE_MODE) == CM_RANGE_FIX) {
        VariableSetMin(V(CM_VOLTAGE), VOLTAGE_MIN);
        for (int id : {CM_FIX_KHZ, CM_FIX_HZ, CM_TEST_TIME}) Show(id, true);
      } else {
        if (Value(CM_VOLTAGE) < VOLTAGE_MIN) SetValue(CM_VOLTAGE, VOLTAGE_MIN, true, out);
        VariableSetMin(V(CM_VOLTAGE), SWEEP_VOLTAGE_MIN);
        Show(CM_DECADE_TIME, true);
        Show(CM_STEP_SIZE, true);
      }
      return;
    default: break;
  }
  VariableSetMin(V(CM_VOLTAGE), VOLTAGE_MIN);
  Show(CM_MAINS_MODE, true);
  Show(CM_MAINS_FREQ, true);
  if (Position(CM_MAINS_MODE) != CM_MAINS_SHORT) {
    Show(CM_VOLTAGE, true);
    Show(CM_TEST_TIME, true);
    return;
  }
  for (int id : {CM_DURATION, CM_TRIGGER, CM_REPETITION, CM_MODULE}) Show(id, true);
  if (Position(CM_MODULE) == CM_MODULE_INTERN) {
    // The internal module needs a pause after every burst.
    Show(CM_VOLTAGE, true);
    SetRange(CM_DURATION, 1, 10);
    SetRange(CM_REPETITION, 2, 9999);
    RepetitionAtLeast(Value(CM_DURATION) + 1, out);
  } else {
    Show(CM_EXT_VOLTAGE, true);
    Show(CM_VS7_SERIAL, true);
    SetRange(CM_DURATION, 1, 999);
    SetRange(CM_REPETITION, 1, 6000);
    RepetitionAtLeast(Value(CM_DURATION), out);
  }
  Show(CM_TEST_TIME, automatic);
}

// 150 kHz is the top of the range: no Hz part above it.
void LimitFrequency(int khzId, int hzId, Outcome& out) {
  if (Value(khzId) >= V(khzId)->max && Value(hzId) != 0) SetValue(hzId, 0, true, out);
}

// Switching a point on switches on every point below it; switching one off, every point above it.
void KeepPointsContiguous(int point) {
  bool off = false;
  int lastOn = 0;
  for (int p = point; p <= CM_POINTS; ++p) {
    const int id = CM_POINT_SWITCH + p - 1;
    if (off) VariableSetIntValue(V(id), CM_POINT_OFF);
    if (Position(id) == CM_POINT_OFF) {
      off = true;
      ShowPoint(p, false);
    } else {
      lastOn = p;
    }
  }
  for (int p = 1; p <= lastOn; ++p) {
    VariableSetIntValue(V(CM_POINT_SWITCH + p - 1), CM_POINT_ON);
    ShowPoint(p, true);
  }
}

void SetTimeText(int id, int32_t seconds) {
  char text[16];
  Format(text, sizeof text, "%5d", seconds);
  VariableSetValue(V(id), text, 0, 0.0f);
}

void SweepTimes(Outcome& out) {
  int32_t cycles = Value(CM_CYCLES);
  const int32_t test = CmSweepTestTime(&cycles);
  SetTimeText(CM_SWEEP_CYCLE_TIME, CmSweepCycleTime());
  if (cycles != Value(CM_CYCLES) && Position(CM_TRIGGER) == CM_TRIGGER_AUTO) SetValue(CM_CYCLES, cycles, true, out);
  SetTimeText(CM_SWEEP_TEST_TIME, test);
  out.times = true;
}

bool Present(int family) {
  const SlaveRecord* s = SlavesGetSlave(family);
  return s != nullptr && s->address != 0;
}

}  // namespace

int CmInitVars() { return ModeTableMake(&CM_TABLE); }

int CmInit() {
  CmInitVars();
  // The saved ranges of the burst duration and repetition are the chosen generator's; the common restore
  // takes a saved range only inside the record's, so the records take both generators' first.
  SetRange(CM_DURATION, 1, 999);
  SetRange(CM_REPETITION, 1, 9999);
  ModeSettingsRead(&CM_MODE);
  return 1;
}

int CmExit() { return ModeSettingsWrite(&CM_MODE); }

Variable* CmGetRecord(int id) { return ModeTableVariable(&CM_TABLE, id); }

Variable* CmGetVariable(int id) { return id >= CM_LIVE_FREQ ? nullptr : CmGetRecord(id); }

int CmModulePresent() { return Present(SLAVE_CM); }
int CmCShortPresent() { return Present(SLAVE_CSHORT); }

int CmActivePoints() {
  for (int p = 1; p <= CM_POINTS; ++p)
    if (Position(CM_POINT_SWITCH + p - 1) == CM_POINT_OFF) return p - 1;
  return CM_POINTS;
}

int32_t CmSweepCycleTime() {
  const int active = CmActivePoints();
  return Value(CM_POINT_TIME + (active < 2 ? 0 : active - 1));
}

int32_t CmSweepTestTime(int32_t* cycles) {
  const int32_t cycle = CmSweepCycleTime();
  int32_t n = Value(CM_CYCLES);
  int64_t test = static_cast<int64_t>(cycle) * n;
  while (test > TEST_TIME_MAX) {
    test -= cycle;
    --n;
  }
  if (cycles != nullptr) *cycles = n;
  return static_cast<int32_t>(test);
}

int CmTestVariable(int id) {
  Outcome out;
  switch (id) {
    case CM_TEST_TYPE: case CM_MAINS_MODE: case CM_REPETITION: case CM_TRIGGER: case CM_DURATION:
    case CM_RANGE_MODE: case CM_MODULE:
      Recompute(out);
      return out.Result();
    default: break;
  }
  // The step size is shown only by a recomputation that ends in the built-in sweep.
  Show(CM_STEP_SIZE, false);
  if (id == CM_FIX_HZ || id == CM_FIX_KHZ) {
    LimitFrequency(CM_FIX_KHZ, CM_FIX_HZ, out);
  } else if (id >= CM_POINT_KHZ && id < CM_POINT_HZ + CM_POINTS) {
    const int k = (id - CM_POINT_KHZ) % CM_POINTS;
    LimitFrequency(CM_POINT_KHZ + k, CM_POINT_HZ + k, out);
  } else if (id >= CM_POINT_SWITCH && id < CM_POINT_SWITCH + CM_POINTS) {
    KeepPointsContiguous(id - CM_POINT_SWITCH + 1);
    SweepTimes(out);
  } else if ((id >= CM_POINT_TIME && id < CM_POINT_TIME + CM_POINTS) || id == CM_CYCLES) {
    SweepTimes(out);
  }
  return out.Result();
}

int CmModuleOf(const Variable* type, const Variable* disturbance, const Variable* module) {
  if (type == nullptr || disturbance == nullptr || module == nullptr) return 1;
  if (VariableGetPositionInList(type, nullptr) == CM_TYPE_MAINS &&
      VariableGetPositionInList(disturbance, nullptr) == CM_MAINS_SHORT &&
      VariableGetPositionInList(module, nullptr) == CM_MODULE_EXTERN)
    return 2;
  return 1;
}

int CmModuleKind() {
  return CmModuleOf(CmGetVariable(CM_TEST_TYPE), CmGetVariable(CM_MAINS_MODE), CmGetVariable(CM_MODULE));
}

const TestModeOperations CM_MODE = {
    .mode = 8,
    .fileWord = "cm",
    .fileLines = 63,
    .led = LED_CM,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 0,
    .eutOffDuringRun = 1,
    .protocolModule = {"EXT-NEB7200 C", SLAVE_CM},
    .stringInit = CmStringInit,
    .stringLoadHL = CmStringLoadHL,
    .initVars = CmInitVars,
    .getVariable = CmGetVariable,
    .init = CmInit,
    .exit = CmExit,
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
