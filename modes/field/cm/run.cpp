// The common-mode test mode's run: the record filled from the parameters with the readiness checks, the
// generators' messages (the internal module, or the external short-disturbance unit with its own VS7
// source), the state machine on their status, the source supervision, the live changes of voltage and
// frequency, and the running screen. The loop, the supervision every mode shares, the keys and the end
// are the shared run loop's, filled with this mode's hooks.
#include "modes/field/cm/cm.h"

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

namespace {

// Elapsed ticks are divided by 100 to show seconds, so a tick is 10 ms: the internal module gets 5
// s to become ready, the external unit 20 s, and a manual trigger may take 100 s. The periodic
// checks below come to 1.02 s, 0.1 s and 1 s.
constexpr int32_t READY_TICKS_INTERN = 500;
constexpr int32_t READY_TICKS_CSHORT = 2000;
constexpr int32_t TRIGGER_TICKS = 10000;
constexpr int32_t SOURCE_CHECK_TICKS = 102;
constexpr int32_t SOURCE_OUTPUT_TICKS = 10;
constexpr int32_t SWEEP_DISPLAY_TICKS = 100;
constexpr int32_t SOURCE_VOLTAGE_START = 100;  // V, until the unit says what it needs
constexpr int32_t SOURCE_VOLTAGE_MAX = 350;
constexpr uint32_t BASIS_IO_CM = 0x20;
constexpr int SOURCE_STOP_WAITS = 5;
constexpr int SOURCE_OFF_ASKS = 6;
constexpr int MODULE_STOP_TRIES = 3;
constexpr int32_t VOLTAGE_STEP = 100;  // the plus and minus keys: 1.00 V
constexpr int LAST_RUNNING_STATE = 5;   // states 3 to 5 count as running for the live changes
constexpr char LED_PULSE = '4';
constexpr char LED_BLINK = '3';
constexpr int BEEP_ON = 1;
constexpr int BEEP_MS = 2500;

// An end code keeps the general reason in its low byte, the part that EndSteps tests, and a detail
// in the byte above it: 0x19FF is detail 0x19 with reason 0xFF. A new code must keep this split or
// the beeper logic reads it wrongly.
enum CmRunEnd : int32_t {
  END_NO_TRIGGER = 0x8FE,
  END_MODULE_NOT_READY = 0x19FF,
  END_CSHORT_NOT_READY = 0x1AFF,
  END_SOURCE = 0x1BFF,
  END_SEND = 0x14FF,
};

// The short accessors read the mode's parameters. Value follows the pointer without a check, so
// these helpers may be given only ids that CmGetRecord knows.
Variable* P(int id) { return CmGetRecord(id); }
int Position(int id) { return VariableGetPositionInList(P(id), nullptr); }
int32_t Value(int id) { return P(id)->intValue; }
// General settings are looked up outside the mode's own parameters and may be absent; the first
// list position, 0, then stands in.
int SettingPosition(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetPositionInList(v, nullptr) : 0;
}
// The shared loop knows only the RunRecord, and this cast gets the whole record back. It holds
// only while run is the first member of CmRunRecord and the loop is given the record that CmRun
// owns.
CmRunRecord* Cm(RunRecord* run) { return reinterpret_cast<CmRunRecord*>(run); }
// The subtraction is unsigned and turned into a signed number afterwards, so a wrap of a 32-bit
// tick counter does no harm: from 0xFFFFFFF0 to 0x10 gives 32 ticks.
int32_t Since(uint32_t tick) { return static_cast<int32_t>(PlatformTicks() - tick); }

bool FixedFrequency(const CmRunRecord* r) { return r->testType == CM_TYPE_RANGE && r->subMode == CM_RANGE_FIX; }
// Voltage and frequency change while the module runs or waits for a trigger, in a fixed-frequency test only.
bool LiveAllowed(const CmRunRecord* r) {
  return r->run.state >= CM_STATE_RUNNING && r->run.state <= LAST_RUNNING_STATE && FixedFrequency(r);
}

// Ending a run here only stores the code and clears the flag. Step then returns 1 to the loop, and
// the generator itself is switched off later, in ModuleStop.
void End(CmRunRecord* r, int32_t code) {
  r->run.endCode = code;
  r->run.running = 0;
}
void EndLogged(CmRunRecord* r, int32_t code, const char* line) {
  Log(line, 2);
  End(r, code);
}

// The generator's status value of a run: the module's or the unit's first value.
int32_t Status(const CmRunRecord* r) { return r->module == CM_RUN_CSHORT ? r->cshortStatus[0] : r->cmStatus[0]; }
// Not ready counts as ended, because a generator that has been running falls back to it. The
// question therefore makes sense only after WaitReady has seen the ready status; before that a run
// would end at once.
bool Ended(const CmRunRecord* r) {
  const int32_t s = Status(r);
  return r->module == CM_RUN_CSHORT ? (s == CSHORT_STATUS_NOT_READY || s == CSHORT_STATUS_ENDED)
                                    : (s == CM_STATUS_NOT_READY || s == CM_STATUS_ENDED);
}

// A message once more after 100 ms when the first was not acknowledged.
template <class Send>
int Twice(Send send) {
  if (send()) return 1;
  PlatformSleepMs(100);
  return send();
}

// Both generators take the same letters from this mode: '1' starts, '0' stops and 'T' triggers.
// Only the send function differs.
int SendType(const CmRunRecord* r, char letter) {
  return r->module == CM_RUN_CSHORT ? CShortModuleSendType(letter, 0) : CmModuleSendType(letter, 0);
}

// Replaces the user's points with five fixed ones, a decade apart from 15 Hz to 150 kHz. With
// 10.00 V (1000) and 60 s per decade the times are 0, 60, 120, 180 and 240 s and the voltages
// 1000, 100, 100, 1000 and 1000. Five points enclose four decades, hence the test time of 4 * t,
// here 240 s. The unused points are cleared.
void BuiltInSweep(CmRunRecord* r) {
  const int32_t u = r->voltage, t = r->decadeTime;
  const int32_t frequencies[5] = {15, 150, 1500, 15000, 150000};
  const int32_t voltages[5] = {u, u / 10, u / 10, u, u};
  for (int i = 0; i < CM_POINTS; ++i) {
    r->pointTime[i] = i < 5 ? i * t : 0;
    r->pointFrequency[i] = i < 5 ? frequencies[i] : 0;
    r->pointVoltage[i] = i < 5 ? voltages[i] : 0;
  }
  r->testTime = 4 * t;
  r->frequency = 15;
  r->cycles = 1;
  r->activePoints = 5;
}

// Folds two list positions into one number for the module message: 1 when neither ramp is at
// position 2, 2 when both are, 3 for the voltage alone and 4 for the frequency alone.
int RampKindOfSettings() {
  const int voltage = Position(CM_VOLTAGE_RAMP), frequency = Position(CM_FREQ_RAMP);
  if (voltage == 2) return frequency == 2 ? 2 : 3;
  return frequency == 2 ? 4 : 1;
}

// The answer is 1 when the run may start, otherwise the id of the menu that tells the user why
// not. The first failed check decides, so EUT power comes before the source selection and that
// before the generator. The external branch asks the VS7, so r->source must be filled in before
// the call.
int Readiness(CmRunRecord* r) {
  if (PowerActiveInput() != 0) return CM_MENU_POWER_ON;
  if (POWER.sourceType1 != POWER_SOURCE_NO || POWER.sourceType2 != POWER_SOURCE_NO) return CM_MENU_SOURCES;
  if (r->module == CM_RUN_CSHORT) {
    if (!CmCShortPresent()) return CM_MENU_NO_CSHORT;
    if (VS7Status(&r->source) == VS7_STATUS_NO_ANSWER) return CM_MENU_VS7;
    return 1;
  }
  return CmModulePresent() ? 1 : CM_MENU_NO_MODULE;
}

// A sweep needs two points or more whose times do not go back; the lowest pair that does decides.
int SweepReadiness(const CmRunRecord* r, int result) {
  // Having no point or just one replaces whatever Readiness found, as does a timing error below;
  // only a sweep with usable points passes the earlier result on.
  if (r->activePoints == 0) return CM_MENU_NO_POINT;
  if (r->activePoints == 1) return CM_MENU_ONE_POINT;
  // Counting down lets a lower pair overwrite a higher one. With times 0, 50, 40, 30 the pair 4/3
  // sets CM_MENU_NO_POINT - 4, then the pair 3/2 sets CM_MENU_NO_POINT - 3, and the pair 2/1 is in
  // order, so the second stays. Equal times are accepted.
  for (int later = r->activePoints; later >= 2; --later)
    if (r->pointTime[later - 1] < r->pointTime[later - 2]) result = CM_MENU_NO_POINT - later;
  return result;
}

// The source of the external unit off: stops until it reports its output off, at most five 1 s waits.
int SourceStopAndWait(CmRunRecord* r) {
  for (int waits = 0;; ++waits) {
    if (VS7Status(&r->source) == VS7_STATUS_OFF) return 1;
    VS7Stop(&r->source);
    // Tested after the stop and before the sleep, so the last round still asks and stops but does
    // not wait: six status requests and six stops around five sleeps. The run loop stands still
    // meanwhile, for 5 s or more in the worst case.
    if (waits == SOURCE_STOP_WAITS) return 0;
    PlatformSleepMs(1000);
  }
}

int SourceStart(CmRunRecord* r) {
  if (VS7Start(&r->source)) return 1;
  Log("Cm CShort VS7 start error", 2);
  return 0;
}

// The order matters: the unit gets the test values first, answers with the voltage it needs from
// its source, and only then is the VS7 brought to that voltage. Without an answer the function
// returns before it touches the source.
int SendCShort(CmRunRecord* r) {
  CShortSendRecord m{};
  CmRunCShortMessage(r, &m);
  if (!Twice([&] { return CShortModuleP3Send(&m); })) {
    Log("LOG:Error Cshort Send Values", 2);
    return 0;
  }
  int32_t values[CSHORT_RECEIVE_VALUES] = {};
  if (!CShortModuleP3Receive(values)) {
    Log("Cm CShort receive error", 2);
    return 1;
  }
  // Limits the unit's request to 0..350 V, so 400 becomes 350 and -5 becomes 0. It has to come
  // before the status request and the start, since both work on this source state.
  r->source.voltage = values[0] < 0 ? 0 : values[0] > SOURCE_VOLTAGE_MAX ? SOURCE_VOLTAGE_MAX : values[0];
  switch (VS7Status(&r->source)) {
    case VS7_STATUS_NO_ANSWER: Log("Cm CShort VS7 no connection", 2); return 0;
    case VS7_STATUS_OK: return 1;
    case VS7_STATUS_OFF: return SourceStart(r);
    // The source is neither off nor running as wanted. It has to report its output off before it
    // is started again, so a failed stop gives up here instead of starting over a live output.
    default:
      VS7Stop(&r->source);
      Log("VS7: was an other voltage. Stop and restart. (CmRunSendParameters)", 2);
      if (!SourceStopAndWait(r)) {
        Log("Cm CShort VS7 stop error", 2);
        return 0;
      }
      return SourceStart(r);
  }
}

// The output LEDs of the internal module: L and N.
void CmRunSetLeds(CmRunRecord* r, bool on) {
  if (r->module != CM_RUN_INTERN) return;
  const char state = on ? '1' : '0';
  // L stands for both LEDs, as they are set together. Leaving early when nothing changes keeps the
  // panel free of messages, since FollowBursts calls this at each step of a short-burst test.
  if (INTERFACE_STR.leds[LED_L] == state) return;
  InterfaceSetLed(LED_L, state);
  InterfaceSetLed(LED_N, state);
  InterfaceSendLeds(OUTPUT_BOTH);
}

void TrigLed(char state) {
  InterfaceSetLed(LED_TRIG, state);
  InterfaceSendLeds(OUTPUT_BOTH);
}

int CmRunStartTest(CmRunRecord* r) {
  if (Twice([&] { return r->module == CM_RUN_CSHORT ? CShortModuleSendType('1', 0) : CmModuleSendType('1', 0); }))
    return 1;
  Log(r->module == CM_RUN_CSHORT ? "Cm Run Error Start Extern" : "Cm Run Error Start Intern", 2);
  return 0;
}

// A trigger that is not acknowledged is only logged. The run stays in the trigger wait, where
// another key press or the timeout decides what comes next.
void CmRunTrigTest(CmRunRecord* r) {
  if (!Twice([&] { return SendType(r, 'T'); })) Log("Cm Run Error Trigger", 2);
}

// The "O" message: the unit learns the source's output values; nothing while the source stays off.
int CmRunSendVS7Output(CmRunRecord* r) {
  if (r->module != CM_RUN_CSHORT) return 1;
  int status = VS7Status(&r->source);
  // An off report may be repeated: with the first request this makes up to seven, one after
  // another without a pause, before the values are withheld.
  for (int i = 0; i < SOURCE_OFF_ASKS && status == VS7_STATUS_OFF; ++i) status = VS7Status(&r->source);
  if (status == VS7_STATUS_OFF) return 0;
  return Twice([&] { return CShortModuleSendVS7Output(r->source.statusValue1, r->source.statusValue2); });
}

// Restarts the clock, so the time shown does not include preparation. An automatic test counts as
// running from the acknowledged start; a manual one waits with the trigger LED lit and the output
// LEDs untouched.
void Started(CmRunRecord* r) {
  r->stateStart = PlatformTicks();
  r->elapsedTicks = 0;
  if (r->trigger == CM_TRIGGER_MAN) {
    TrigLed('1');
    r->run.state = CM_STATE_WAIT_TRIG;
  } else {
    CmRunSetLeds(r, true);
    r->run.state = CM_STATE_RUNNING;
  }
}

// Works only on the status that Start and ModuleStatus last fetched and asks for nothing itself.
// The wait is measured from the end of Prepare, and a generator that is busy or not ready is left
// alone until its limit has passed.
void WaitReady(CmRunRecord* r) {
  const int32_t s = Status(r);
  const int32_t waited = Since(r->stateStart);
  if (r->module == CM_RUN_INTERN) {
    if (s == CM_STATUS_NOT_READY || s == CM_STATUS_BUSY) {
      if (waited > READY_TICKS_INTERN) EndLogged(r, END_MODULE_NOT_READY, "CM Run Error 4");
      return;
    }
    // At the internal module a status other than ready, busy or not ready ends the run at once,
    // with the number written to the log.
    if (s != CM_STATUS_READY) {
      LogF(2, "%s %d", "CM Run Error 6", s);
      End(r, END_MODULE_NOT_READY);
      return;
    }
    // Done for range and sweep tests but not for mains tests, and before the start message.
    // EndSteps makes the matching call with 1 at the end of a run of either kind.
    if (r->testType != CM_TYPE_MAINS) Twice([] { return BasisModuleSetIO(BASIS_IO_CM, 0); });
    PlatformSleepMs(100);
  } else {
    if (s == CSHORT_STATUS_NOT_READY || s == CSHORT_STATUS_BUSY) {
      if (waited > READY_TICKS_CSHORT) EndLogged(r, END_CSHORT_NOT_READY, "CM Run Error 4");
      return;
    }
    // Here another status of the unit does not end the run; the next step looks again. An error
    // status is turned into an end code by ModuleStatus.
    if (s != CSHORT_STATUS_READY) return;
  }
  if (!CmRunStartTest(r)) {
    EndLogged(r, END_SEND, "CM Run Error 5");
    return;
  }
  Started(r);
}

// Short bursts: the output LEDs follow them.
void FollowBursts(CmRunRecord* r) {
  // The test for a repetition of 0 or less also protects the modulo below from a division by zero.
  if (r->testType != CM_TYPE_MAINS || r->subMode != CM_MAINS_SHORT || r->repetition <= 0) return;
  // Gives the second within the current period. With a duration of 2 s and a repetition of 5 s,
  // 1100 ticks are second 11, so p is 1 and the LEDs are on; at 1234 ticks p is 2 and they are
  // off.
  const int32_t p = (r->elapsedTicks / 100) % r->repetition;
  CmRunSetLeds(r, p < r->duration && r->trigger == CM_TRIGGER_AUTO);
}

void Running(CmRunRecord* r) {
  r->elapsedTicks = Since(r->stateStart);
  if (Ended(r)) {
    // The end code is left alone: CmRunInit set it to RUN_END_COMPLETED, so a generator that stops
    // by itself is a test that ran to its end.
    r->run.running = 0;
    return;
  }
  const int32_t s = Status(r);
  if (s == CM_STATUS_RUNNING) {
    FollowBursts(r);
  } else if (s == CM_STATUS_WAIT_TRIGGER) {
    // Drops a trigger key pressed during the burst, which would otherwise fire the next one as
    // soon as the wait begins. Restarting stateStart below gives the user the full 100 s again.
    r->run.trig = 0;
    CmRunSetLeds(r, false);
    TrigLed('1');
    r->stateStart = PlatformTicks();
    r->elapsedTicks = 0;
    r->run.state = CM_STATE_WAIT_TRIG;
  }
}

void WaitTrigger(CmRunRecord* r) {
  if (r->run.trig) {
    CmRunTrigTest(r);
    r->run.trig = 0;
    // Sending the trigger does not change the state. Only the generator's running status, seen in
    // a later step, moves the run on, so screen and LEDs follow what the generator does and not
    // the key.
    return;
  }
  if (Status(r) == CM_STATUS_RUNNING) {
    CmRunSetLeds(r, true);
    TrigLed('0');
    // The elapsed time now counts from this burst, which is why the running screen uses the
    // repetition as the total of a manual test.
    r->stateStart = PlatformTicks();
    r->elapsedTicks = 0;
    r->run.state = CM_STATE_RUNNING;
  } else if (Ended(r)) {
    r->run.running = 0;
  } else if (Since(r->stateStart) > TRIGGER_TICKS) {
    EndLogged(r, END_NO_TRIGGER, "Timeout on Trigger (CmRun)");
  }
}

// EUT power off before the generator's parameters: 1 when it is off.
int CmRunInitPower() { return PowerActiveInput() == 0 || PowerSet(nullptr, POWER_OFF) == 1 ? 1 : 0; }

// The equipment under test loses its power before the generator gets its values. Either step
// failing ends the run with the same code; only the log line tells them apart.
void Prepare(CmRunRecord* r) {
  r->elapsedTicks = 0;
  r->stateStart = PlatformTicks();
  if (!CmRunInitPower()) {
    EndLogged(r, END_SEND, "CM Run Error 2");
    return;
  }
  if (!CmRunSendParameters(r)) {
    EndLogged(r, END_SEND, "CM Run Error 3");
    return;
  }
  // The clock starts again because sending can take seconds when the VS7 must first be stopped,
  // and that time would eat into the limit for becoming ready.
  r->stateStart = PlatformTicks();
  r->run.state = CM_STATE_WAIT_READY;
}

// The source checks while the external unit runs, and the live values of a sweep.
void Periodic(CmRunRecord* r) {
  const bool unitRuns = r->cshortStatus[0] == CSHORT_STATUS_RUNNING;
  if (unitRuns && Since(r->sourceTick) >= SOURCE_CHECK_TICKS) {
    r->sourceTick = PlatformTicks();
    if (r->module == CM_RUN_CSHORT) {
      const int status = VS7Status(&r->source);
      // A lost answer of the VS7 is tolerated while the test runs. Another status than OK, such as
      // an output that is off, ends the run.
      if (status != VS7_STATUS_OK && status != VS7_STATUS_NO_ANSWER) End(r, END_SOURCE);
    }
  }
  if (unitRuns && Since(r->outputTick) >= SOURCE_OUTPUT_TICKS) {
    r->outputTick = PlatformTicks();
    CmRunSendVS7Output(r);
  }
  if (r->testType == CM_TYPE_SWEEP && Since(r->sourceTick) >= SWEEP_DISPLAY_TICKS) {
    char text[16];
    // The module reports hundredths of a volt, so 1005 is shown as 10.05, and its frequency in Hz,
    // which CmFrequencyText turns into kHz.
    Format(text, sizeof text, "%2d.%02d", r->cmStatus[2] / 100, r->cmStatus[2] % 100);
    CopyText(r->liveVoltageText.text, text);
    CmFrequencyText(r->cmStatus[3], r->liveFreqText.text, sizeof r->liveFreqText.text);
  }
}

// ---- hooks of the shared loop ----

int Init(ControllerContext* ctx, RunRecord* run) {
  // CmRunInit has already chosen the running menu. When it finds a hindrance its result is a menu
  // id, which replaces that choice, and 0 refuses the run.
  const int result = CmRunInit(Cm(run), ctx);
  if (result == 1) return 1;
  ctx->menu = result;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  CmRunLogParameters(Cm(run));
  CmRunLogTopTab(Cm(run));
  return 1;
}

// Both intervals of Periodic begin here, and the status is fetched for the first Step to read. The
// results of the two requests are ignored: what counts is the status array, which CmRunInit set to
// not ready for the module.
int Start(RunRecord* run) {
  CmRunRecord* r = Cm(run);
  r->sourceTick = r->outputTick = PlatformTicks();
  for (int i = 0; i < 2; ++i) {
    if (r->module == CM_RUN_CSHORT) CShortModuleAskStatus(r->cshortStatus);
    else CmModuleAskStatus(r->cmStatus);
    if (i == 0) PlatformSleepMs(10);
  }
  return 1;
}

// Returns 0 while there is nothing to report and an end code on an error. A request without an
// answer also gives 0, so one lost reply does not end the run here.
int32_t ModuleStatus(RunRecord* run) {
  CmRunRecord* r = Cm(run);
  if (r->module == CM_RUN_INTERN) {
    if (!CmModuleAskStatus(r->cmStatus) || r->cmStatus[0] != CM_STATUS_ERROR) return 0;
    LogF(2, "%s %d", "CM Run Error 1", r->cmStatus[1]);
    return CmModuleErrorCode(r->cmStatus[1]);
  }
  if (!CShortModuleAskStatus(r->cshortStatus) || r->cshortStatus[0] != CSHORT_STATUS_ERROR) return 0;
  const int32_t error = r->cshortStatus[1];
  LogF(2, "%s %d", "C-Short Run Error 1", error);
  if (error == 6 || error == 8) {
    // The unit reports the times it could give: taken over within the range of the generator in use.
    int32_t values[CSHORT_RECEIVE_VALUES] = {};
    if (!CShortModuleP3Receive(values)) Log("No Reception (CShortModuleP3Receive)", 2);
    // The unit counts in tenths of a second, as CmRunCShortMessage sends them, and the division
    // drops the rest: 37 becomes 3 s. The values go to the parameters and not to the run record,
    // so they apply from the next run on.
    VariableSetIntValue(P(CM_DURATION), values[3] / 10);
    VariableSetIntValue(P(CM_REPETITION), values[4] / 10);
  }
  return CShortErrorCode(error);
}

int Step(ControllerContext*, RunRecord* run) {
  CmRunRecord* r = Cm(run);
  Periodic(r);
  // Periodic may just have ended the run because of the source; the state must then no longer act,
  // or it could still start or trigger the generator.
  if (!r->run.running) return 1;
  switch (r->run.state) {
    case CM_STATE_PREPARE: Prepare(r); break;
    case CM_STATE_WAIT_READY: WaitReady(r); break;
    case CM_STATE_RUNNING: Running(r); break;
    case CM_STATE_WAIT_TRIG: WaitTrigger(r); break;
    default: break;
  }
  return r->run.running ? 0 : 1;
}

// The source of the external unit off at the end of its run.
void CmRunExitPower(CmRunRecord* r) {
  if (r->module != CM_RUN_CSHORT || VS7Status(&r->source) == VS7_STATUS_OFF) return;
  VS7Stop(&r->source);
  if (!SourceStopAndWait(r)) Log("Cm CShort VS7 stop error (CmRunExitPower)", 2);
}

// The generator's stop at the end (and at an emergency stop), and with the external unit its source's.
int ModuleStop(RunRecord* run) {
  CmRunRecord* r = Cm(run);
  bool stopped = false;
  // Up to three stop messages, 100 ms apart. If none is acknowledged, the internal module gets its
  // separate stop call and the external unit one more '0'.
  for (int i = 0; i < MODULE_STOP_TRIES && !stopped; ++i) {
    stopped = SendType(r, '0') == 1;
    if (!stopped) PlatformSleepMs(100);
  }
  if (!stopped) {
    if (r->module == CM_RUN_INTERN) CmModuleP3Stop();
    else SendType(r, '0');
    Log("Cm Run Error Stop", 2);
  }
  // The source goes off only after the generator has been told to stop, and also when that stop
  // was not acknowledged.
  CmRunExitPower(r);
  return 1;
}

int LogEnd(RunRecord* run) {
  CmRunLogTestEnd(Cm(run));
  return 1;
}

int EndSteps(RunRecord* run) {
  Twice([] { return BasisModuleSetIO(BASIS_IO_CM, 1); });
  for (int led : {LED_L, LED_N, LED_TRIG, LED_PWR1}) InterfaceSetLed(led, '0');
  // Only the low byte, the general reason, decides about the beeper. A failed test object pulses
  // it if the setting asks for that, and this goes out with the last LED message below.
  const int32_t end = RunLoopEndCode(run);
  const int32_t low = end & 0xFF;
  if (low == RUN_END_EUT_FAILED && Cm(run)->beepOnFail == BEEP_ON) InterfaceSetLed(LED_BEEPER, LED_PULSE);
  if (low == RUN_END_EMERGENCY || low == RUN_END_MALFUNCTION) {
    // Emergency and malfunction sound whatever the setting says. The LEDs have to be sent here,
    // before the pause, or the beeper would be silent during these 2.5 s and off again afterwards.
    InterfaceSetLed(LED_BEEPER, LED_BLINK);
    InterfaceSendLeds(OUTPUT_BOTH);
    PlatformSleepMs(BEEP_MS);
    InterfaceSetLed(LED_BEEPER, '0');
  }
  InterfaceSendLeds(OUTPUT_BOTH);
  return 1;
}

// The voltage: the plus and minus keys and its field; the module takes the whole message again. A change
// writes no row.
const RunLiveValue LIVE_VOLTAGE = {
    .id = CM_VOLTAGE,
    .copy = [](RunRecord* run) { return &Cm(run)->liveVoltage; },
    .inForce = [](RunRecord* run) { return &Cm(run)->voltage; },
    .allowed = [](const RunRecord* run) { return LiveAllowed(reinterpret_cast<const CmRunRecord*>(run)) ? 1 : 0; },
    .limit = nullptr,
    .send = [](RunRecord* run) { return CmRunSendParameters(Cm(run)); },
    .log = [](RunRecord*, int32_t) { return 1; },
};

int Key(ControllerContext* ctx, RunRecord* run, int key) {
  CmRunRecord* r = Cm(run);
  if (key != KEY_MINUS && key != KEY_PLUS) return 1;
  // At 1.00 V the minus key asks for nothing.
  const int32_t wanted = r->voltage + (key == KEY_PLUS ? VOLTAGE_STEP : -VOLTAGE_STEP);
  if (wanted != 0) RunLiveChange(ctx, run, LIVE_VOLTAGE, wanted);
  return 1;
}

int Edit(ControllerContext* ctx, RunRecord* run) {
  CmRunRecord* r = Cm(run);
  const int id = ctx->fields.changedId;
  if (id == CM_VOLTAGE) RunLiveEdit(ctx, run, &LIVE_VOLTAGE, 1);
  // Frequency is one value split over two fields, so a change of either passes both to the same
  // function, which puts them together again.
  if (id == CM_FIX_KHZ || id == CM_FIX_HZ) CmRunModifyFreq(ctx, r, r->liveKHz.intValue, r->liveHz.intValue);
  return 1;
}

int LogMark(RunRecord* run) { return CmRunLogMarkLine(Cm(run), Cm(run)->cmStatus); }
int LogFailed(RunRecord* run, const char*) { return CmRunLogFailedLine(Cm(run), Cm(run)->cmStatus); }

// Declared ahead because CM_RUN below takes its address, while the body needs the screen helpers
// further down.
int Refresh(ControllerContext* ctx, RunRecord* run, int first);

constexpr RunMode CM_RUN = {
    .name = "CM Run",
    .runningMenu = CM_MENU_RUNNING,
    .resultMenu = CM_MENU_MAIN,
    .firstMenu = CM_MENU_MAIN,
    .stRule = 0,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = ModuleStatus,
    .step = Step,
    .nextPath = nullptr,
    .key = Key,
    .edit = Edit,
    .refresh = Refresh,
    .remoteValues = nullptr,
    .logResult = nullptr,
    .logFailed = LogFailed,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = EndSteps,
    .selfTestStep = nullptr,
    .results = nullptr,
    .ignoredKeys = 0,
    .popupWithoutWait = 1,
    .powerKeysAbort = 0,
    .ownDipStatus = 0,
    .start = Start,
    .powerKeysRefused = 1,
};

// ---- running screen ----

// Fields of menu 802, counted from 1.
enum RunningField {
  F_VOLTAGE = 1, F_FREQUENCY, F_HZ, F_TYPE, F_SUB, F_BAR, F_PHASE, F_ELAPSED, F_TOTAL, F_STATUS, F_MODULE,
  F_SWEEP_VOLTAGE, F_SWEEP_FREQUENCY
};
// The fields are numbered from 1, so the last one is also the count, 13. Refresh compares it with
// the loaded menu, so a new field at the end must be named here too.
constexpr int RUNNING_FIELDS = F_SWEEP_FREQUENCY;
constexpr const char* BLANK_HELP = "                                        ";

void Text(ControllerContext* ctx, int field, const char* text) {
  RunFieldText(ctx, field, text);
  RunFieldShow(ctx, field, 1);
}

// Sets up what stays the same during a run. Only a fixed-frequency test gets fields bound to live
// records; the other tests show plain text or hide the field. The two sweep fields start hidden
// and are made again at the end for a sweep.
void FillFirst(ControllerContext* ctx, CmRunRecord* r) {
  char text[44];
  RunFieldShow(ctx, F_SWEEP_VOLTAGE, 0);
  RunFieldShow(ctx, F_SWEEP_FREQUENCY, 0);
  if (FixedFrequency(r)) {
    // The values that may change while the run goes on.
    RunFieldBind(ctx, F_VOLTAGE, &r->liveVoltage, "Unom :", 2, 3, 14, 3, 5, CmStringGetHL(CM_HL_VOLTAGE_FIX));
    RunFieldBind(ctx, F_FREQUENCY, &r->liveKHz, "Freq.:", 2, 4, 8, 4, 3, CmStringGetHL(CM_HL_KHZ));
    RunFieldBind(ctx, F_HZ, &r->liveHz, "hz", 0, 0, 15, 4, 3, CmStringGetHL(CM_HL_HZ));
    r->liveVoltage.visible = r->liveKHz.visible = r->liveHz.visible = 1;
  } else {
    Format(text, sizeof text, "%2d.%02dV", r->voltage / 100, r->voltage % 100);
    if (r->testType == CM_TYPE_SWEEP) RunFieldShow(ctx, F_VOLTAGE, 0);
    else Text(ctx, F_VOLTAGE, text);
    if (r->testType == CM_TYPE_MAINS) {
      // The record holds 17 Hz for this choice, so the flag is needed to show the true 16.7.
      if (r->is16Hz7) Format(text, sizeof text, "16.7Hz");
      else Format(text, sizeof text, "%9ldHz", static_cast<long>(r->frequency));
      Text(ctx, F_FREQUENCY, text);
    } else {
      RunFieldShow(ctx, F_FREQUENCY, 0);
    }
    RunFieldText(ctx, F_HZ, "unused");
    RunFieldShow(ctx, F_HZ, 0);
  }
  Format(text, sizeof text, "%10s", r->typeText);
  Text(ctx, F_TYPE, text);
  Format(text, sizeof text, "%10s", r->subText);
  Text(ctx, F_SUB, text);
  if (r->testType == CM_TYPE_SWEEP) RunFieldShow(ctx, F_SUB, 0);
  // A manual test restarts its elapsed time at each trigger, so the total beside it is the time of
  // one repetition; an automatic one shows the whole test time.
  Format(text, sizeof text, "%ds", r->trigger == CM_TRIGGER_MAN ? r->repetition : r->testTime);
  Text(ctx, F_TOTAL, text);
  Text(ctx, F_MODULE, r->module == CM_RUN_CSHORT ? "Extern" : "Intern");
  if (r->testType == CM_TYPE_SWEEP) {
    LcdvarMake(RunField(ctx, F_SWEEP_VOLTAGE), &r->liveVoltageText, FIELD_TEXT, "Voltage:", 2, 3, 14, 3, 5);
    LcdvarMake(RunField(ctx, F_SWEEP_FREQUENCY), &r->liveFreqText, FIELD_TEXT, "Freq:", 2, 4, 7, 4, 10);
    RunFieldText(ctx, F_SWEEP_VOLTAGE, BLANK_HELP);
    RunFieldText(ctx, F_SWEEP_FREQUENCY, BLANK_HELP);
    r->liveVoltageText.visible = r->liveFreqText.visible = 1;
  }
}

// The status word, the bar or the phase text, and the elapsed seconds follow the state; 1 when the status
// word changed.
int FillEvery(ControllerContext* ctx, CmRunRecord* r) {
  const int statusChanged = RunFieldText(
      ctx, F_STATUS, r->run.state == CM_STATE_WAIT_TRIG ? "man TRIG " : RunResultWord(RunLoopEndCode(&r->run)));
  RunFieldShow(ctx, F_STATUS, (ctx->flags & FLAG_REMOTE) ? 0 : 1);
  // The flag is needed as well as the state: the state stays at running when the generator ends,
  // and the bar then has to give way to the end text.
  const bool running = r->run.state == CM_STATE_RUNNING && r->run.running;
  const int32_t total = r->trigger == CM_TRIGGER_MAN ? r->repetition : r->testTime;
  // A total of 0 (a sweep whose points all start at 0 s) shows an empty bar.
  const int32_t progress = RunProgress(r->elapsedTicks / 100, total);
  // The elapsed time can pass the total while the generator has not yet reported its end, so the
  // bar is held at 100.
  RunField(ctx, F_BAR)->extra = progress > 100 ? 100 : progress;
  RunFieldShow(ctx, F_BAR, running ? 1 : 0);
  RunFieldText(ctx, F_PHASE, r->run.state == CM_STATE_WAIT_TRIG ? "->press TRIG "
                             : !r->run.running                ? "-End Process-"
                                                              : "-Wait Power- ");
  RunFieldShow(ctx, F_PHASE, running ? 0 : 1);
  char text[16];
  Format(text, sizeof text, "%5ds", r->elapsedTicks / 100);
  Text(ctx, F_ELAPSED, text);
  return statusChanged;
}

int Refresh(ControllerContext* ctx, RunRecord* run, int first) {
  CmRunRecord* r = Cm(run);
  if (first) {
    ctx->menu = CM_MENU_RUNNING;
    GetMenuLcd(ctx);
    // The fill functions address fields by number, so a menu with fewer fields is refused before
    // the first of them is touched.
    if (ctx->fields.count < RUNNING_FIELDS) return 0;
    FillFirst(ctx, r);
  }
  if (ctx->menu != CM_MENU_RUNNING || ctx->fields.count < RUNNING_FIELDS) return 0;
  const int statusChanged = FillEvery(ctx, r);
  if (first) {
    // Later updates redraw the values only; the two texts of a sweep keep their labels.
    static constexpr int KEEP[] = {F_SWEEP_VOLTAGE, F_SWEEP_FREQUENCY};
    RunScreenFirstSend(ctx, KEEP, 2);
    return 1;
  }
  static constexpr int CHANGING[] = {F_BAR, F_PHASE, F_ELAPSED, F_SWEEP_VOLTAGE, F_SWEEP_FREQUENCY};
  static constexpr int WITH_STATUS[] = {F_STATUS, F_BAR, F_PHASE, F_ELAPSED, F_SWEEP_VOLTAGE, F_SWEEP_FREQUENCY};
  // The status word is sent again only when it changed; the bar, phase, time and sweep values go
  // out with each refresh.
  if (statusChanged) RunScreenRefresh(ctx, WITH_STATUS, 6);
  else RunScreenRefresh(ctx, CHANGING, 5);
  return 1;
}

}  // namespace

int CmRunInit(CmRunRecord* r, ControllerContext* ctx) {
  // Copies the whole parameter records, limits and layout included. The running screen edits these
  // copies, and CmRunModifyFreq changes only them, so the stored frequency parameters stay as the
  // user set them.
  r->liveVoltage = *P(CM_VOLTAGE);
  r->liveKHz = *P(CM_FIX_KHZ);
  r->liveHz = *P(CM_FIX_HZ);
  r->liveVoltageText = *P(CM_LIVE_VOLTAGE);
  r->liveFreqText = *P(CM_LIVE_FREQ);
  r->is16Hz7 = 0;
  r->voltage = Value(CM_VOLTAGE);
  r->testTime = Value(CM_TEST_TIME);
  r->repetition = Value(CM_REPETITION);
  r->duration = Value(CM_DURATION);
  r->decadeTime = Value(CM_DECADE_TIME);
  CopyText(r->typeText, P(CM_TEST_TYPE)->text);
  r->subText[0] = '\0';
  r->cycles = r->activePoints = 0;
  // The points are read for each test type, although only a sweep uses the user's own;
  // BuiltInSweep overwrites them. Frequency is put together from two parameters: 12 kHz and 500 Hz
  // give 12500.
  for (int i = 0; i < CM_POINTS; ++i) {
    r->pointTime[i] = Value(CM_POINT_TIME + i);
    r->pointFrequency[i] = Value(CM_POINT_KHZ + i) * 1000 + Value(CM_POINT_HZ + i);
    r->pointVoltage[i] = Value(CM_POINT_VOLTAGE + i);
  }
  r->rampKind = RampKindOfSettings();
  // Internal module and automatic trigger are the defaults. Only short mains bursts can change
  // both, and a sweep the trigger; other tests ignore what those parameters hold.
  r->module = CM_RUN_INTERN;
  r->trigger = CM_TRIGGER_AUTO;
  r->testType = Position(CM_TEST_TYPE);
  r->subMode = 0;
  r->frequency = 0;
  switch (r->testType) {
    case CM_TYPE_MAINS: {
      CopyText(r->subText, P(CM_MAINS_MODE)->text);
      r->subMode = Position(CM_MAINS_MODE);
      if (r->subMode == CM_MAINS_SHORT) {
        r->trigger = Position(CM_TRIGGER);
        r->module = Position(CM_MODULE);
        // The external voltage is kept in whole volts and the record in hundredths, so 230 becomes
        // 23000. CmRunCShortMessage divides it back.
        if (r->module == CM_RUN_CSHORT) r->voltage = Value(CM_EXT_VOLTAGE) * 100;
      }
      static constexpr int32_t MAINS[] = {0, 0, 17, 50, 60};
      const int f = Position(CM_MAINS_FREQ);
      // List positions 1 to 4 give 0, 17, 50 and 60 Hz, and a position outside them gives 50. The
      // 17 is a rounded value; is16Hz7 beside it keeps the exact choice for the message and the
      // screen.
      r->frequency = f >= 1 && f <= 4 ? MAINS[f] : 50;
      r->is16Hz7 = f == CM_FREQ_16_7;
      break;
    }
    case CM_TYPE_RANGE:
      CopyText(r->subText, P(CM_RANGE_MODE)->text);
      r->subMode = Position(CM_RANGE_MODE);
      if (r->subMode == CM_RANGE_FIX) r->frequency = Value(CM_FIX_KHZ) * 1000 + Value(CM_FIX_HZ);
      else BuiltInSweep(r);
      break;
    default: {
      // The times come from the points, as the rules compute them, never from the texts that show them.
      r->testTime = CmSweepTestTime(nullptr);
      r->repetition = CmSweepCycleTime();
      r->trigger = Position(CM_TRIGGER);
      r->cycles = Value(CM_CYCLES);
      r->activePoints = CmActivePoints();
      char text[16];
      // Until the module reports live values the screen shows those of the first point.
      Format(text, sizeof text, "%2d.%02d", r->pointVoltage[0] / 100, r->pointVoltage[0] % 100);
      CopyText(r->liveVoltageText.text, text);
      CmFrequencyText(r->pointFrequency[0], r->liveFreqText.text, sizeof r->liveFreqText.text);
      break;
    }
  }
  r->failAction = SettingPosition(SETTING_FAIL_ACTION);
  r->beepOnFail = SettingPosition(SETTING_BEEP_FAIL);
  // Must be complete before Readiness below, which already asks the VS7 through this state when
  // the external unit is chosen.
  r->source = VS7State{};
  r->source.address = Value(CM_VS7_SERIAL);
  r->source.mode = VS7_MODE_USER;
  r->source.frequency = r->frequency;
  r->source.voltage = SOURCE_VOLTAGE_START;
  r->run.screenSent = 0;
  ctx->menu = CM_MENU_RUNNING;
  int result = Readiness(r);
  if (r->testType == CM_TYPE_SWEEP) result = SweepReadiness(r, result);
  r->run.state = CM_STATE_PREPARE;
  // A run counts as completed unless something on the way stores another code.
  r->run.endCode = RUN_END_COMPLETED;
  r->run.running = 1;
  r->run.trig = 0;
  r->elapsedTicks = 0;
  r->run.shutdown = 0;
  for (int32_t& v : r->cmStatus) v = 0;
  // Not ready is a status that WaitReady waits through, so a run without a first answer waits for
  // its time limit instead of ending on an unexpected value.
  r->cmStatus[0] = CM_STATUS_NOT_READY;
  r->cshortStatus[0] = 0;
  r->cshortStatus[1] = 0;
  return result;
}

void CmRunModuleMessage(const CmRunRecord* r, CmSendRecord* m) {
  *m = CmSendRecord{};
  m->command = 'V';
  // The built-in sweep goes out as an ordinary sweep, since BuiltInSweep has written its points.
  // Voltage and frequency at the front of the message are then those of the first point.
  const bool points = r->testType == CM_TYPE_SWEEP || (r->testType == CM_TYPE_RANGE && r->subMode == CM_RANGE_SWEEP);
  const int32_t a[CM_SEND_A] = {points ? CM_TYPE_SWEEP : r->testType, r->subMode,
                                points ? r->pointVoltage[0] : r->voltage, points ? r->pointFrequency[0] : r->frequency,
                                r->testTime, r->trigger, r->duration, r->repetition};
  for (int i = 0; i < CM_SEND_A; ++i) m->a[i] = a[i];
  m->b[0] = 1;
  m->b[1] = CM_RUN_INTERN;
  for (int i = 0; i < CM_POINTS; ++i) {
    // Times start at 2, frequencies at 10 and voltages at 18, eight places each, with the counts
    // from 26 on. More than eight points would make the blocks overlap.
    m->b[2 + i] = r->pointTime[i];
    m->b[10 + i] = r->pointFrequency[i];
    m->b[18 + i] = r->pointVoltage[i];
  }
  m->b[26] = r->activePoints;
  m->b[27] = r->cycles;
  m->b[28] = r->rampKind;
}

void CmRunCShortMessage(const CmRunRecord* r, CShortSendRecord* m) {
  *m = CShortSendRecord{};
  m->command = 'V';
  // The unit wants whole volts, tenths of a hertz and tenths of a second: 230 V from 23000, 500
  // for 50 Hz, 20 for a burst of 2 s. The 16.7 Hz case is given as 167, because the stored 17
  // would give 170. The test time stays in seconds.
  const int32_t v[CSHORT_SEND_VALUES] = {r->subMode, r->voltage / 100, r->is16Hz7 ? 167 : r->frequency * 10,
                                         r->testTime, r->duration * 10, r->repetition * 10, 0, 0, r->trigger, 1};
  for (int i = 0; i < CSHORT_SEND_VALUES; ++i) m->values[i] = v[i];
}

void CmFrequencyText(int32_t hz, char* text, size_t size) {
  if (hz < 0) hz = 0;
  const int32_t k = hz / 1000, h = hz % 1000;
  // Writes kHz with only the decimals needed, right-aligned in ten characters: 1500 gives 1.5,
  // 1050 gives 1.05, 1005 gives 1.005 and 15000 gives 15. The zeros after the point stand in the
  // formats themselves, as printing the remainder 50 alone would turn 1050 into 1.50.
  if (h >= 100) {
    if (h % 100 == 0) Format(text, size, "%8d.%1d", k, h / 100);
    else if (h % 10 == 0) Format(text, size, "%7d.%2d", k, h / 10);
    else Format(text, size, "%6d.%3d", k, h);
  } else if (h >= 10) {
    if (h % 10 == 0) Format(text, size, "%7d.0%1d", k, h / 10);
    else Format(text, size, "%6d.0%2d", k, h);
  } else if (h >= 1) {
    Format(text, size, "%6d.00%1d", k, h);
  } else {
    Format(text, size, "%10d", k);
  }
}

// Puts the detail in the high byte over the malfunction reason. Errors 5, 7 and 8 have details of
// their own; the others share 0x19, which END_MODULE_NOT_READY also carries.
int32_t CmModuleErrorCode(int32_t error) {
  const int32_t reason = error == 5 ? 0x0B : error == 7 ? 0x15 : error == 8 ? 0x14 : 0x19;
  return (reason << 8) | RUN_END_MALFUNCTION;
}

int32_t CShortErrorCode(int32_t error) {
  static constexpr int32_t REASONS[] = {0x1A, 0x1E, 0x1F, 0x20, 0x15, 0x14, 0x1C, 0x1A, 0x1D};
  // Entry 0 of the table is never read: errors outside 1 to 8 take 0x1A directly. Error 6 gives
  // 0x1C and error 8 gives 0x1D, the two for which ModuleStatus also fetches times.
  const int32_t reason = error >= 1 && error <= 8 ? REASONS[error] : 0x1A;
  return (reason << 8) | RUN_END_MALFUNCTION;
}

int CmRunSendParameters(CmRunRecord* r) {
  if (r->module == CM_RUN_CSHORT) return SendCShort(r);
  // The change stays in the record: from the first sending on, a built-in sweep is handled as a
  // sweep, so Periodic also fills its live values.
  if (r->testType == CM_TYPE_RANGE && r->subMode == CM_RANGE_SWEEP) r->testType = CM_TYPE_SWEEP;
  CmSendRecord m{};
  CmRunModuleMessage(r, &m);
  return Twice([&] { return CmModuleP3Send(&m); });
}

int CmRunModifyFreq(ControllerContext* ctx, CmRunRecord* r, int32_t newKHz, int32_t newHz) {
  if (!LiveAllowed(r)) {
    ctx->screen.topMessage = TOP_NOT_IN_MODE;
    return 1;
  }
  const int32_t old = r->frequency;
  bool changed = false;
  if (newKHz != old / 1000) {
    VariableSetIntValue(&r->liveKHz, newKHz);
    // Hertz on top of the highest kHz value would leave the range, so the kHz part steps down by
    // one. With a maximum of 150, an entry of 150 kHz and 500 Hz becomes 149 kHz and 500 Hz, and
    // the user is told of the correction.
    if (r->liveKHz.intValue >= r->liveKHz.max && newHz != 0) {
      VariableSetIntValue(&r->liveKHz, r->liveKHz.max - 1);
      ctx->screen.topMessage = TOP_AUTO_CORRECTION;
    }
    changed = true;
  }
  if (newHz != old % 1000) {
    VariableSetIntValue(&r->liveHz, newHz);
    changed = true;
  }
  if (!changed) {
    ctx->screen.topMessage = TOP_NOT_IN_MODE;
    return 1;
  }
  // Built from the stored fields and not from the arguments, because the correction above may have
  // lowered the kHz part.
  r->frequency = r->liveHz.intValue + r->liveKHz.intValue * 1000;
  if (!CmRunSendParameters(r)) {
    // The module did not take the new value, so the old one stays in force. The lines below then
    // write it back into both fields, which would otherwise show a frequency that is not running.
    r->frequency = old;
    ctx->screen.topMessage = TOP_AUTO_CORRECTION;
  }
  VariableSetIntValue(&r->liveKHz, r->frequency / 1000);
  VariableSetIntValue(&r->liveHz, r->frequency % 1000);
  InterfaceSendNewValueId(ctx, OUTPUT_BOTH, CM_FIX_KHZ);
  InterfaceSendNewValueId(ctx, OUTPUT_BOTH, CM_FIX_HZ);
  return 1;
}

int CmRun(ControllerContext* ctx) {
  // Static, because the screen fields are bound to members of this record by pointer. It is
  // cleared for each run so that nothing of the last one remains, and since there is only one, two
  // runs cannot exist side by side.
  static CmRunRecord record;
  record = CmRunRecord{};
  return RunLoop(ctx, &CM_RUN, &record.run);
}
