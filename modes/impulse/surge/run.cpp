// The surge test mode's run: one whole test through the shared run loop, with the mode's path state
// machine (one pulse at a time, its measurement and the EUT limits), the ramp steps, the supervision of the
// surge module, the keys and live changes of peak, polarity and coupling, the running screen and the
// result screen.
#include "modes/impulse/surge/run.h"

#include <cstring>

#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/log.h"
#include "core/stop.h"
#include "execution/run.h"
#include "execution/sequence.h"
#include "modes/common/run.h"
#include "modes/impulse/surge/surge.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/popup.h"
#include "platform/platform.h"

namespace {

// Runs a surge test as a state machine that the shared loop drives through the hooks in SURGE_RUN.
// StatePath prepares the module for one coupling path; then the states NEXT, REPETITION and PULSE
// repeat for each pulse, with MANUAL before PULSE when the trigger is manual. ModuleStatus and Key
// act on the same record by raising pulseFlag or moving the state to END. Live changes wait in
// nextPeak and nextPolarity until StatePulse has logged the measured pulse. A second is 100 ticks,
// as the comparison of waitTime / 100 with the repetition shows.
constexpr int32_t TRIGGER_BLANKING_TICKS = 200;
// That is 100 s, counted from the moment the module reported ready and not from the previous
// pulse.
constexpr int32_t MANUAL_TRIGGER_TICKS = 10000;
constexpr int32_t PULSE_REPORT_MARGIN_S = 5;
// Counts failed status requests in a row; one good answer sets the count back to 0.
constexpr int32_t MISSING_STATUS_LIMIT = 3;
constexpr int32_t LIVE_STEP = 100;
// This and STATUS_ERROR are values of status[0]. With STATUS_ERROR, status[1] holds the reason.
constexpr int STATUS_READY_FOR_TRIGGER = 6;
constexpr int STATUS_ERROR = 8;

// Fields of the running screen, from 1.
enum RunningField { F_POLARITY = 1, F_PEAK, F_MEASURED, F_CURRENT, F_PULSE, F_PULSES, F_BAR, F_PROMPT, F_ANGLE,
                    F_STATUS, F_ARROW };

// The downcast holds because SurgeRun hands the loop RECORD, which is a SurgeRunRecord. The hooks
// must not be used with another mode's record.
SurgeRunRecord* Rec(RunRecord* run) { return static_cast<SurgeRunRecord*>(run); }
const SurgeRunRecord* Rec(const RunRecord* run) { return static_cast<const SurgeRunRecord*>(run); }

int32_t Elapsed(const SurgeRunRecord* run) { return static_cast<int32_t>(PlatformTicks() - run->stateStart); }
void RestartTimer(SurgeRunRecord* run) { run->stateStart = PlatformTicks(); }

// For failures that a state finds itself. Step sees the END state in the same call and copies the
// result block with this code.
void Ending(SurgeRunRecord* run, int32_t endCode) {
  run->endCode = endCode;
  run->state = SURGE_STATE_END;
}

// PATH and END are left out: in PATH the module is being set up, and in END no further pulse
// follows.
bool Changeable(const SurgeRunRecord* run) {
  return run->state == SURGE_STATE_NEXT || run->state == SURGE_STATE_REPETITION || run->state == SURGE_STATE_MANUAL ||
         run->state == SURGE_STATE_PULSE;
}

void Beep() {
  InterfaceSetLed(LED_BEEPER, '4');
  InterfaceSendLeds(OUTPUT_BOTH);
}

// ---- the running screen ----

void BuildRunningScreen(ControllerContext* ctx, SurgeRunRecord* run) {
  ctx->menu = SURGE_MENU_RUNNING;
  GetMenuLcd(ctx);
  char pulses[8];
  Format(pulses, sizeof pulses, "%5d", run->pulsesPerPath);
  RunFieldText(ctx, F_PULSES, pulses);
  const bool field = run->waveform != SURGE_CWG;
  // With a polarity ramp the polarity is the ramp's to change: its field only shows it.
  if (run->ramp.kind != RAMP_POLARITY)
    RunFieldBind(ctx, F_POLARITY, &run->polarityCopy, "Polarity", 0, 0, 8, 4, 0, SurgeStringGetHL(SURGE_HL_POLARITY));
  RunFieldBind(ctx, F_PEAK, &run->peakCopy, field ? "Hpeak:" : "Vpeak:", 2, 4, 10, 4, 4,
               SurgeStringGetHL(field ? SURGE_HL_FIELD_PEAK : SURGE_HL_PEAK));
}

// The parts of the running screen that change; 1 when the status word changed.
int UpdateRunningFields(ControllerContext* ctx, SurgeRunRecord* run) {
  RunFieldShow(ctx, F_STATUS, (ctx->flags & FLAG_REMOTE) ? 0 : 1);
  // The word is written into the field here, but the caller sends it only when this result says
  // that it changed.
  const int statusChanged =
      RunFieldText(ctx, F_STATUS, run->state == SURGE_STATE_MANUAL ? "man TRIG " : RunResultWord(run->endCode));
  const bool prompt = run->state == SURGE_STATE_MANUAL || run->state == SURGE_STATE_END;
  RunFieldShow(ctx, F_BAR, prompt ? 0 : 1);
  RunFieldShow(ctx, F_PROMPT, prompt ? 1 : 0);
  if (prompt) {
    RunFieldText(ctx, F_PROMPT, run->state == SURGE_STATE_MANUAL ? "->press TRIG " : "-End Process-");
  } else {
    // Keeps the division in the next line from dividing by zero.
    const int32_t repetition = run->repetition > 0 ? run->repetition : 1;
    // The bar is a percentage of the repetition, because ticks divided by seconds at 100 ticks per
    // second give percent. With 5 s, 490 ticks give 500 / 5 = 100, and 250 ticks give 52.
    RunField(ctx, F_BAR)->extra = run->waitTime < 11 ? 0 : (run->waitTime + 10) / repetition;
  }
  char text[24];
  Format(text, sizeof text, "%+5d%s", run->measuredPeak, SurgeRunUnit(run));
  RunFieldText(ctx, F_MEASURED, text);
  Format(text, sizeof text, "%+5dA", run->measuredCurrent);
  RunFieldText(ctx, F_CURRENT, text);
  Format(text, sizeof text, "%5d", run->pulse);
  RunFieldText(ctx, F_PULSE, text);
  Format(text, sizeof text, "%c", run->peakArrow);
  RunFieldText(ctx, F_ARROW, text);
  Format(text, sizeof text, "%3d\xA5%c", run->angle, run->angleArrow);
  RunFieldText(ctx, F_ANGLE, text);
  RunFieldShow(ctx, F_ANGLE, run->sync == SURGE_SYNC_OFF ? 0 : 1);
  // BuildRunningScreen leaves this field unbound during a polarity ramp, so its text has to be set
  // by hand.
  if (run->ramp.kind == RAMP_POLARITY) RunFieldText(ctx, F_POLARITY, run->polarity == SURGE_NEGATIVE ? "-" : "+");
  return statusChanged;
}

int SurgeRunSendInterface(ControllerContext* ctx, SurgeRunRecord* run) {
  // A new record or another menu on the display calls for the whole screen; otherwise only the
  // fields that can have changed are sent.
  const bool first = run->screenState == 0 || ctx->menu != SURGE_MENU_RUNNING;
  if (first) BuildRunningScreen(ctx, run);
  const int statusChanged = UpdateRunningFields(ctx, run);
  if (first) {
    static constexpr int KEEP[] = {F_PULSES};
    RunScreenFirstSend(ctx, KEEP, 1);
    run->screenState = 2;
    return 1;
  }
  // At most nine entries are used: the polarity, the seven fixed fields and the status. A further
  // field beyond the tenth needs a larger array.
  int fields[10];
  int count = 0;
  if (run->ramp.kind == RAMP_POLARITY) fields[count++] = F_POLARITY;
  for (int f : {F_MEASURED, F_CURRENT, F_PULSE, F_BAR, F_PROMPT, F_ANGLE, F_ARROW}) fields[count++] = f;
  if (statusChanged) fields[count++] = F_STATUS;
  RunScreenRefresh(ctx, fields, count);
  return 1;
}

// ---- live changes ----

// A change of the peak or the polarity goes to the module at once; the value in force stays until the next
// pulse has been measured, which takes it and writes the change's row.
bool PeakAllowed(const SurgeRunRecord* run) { return Changeable(run) && run->ramp.kind != RAMP_PEAK_VOLTAGE; }
bool PolarityAllowed(const SurgeRunRecord* run) { return Changeable(run) && run->ramp.kind != RAMP_POLARITY; }

// Each entry ties a parameter to its screen copy, its waiting value and its checks. The log
// function only counts the change as pending; StatePulse writes the row later.
const RunLiveValue LIVE[] = {
    {.id = SURGE_PEAK,
     .copy = [](RunRecord* r) { return &Rec(r)->peakCopy; },
     .inForce = [](RunRecord* r) { return &Rec(r)->nextPeak; },
     .allowed = [](const RunRecord* r) { return PeakAllowed(Rec(r)) ? 1 : 0; },
     .limit = [](RunRecord*, int32_t* value) {
       int32_t maxPeak = 0;
       // With a repetition of 3 s and CWG, a request for 1100 V fails, the value is cut to 1000 V
       // and the result 1 reports the cut.
       if (SurgeGetRepetitionLimit(&maxPeak, nullptr, *value)) return 0;
       *value = maxPeak;
       return 1;
     },
     .send = [](RunRecord* r) { return SurgeRunSendParameters(Rec(r), 0); },
     .log = [](RunRecord* r, int32_t) { return ++Rec(r)->pendingPeak; }},
    {.id = SURGE_POLARITY,
     .copy = [](RunRecord* r) { return &Rec(r)->polarityCopy; },
     .inForce = [](RunRecord* r) { return &Rec(r)->nextPolarity; },
     .allowed = [](const RunRecord* r) { return PolarityAllowed(Rec(r)) ? 1 : 0; },
     .limit = nullptr,
     .send = [](RunRecord* r) { return SurgeRunSendParameters(Rec(r), 0); },
     .log = [](RunRecord* r, int32_t) { return ++Rec(r)->pendingPolarity; }},
};
// The order must match the entries of LIVE, which Key indexes with these names.
enum LiveIndex { LIVE_PEAK, LIVE_POLARITY };

// The new path of a coupling key, from the current one; 0 when the key changes nothing.
CouplingCode CouplingOfKey(CouplingCode c, int key) {
  // Each line key switches its conductor in or out and always yields a pair. From L-N, KEY_N gives
  // L-PE and KEY_L gives N-PE; from L-PE, KEY_N gives L-N.
  switch (key) {
    case KEY_N: return (c & COUPLING_N) ? (COUPLING_L | COUPLING_PE) : (COUPLING_L | COUPLING_N);
    case KEY_PE: return (c & COUPLING_PE) ? (COUPLING_L | COUPLING_N) : (COUPLING_L | COUPLING_PE);
    case KEY_L: return (c & COUPLING_L) ? (COUPLING_N | COUPLING_PE) : (COUPLING_L | COUPLING_N);
    case KEY_IMP_OUT: return c == COUPLING_IMPULSE_OUT ? COUPLING_NONE : COUPLING_IMPULSE_OUT;
    default: return 0;
  }
}

int SurgeRunModifyCoupling(ControllerContext* ctx, SurgeRunRecord* run, int key) {
  const CouplingCode next = CouplingOfKey(SurgeRunPath(run), key);
  if (run->output == SURGE_OUTPUT_CDN || !Changeable(run) || next == 0) {
    ctx->screen.topMessage = TOP_NOT_IN_MODE;
    return 0;
  }
  // The new path takes the place of the current one in the list, and StatePath then starts it
  // afresh with pulse 1. The change row has to be written before that, since it names the pulse
  // reached so far.
  CouplingReplacePosition(&run->couplings, next);
  SurgeRunLogModifyCoupling(run);
  run->endCode = RUN_END_COMPLETED;
  run->state = SURGE_STATE_PATH;
  return 1;
}

// The values in force on the running screen and for the module. A live change taken since the last pulse
// stays: the module has it already, and the next pulse takes it into force.
void ShowInForce(ControllerContext* ctx, SurgeRunRecord* run) {
  // The waiting value must follow a peak that StatePath or the ramp has changed. StatePulse copies
  // nextPeak back into peak, and a stale value there would undo the change.
  if (run->pendingPeak == 0) run->nextPeak = run->peak;
  if (run->pendingPolarity == 0) run->nextPolarity = run->polarity;
  for (const RunLiveValue& v : LIVE) RunLiveShow(ctx, run, v);
}

// ---- the states ----

void StatePath(ControllerContext* ctx, SurgeRunRecord* run) {
  // The type '0' stops the module before a new path is set up. A second failure is not treated as
  // an error here; the steps below decide whether the path can start.
  if (!SurgeModuleSendType('0', 0)) {
    PlatformSleepMs(100);
    SurgeModuleSendType('0', 0);
  }
  if (!SurgeModuleAskStatus(run->status)) {
    Log("No Status (SurgeModuleAskStatus)", 2);
    PlatformSleepMs(100);
    if (!SurgeModuleAskStatus(run->status)) Log("No Status (SurgeModuleAskStatus)", 2);
  }
  // The ramp must step from the undoubled peak, so that is put back first. With a base of 1000 V,
  // path L-N gets 1000 V, L-PE gets 2000 V, and a following L-N gets 1000 V again.
  if (run->doubled == SURGE_ON) run->peak = run->basePeak;
  run->pulse = 1;
  run->path = CouplingGetPosition(&run->couplings);
  run->coupling = static_cast<int32_t>(SurgeRunPath(run));
  SurgeRunLogCouplingLine(run);
  SurgeRunRampIncrement(run);
  if (run->doubled == SURGE_ON) {
    run->basePeak = run->peak;
    if (SurgeRunPath(run) & COUPLING_PE) {
      // Doubling in 64 bits avoids an overflow before the cap. With a maximum of 4100, a base of
      // 2500 gives 5000 and is cut to 4100.
      const int64_t doubled = static_cast<int64_t>(run->peak) * 2;
      run->peak = doubled > run->peakCopy.max ? run->peakCopy.max : static_cast<int32_t>(doubled);
    }
  }
  ShowInForce(ctx, run);
  // The module gets the parameters first, then the synchronisation, then the start. Each refusal
  // ends the run, so no pulse is awaited from a module that is only partly set up.
  if (!SurgeRunSendParameters(run, 1)) {
    Log("Surge Run Error 4", 2);
    PlatformSleepMs(300);
    Ending(run, SURGE_END_NOT_ACCEPTED);
    return;
  }
  if (!SurgeRunSendSyncro(run)) {
    Log("Surge Run Error 4b", 2);
    Ending(run, SURGE_END_SYNC_REFUSED);
    return;
  }
  if (!SurgeRunStartTest()) {
    PlatformSleepMs(200);
    Log("Surge Run Error 5", 2);
    Ending(run, SURGE_END_NOT_ACCEPTED);
    return;
  }
  // The first interval counts from the accepted start, not from the set-up before it.
  RestartTimer(run);
  run->waitTime = 0;
  run->state = SURGE_STATE_NEXT;
}

void StateRepetition(SurgeRunRecord* run) {
  const int32_t elapsed = Elapsed(run);
  run->waitTime = elapsed;
  if (elapsed < TRIGGER_BLANKING_TICKS) {
    // For the first 2 s a report is dropped, so that one still standing from the previous pulse is
    // not taken for a new one.
    run->pulseFlag = 0;
    return;
  }
  if (run->trigger == SURGE_TRIGGER_MAN) {
    // The operator is asked for the trigger only once the module is ready, and the time allowed
    // for the key starts here.
    if (run->status[0] != STATUS_READY_FOR_TRIGGER) return;
    InterfaceSetLed(LED_TRIG, '1');
    InterfaceSendLeds(OUTPUT_BOTH);
    RestartTimer(run);
    run->state = SURGE_STATE_MANUAL;
    return;
  }
  // No command is sent in automatic mode; this step only announces the pulse by lamp and beeper. A
  // pulse reported before the interval is over moves the state on early.
  if (elapsed < run->repetitionTicks && !run->pulseFlag) return;
  if (run->beepTrigger) InterfaceSetLed(LED_BEEPER, '4');
  InterfaceSetLed(LED_TRIG, '4');
  InterfaceSendLeds(OUTPUT_BOTH);
  run->state = SURGE_STATE_PULSE;
}

void StateManual(SurgeRunRecord* run) {
  if (run->pulseFlag) {
    // If sending fails, pulseFlag stays set and the next step tries again.
    if (!SurgeModuleSendType('T', 0)) {
      Log("Surge Run Error 6", 2);
      return;
    }
    // In this state the flag means "trigger requested", in the PULSE state "pulse has come". Left
    // set, it would pass for a pulse that has not been reported yet.
    run->pulseFlag = 0;
    InterfaceSetLed(LED_TRIG, '0');
    InterfaceSendLeds(OUTPUT_BOTH);
    RestartTimer(run);
    run->state = SURGE_STATE_PULSE;
    return;
  }
  if (Elapsed(run) >= MANUAL_TRIGGER_TICKS) {
    Log("Surge Run Error 7", 2);
    Ending(run, SURGE_END_NO_TRIGGER);
  }
}

// Waiting for the pulse; once it came: acknowledged, measured against the EUT limits, written, and the
// values of the live changes taken into force.
void StatePulse(ControllerContext* ctx, SurgeRunRecord* run) {
  run->waitTime = Elapsed(run);
  if (!run->pulseFlag) {
    // The whole-second division makes the limit step in seconds: with a repetition of 5 s the run
    // ends once 1100 ticks have passed, since 11 is the first value above 10.
    if (run->waitTime / 100 > run->repetition + PULSE_REPORT_MARGIN_S) {
      Log("Timeout on Trigger (SurgeRun)", 2);
      Ending(run, SURGE_END_NO_PULSE);
    }
    return;
  }
  if (!SurgeModuleSendType('c', 0)) Log("Surge Run Error 8", 2);
  run->waitTime = run->repetition * 100;
  run->pulseFlag = 0;
  // The next automatic interval starts 0.2 s before the moment the pulse was noticed. With a
  // manual trigger the start set when the trigger was sent stays in force.
  if (run->trigger == SURGE_TRIGGER_AUTO) run->stateStart = PlatformTicks() - 20;
  const int measured = SurgeRunGetMeas(run, &ctx->screen.measured, &ctx->screen.limit);
  // A result of 2 ends the run at once. No value row is written here, because LogEnd writes one
  // for an ending other than completed.
  if (measured == 2) {
    SurgeRunCopyResult(run);
    run->state = SURGE_STATE_END;
    return;
  }
  if (measured == 1) {
    if (run->beepFail) Beep();
    // The code is kept apart because endCode goes back to completed further down when the run
    // continues after a failure.
    run->failure = run->endCode;
    run->failedSinceRow = 1;
    // Action 1 records the failure and lets the test go on; with another action the run ends with
    // this pulse.
    if (run->failAction != 1) {
      SurgeRunCopyResult(run);
      run->state = SURGE_STATE_END;
      return;
    }
  }
  if (run->endCode != RUN_END_COMPLETED) SurgeRunCopyResult(run);
  // The rows come before the new values are taken over, because they read the old ones from the
  // record. After a change from 1000 to 1100 V this gives a value row with +1000V and then "Modify
  // Peak +1000V to +1100V".
  SurgeRunLogValueLine(run);
  if (run->pendingPeak) {
    run->pendingPeak = 0;
    SurgeRunLogModifyPeak(run);
  }
  if (run->pendingPolarity) {
    run->pendingPolarity = 0;
    SurgeRunLogModifyPolarity(run);
  }
  run->peak = run->nextPeak;
  run->polarity = run->nextPolarity;
  run->endCode = RUN_END_COMPLETED;
  if (run->pulse < run->pulsesPerPath) {
    // Sent before the counter moves on, so the screen shows the measured values beside the number
    // of their own pulse.
    SurgeRunSendInterface(ctx, run);
    ++run->pulse;
    run->state = SURGE_STATE_NEXT;
    return;
  }
  // After the last pulse the next path of the list starts through StatePath, and the run ends when
  // there is none.
  run->state = CouplingNextPosition(&run->couplings) ? SURGE_STATE_PATH : SURGE_STATE_END;
}

// ---- the hooks of the run loop ----

int Init(ControllerContext* ctx, RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  const int ready = SurgeRunInit(run);
  run->state = SURGE_STATE_PATH;
  // SurgeRunInit returns 1 when the run can start, otherwise the menu to show. SurgeRun later uses
  // begun to leave the result screen out for a run that did not start.
  run->begun = ready == 1 ? 1 : 0;
  ctx->menu = ready == 1 ? SURGE_MENU_RUNNING : ready;
  return ready == 1 ? 1 : 0;
}

int LogParameters(ControllerContext*, RunRecord* r) {
  SurgeRunLogParameters(Rec(r));
  SurgeRunLogTopTab();
  return 1;
}

int ModuleStop(RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  // End looks at this to decide whether another stop is needed.
  run->stopped = SurgeModuleSendType('0', 0);
  return run->stopped;
}

// The surge module's status of the full cycle, and the basis module's error state read just before it.
int32_t ModuleStatus(RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  int32_t code = 0;
  // An error of the basis module counts only while the test is running. A later finding in this
  // function replaces the code.
  if (BasisModuleLastState.state[0] == 'E' && run->running) {
    Log("Surge Run Error 1", 2);
    code = SURGE_END_BASIS_ERROR;
  }
  if (!SurgeModuleAskStatus(run->status)) {
    Log("No Status (SurgeModuleAskStatus)", 2);
    if (++run->missingStatus >= MISSING_STATUS_LIMIT) {
      Log("Surge Run Error 2", 2);
      code = SURGE_END_NO_STATUS;
    }
  } else {
    run->missingStatus = 0;
    if (run->status[0] == STATUS_ERROR) {
      LogF(2, "%s %d", "Surge Run Error 3", run->status[1]);
      // The low byte holds the ending and the bits above it the reason, so readers compare endCode
      // & 0xFF. A reason of 3 adds 0x300.
      code = RUN_END_MALFUNCTION | (SurgeRunErrorReason(run->status[1]) << 8);
    }
    // The flag is only raised here; the states clear it once they have used it or want to ignore
    // it.
    if (run->status[4] != 0) run->pulseFlag = 1;
  }
  if (code != 0) run->state = SURGE_STATE_END;
  return code;
}

// Handles one state per call and returns 1 when the run is over. Waiting is done by returning and
// being called again, so the states do not block for the length of an interval.
int Step(ControllerContext* ctx, RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  switch (run->state) {
    case SURGE_STATE_PATH: StatePath(ctx, run); break;
    case SURGE_STATE_NEXT:
      run->waitTime = Elapsed(run);
      SurgeRunRampIncrement(run);
      ShowInForce(ctx, run);
      run->pulseFlag = 0;
      run->state = SURGE_STATE_REPETITION;
      break;
    case SURGE_STATE_REPETITION: StateRepetition(run); break;
    case SURGE_STATE_MANUAL: StateManual(run); break;
    case SURGE_STATE_PULSE: StatePulse(ctx, run); break;
    default: break;
  }
  if (run->state == SURGE_STATE_END) {
    if (run->endCode != RUN_END_COMPLETED) SurgeRunCopyResult(run);
    return 1;
  }
  return 0;
}

int Key(ControllerContext* ctx, RunRecord* r, int key) {
  SurgeRunRecord* run = Rec(r);
  switch (key) {
    case KEY_RUN:
    case KEY_SHUTDOWN: run->state = SURGE_STATE_END; break;
    case KEY_F4:
      // The loop took the failure; its result block and the next value row show it.
      if (run->state > 0) run->failedSinceRow = 1;
      if (!run->running) run->state = SURGE_STATE_END;
      break;
    case KEY_TRIG:
      // A press in another state is dropped, so it cannot fire a pulse before the module is ready.
      if (run->state == SURGE_STATE_MANUAL) run->pulseFlag = 1;
      break;
    case KEY_N:
    case KEY_PE:
    case KEY_L:
    case KEY_IMP_OUT: SurgeRunModifyCoupling(ctx, run, key); break;
    case KEY_MINUS:
    case KEY_PLUS:
      RunLiveChange(ctx, run, LIVE[LIVE_PEAK], run->peak + (key == KEY_PLUS ? LIVE_STEP : -LIVE_STEP));
      break;
    default: break;
  }
  return 1;
}

int Edit(ControllerContext* ctx, RunRecord* run) { return RunLiveEdit(ctx, run, LIVE); }

int Refresh(ControllerContext* ctx, RunRecord* r, int) { return SurgeRunSendInterface(ctx, Rec(r)); }

int RemoteValues(const RunRecord* r, RunRemoteValues* v) {
  const SurgeRunRecord* run = Rec(r);
  *v = {run->pulse, SurgeRunSignedPeak(run), run->angle, run->measuredPeak, run->measuredCurrent};
  return 1;
}

int LogResult(RunRecord* r) { return SurgeRunCopyResult(Rec(r)); }
// Failure and mark are only noted; the next value row shows them in its comment cell and clears
// both.
int LogFailed(RunRecord* r, const char*) {
  Rec(r)->failedSinceRow = 1;
  return 1;
}
int LogMark(RunRecord* r) {
  Rec(r)->mark = 1;
  return 1;
}

int LogEnd(RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  // A completed run already has a row for each measured pulse. Other endings get a last row that
  // names the reason.
  if (run->endCode == RUN_END_COMPLETED) return 1;
  if (run->beepFail) Beep();
  SurgeRunLogValueLine(run);
  return 1;
}

int End(RunRecord* r) {
  SurgeRunRecord* run = Rec(r);
  // The loop tried the stop twice; a third try, then the module's STOP command.
  if (!run->stopped) {
    PlatformSleepMs(100);
    run->stopped = SurgeModuleSendType('0', 0);
  }
  if (!run->stopped) {
    if (!SurgeModuleP3Stop()) Log("Slave is not ready to stop (P3Stop)", 2);
    Log("Surge Run Error Stop", 2);
  }
  // The coupling is released only after the attempts to stop the module.
  CouplingEndPosition(&run->couplings);
  if (run->output == SURGE_OUTPUT_CDN) SurgeRunCouplingReset();
  SurgeRunCopyResult(run);
  run->resultWritten = 1;
  return 1;
}

// The result screen: the heading by the result block's ending, then its values.
int Results(ControllerContext* ctx, RunRecord* r) {
  const SurgeRunRecord* run = Rec(r);
  const int32_t* b = run->result;
  // The heading is left as the menu has it when the ending has no text of its own.
  if (const char* heading = RunResultHeading(b[RESULT_END])) RunFieldText(ctx, 1, heading);
  const char* unit = SurgeRunUnit(run);
  char text[24];
  Format(text, sizeof text, "%+5d%s", b[RESULT_PEAK], unit);
  RunFieldText(ctx, 2, text);
  Format(text, sizeof text, "%5d", b[RESULT_PULSE]);
  RunFieldText(ctx, 3, text);
  Format(text, sizeof text, "%2d", b[RESULT_PATH]);
  RunFieldText(ctx, 4, text);
  Format(text, sizeof text, "%+5d%s", b[RESULT_MEASURED], unit);
  RunFieldText(ctx, 5, text);
  Format(text, sizeof text, "%+5dA", b[RESULT_CURRENT]);
  RunFieldText(ctx, 6, text);
  Format(text, sizeof text, "%3d\xA5", b[RESULT_ANGLE]);
  RunFieldText(ctx, 7, text);
  return 1;
}

// There is no nextPath hook because StatePulse moves along the coupling list itself.
const RunMode SURGE_RUN = {
    .name = "Surge Run", .runningMenu = SURGE_MENU_RUNNING, .resultMenu = SURGE_MENU_RESULT,
    .firstMenu = SURGE_MENU_MAIN1, .stRule = 0, .init = Init, .logParameters = LogParameters,
    .moduleStop = ModuleStop, .moduleStatus = ModuleStatus, .step = Step, .nextPath = nullptr, .key = Key,
    .edit = Edit, .refresh = Refresh, .remoteValues = RemoteValues, .logResult = LogResult,
    .logFailed = LogFailed, .logMark = LogMark, .logEnd = LogEnd, .end = End, .selfTestStep = nullptr,
    .results = Results,
    .ignoredKeys = 0,
};

// The single record is reused by each run, so two runs cannot overlap.
SurgeRunRecord RECORD;

}  // namespace

// The record keeps the peak without a sign and the polarity beside it; rows, remote values and the
// screen need them combined.
int32_t SurgeRunSignedPeak(const SurgeRunRecord* run) {
  return run->polarity == SURGE_NEGATIVE ? -run->peak : run->peak;
}

const char* SurgeRunUnit(const SurgeRunRecord* run) { return run->waveform == SURGE_CWG ? "V" : "A/m"; }

int SurgeRun(ControllerContext* ctx) {
  // Clears counters, flags and results of the previous run before the loop reads them.
  RECORD = SurgeRunRecord{};
  // The peaks are this run's: a run that measures no pulse hands on none of an earlier one.
  SURGE_PEAKS = SurgePeakWords{};
  const int result = RunLoop(ctx, &SURGE_RUN, &RECORD);
  // Stand-alone, every surge run that started ends on its result screen: the loop leaves a completed run
  // (after its pop-up) and an aborted one on the first menu, and shows the result screen of the others
  // without the mode's values.
  if (!RECORD.begun || SequenceIsRunning() || (ctx->flags & FLAG_REMOTE) || StopRequested()) return result;
  if (ctx->menu == SURGE_MENU_RESULT) return result;  // the loop has shown it
  ctx->menu = SURGE_MENU_RESULT;
  ctx->screen.popup = POPUP_NONE;
  // The menu has to be loaded before Results fills its fields, and the screen is sent last so that
  // it goes out complete.
  GetMenuLcd(ctx);
  Results(ctx, &RECORD);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return 0;
}
