// The DC voltage dip test mode's run: the hand-over of EUT switching to the dip module, the test sent to it
// whole and started, the timing mirrored for the screen and the protocol (with the duration ramp and the
// manual trigger), the PFS outputs, the supervision of the dip module and of the two DC inputs, the end with
// EUT power and the VS7 sources as the end asks, and the running and result screens. The loop, its keys and
// its endings are the run loop's; this file fills its hooks.
#include "bus/basis.h"
#include "bus/drivers/coupling_io.h"
#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/log.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "modes/mains/common/dip_module.h"
#include "modes/mains/dipdc/dipdc.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

DipDCRunRecord DIPDC_RUN{};

namespace {

constexpr uint32_t CYCLE_TICKS = 40;        // the running screen and the supervision every 0.4 s
constexpr uint32_t TRIGGER_TICKS = 10000;   // a TRIG within 100 s
constexpr int SWITCH_PAUSE_MS = 150;        // after a coupling I/O write and a PFS state
constexpr int PFS_IDLE = 0x0E;              // the PFS outputs while the test runs, before a dip
constexpr int COUPLING_OFF = 0x00;
constexpr int COUPLING_AFTER = 0x40;
constexpr char LED_ONE_PULSE = '4';

// Running-screen fields (from 1).
enum RunningField {
  F_STATUS = 1, F_NOMINAL, F_LEVEL, F_LEVEL_V, F_PWR1, F_PWR2, F_BAR, F_PROMPT, F_SECONDS, F_TEST_TIME, F_DURATION,
  F_REPETITION,
};

// The context of the run in progress: the end hook reports a failed hand-back on its top line.
ControllerContext* RUN_CTX = nullptr;

DipDCRunRecord* Dc(RunRecord* run) { return reinterpret_cast<DipDCRunRecord*>(run); }
const DipDCRunRecord* Dc(const RunRecord* run) { return reinterpret_cast<const DipDCRunRecord*>(run); }

bool Vs7On(int input) { return (input == 1 ? POWER.sourceType1 : POWER.sourceType2) == POWER_SOURCE_VS7; }
bool Pfs(const DipDCRunRecord* r) { return r->mode == DIPDC_PFS; }

// Ends the test: the end code, the end state; the step that sets it returns 1.
int SetEnd(DipDCRunRecord* r, int32_t code, const char* log) {
  r->run.endCode = code;
  r->state = DIPDC_STATE_END;
  if (log != nullptr) Log(log, 2);
  return 1;
}

void Led(int index, char state) {
  InterfaceSetLed(index, state);
  InterfaceSendLeds(OUTPUT_BOTH);
}

// The PFS outputs of the coupling I/O module; the power record keeps the value written last, so that a later
// PFS change by EUT power is compared with what the outputs really hold.
void Coupling(int value) {
  ECMSendValue(ECM_PFS_MODULE, 0, value);
  POWER.lastCouplingOutput = value;
}

// The dip module's power-fail switch state (the sixth RECEI value); -1 when it did not answer.
int32_t SwitchState() {
  int32_t values[DIP_RECEIVE_VALUES] = {};
  if (!DipModuleP3Receive(values)) return -1;
  return values[5];
}

int SendValues(const DipDCRunRecord* r) {
  int32_t values[DIP_SEND_VALUES];
  DipDCRunValues(r, values);
  return DipModuleSendValues(values);
}

// The same test again in the modes that dip to a level: only a VS7 source on input 2 gives one.
int SendLevel(const DipDCRunRecord* r) {
  if (r->mode != DIPDC_VOLT_DIPS && r->mode != DIPDC_VOLT_VAR) return 1;
  if (!Vs7On(2)) return 0;
  SendValues(r);
  return 1;
}

void PfsBeforeDip() {
  Coupling(PFS_IDLE);
  DipModuleSetPFSState(0);
  PlatformSleepMs(SWITCH_PAUSE_MS);
}

int StartTest(ControllerContext* ctx, DipDCRunRecord* r) {
  InterfaceSetLed(LED_PWR1, '1');
  InterfaceSetLed(LED_PWR2, '0');
  InterfaceSendLeds(OUTPUT_BOTH);
  if (!PowerSwitchHandToDipModule()) {
    ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
    return SetEnd(r, DIP_END_PWR1, "DIP DC Run Error 4");
  }
  BasisModuleSetDipMode(BASIS_DIP_SWITCH);
  if (!Pfs(r)) {
    Coupling(COUPLING_OFF);
    PlatformSleepMs(SWITCH_PAUSE_MS);
  }
  if (!SendValues(r)) return SetEnd(r, DIP_END_MODULE, "DIP DC Run Error 5");
  r->started = 1;
  r->t0 = PlatformTicks();
  r->runTicks = r->pauseTicks = 0;
  r->run.elapsed = 0;
  if (Pfs(r)) {
    Coupling(PFS_IDLE);
    if (PowerActiveInput() == 1) {
      DipModuleSetPFSState(0);
      PlatformSleepMs(SWITCH_PAUSE_MS);
    }
  } else if (!SendLevel(r)) {
    return SetEnd(r, DIP_END_MODULE, "DIP DC Run Error 6");
  }
  if (!DipModuleStartDips(r->repetition, DipDCRunDipTicks(r))) return SetEnd(r, DIP_END_MODULE, "DIP DC Run Error 7");
  if (r->trigger == DIPDC_TRIGGER_AUTO) {
    r->state = DIPDC_STATE_RUNNING;
  } else {
    Led(LED_TRIG, '1');
    r->state = DIPDC_STATE_WAIT_TRIG;
  }
  return 0;
}

int Running(DipDCRunRecord* r) {
  const uint32_t now = PlatformTicks();
  r->runTicks = now - r->t0 - r->pauseTicks;
  const int32_t seconds = static_cast<int32_t>(r->runTicks / 100);
  const int32_t repetition = r->repetition > 0 ? r->repetition : 1;
  if (r->trigger == DIPDC_TRIGGER_AUTO) {
    r->run.elapsed = seconds;
    if (seconds % repetition == 0) {
      if (!r->beepDone && r->beepTrigger) Led(LED_BEEPER, LED_ONE_PULSE);
      r->beepDone = 1;
    } else {
      r->beepDone = 0;
    }
    DipDCRunRampIncrement(r, r->run.elapsed);
    if (r->run.elapsed >= r->testTime) return SetEnd(r, r->run.endCode, nullptr);
    return 0;
  }
  // The dip just triggered has had its period: wait for the next TRIG.
  if (seconds - repetition * r->manualDips >= repetition) {
    ++r->manualDips;
    r->run.elapsed = r->manualDips * repetition;
    DipDCRunRampIncrement(r, r->run.elapsed);
    Led(LED_TRIG, '1');
    r->state = DIPDC_STATE_WAIT_TRIG;
    return 0;
  }
  r->run.elapsed = seconds;
  if (r->run.elapsed >= r->testTime) return SetEnd(r, r->run.endCode, nullptr);
  return 0;
}

int WaitTrigger(DipDCRunRecord* r) {
  r->pauseTicks = PlatformTicks() - r->t0 - r->runTicks;
  if (r->run.trig) {
    r->run.trig = 0;
    r->t0 += r->pauseTicks;
    r->pauseTicks = 0;
    InterfaceSetLed(LED_TRIG, '0');
    if (r->beepTrigger) InterfaceSetLed(LED_BEEPER, LED_ONE_PULSE);
    InterfaceSendLeds(OUTPUT_BOTH);
    if (Pfs(r)) PfsBeforeDip();
    if (!DipModuleSendTrig()) return SetEnd(r, DIP_END_MODULE, "DIP DC Run Error 8");
    r->state = DIPDC_STATE_RUNNING;
    return 0;
  }
  if (r->pauseTicks > TRIGGER_TICKS) return SetEnd(r, DIP_END_TRIGGER_TIMEOUT, "DIP DC Run Error 9");
  return 0;
}

// ---- the run loop's hooks

int Init(ControllerContext* ctx, RunRecord* run) {
  RUN_CTX = ctx;
  DipDCRunRecord* r = Dc(run);
  const int ready = DipDCRunInit(r, ctx);
  // The loop's state stays at its first value past 0: F4, F5 and the EUT-fail input count from the start,
  // and "ST" answers "B" all through.
  run->state = 1;
  run->noPowerPolling = Pfs(r) ? 1 : 0;
  if (ready == 1) return 1;
  ctx->menu = ready;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  DipDCRunLogParameters(Dc(run));
  return DipDCRunLogTopTab(Dc(run));
}

int ModuleStop(RunRecord*) {
  if (!DipModuleStopDips()) Log("Slave is not ready to stop (P3Stop)", 2);
  return 1;
}

// The dip module's status and the two inputs; a later finding replaces an earlier one.
int32_t ModuleStatus(RunRecord* run) {
  DipDCRunRecord* r = Dc(run);
  if (!r->started) return 0;
  char state[DIP_STATUS_CHARS] = {'0', '0', '0'};
  int32_t code = DipModuleSupervise("DIP DC Run", state);
  if (!Pfs(r)) {
    const int32_t inputs = DipDCInputCheck(r, POWER.input1Voltage, POWER.input2Voltage);
    if (inputs == DIP_END_PWR1) LogF(2, "%s %d", "DIP DC Run Error 10: ", POWER.input1Voltage);
    if (inputs == DIP_END_PWR2) LogF(2, "%s %d", "DIP DC Run Error 11: ", POWER.input2Voltage);
    if (inputs != 0) code = inputs;
  }
  if (code != 0) r->state = DIPDC_STATE_END;
  return code;
}

int Step(ControllerContext* ctx, RunRecord* run) {
  DipDCRunRecord* r = Dc(run);
  // The PFS outputs follow the dip module's switch; written only when they change.
  if (Pfs(r) && r->started) {
    const int32_t state = SwitchState();
    const int output = DipDCPfsOutput(state, 0);
    if (state >= 0 && output != POWER.lastCouplingOutput) Coupling(output);
  }
  switch (r->state) {
    case DIPDC_STATE_START: return StartTest(ctx, r);
    case DIPDC_STATE_RUNNING: return Running(r);
    case DIPDC_STATE_WAIT_TRIG: return WaitTrigger(r);
    default: return 1;
  }
}

int Key(ControllerContext*, RunRecord* run, int key) {
  DipDCRunRecord* r = Dc(run);
  // TRIG counts only while the run waits for it.
  if (key == KEY_TRIG && r->state != DIPDC_STATE_WAIT_TRIG) run->trig = 0;
  if (!run->running) r->state = DIPDC_STATE_END;
  return 1;
}

int Refresh(ControllerContext* ctx, RunRecord* run, int first) {
  DipDCRunRecord* r = Dc(run);
  if (first) run->screenSent = 0;  // the running menu is built and sent whole
  if (!run->running) r->state = DIPDC_STATE_END;
  // The last refresh shows the test time: a completed run the full bar.
  const int32_t seconds = run->running ? run->elapsed : r->testTime;
  return DipDCRunSendInterface(ctx, r, seconds, RunLoopEndCode(run), r->state);
}

int RemoteValues(const RunRecord* run, RunRemoteValues* values) {
  *values = RunRemoteValues{0, Dc(run)->level, 0, 0, 0};
  return 1;
}

int LogResult(RunRecord* run) {
  DipDCRunCopyResult(Dc(run), run->endCode, run->elapsed);
  return 1;
}
int LogFailed(RunRecord* run, const char*) { return DipDCRunLogFailedLine(Dc(run), run->elapsed); }
int LogMark(RunRecord* run) { return DipDCRunLogMarkLine(Dc(run), run->elapsed); }
int LogEnd(RunRecord* run) { return DipDCRunLogTestEnd(Dc(run), RunLoopEndCode(run), run->elapsed); }

// After the dip module stopped: the PFS outputs, the basis module's dip mode, and EUT power: kept on input 1
// after a completed or aborted test, else off with every source that shows an output stopped.
int End(RunRecord* run) {
  DipDCRunRecord* r = Dc(run);
  if (Pfs(r) && r->started) {
    const int32_t state = SwitchState();
    Coupling(DipDCPfsOutput(state, 1));
  }
  BasisModuleSetDipMode(BASIS_DIP_OFF);
  const int32_t end = RunLoopEndCode(run);
  if (end == RUN_END_COMPLETED || end == RUN_END_ABORTED) {
    POWER.switchState = 1;
    if (!PowerSwitchHandToBasisModule() && RUN_CTX != nullptr) RUN_CTX->screen.topMessage = TOP_POWER_INPUT_FAULT;
    if (!Pfs(r)) {
      PlatformSleepMs(SWITCH_PAUSE_MS);
      Coupling(COUPLING_AFTER);
    }
  } else {
    if (PowerSet(nullptr, POWER_OFF) == 1) POWER.switchState = 0;
    PowerSwitchHandToBasisModule();
    if (Vs7On(1)) VS7StopIfCondition(&POWER.vs7Input1, VS7_STATUS_OK | VS7_STATUS_OTHER);
    if (Vs7On(2)) VS7StopIfCondition(&POWER.vs7Input2, VS7_STATUS_OK | VS7_STATUS_OTHER);
  }
  InterfaceSetLed(LED_PWR2, '0');
  return 1;
}

int GetResults(ControllerContext* ctx, RunRecord* run) { return DipDCRunGetResults(Dc(run), ctx); }

const RunMode DIPDC_RUN_MODE = {
    .name = "DIP DC Run",
    .runningMenu = DIPDC_MENU_RUNNING,
    .resultMenu = DIPDC_MENU_RESULT,
    .firstMenu = DIPDC_MENU_MAIN,
    .stRule = 0,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = ModuleStatus,
    .step = Step,
    .nextPath = nullptr,
    .key = Key,
    .edit = nullptr,
    .refresh = Refresh,
    .remoteValues = RemoteValues,
    .logResult = LogResult,
    .logFailed = LogFailed,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = End,
    .selfTestStep = nullptr,
    .results = GetResults,
    .ignoredKeys = 1u << KEY_F6,  // no hold in this mode
    .powerKeysAbort = 1,
    .ownDipStatus = 1,
    .cycleTicks = CYCLE_TICKS,
};

}  // namespace

int DipDCRunSendInterface(ControllerContext* ctx, DipDCRunRecord* r, int32_t seconds, int32_t endCode, int32_t state) {
  const bool automatic = r->trigger == DIPDC_TRIGGER_AUTO;
  const bool first = !r->run.screenSent;
  char text[24];
  if (first) {
    ctx->menu = DIPDC_MENU_RUNNING;
    GetMenuLcd(ctx);
    Format(text, sizeof text, "%3dV", r->utest);
    RunFieldText(ctx, F_NOMINAL, text);
    if (automatic) {
      Format(text, sizeof text, "%5ds", r->testTime);
      RunFieldText(ctx, F_TEST_TIME, text);
    }
    Format(text, sizeof text, "%5ds", r->repetition);
    RunFieldText(ctx, F_REPETITION, text);
  }
  int statusChanged = 0;
  if (ctx->flags & FLAG_REMOTE) {
    RunFieldShow(ctx, F_STATUS, 0);
  } else {
    RunFieldShow(ctx, F_STATUS, 1);
    statusChanged = RunFieldText(ctx, F_STATUS, MainsStatusWord(endCode, state == DIPDC_STATE_WAIT_TRIG));
  }
  if (state == DIPDC_STATE_WAIT_TRIG || state == DIPDC_STATE_END) {
    RunFieldShow(ctx, F_BAR, 0);
    RunFieldShow(ctx, F_PROMPT, 1);
    RunFieldText(ctx, F_PROMPT, state == DIPDC_STATE_WAIT_TRIG ? "->press TRIG " : "-End Process-");
  } else {
    RunFieldShow(ctx, F_BAR, 1);
    RunFieldShow(ctx, F_PROMPT, 0);
    MainsFieldBar(ctx, F_BAR, seconds, r->testTime);
  }
  Format(text, sizeof text, "%3d%%", r->level);
  RunFieldText(ctx, F_LEVEL, text);
  Format(text, sizeof text, "%3dV%c", r->utest * r->level / 100, r->levelArrow);
  RunFieldText(ctx, F_LEVEL_V, text);
  Format(text, sizeof text, "%3dV", POWER.input1Voltage);
  RunFieldText(ctx, F_PWR1, text);
  Format(text, sizeof text, "%3dV", POWER.input2Voltage);
  RunFieldText(ctx, F_PWR2, text);
  Format(text, sizeof text, automatic ? "%5ds" : "%5d", seconds);
  RunFieldText(ctx, F_SECONDS, text);
  Format(text, sizeof text, "%5dms%c", r->duration, r->durationArrow);
  RunFieldText(ctx, F_DURATION, text);
  if (first) {
    static constexpr int KEEP[] = {F_NOMINAL, F_DURATION, F_REPETITION};
    RunScreenFirstSend(ctx, KEEP, 3);
    r->run.screenSent = 1;
    return 1;
  }
  RunScreenRefresh(ctx, nullptr, 0);
  if (statusChanged) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, F_STATUS - 1);
  if (r->mode == DIPDC_PFS) {
    static constexpr int PFS_FIELDS[] = {F_BAR, F_SECONDS};
    if (seconds >= r->testTime) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, F_PROMPT - 1);
    for (int f : PFS_FIELDS) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, f - 1);
  } else {
    static constexpr int FIELDS[] = {F_LEVEL, F_LEVEL_V, F_PWR1, F_PWR2, F_PROMPT, F_DURATION, F_BAR, F_SECONDS};
    for (int f : FIELDS) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, f - 1);
  }
  return 1;
}

int DipDCRunGetResults(DipDCRunRecord* r, ControllerContext* ctx) {
  if (ctx->menu != DIPDC_MENU_RESULT) {
    ctx->menu = DIPDC_MENU_RESULT;
    GetMenuLcd(ctx);
  }
  char text[32];
  if (const char* heading = RunResultHeading(r->result.endCode)) RunFieldText(ctx, 1, heading);
  Format(text, sizeof text, "%3dV", r->utest);
  RunFieldText(ctx, 2, text);
  Format(text, sizeof text, "%3dV", r->utest * r->result.level / 100);
  RunFieldText(ctx, 3, text);
  Format(text, sizeof text, "%5dms", r->result.duration);
  RunFieldText(ctx, 4, text);
  Format(text, sizeof text, "%5ds", r->result.seconds);
  RunFieldText(ctx, 5, text);
  return 1;
}

int DipDCRun(ControllerContext* ctx) {
  DIPDC_RUN = DipDCRunRecord{};
  const int result = RunLoop(ctx, &DIPDC_RUN_MODE, &DIPDC_RUN.run);
  RUN_CTX = nullptr;
  return result;
}
