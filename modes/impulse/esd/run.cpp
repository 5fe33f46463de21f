// The ESD test mode's run: the readiness check of the module, the whole test handed to the module in one
// parameter message, the wait for its calibration and for the trigger, the discharges it reports read
// from its pulse list, the ramp mirror, the keys, and the module's stop. The loop, the supervision, the
// keys every mode shares and the end are the run loop's; this file fills its hooks.
#include "modes/impulse/esd/esd.h"

#include <cstring>

#include "bus/drivers/modules.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "modes/impulse/esd/esd_run.h"
#include "panel/interface.h"
#include "platform/platform.h"

namespace {

constexpr int32_t INTERVAL_MANUAL = 1000;  // ms
constexpr int32_t INTERVAL_FIRING = 2000;  // ms
constexpr int32_t MISSING_STATUS_MAX = 20;
constexpr uint32_t CALIBRATION_TICKS = 1000;
constexpr int SETTING_ON = 1;

EsdRunRecord* Of(RunRecord* run) { return reinterpret_cast<EsdRunRecord*>(run); }
const EsdRunRecord* Of(const RunRecord* run) { return reinterpret_cast<const EsdRunRecord*>(run); }

int32_t Value(int id) { return EsdGetVariable(id)->intValue; }
int Setting(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetPositionInList(v, nullptr) : 0;
}

// The start letter with one retry after 50 ms.
int SendStart() {
  if (EsdModuleP3Send('1', 0, nullptr)) return 1;
  PlatformSleepMs(50);
  return EsdModuleP3Send('1', 0, nullptr);
}

void TrigLed(char state) {
  InterfaceSetLed(LED_TRIG, state);
  InterfaceSendLeds(OUTPUT_BOTH);
}

int End(EsdRunRecord* e, int32_t code) {
  e->run.endCode = code;
  e->run.state = ESD_STATE_END;
  return 1;
}

int Malfunction(EsdRunRecord* e, const char* what, bool withStatus) {
  if (withStatus)
    LogF(2, "%s %u", what, e->status);
  else
    Log(what, 2);
  return End(e, ESD_END_MALFUNCTION);
}

// Readiness of the module before anything is written or sent: 1, or the not-ready menu.
int Readiness() {
  if (SlaveGetId(SLAVE_ESD) == 0) return ESD_MENU_ABSENT;
  const uint32_t status = EsdModuleAskStatus();
  if (status == 0) return ESD_MENU_NOT_READY;
  const uint32_t errors = status & ESD_STATUS_ERROR;
  if (errors == ESD_STATUS_LIMITED) return ESD_MENU_LIMITED;
  if (errors != 0 || EsdModuleNibble(status) == ESD_MODULE_STATE_ERROR) {
    EsdModuleP3Send('0', 0, nullptr);
    return ESD_MENU_NOT_READY;
  }
  if (EsdModuleNibble(status) == ESD_MODULE_CALIBRATING) return ESD_MENU_NOT_READY;
  return 1;
}

// The discharges the module reports since the last read: one protocol row each (with the end code the
// rows carry and the mark), then the ramp mirror; the number received.
int EsdRunGetSlavesValues(EsdRunRecord* e, int32_t endCode, int32_t* mark) {
  EsdPulseList list{};
  if (!EsdModuleP3Receive(&list)) return 0;
  for (int i = 0; i < list.count; ++i) {
    e->pulse = list.first[i];
    e->reported = list.second[i];
    e->result = static_cast<uint8_t>(list.byte[i]);
    EsdRunLogValueLine(e, endCode, mark);
    EsdRunRampIncrement(e);
  }
  return list.count;
}

// The rows of a batch received after an EUT failure that let the run go on carry the failure.
int ReadDischarges(EsdRunRecord* e) {
  return EsdRunGetSlavesValues(e, e->batchFailed ? RUN_END_EUT_FAILED_INPUT : RUN_END_COMPLETED, &e->mark);
}

// The status read on every pass: a missing one counts, the button triggers, errors end the run.
int ReadStatus(EsdRunRecord* e) {
  const uint32_t status = EsdModuleAskStatus();
  if (status == 0) {
    if (++e->missing > MISSING_STATUS_MAX) return Malfunction(e, "ESD Run Error 1", false);
  } else {
    e->missing = 0;
    e->status = status;
  }
  if (e->status & ESD_STATUS_BUTTON) e->run.trig = 1;
  if (e->status & ESD_STATUS_ERROR) return Malfunction(e, "ESD Run Error 2", true);
  const uint32_t nibble = EsdModuleNibble(e->status);
  if (nibble == ESD_MODULE_STATE_ERROR) return Malfunction(e, "ESD State ERROR (EsdRun). Decimal:", true);
  if (nibble == ESD_MODULE_CALIBRATING && e->run.state != ESD_STATE_CALIBRATION)
    return Malfunction(e, "ESD Run Error 2B: calib state in run.", false);
  return 0;
}

int SendSetup(EsdRunRecord* e) {
  e->run.endCode = RUN_END_COMPLETED;
  e->startTick = PlatformTicks();
  EsdRunRampIncrement(e);
  PlatformSleepMs(100);
  if (!EsdEsdModuleP3SendValues(e, &e->ramp)) {
    PlatformSleepMs(50);
    if (!EsdEsdModuleP3SendValues(e, &e->ramp)) return Malfunction(e, "ESD Run Error 3", true);
  }
  PlatformSleepMs(200);
  if (!SendStart()) return Malfunction(e, "ESD Run Error 4", true);
  e->run.state = ESD_STATE_CALIBRATION;
  return 0;
}

int WaitCalibration(EsdRunRecord* e) {
  if (EsdModuleNibble(e->status) == ESD_MODULE_READY) {
    TrigLed('1');
    e->startTick = PlatformTicks();
    e->run.state = ESD_STATE_TRIGGER;
    return 0;
  }
  if (PlatformTicks() - e->startTick > CALIBRATION_TICKS)  // since the set-up began
    return Malfunction(e, "ESD Run ERROR: wait more than 10s for calibration!", false);
  return 0;
}

bool AcceptsTrigger(uint32_t status) {
  const uint32_t nibble = EsdModuleNibble(status);
  return nibble == ESD_MODULE_READY || nibble == ESD_MODULE_NEXT;
}

int WaitTrigger(EsdRunRecord* e) {
  if (!e->run.trig) return 0;
  e->run.trig = 0;
  if (!AcceptsTrigger(e->status)) {
    Log("ESD RUN State ERROR in wait TRIG button (not fault)", 2);
    TrigLed('0');
    e->run.state = ESD_STATE_DISCHARGING;
    return 0;
  }
  PlatformSleepMs(10);
  if (!EsdModuleP3Send('T', 0, nullptr)) {
    LogF(2, "ESD Run Error 5 (not fault) %u", e->status);
    return 0;
  }
  e->startTick = PlatformTicks();
  TrigLed('0');
  e->run.state = ESD_STATE_DISCHARGING;
  return 0;
}

// Back to the wait for the trigger: the module takes the next one.
void AwaitTrigger(EsdRunRecord* e) {
  e->startTick = PlatformTicks();
  TrigLed('0');
  e->run.state = ESD_STATE_TRIGGER;
}

int Discharging(EsdRunRecord* e) {
  e->elapsed = static_cast<int32_t>(PlatformTicks() - e->startTick) * 10;
  const uint32_t nibble = EsdModuleNibble(e->status);
  int received = 0;
  if (e->trigger == ESD_TRIGGER_MAN) {
    received = ReadDischarges(e);
    if (AcceptsTrigger(e->status)) AwaitTrigger(e);
  } else if (nibble == ESD_MODULE_NEXT) {
    AwaitTrigger(e);
    received = ReadDischarges(e);
  } else if (e->run.trig) {
    e->run.trig = 0;
    PlatformSleepMs(10);
    if (!EsdModuleP3Send('T', 0, nullptr)) Log("ESD Run Error 6 (not fault)", 2);
  } else {
    const int32_t threshold = e->interval >= 1000 ? e->interval - 200 : 500;
    if (e->elapsed >= threshold) {
      received = ReadDischarges(e);
      if (received > 0) e->startTick = PlatformTicks();
    }
  }
  // The module may have made its last discharges before the read was due: read them before its end counts.
  if (received == 0 && nibble == ESD_MODULE_DONE) received = ReadDischarges(e);
  if (received == 0) {
    if (nibble == ESD_MODULE_DONE) {
      e->run.state = ESD_STATE_END;
      return 1;
    }
    return 0;
  }
  if (e->batchFailed) {
    // The failure that let the run go on: its rows are written, the failure code keeps it for the end.
    EsdRunCopyResult(e, RUN_END_EUT_FAILED_INPUT);
    e->batchFailed = 0;
  }
  if (e->pulse >= e->count && (e->result == 0 || e->counter == ESD_EVERY_PULSE)) {
    e->run.state = ESD_STATE_END;
    return 1;
  }
  return 0;
}

// An EUT failure the loop has taken (F4 or the external input): the last result and the next rows.
void EutFailed(EsdRunRecord* e) {
  EsdRunCopyResult(e, RUN_END_EUT_FAILED_INPUT);
  e->batchFailed = 1;
}

// ---- the hooks of the run loop

int Init(ControllerContext* ctx, RunRecord* run) {
  const int ready = EsdRunInit(Of(run), ctx);
  if (ready == 1) return 1;
  ctx->menu = ready;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  EsdRunLogParameters(Of(run));
  EsdRunLogTopTab();
  return 1;
}

// The stop letter; the bus stop when the module does not take it.
int ModuleStop(RunRecord*) {
  if (EsdModuleP3Send('0', 0, nullptr)) return 1;
  EsdModuleP3Stop();
  return 1;
}

int Step(ControllerContext*, RunRecord* run) {
  EsdRunRecord* e = Of(run);
  // The external EUT-fail input, taken by the loop once per activation.
  if (run->eutFailInput && !e->failInputSeen && run->failure != RUN_END_COMPLETED) EutFailed(e);
  e->failInputSeen = run->eutFailInput;
  PlatformSleepMs(20);
  if (ReadStatus(e)) return 1;
  switch (run->state) {
    case ESD_STATE_SEND: return SendSetup(e);
    case ESD_STATE_CALIBRATION: return WaitCalibration(e);
    case ESD_STATE_TRIGGER: return WaitTrigger(e);
    case ESD_STATE_DISCHARGING: return Discharging(e);
    default: return 1;
  }
}

int Key(ControllerContext* ctx, RunRecord* run, int key) { return EsdRunButtonActions(ctx, Of(run), key); }

int Refresh(ControllerContext* ctx, RunRecord* run, int) {
  EsdRunRecord* e = Of(run);
  return EsdRunSendInterface(ctx, e, e->elapsed + 20, run->endCode, run->state);
}

int RemoteValues(const RunRecord* run, RunRemoteValues* values) {
  const EsdRunRecord* e = Of(run);
  *values = {.ln = e->pulse, .lv = static_cast<int32_t>(e->voltage), .ls = 0, .vpk = e->reported, .ipk = 0};
  return 1;
}

int LogMark(RunRecord* run) {
  Of(run)->mark = 1;
  return 1;
}

// The end, whatever ended the run (the last refresh shows it): a run that ended otherwise than completed
// writes one more row with its end.
int LogEnd(RunRecord* run) {
  EsdRunRecord* e = Of(run);
  run->state = ESD_STATE_END;
  if (run->endCode != RUN_END_COMPLETED) EsdRunLogValueLine(e, run->endCode, &e->mark);
  return 1;
}

// The first event the result screen reports.
int EndHook(RunRecord* run) {
  EsdRunCopyResult(Of(run), run->endCode);
  return 1;
}

int Results(ControllerContext* ctx, RunRecord* run) { return EsdRunGetResults(Of(run), ctx); }

constexpr RunMode ESD_RUN = {
    .name = "ESD Run",
    .runningMenu = ESD_MENU_RUNNING,
    .resultMenu = ESD_MENU_RESULT,
    .firstMenu = ESD_MENU_MAIN1,
    .stRule = 0,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = nullptr,  // read on every pass by the state machine
    .step = Step,
    .nextPath = nullptr,
    .key = Key,
    .edit = nullptr,
    .refresh = Refresh,
    .remoteValues = RemoteValues,
    .logResult = nullptr,
    .logFailed = nullptr,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = EndHook,
    .selfTestStep = nullptr,
    .results = Results,
    .ignoredKeys = 0,  // firing's TRIG depends on the discharge type: the mode's key hook drops it
};

}  // namespace

int EsdRunInit(EsdRunRecord* e, ControllerContext* ctx) {
  EsdRunFill(e);
  ctx->menu = ESD_MENU_RUNNING;
  return Readiness();
}

// The mode's part of the keys, after the run loop's (which ends the run on RUN, switches the power on the
// power keys, takes F4 as an EUT failure and F5 as a mark): firing drops a TRIG that is not the module's
// button, and an EUT failure gives the last result and marks the next rows.
int EsdRunButtonActions(ControllerContext*, EsdRunRecord* e, int key) {
  // Firing discharges are triggered only by the module's own button.
  if (key == KEY_TRIG && e->discharge == ESD_FIRING) e->run.trig = 0;
  if (key == KEY_F4 && e->run.state > 0) EutFailed(e);
  return 1;
}

int EsdEsdModuleP3SendValues(const EsdRunRecord* e, const RampRecord* ramp) {
  char text[200];
  EsdRunValuesText(e, ramp, text, sizeof text);
  return EsdModuleP3Send('V', 2, text);
}

void EsdRunFill(EsdRunRecord* e) {
  e->mark = 0;
  e->voltage = static_cast<uint32_t>(Value(ESD_VOLTAGE));
  e->polarity = EsdPosition(ESD_POLARITY);
  e->pulse = 0;
  e->result = 0;
  e->arrow = ESD_ARROW_NONE;
  e->reported = 0;
  e->count = Value(ESD_COUNT);
  e->discharge = EsdPosition(ESD_DISCHARGE);
  e->trigger = EsdPosition(ESD_TRIGGER);
  e->interval = e->discharge == ESD_FIRING          ? INTERVAL_FIRING
                : e->trigger == ESD_TRIGGER_AUTO    ? Value(ESD_INTERVAL)
                                                    : INTERVAL_MANUAL;
  e->counter = EsdPosition(ESD_COUNTER);
  e->beepTrigger = Setting(SETTING_BEEP_TRIGGER) == SETTING_ON ? 1 : 0;
  e->beepFail = Setting(SETTING_BEEP_FAIL) == SETTING_ON ? 1 : 0;
  e->lastCode = RUN_END_COMPLETED;
  e->lastVoltage = 0;
  e->lastPulse = 0;
  e->status = 0;
  e->missing = 0;
  e->elapsed = 0;
  e->batchFailed = 0;
  EsdRunRamp(e);
}

int EsdRunRamp(EsdRunRecord* e) {
  e->ramp = RampRecord{};
  const int32_t max = EsdVoltageMax();
  // A contact discharge never exceeds the contact maximum, whatever was saved or set before the type.
  auto limited = [max](int32_t v) { return v > max ? max : v; };
  if (e->voltage > static_cast<uint32_t>(max)) e->voltage = static_cast<uint32_t>(max);
  if (e->discharge == ESD_FIRING) return 1;
  const int32_t start = limited(Value(ESD_RAMP_START)), stop = limited(Value(ESD_RAMP_STOP));
  switch (EsdPosition(ESD_RAMP_KIND)) {
    case ESD_RAMP_VOLTAGE:
      if (start == stop) return 1;
      e->ramp = {RAMP_PEAK_VOLTAGE, start, stop, Value(ESD_RAMP_STEP), Value(ESD_RAMP_PULSES)};
      e->voltage = static_cast<uint32_t>(start);
      return 1;
    case ESD_RAMP_POLARITY:
      e->ramp = {RAMP_POLARITY, e->polarity, stop, Value(ESD_RAMP_STEP), Value(ESD_RAMP_PULSES)};
      return 1;
    default: return 1;
  }
}

int EsdRunRampIncrement(EsdRunRecord* e) {
  const RampRecord& r = e->ramp;
  if (r.kind == RAMP_NONE || e->result != 0) return 1;
  const int32_t p = e->pulse, n = r.count;
  int32_t k = p;
  if (n >= 2) {
    if ((p + 1) % n != 1) return 1;
    k = (p + 1) / n;
  }
  if (r.kind == RAMP_POLARITY) {
    e->polarity = p <= 0 ? r.start : e->polarity == ESD_POSITIVE ? ESD_NEGATIVE : ESD_POSITIVE;
    return 1;
  }
  if (r.kind != RAMP_PEAK_VOLTAGE) return 1;
  if (p <= 0) {
    e->voltage = static_cast<uint32_t>(r.start);
    return 1;
  }
  const bool rising = r.start < r.stop;
  const int64_t v = rising ? int64_t{r.start} + int64_t{r.step} * k : int64_t{r.start} - int64_t{r.step} * k;
  const bool beyond = rising ? v > r.stop : v < r.stop;
  if (beyond) {
    e->voltage = static_cast<uint32_t>(r.stop);
    e->arrow = ESD_ARROW_NONE;
    return 1;
  }
  e->voltage = static_cast<uint32_t>(v);
  const bool positive = e->polarity == ESD_POSITIVE;
  e->arrow = rising == positive ? ESD_ARROW_UP : ESD_ARROW_DOWN;
  return 1;
}

void EsdRunValuesText(const EsdRunRecord* e, const RampRecord* ramp, char* text, size_t size) {
  const RampRecord none{};
  const RampRecord& r = ramp != nullptr ? *ramp : none;
  const int32_t values[14] = {r.kind, r.start, r.stop, r.step, r.count, static_cast<int32_t>(e->voltage),
                              e->polarity, e->count, e->trigger, e->discharge, e->counter, e->interval,
                              e->beepTrigger, e->beepFail};
  text[0] = '\0';
  for (int32_t v : values) {
    char line[16];
    Format(line, sizeof line, "%d\n", v);
    AppendText(text, size, line);
  }
}

int EsdRunCopyResult(EsdRunRecord* e, int32_t code) {
  if (e->lastCode != RUN_END_COMPLETED && (code & 0xFF) != RUN_END_EUT_FAILED) return 0;
  e->lastCode = code;
  e->lastVoltage = e->polarity == ESD_NEGATIVE ? -e->reported : e->reported;
  e->lastPulse = e->pulse;
  return 1;
}

int EsdRun(ControllerContext* ctx) {
  EsdRunRecord record{};
  return RunLoop(ctx, &ESD_RUN, &record.run);
}
