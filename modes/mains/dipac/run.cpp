// The AC voltage dip test mode's run: the record of one test and its readiness check, the coupling paths and
// the ramp, the messages to the dip module, the basis module and the coupling I/O module, the path state
// machine that mirrors the dip module's timing (repetitions, manual triggers, ramp steps, test time), and the
// running and result screens. The loop itself, its supervision, keys and end are the shared run loop's,
// filled with the hooks below; the dip module times the dips itself.
#include "modes/mains/dipac/dipac.h"

#include <array>
#include <cstring>
#include <iterator>

#include "bus/basis.h"
#include "bus/drivers/coupling_io.h"
#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "modes/mains/common/dip_module.h"
#include "modes/mains/common/supply.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

namespace {

constexpr const char* RUN_NAME = "DIP AC Run";
constexpr int32_t OPTION_DURATION = 3100;  // ms: the fixed interruption of "Option 3.2"
constexpr int32_t TRIG_TIMEOUT_TICKS = 10000;
constexpr char MARK_UP = static_cast<char>(0xA6);
constexpr char MARK_DOWN = static_cast<char>(0xA7);
constexpr int ECM_TAP_MODULE = 7;  // the taps of the PFS source
constexpr uint32_t IO_EUT_FAIL = 0x1u;
constexpr int FAIL_ACTION_NEXT_SETUP = 2;
constexpr int FAIL_ACTION_STOP_RUN = 3;
constexpr char LED_ONE_PULSE = '4';

// Fields of the running menu 406, counted from 1 in the order menus.cpp builds them.
enum RunningField {
  F_STATUS = 1, F_LEVEL, F_CURRENT, F_OPTION, F_PWR1, F_PWR2, F_BAR, F_STATE, F_BEGIN1, F_END1, F_BEGIN2, F_END2,
  F_DURATION, F_TIME, F_REPETITION,
};
// The fields that keep their labels after the first send (the others then carry values only).
constexpr int KEEP_LABELS[] = {F_OPTION, F_BEGIN2, F_END2};

DipRunRecord RECORD;
const DipRunRecord* IN_PROGRESS = nullptr;
ControllerContext* CTX = nullptr;  // the context of the run in progress, for the end's top-line message

int Position(int id) { return VariableGetPositionInList(DipGetVariable(id), nullptr); }
int32_t Value(int id) { return DipGetVariable(id)->intValue; }
int SettingAt(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetPositionInList(v, nullptr) : 0;
}
DipRunRecord* Of(RunRecord* run) { return reinterpret_cast<DipRunRecord*>(run); }
const DipRunRecord* Of(const RunRecord* run) { return reinterpret_cast<const DipRunRecord*>(run); }

// The path start's phase shift of the angles on the PFS source.
int32_t PhaseShift(CouplingCode code) {
  switch (code) {
    case 0x20: return 120;  // L2
    case 0x40: return 240;  // L3
    case 0x30: return 330;  // L1L2
    case 0x60: return 90;   // L2L3
    case 0x50: return 210;  // L1L3
    default: return 0;      // L1, L123
  }
}

int32_t ShiftAngle(int32_t angle, int32_t shift) {
  const int32_t a = angle + shift;
  return a > 360 ? a - 360 : a;
}

void SendLeds() { InterfaceSendLeds(OUTPUT_BOTH); }

void Beep(uint8_t on) {
  if (!on) return;
  InterfaceSetLed(LED_BEEPER, LED_ONE_PULSE);
  SendLeds();
}

void EndPath(DipRunRecord* r, int32_t endCode, const char* log) {
  r->run.endCode = endCode;
  if (log != nullptr) LogF(2, "%s Error %s", RUN_NAME, log);
  r->state = DIP_STATE_PATH_END;
}

// The variac follows the level (output "EUT-Power" with the variac on PWR2): 1 when it was commanded.
int SendLevel(DipRunRecord* r) {
  if (r->output != DIP_OUTPUT_EUT_POWER || !MainsVariacIsUsed()) return 0;
  return MainsVariacSetLevel(r->level);
}

// The PFS outputs and taps of a path (code 0: none, at the test end); nothing with the output "EUT-Power".
void Coupling(const DipRunRecord* r, CouplingCode code, int32_t level) {
  if (r->output == DIP_OUTPUT_EUT_POWER) return;
  struct Tap { CouplingCode code; int pattern; int group; };
  static constexpr Tap TAPS[] = {{0x10, 14, 1}, {0x20, 21, 1}, {0x40, 35, 1}, {0x70, 56, 1},
                                 {0x30, 21, 2}, {0x60, 35, 2}, {0x50, 14, 2}};
  const Tap* tap = nullptr;
  for (const Tap& t : TAPS)
    if (t.code == code) tap = &t;
  PowerSetPFS(tap != nullptr ? tap->pattern : 0, 1);
  ECMSendValue(ECM_TAP_MODULE, 0, 0);
  if (tap == nullptr) {
    PlatformSleepMs(100);
    return;
  }
  const int value = tap->group + (level < 40 ? 0x20 : level < 50 ? 0x10 : level < 70 ? 0x80 : level < 80 ? 0x08 : 0x04);
  PlatformSleepMs(300);
  ECMSendValue(ECM_TAP_MODULE, 0, value);
  PlatformSleepMs(100);
  ECMSendValue(ECM_TAP_MODULE, 0, value + 0x40);
  PlatformSleepMs(300);
}

// What follows the start of the dips, a repetition period or a TRIG: the wait for TRIG in manual trigger
// (not after a TRIG), an "Option 3.2" dip, or the next repetition period.
void NextPeriod(DipRunRecord* r, bool afterTrigger) {
  if (!afterTrigger && r->trigger == DIP_TRIGGER_MAN) {
    InterfaceSetLed(LED_TRIG, '1');
    SendLeds();
    r->run.trig = 0;
    r->state = DIP_STATE_TRIG;
  } else if (r->mode == DIP_MODE_OPTION) {
    r->dipEnd = r->runTicks + r->duration / 10;
    r->state = DIP_STATE_OPTION;
  } else {
    r->deadline = r->runTicks + r->repetition * 100;
    r->state = DIP_STATE_DIPS;
  }
}

void StartDips(DipRunRecord* r, const char* error) {
  r->startTick = PlatformTicks();
  if (!DipModuleStartDips(r->repetition, DipRunDipTicks(r))) {
    EndPath(r, DIP_END_MODULE, error);
    return;
  }
  r->runTicks = 0;
  NextPeriod(r, false);
}

void PathStart(ControllerContext* ctx, DipRunRecord* r) {
  DipRunSendInterface(ctx, r, r->run.elapsed * 100, r->run.endCode, r->state);
  r->run.endCode = RUN_END_COMPLETED;
  r->run.coupling = static_cast<int32_t>(CouplingGetId(&r->coupling));
  DipRunLogCouplingLine(r);
  InterfaceSetLed(LED_PWR1, '1');
  InterfaceSetLed(LED_PWR2, '0');
  SendLeds();
  if (!PowerSwitchHandToDipModule()) {
    ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
    EndPath(r, DIP_END_PWR1, "4");
    return;
  }
  Coupling(r, CouplingGetId(&r->coupling), r->level);
  BasisModuleSetDipMode(r->second == DIP_ON ? BASIS_DIP_SECOND : BASIS_DIP_SWITCH);
  if (r->output == DIP_OUTPUT_EUT_POWER) ECMSendValue(ECM_PFS_MODULE, 0, 0);
  PlatformSleepMs(150);
  int32_t values[DIP_SEND_VALUES];
  DipRunValues(r, values);
  r->valuesSent = 1;
  if (!DipModuleSendValues(values)) {
    EndPath(r, DIP_END_MODULE, "5");
    return;
  }
  r->startTick = PlatformTicks();
  r->run.elapsed = r->runTicks = r->pause = 0;
  if (SendLevel(r))
    r->state = DIP_STATE_VARIAC;
  else
    StartDips(r, "6");
}

// An EUT failure (F4 or the basis module's EUT-fail input): the result block, the failed row; the path
// ends with the failure actions "Next Setup" and "Stop RUN", the following paths still run.
void EutFailed(DipRunRecord* r) {
  const MainsResult now = {RUN_END_EUT_FAILED_INPUT, r->level, r->run.elapsed, r->duration, r->begin1, r->end1};
  r->result = now;
  r->run.endCode = RUN_END_EUT_FAILED_INPUT;
  r->run.failure = RUN_END_EUT_FAILED_INPUT;
  DipRunLogFailedLine(r, r->run.elapsed);
  if (r->failAction == FAIL_ACTION_NEXT_SETUP || r->failAction == FAIL_ACTION_STOP_RUN)
    r->state = DIP_STATE_PATH_END;
  else
    Beep(r->beepFail);
}

// ---- hooks of the run loop ---------------------------------------------------------------------------

int Init(ControllerContext* ctx, RunRecord* run) {
  CTX = ctx;
  const int ready = DipRunInit(Of(run), ctx);
  if (ready == 1) return 1;
  ctx->menu = ready;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  DipRunRecord* r = Of(run);
  DipRunLogParameters(r);
  DipRunLogTopTab();
  r->state = DIP_STATE_PATH_START;
  // The ramped value for 0 s: the start, marked by the ramp's direction.
  if (r->ramp.kind != RAMP_NONE && DipRunRampIncrement(r, 0) && r->ramp.kind == RAMP_LEVEL) SendLevel(r);
  return 1;
}

int ModuleStop(RunRecord* run) {
  if (Of(run)->valuesSent) DipModuleStopDips();
  return 1;  // the stop is tried twice here already; the loop's retry would send it again
}

int32_t ModuleStatus(RunRecord* run) {
  DipRunRecord* r = Of(run);
  if (!r->looping) return 0;  // the loop's check before the first path
  const int32_t code = DipModuleSupervise(RUN_NAME, r->dipState);
  if (code != 0) return code;
  // The EUT-fail input counts once per activation.
  const int input = (BasisModuleLastState.ioWord & IO_EUT_FAIL) ? 1 : 0;
  if (input && !r->failInput && r->run.running) EutFailed(r);
  r->failInput = input;
  return 0;
}

int Key(ControllerContext*, RunRecord* run, int key) {
  DipRunRecord* r = Of(run);
  if (key == KEY_F4) EutFailed(r);
  if (key == KEY_F5) DipRunLogMarkLine(r, r->run.elapsed);
  return 1;
}

int Refresh(ControllerContext* ctx, RunRecord* run, int) {
  DipRunRecord* r = Of(run);
  r->looping = 1;
  const int32_t ticks = r->ending ? r->testTime * 100 : r->runTicks;
  return DipRunSendInterface(ctx, r, ticks, r->run.endCode, r->state);
}

int Step(ControllerContext* ctx, RunRecord* run) {
  DipRunRecord* r = Of(run);
  const uint32_t now = PlatformTicks();
  const int32_t sinceStart = static_cast<int32_t>(now - r->startTick);
  switch (r->state) {
    case DIP_STATE_PATH_START: PathStart(ctx, r); break;
    case DIP_STATE_VARIAC:
      r->runTicks = sinceStart - r->pause;
      if (!MainsVariacWorking()) {
        StartDips(r, "7");
      } else if (r->runTicks > MAINS_VARIAC_WAIT_TICKS) {
        EndPath(r, DIP_END_VARIAC_FAULT, "8");
      } else {
        r->runTicks = 0;  // the wait does not count as test time
      }
      break;
    case DIP_STATE_DIPS:
      r->runTicks = sinceStart - r->pause;
      r->run.elapsed = r->runTicks / 100;
      if (r->runTicks < r->deadline) {
        if (r->run.elapsed >= r->testTime) {
          r->state = DIP_STATE_PATH_END;
          DipRunSendInterface(ctx, r, r->run.elapsed * 100, r->run.endCode, r->state);
          r->run.lastFullCycle = now;
        } else if (DipRunRampIncrement(r, r->run.elapsed) && r->ramp.kind == RAMP_LEVEL) {
          SendLevel(r);
        }
        break;
      }
      // One repetition period has passed.
      Beep(r->beepTrigger);
      NextPeriod(r, false);
      break;
    case DIP_STATE_TRIG:
      r->pause = sinceStart - r->runTicks;
      if (r->run.trig) {
        // The wait for TRIG does not count as run time.
        r->run.trig = 0;
        r->startTick += static_cast<uint32_t>(r->pause);
        r->pause = 0;
        InterfaceSetLed(LED_TRIG, '0');
        if (r->beepTrigger) InterfaceSetLed(LED_BEEPER, LED_ONE_PULSE);
        SendLeds();
        if (!DipModuleSendTrig())
          EndPath(r, DIP_END_MODULE, "9");
        else
          NextPeriod(r, true);
      } else if (r->pause > TRIG_TIMEOUT_TICKS) {
        EndPath(r, DIP_END_TRIGGER_TIMEOUT, "10");
      }
      break;
    case DIP_STATE_OPTION:
      r->runTicks = sinceStart - r->pause;
      r->run.elapsed = r->runTicks / 100;
      if (r->runTicks >= r->dipEnd) {
        r->deadline = r->runTicks + r->repetition * 100;
        r->state = DIP_STATE_DIPS;
      }
      break;
    default: break;
  }
  return r->state == DIP_STATE_PATH_END ? 1 : 0;
}

// The end of a path: the next one, unless the emergency stop or a malfunction skips the rest.
int NextPath(ControllerContext*, RunRecord* run) {
  DipRunRecord* r = Of(run);
  const int32_t code = r->run.endCode;
  if (code == RUN_END_EMERGENCY || (code & 0xFF) == RUN_END_MALFUNCTION) CouplingEndPosition(&r->coupling);
  if (!CouplingNextPosition(&r->coupling)) return 0;  // the loop's end stops the module
  DipModuleStopDips();
  DipRunLogTestEnd(r, code, r->run.elapsed);
  r->state = DIP_STATE_PATH_START;
  return 1;
}

int RemoteValues(const RunRecord* run, RunRemoteValues* values) {
  *values = RunRemoteValues{.ln = 0, .lv = Of(run)->level, .ls = 0, .vpk = 0, .ipk = 0};
  return 1;
}

int LogResult(RunRecord* run) {
  DipRunRecord* r = Of(run);
  const MainsResult now = {r->run.endCode, r->level, r->run.elapsed, r->duration, r->begin1, r->end1};
  MainsCopyResult(&r->result, now);
  return 1;
}

int LogEnd(RunRecord* run) {
  DipRunRecord* r = Of(run);
  r->ending = 1;
  return DipRunLogTestEnd(r, r->run.endCode, r->run.elapsed);
}

// The test end: the basis module's dip mode off, the PFS outputs back, EUT power handed back to the basis
// module (switched off after the emergency stop or a malfunction).
int End(RunRecord* run) {
  DipRunRecord* r = Of(run);
  BasisModuleSetDipMode(BASIS_DIP_OFF);
  Coupling(r, COUPLING_NONE, 0);
  const int32_t code = r->run.endCode;
  if (code == RUN_END_EMERGENCY || (code & 0xFF) == RUN_END_MALFUNCTION) {
    if (PowerSet(nullptr, POWER_OFF) == 1) {
      POWER.lastCouplingOutput = 0;
      POWER.switchState = 0;
    }
    PowerSwitchHandToBasisModule();
  } else {
    if (POWER.switchState != 0) POWER.switchState = 1;  // the dip module leaves the EUT on PWR1
    if (!PowerSwitchHandToBasisModule() && CTX != nullptr) CTX->screen.topMessage = TOP_POWER_INPUT_FAULT;
    if (r->output == DIP_OUTPUT_EUT_POWER) {
      PlatformSleepMs(150);
      ECMSendValue(ECM_PFS_MODULE, 0, 0x40);
    }
  }
  InterfaceSetLed(LED_PWR2, '0');
  return 1;
}

int Results(ControllerContext* ctx, RunRecord*) { return DipRunResultFields(ctx); }

constexpr RunMode DIP_RUN_MODE = {
    .name = RUN_NAME,
    .runningMenu = DIP_MENU_RUNNING,
    .resultMenu = DIP_MENU_RESULT,
    .firstMenu = DIP_MENU_MAIN1,
    .stRule = 0,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = ModuleStatus,
    .step = Step,
    .nextPath = NextPath,
    .key = Key,
    .edit = nullptr,
    .refresh = Refresh,
    .remoteValues = RemoteValues,
    .logResult = LogResult,
    .logFailed = nullptr,
    .logMark = nullptr,
    .logEnd = LogEnd,
    .end = End,
    .selfTestStep = nullptr,
    .results = Results,
    .ignoredKeys = 0,
    .popupWithoutWait = 0,
    .powerKeysAbort = 1,
    .ownDipStatus = 1,
};

}  // namespace

const DipRunRecord* DipRunInProgress() { return IN_PROGRESS; }

int DipRunGetCoupling(DipRunRecord* r) {
  CouplingList& list = r->coupling;
  CouplingInit(&list);
  static constexpr int32_t MODES[] = {COUPLING_MODE_EUT_POWER, COUPLING_MODE_PFS, COUPLING_MODE_PFS_SRC};
  CouplingSetMode(&list, nullptr, MODES[(r->output >= 1 && r->output <= 3 ? r->output : 1) - 1]);
  if (r->output == DIP_OUTPUT_EUT_POWER) {
    list.codes[0] = COUPLING_L | COUPLING_N;
    list.count = 1;
    return 1;
  }
  struct Path { int id; CouplingCode code; bool pfs; };
  static constexpr Path PATHS[] = {{DIP_PATH_L1, 0x10, true},    {DIP_PATH_L2, 0x20, true},
                                   {DIP_PATH_L3, 0x40, true},    {DIP_PATH_L123, 0x70, true},
                                   {DIP_PATH_L1L2, 0x30, false}, {DIP_PATH_L1L3, 0x50, false},
                                   {DIP_PATH_L2L3, 0x60, false}};
  for (const Path& p : PATHS)
    if ((p.pfs || r->output == DIP_OUTPUT_PFS_SRC) && Position(p.id) == DIP_ON) CouplingAddPosition(&list, p.code);
  return 1;
}

int DipRunRamp(DipRunRecord* r) {
  r->ramp = RampRecord{};
  if (r->mode == DIP_MODE_OPTION) return 1;
  const int kind = Position(DIP_RAMP_KIND);
  const int32_t start = Value(DIP_RAMP_START), stop = Value(DIP_RAMP_STOP);
  if (kind == DIP_RAMP_NONE || start == stop) return 1;
  if (kind == DIP_RAMP_LEVEL && r->output != DIP_OUTPUT_EUT_POWER) return 1;  // the PFS source has fixed taps
  r->ramp = {.kind = 0, .start = start, .stop = stop, .step = Value(DIP_RAMP_STEP), .count = Value(DIP_RAMP_DIPS)};
  switch (kind) {
    case DIP_RAMP_LEVEL: r->ramp.kind = RAMP_LEVEL; r->level = start; break;
    case DIP_RAMP_DURATION: r->ramp.kind = RAMP_DIP_DURATION; r->duration = start; break;
    case DIP_RAMP_BEGIN: r->ramp.kind = RAMP_DIP_BEGIN; r->begin1 = start; break;
    default: r->ramp.kind = RAMP_DIP_END; r->end1 = start; break;
  }
  return 1;
}

int DipRunInit(DipRunRecord* r, ControllerContext* ctx) {
  ctx->menu = DIP_MENU_RUNNING;
  IN_PROGRESS = r;
  r->state = DIP_STATE_PATH_START;
  r->mode = Position(DIP_MODE);
  const bool option = r->mode == DIP_MODE_OPTION;
  r->level = option ? 0 : Value(DIP_LEVEL);
  r->duration = option ? OPTION_DURATION : Value(DIP_DURATION);
  r->begin1 = option ? 0 : Value(DIP_BEGIN1);
  r->end1 = option ? 0 : Value(DIP_END1);
  for (char& m : r->markers) m = ' ';
  r->trigger = Position(DIP_TRIGGER);
  const bool manual = r->trigger == DIP_TRIGGER_MAN;
  r->testTime = manual ? VariableGetMax(DipGetVariable(DIP_TEST_TIME)) : Value(DIP_TEST_TIME);
  r->repetition = manual ? VariableGetMin(DipGetVariable(DIP_REPETITION)) : Value(DIP_REPETITION);
  const bool inPeriod = r->mode == DIP_MODE_IN_PERIOD;
  r->second = inPeriod ? Position(DIP_SECOND) : DIP_OFF;
  r->begin2 = inPeriod ? Value(DIP_BEGIN2) : 0;
  r->end2 = inPeriod ? Value(DIP_END2) : 0;
  r->highZ = Position(DIP_HIGH_Z);
  r->output = Position(DIP_OUTPUT);
  r->failAction = SettingAt(SETTING_FAIL_ACTION);
  r->beepFail = SettingAt(SETTING_BEEP_FAIL) == 1;
  r->beepTrigger = SettingAt(SETTING_BEEP_TRIGGER) == 1;
  r->frequency = MainsFrequencyMissing(POWER.input1Frequency) ? 0 : POWER.input1Frequency;
  CopyText(r->unit, VariableGetUnit(DipGetVariable(DIP_DURATION)));
  r->result = {RUN_END_COMPLETED, r->level, 0, r->duration, r->begin1, r->end1};
  r->run.coupling = 0;
  DipRunGetCoupling(r);
  DipRunRamp(r);

  // The checks in order, the first that fails decides (so nothing divides by a missing frequency); a test
  // without a path is refused for that above all.
  int result = 1;
  const int pwr2 = SettingAt(SETTING_POWER2_SOURCE);
  if (SettingAt(SETTING_POWER1_SOURCE) == POWER_SOURCE_NO && POWER.input1Voltage > 25) {
    result = DIP_MENU_PWR1_NO;
  } else if (r->frequency == 0) {
    result = DIP_MENU_NO_FREQUENCY;
  } else if (pwr2 != POWER2_SOURCE_VARIAC && r->level != 0) {
    result = DIP_MENU_NEED_VARIAC;
  } else if (pwr2 == POWER2_SOURCE_VARIAC && MainsFrequencyMissing(MainsVariacInputFrequency())) {
    result = DIP_MENU_NO_FREQUENCY;
  } else if (r->mode == DIP_MODE_PERIODS) {
    int32_t shortest = r->duration;
    if (r->ramp.kind == RAMP_DIP_DURATION) shortest = r->ramp.start < r->ramp.stop ? r->ramp.start : r->ramp.stop;
    if (shortest < 1000 / r->frequency)
      result = DIP_MENU_SHORT_DURATION;
    else if (!DipGetDurationLimit(nullptr, nullptr, nullptr))
      result = DIP_MENU_SYNC;
  }
  if (r->coupling.count == 0) result = DIP_MENU_NO_PATH;
  return result;
}

void DipRunValues(const DipRunRecord* r, int32_t (&v)[DIP_SEND_VALUES]) {
  const bool option = r->mode == DIP_MODE_OPTION;
  const int32_t shift = r->output == DIP_OUTPUT_EUT_POWER ? 0 : PhaseShift(CouplingGetId(&r->coupling));
  int32_t rampCode = 0;
  switch (r->ramp.kind) {
    case RAMP_LEVEL: rampCode = 1; break;
    case RAMP_DIP_DURATION: rampCode = 2; break;
    case RAMP_DIP_BEGIN: rampCode = 3; break;
    case RAMP_DIP_END: rampCode = 4; break;
    default: break;
  }
  const int32_t values[DIP_SEND_VALUES] = {
      option ? DIP_CODE_OPTION : r->mode, r->level, r->output == DIP_OUTPUT_EUT_POWER ? 1 : 2, r->testTime,
      r->duration, r->repetition, option ? 0 : 1, ShiftAngle(r->begin1, shift), ShiftAngle(r->end1, shift),
      r->second, ShiftAngle(r->begin2, shift), ShiftAngle(r->end2, shift), r->highZ, r->trigger, rampCode,
      r->ramp.start, r->ramp.stop, r->ramp.step, rampCode != 0 ? r->ramp.count : 0};
  for (int i = 0; i < DIP_SEND_VALUES; ++i) v[i] = values[i];
}

int32_t DipRunDipTicks(const DipRunRecord* r) {
  const int32_t duration = r->ramp.kind == RAMP_DIP_DURATION ? r->ramp.start : r->duration;
  // A period counts 100 / f whole ticks, as the dip module reckons it.
  if (r->mode == DIP_MODE_IN_PERIOD) return r->frequency > 0 ? duration * (100 / r->frequency) : 0;
  if (r->mode == DIP_MODE_PERIODS) return duration / 10;
  return 0;
}

int DipRunRampIncrement(DipRunRecord* r, int32_t seconds) {
  const RampRecord& ramp = r->ramp;
  if (ramp.kind == RAMP_NONE) return 0;
  // The level follows the variac, which takes its time: its steps count from 1 or 2 s later.
  if (ramp.kind == RAMP_LEVEL && r->repetition == 2) seconds -= 1;
  if (ramp.kind == RAMP_LEVEL && r->repetition > 2) seconds -= 2;
  const int64_t steps = r->repetition > 0 && ramp.count > 0 ? seconds / r->repetition / ramp.count : 0;
  const bool rising = ramp.start < ramp.stop;
  int64_t value = rising ? ramp.start + steps * ramp.step : ramp.start - steps * ramp.step;
  char marker = rising ? MARK_UP : MARK_DOWN;
  if ((rising && value > ramp.stop) || (!rising && value < ramp.stop)) {
    value = ramp.stop;
    marker = ' ';
  }
  int32_t* target = &r->end1;
  int mark = DIP_MARK_END;
  switch (ramp.kind) {
    case RAMP_LEVEL: target = &r->level; mark = DIP_MARK_LEVEL; break;
    case RAMP_DIP_DURATION: target = &r->duration; mark = DIP_MARK_DURATION; break;
    case RAMP_DIP_BEGIN: target = &r->begin1; mark = DIP_MARK_BEGIN; break;
    default: break;
  }
  r->markers[mark] = marker;
  const int changed = *target != static_cast<int32_t>(value);
  *target = static_cast<int32_t>(value);
  return changed;
}

int DipRunSendInterface(ControllerContext* ctx, DipRunRecord* r, int32_t ticks, int32_t endCode, int32_t state) {
  const bool first = ctx->menu != DIP_MENU_RUNNING || !r->run.screenSent;
  const bool eutPower = r->output == DIP_OUTPUT_EUT_POWER;
  char text[44];
  if (first) {
    ctx->menu = DIP_MENU_RUNNING;
    GetMenuLcd(ctx);
    const bool option = r->mode == DIP_MODE_OPTION;
    if (option) RunFieldText(ctx, F_OPTION, "OPTION 3.2");
    RunFieldShow(ctx, F_OPTION, option);
    RunFieldShow(ctx, F_BEGIN1, !option);
    RunFieldShow(ctx, F_END1, !option);
    const bool second = r->second == DIP_ON;
    RunFieldShow(ctx, F_BEGIN2, second);
    RunFieldShow(ctx, F_END2, second);
    if (second) {
      Format(text, sizeof text, "%3d\xA5", r->begin2);
      RunFieldText(ctx, F_BEGIN2, text);
      Format(text, sizeof text, "%3d\xA5", r->end2);
      RunFieldText(ctx, F_END2, text);
    }
    if (!eutPower) {
      RunFieldText(ctx, F_CURRENT, "----A");
      RunFieldText(ctx, F_PWR1, "No Measures.");
      RunFieldText(ctx, F_PWR2, "No Measures.");
      for (int f : {F_CURRENT, F_PWR1, F_PWR2}) RunFieldShow(ctx, f, 0);
    }
  }
  const bool wordChanged = RunFieldText(ctx, F_STATUS, MainsStatusWord(endCode, state == DIP_STATE_TRIG));
  RunFieldShow(ctx, F_STATUS, !(ctx->flags & FLAG_REMOTE));
  static constexpr std::array<const char*, 8> STATE_TEXTS = {
      "", "Wait coupling", "...Wait HV...", "", "->press TRIG ", "", "-End Process-", "DIP OPT3.2..."};
  const bool stateText = state == DIP_STATE_PATH_START || state == DIP_STATE_VARIAC || state == DIP_STATE_TRIG ||
                         state == DIP_STATE_PATH_END || state == DIP_STATE_OPTION;
  if (stateText) RunFieldText(ctx, F_STATE, STATE_TEXTS[static_cast<size_t>(state)]);
  RunFieldShow(ctx, F_STATE, stateText);
  RunFieldShow(ctx, F_BAR, !stateText);
  MainsFieldBar(ctx, F_BAR, ticks, static_cast<int64_t>(r->testTime) * 100);
  Format(text, sizeof text, "%3d%%%c", r->level, r->markers[DIP_MARK_LEVEL]);
  RunFieldText(ctx, F_LEVEL, text);
  if (eutPower) {
    Format(text, sizeof text, "%2d.%1dA", POWER.eutCurrent / 10, POWER.eutCurrent % 10);
    RunFieldText(ctx, F_CURRENT, text);
    MainsVoltageText(text, sizeof text, POWER.input1Voltage, POWER.input1Frequency);
    RunFieldText(ctx, F_PWR1, text);
    if (r->level == 0 && r->highZ == DIP_ON)
      CopyText(text, "High-Z      ");
    else
      MainsVoltageText(text, sizeof text, POWER.input2Voltage, POWER.input2Frequency);
    RunFieldText(ctx, F_PWR2, text);
  }
  if (r->mode != DIP_MODE_OPTION) {
    Format(text, sizeof text, "%3d\xA5%c", r->begin1, r->markers[DIP_MARK_BEGIN]);
    RunFieldText(ctx, F_BEGIN1, text);
    Format(text, sizeof text, "%3d\xA5%c", r->end1, r->markers[DIP_MARK_END]);
    RunFieldText(ctx, F_END1, text);
  }
  Format(text, sizeof text, "%5d%s%c", r->duration, r->unit, r->markers[DIP_MARK_DURATION]);
  RunFieldText(ctx, F_DURATION, text);
  Format(text, sizeof text, r->trigger == DIP_TRIGGER_AUTO ? "%5ds" : "%5d", ticks / 100);
  RunFieldText(ctx, F_TIME, text);
  Format(text, sizeof text, "%5ds", r->repetition);
  RunFieldText(ctx, F_REPETITION, text);

  if (first) {
    RunScreenFirstSend(ctx, KEEP_LABELS, static_cast<int>(std::size(KEEP_LABELS)));
    r->run.screenSent = 1;
    return 1;
  }
  // The status word only when it changed; the measured values only where the EUT is on EUT-Power.
  static constexpr int LATER[] = {F_LEVEL, F_CURRENT, F_PWR1, F_PWR2, F_BAR, F_STATE, F_BEGIN1, F_END1,
                                  F_DURATION, F_TIME, F_REPETITION};
  int fields[std::size(LATER) + 1];
  int count = 0;
  if (wordChanged) fields[count++] = F_STATUS;
  for (int f : LATER)
    if (eutPower || (f != F_CURRENT && f != F_PWR1 && f != F_PWR2)) fields[count++] = f;
  RunScreenRefresh(ctx, fields, count);
  return 1;
}

int DipRunResultFields(ControllerContext* ctx) {
  const DipRunRecord* r = IN_PROGRESS;
  if (r == nullptr) return 1;
  const MainsResult& b = r->result;
  if (const char* title = RunResultHeading(b.endCode)) RunFieldText(ctx, 1, title);
  char text[44];
  Format(text, sizeof text, "%3d%%", b.level);
  RunFieldText(ctx, 2, text);
  Format(text, sizeof text, "%5ds", b.seconds);
  RunFieldText(ctx, 3, text);
  Format(text, sizeof text, "%5d%s", b.duration, r->unit);
  RunFieldText(ctx, 4, text);
  const bool option = r->mode == DIP_MODE_OPTION;
  Format(text, sizeof text, "%3d\xA5", b.begin);
  RunFieldText(ctx, 5, option ? "-no-" : text);
  Format(text, sizeof text, "%3d\xA5", b.end);
  RunFieldText(ctx, 6, option ? "-no-" : text);
  return 1;
}

int DipRun(ControllerContext* ctx) {
  RECORD = DipRunRecord{};
  return RunLoop(ctx, &DIP_RUN_MODE, &RECORD.run);
}
