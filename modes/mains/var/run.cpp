// The voltage variation test mode's run: the set-up and readiness checks, the start (EUT power, the dip mode of
// "Abrupt", the whole cycle plan to the basis module in one "v" message), the phases the basis module reports
// while its variac does the work, the running screen with its two bars and the end (the variation stopped, EUT
// power put back or off). The loop, its supervision, keys, remote queries and end screens are the common run
// loop's; this file fills its hooks.
#include "modes/mains/var/var.h"

#include <cstddef>
#include <type_traits>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/coupling.h"
#include "core/format.h"
#include "core/log.h"
#include "execution/run.h"
#include "execution/run_loop.h"
#include "modes/common/run.h"
#include "modes/mains/common/dip_module.h"
#include "modes/mains/common/supply.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

static_assert(std::is_standard_layout_v<VarRunRecord> && offsetof(VarRunRecord, run) == 0,
              "the run loop's record is the start of the variation's");

namespace {

VarRunRecord* CURRENT = nullptr;

VarRunRecord* Of(RunRecord* run) { return reinterpret_cast<VarRunRecord*>(run); }

int32_t Value(int id) { return VarGetVariable(id)->intValue; }

// Pauses of the start and of a phase error: the basis module takes its plan before it is asked again.
constexpr int BEFORE_PLAN_MS = 10;
constexpr int AFTER_PLAN_MS = 200;
constexpr int AFTER_PHASE_ERROR_MS = 50;
// The screen's cycle moves on by itself when the module's cycle report is this late.
constexpr int32_t CYCLE_SLACK_TICKS = 30;
constexpr int32_t NO_PHASE = -1;  // nothing reported since the plan was sent

// The variation's own malfunction end codes (the low byte names the malfunction pop-up).
enum VarEndCode : int32_t {
  VAR_END_POWER_REFUSED = 0x1FF,  // EUT power refused to switch on; also the phase errors 10 to 12
  VAR_END_PLAN_REFUSED = 0xFFF,   // the "v" message was refused; also the phases outside the table
  VAR_END_PHASE_13 = 0x15FF,
  VAR_END_PHASE_14 = 0x5FF,       // phases 14 and 15
};

// Running screen fields (menu 602), counted from 1.
enum RunningField {
  F_STATUS = 1, F_TN_BAR, F_CYCLE, F_NOMINAL, F_CURVE, F_LEVEL, F_TS_BAR, F_CYCLES, F_TIME, F_EUT_VOLTS,
  F_FREQUENCY,
};

// A bar of a phase from `from` to `to` ticks of the cycle: 0 before it, 100 once it is over (also for a phase
// that takes no time).
int32_t Bar(int32_t elapsed, int32_t from, int32_t to) {
  if (elapsed < from) return 0;
  if (elapsed >= to) return 100;
  return static_cast<int32_t>(static_cast<int64_t>(elapsed - from) * 100 / (to - from));
}

void SetText(ControllerContext* ctx, int field, const char* fmt, int32_t value) {
  char text[16];
  Format(text, sizeof text, fmt, value);
  RunFieldText(ctx, field, text);
}

}  // namespace

int VarRunSendInterface(ControllerContext* ctx, VarRunRecord* r, int first) {
  RunRecord* base = &r->run;
  if (first) {
    ctx->menu = VAR_MENU_RUNNING;
    GetMenuLcd(ctx);
    SetText(ctx, F_NOMINAL, "%3dV", r->nominal);
    SetText(ctx, F_LEVEL, "%3d%%", r->level);
    SetText(ctx, F_CYCLES, "%4d", r->cycles);
    SetText(ctx, F_FREQUENCY, "%2dHz", r->frequency);
  }
  if (ctx->fields.count < F_FREQUENCY) return 0;
  int statusChanged = RunFieldText(ctx, F_STATUS, RunResultWord(RunLoopEndCode(base)));
  statusChanged |= RunFieldShow(ctx, F_STATUS, (ctx->flags & FLAG_REMOTE) ? 0 : 1);
  // Once the run has ended the cycle shows as done.
  const int32_t elapsed = base->running ? r->elapsedTicks : r->cycleLength;
  SetText(ctx, F_TIME, "%3ds", elapsed / 100);
  RunField(ctx, F_TN_BAR)->extra = Bar(elapsed, 0, r->tnTicks);
  SetText(ctx, F_CYCLE, "%4d", r->cycle);
  RunField(ctx, F_TS_BAR)->extra = Bar(elapsed, r->endOfTd, r->endOfTs);
  SetText(ctx, F_EUT_VOLTS, "%3dV", POWER.eutVoltage);
  if (first) {
    static constexpr int KEEP[] = {F_NOMINAL, F_CURVE, F_LEVEL, F_CYCLES, F_FREQUENCY};
    RunScreenFirstSend(ctx, KEEP, static_cast<int>(sizeof KEEP / sizeof KEEP[0]));
    return 1;
  }
  static constexpr int MOVING[] = {F_STATUS, F_TN_BAR, F_CYCLE, F_TS_BAR, F_TIME, F_EUT_VOLTS};
  const int skip = statusChanged ? 0 : 1;  // the status word only when it changed
  RunScreenRefresh(ctx, MOVING + skip, static_cast<int>(sizeof MOVING / sizeof MOVING[0]) - skip);
  return 1;
}

namespace {

int Refresh(ControllerContext* ctx, RunRecord* base, int first) { return VarRunSendInterface(ctx, Of(base), first); }

int Init(ControllerContext* ctx, RunRecord* base) {
  VarRunRecord* r = Of(base);
  const int ready = VarRunInit(r, ctx);
  if (ready != 1) {
    ctx->menu = ready;
    return 0;
  }
  base->state = VAR_RUN_START;
  return 1;
}

int LogParameters(ControllerContext*, RunRecord* base) {
  VarRunLogParameters(Of(base));
  return VarRunLogTopTab(Of(base));
}

// The stop of the variation and the end of the dip mode ("Abrupt" hands the switching to the dip module).
int ModuleStop(RunRecord*) {
  const int stopped = BasisModuleStopProcess();
  BasisModuleSetDipMode(BASIS_DIP_OFF);
  return stopped;
}

// The phase and the finished cycles of the status just read; the state machine acts on them.
int32_t ModuleStatus(RunRecord* base) {
  VarRunRecord* r = Of(base);
  if (base->state != VAR_RUN_RUNNING) return 0;
  r->phase = BasisModuleLastState.value1;
  r->phasesDone = BasisModuleLastState.value2;
  return 0;
}

int Fail(RunRecord* base, const char* log, int32_t endCode) {
  Log(log, 2);
  base->endCode = endCode;
  return 1;
}

// The start: EUT power on the input the mode uses, then the plan.
int Start(ControllerContext* ctx, VarRunRecord* r) {
  RunLedsChangeCoupling(COUPLING_L | COUPLING_N);
  if (r->mode == VAR_ADJUST) {
    if (PowerSet(nullptr, POWER_INPUT2) != 1) {
      ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
      return Fail(&r->run, "VAR Run Error 1", VAR_END_POWER_REFUSED);
    }
  } else {
    if (PowerSet(nullptr, POWER_INPUT1) != 1) {
      ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
      return Fail(&r->run, "VAR Run Error 2", VAR_END_POWER_REFUSED);
    }
    BasisModuleSetDipMode(BASIS_DIP_SWITCH);  // the dip module switches the EUT between input 1 and the variac
  }
  PlatformSleepMs(BEFORE_PLAN_MS);
  const BasisSendRecord plan = VarRunVariationMessage(r);
  if (!BasisModuleP3Send(&plan)) return Fail(&r->run, "VAR Run Error 3", VAR_END_PLAN_REFUSED);
  r->cycleStart = PlatformTicks();
  r->elapsedTicks = 0;
  r->phase = NO_PHASE;
  r->previousPhase = 0;
  r->run.state = VAR_RUN_RUNNING;
  PlatformSleepMs(AFTER_PLAN_MS);
  return 0;
}

// In "Abrupt" the PWR1 and PWR2 LEDs show the input the dip module gives the EUT: input 1 for tn, the variac
// for the rest of the cycle.
void InputLeds(VarRunRecord* r) {
  const bool nominal = r->elapsedTicks < r->tnTicks;
  const char leds[2] = {nominal ? '1' : '0', nominal ? '0' : '1'};
  if (leds[0] == r->pwrLeds[0] && leds[1] == r->pwrLeds[1]) return;
  r->pwrLeds[0] = leds[0];
  r->pwrLeds[1] = leds[1];
  InterfaceSetLed(LED_PWR1, leds[0]);
  InterfaceSetLed(LED_PWR2, leds[1]);
  InterfaceSendLeds(OUTPUT_BOTH);
}

// One pass of the state machine; 1 when the run has ended (the whole plan done, or a failure).
int Step(ControllerContext* ctx, RunRecord* base) {
  VarRunRecord* r = Of(base);
  if (base->state == VAR_RUN_START) return Start(ctx, r);
  const uint32_t now = PlatformTicks();
  r->elapsedTicks = static_cast<int32_t>(now - r->cycleStart);
  const int32_t phase = r->phase;
  if (phase == 0) {
    r->cycle = r->cycles;
    return 1;
  }
  if (phase == NO_PHASE || phase == 1 || phase == 2) {
    r->cycleStart = now;  // not started yet: the cycle's time starts with the module's
    r->elapsedTicks = 0;
  } else if (phase >= 3 && phase <= 6) {
    if (phase == 3 && (r->previousPhase == 5 || r->previousPhase == 6)) {
      r->cycleStart = now;
      r->elapsedTicks = 0;
    }
    r->cycle = r->phasesDone + 1;
    if (r->elapsedTicks >= r->cycleLength + CYCLE_SLACK_TICKS) r->cycleStart += static_cast<uint32_t>(r->cycleLength);
    if (r->mode == VAR_ABRUPT) InputLeds(r);
  } else {
    LogF(2, "%s %d", "VAR Run Error 4:", phase);
    base->endCode = VarRunPhaseEndCode(phase);
    PlatformSleepMs(AFTER_PHASE_ERROR_MS);
    return 1;
  }
  r->previousPhase = phase;
  return 0;
}

int LogFailed(RunRecord* base, const char*) { return VarRunLogFailedLine(Of(base), Of(base)->elapsedTicks / 100); }
int LogMark(RunRecord* base) { return VarRunLogMarkLine(Of(base), Of(base)->elapsedTicks / 100); }
int LogEnd(RunRecord* base) { return VarRunLogTestEnd(Of(base), RunLoopEndCode(base)); }

// EUT power after the end: off after a malfunction or the emergency stop, otherwise back on the input the mode
// uses (an EUT that failed is powered again until the automatic power-off).
int End(RunRecord* base) {
  const int32_t endCode = RunLoopEndCode(base);
  if ((endCode & 0xFF) == RUN_END_MALFUNCTION || endCode == RUN_END_EMERGENCY) {
    RunPowerOff();
    return 1;
  }
  return PowerSet(nullptr, Of(base)->mode == VAR_ABRUPT ? POWER_INPUT1 : POWER_INPUT2);
}

constexpr RunMode VAR_RUN = {
    .name = "VAR Run",
    .runningMenu = VAR_MENU_RUNNING,
    .resultMenu = VAR_MENU_MAIN,
    .firstMenu = VAR_MENU_MAIN,
    .stRule = 1,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = ModuleStatus,
    .step = Step,
    .nextPath = nullptr,
    .key = nullptr,
    .edit = nullptr,
    .refresh = Refresh,
    .remoteValues = nullptr,
    .logResult = nullptr,
    .logFailed = LogFailed,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = End,
    .selfTestStep = nullptr,
    .results = nullptr,
    .ignoredKeys = (1u << KEY_PWR1) | (1u << KEY_PWR2),
    .popupWithoutWait = 1,
};

}  // namespace

int VarRunInit(VarRunRecord* r, ControllerContext* ctx) {
  // The variac input as the run sees it: the internal variac's own input, else input 1.
  const bool internal = POWER.variacSelection == 1;
  const int32_t volts = internal ? POWER.variacInputVoltage : POWER.input1Voltage;
  const int32_t hertz = MainsVariacInputFrequency();
  const bool noFrequency = MainsFrequencyMissing(hertz) || hertz < 1;
  r->frequency = noFrequency ? 50 : hertz;
  r->cycle = 1;
  POWER.onAngle = 0;
  POWER.offAngle = 0;
  r->mode = VarTransitionMode();
  r->tn = Value(VAR_TN);
  r->td = Value(VAR_TD);
  r->ts = Value(VAR_TS);
  r->ti = Value(VAR_TI);
  r->level = Value(VAR_LEVEL);
  r->cycles = Value(VAR_CYCLES);
  r->tnTicks = r->tn * 100;
  if (r->mode == VAR_ABRUPT) {
    r->nominal = volts;
    r->td = 0;
  } else {
    r->nominal = Value(VAR_NOMINAL);
    // The variac cannot give more than 110 % of its input, nor more than its input above 100 %.
    if (r->level <= 100 && r->nominal > volts * 110 / 100) r->nominal = volts * 110 / 100;
    if (r->level > 100 && r->nominal > volts + 2) r->nominal = volts;
  }
  r->endOfTd = r->tnTicks + r->td * 100 / r->frequency;
  r->endOfTs = r->endOfTd + r->ts * 100 / r->frequency;
  r->cycleLength = r->endOfTs + r->ti * 100 / r->frequency;
  r->pwrLeds[0] = r->pwrLeds[1] = 0;
  ctx->menu = VAR_MENU_RUNNING;
  // Input 2 must be the variac, and the variac there (the screen asks to connect it).
  if (noFrequency || !MainsVariacIsUsed()) return VAR_MENU_NO_VARIAC;
  if (VarGetMaxLevel(nullptr, nullptr, nullptr, nullptr) != 1) return VAR_MENU_VOLTAGE;
  if (VarGetMinTime(nullptr, nullptr) != 1) return VAR_MENU_TIME;
  return 1;
}

BasisSendRecord VarRunVariationMessage(const VarRunRecord* r) {
  BasisSendRecord m{};
  m.command = 'v';
  m.value = 0;
  const int32_t values[9] = {r->nominal, r->level, r->mode, r->tn, r->td, r->ts, r->ti, r->cycles,
                             POWER.variacSelection == 2 ? 2 : 1};
  for (int i = 0; i < 9; ++i) m.values[i] = values[i];
  return m;
}

int32_t VarRunPhaseEndCode(int32_t phase) {
  if (phase >= 0 && phase <= 6) return 0;
  if (phase >= 10 && phase <= 12) return VAR_END_POWER_REFUSED;
  if (phase == 13) return VAR_END_PHASE_13;
  if (phase == 14 || phase == 15) return VAR_END_PHASE_14;
  return VAR_END_PLAN_REFUSED;
}

int VarRun(ControllerContext* ctx) {
  VarRunRecord record{};
  CURRENT = &record;
  const int result = RunLoop(ctx, &VAR_RUN, &record.run);
  CURRENT = nullptr;
  return result;
}

const VarRunRecord* VarRunCurrent() { return CURRENT; }
