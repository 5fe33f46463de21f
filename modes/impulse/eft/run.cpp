// The EFT/burst test mode's run: the set-up and its readiness checks, the coupling paths and the ramp, the
// messages to the EFT module, the basis module's synchronisation and the three-phase coupling unit, the
// path state machine, the live changes and keys, and the running and result screens. The loop, its
// supervision and its endings are the run loop's; this file fills its hooks.
#include <cstdlib>
#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/coupling_io.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/tools.h"
#include "execution/run.h"
#include "execution/selftest.h"
#include "modes/common/run.h"
#include "modes/impulse/eft/eft.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

// Carries out a burst test one coupling path after another. EftRun clears this record and gives
// RunLoop the hooks in EFT_RUN_MODE; Init then copies the settings, builds the path list and the
// ramp, and checks that the run can start. Step takes a path from set-up through the wait for the
// module to running, with a trigger wait in manual mode, and NextPath returns to set-up for the
// next one. The hooks share this record, and Step decides on the module status last read into it.
// Live changes alter the values here and not the saved parameters.
EftRunRecord EFT_RUN{};

namespace {

constexpr char ARROW_UP = static_cast<char>(0xA6);
constexpr char ARROW_DOWN = static_cast<char>(0xA7);
// A tick is 10 ms, which is why Step divides ticks by 100 for seconds and multiplies them by 10
// for milliseconds.
constexpr uint32_t READY_TICKS = 1000;     // the module is ready within 10 s
constexpr uint32_t TRIGGER_TICKS = 10000;  // a TRIG within 100 s
// In milliseconds, used in place of the repetition setting with a manual trigger. It is also the
// smallest value Check accepts with power synchronisation.
constexpr int32_t MANUAL_REPETITION = 100;

// Running-screen fields (from 1).
enum RunningField {
  // The four arrow fields must stay consecutive and in the order of the record's arrows array,
  // because Refresh addresses them as F_ARROW_PEAK + i. Direct sends use the field number less
  // one.
  F_POLARITY = 1, F_PEAK, F_FREQUENCY, F_BURST, F_ANGLE, F_REPETITION, F_SECONDS, F_BAR, F_STATUS, F_RESULT,
  F_ARROW_PEAK, F_ARROW_FREQUENCY, F_ARROW_BURST, F_ARROW_ANGLE,
};
// Path states.
enum EftState { SET_UP = 0, WAIT_MODULE = 1, RUNNING = 3, WAIT_TRIGGER = 4, PATH_END = 6 };

// The cast is valid only while the RunRecord is the first member of EftRunRecord, at offset zero.
EftRunRecord* Eft(RunRecord* run) { return reinterpret_cast<EftRunRecord*>(run); }
const EftRunRecord* Eft(const RunRecord* run) { return reinterpret_cast<const EftRunRecord*>(run); }

int Position(int id) { return VariableGetPositionInList(EftGetVariable(id), nullptr); }
int32_t Value(int id) { return EftGetVariable(id)->intValue; }

// Sets the code and the state together, so that Step reports the path as ended. A code with the
// low byte 0xFF also keeps NextPath from starting another path.
void SetEnd(EftRunRecord* r, int32_t code) {
  r->run.endCode = code;
  r->run.state = PATH_END;
}

// The letters sent in this mode are '1' to start a path, '0' to stop, 'T' for a manual trigger,
// 'H' on F6 and 'S' in the self-test.
int SendLetter(char letter) { return EftModuleSendType(letter, 0); }
// A letter, once more after a pause when it was not acknowledged.
int SendLetterTwice(char letter, int pauseMs) {
  if (SendLetter(letter)) return 1;
  PlatformSleepMs(pauseMs);
  return SendLetter(letter);
}

// status[0] is used as the module's state and status[1] as its error reason. Step does not read
// them itself, so it acts on the last call made here.
void ReadStatus(EftRunRecord* r) { EftModuleAskStatus(r->status); }

// ---- set-up

int GetCoupling(EftRunRecord* r) {
  // Each path that is switched on becomes one position, in the order of the parameter ids. With
  // none switched on the list stays empty and this still returns 1; Check then refuses the run.
  CouplingList* list = &r->couplings;
  CouplingInit(list);
  switch (Position(EFT_OUTPUT)) {
    case EFT_OUTPUT_IMPULSE:
      CouplingSetMode(list, nullptr, COUPLING_MODE_IMPULSE_OUT);
      CouplingAddPosition(list, COUPLING_IMPULSE_OUT);
      break;
    case EFT_OUTPUT_EUT_POWER: {
      // Bit masks in the order of the ids from EFT_PATH_L, which must be consecutive. The
      // conductors are 1, 2 and 4 and the rest are their sums: 3 is 1 + 2, 5 is 1 + 4, 6 is 2 + 4
      // and 7 is all three.
      static constexpr CouplingCode PATHS[] = {1, 2, 4, 3, 5, 6, 7};
      CouplingSetMode(list, nullptr, COUPLING_MODE_EUT_POWER);
      for (int i = 0; i < 7; ++i)
        if (Position(EFT_PATH_L + i) == 1) CouplingAddPosition(list, PATHS[i]);
      break;
    }
    default: {
      // Same scheme for the three-phase ids: five single conductors, then 0x180 as 0x80 + 0x100,
      // and 0x1F0 as all five together.
      static constexpr CouplingCode PATHS[] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x180, 0x1F0};
      CouplingSetMode(list, nullptr, COUPLING_MODE_CDN_3PHASE);
      for (int i = 0; i < 7; ++i)
        if (Position(EFT_PATH3_L1 + i) == 1) CouplingAddPosition(list, PATHS[i]);
      break;
    }
  }
  list->position = 0;
  return 1;
}

int Ramp(EftRunRecord* r) {
  r->ramp = RampRecord{};
  const int kind = Position(EFT_RAMP_KIND);
  // The ramp ids resolve through the current ramp kind, so start and stop are in that kind's unit.
  const int32_t start = Value(EFT_RAMP_START);
  const int32_t stop = Value(EFT_RAMP_STOP);
  // A manual trigger or equal ends mean no ramp: the cleared record stays, and the quantity keeps
  // its own setting and not the ramp start.
  if (r->trigger != EFT_TRIGGER_AUTO || start == stop) return 1;
  int32_t rampKind = RAMP_NONE;
  switch (kind) {
    case EFT_RAMP_VPEAK: rampKind = RAMP_PEAK_VOLTAGE; r->peak = start; break;
    case EFT_RAMP_SPIKE_FREQ: rampKind = RAMP_SPIKE_FREQUENCY; r->frequency = start; break;
    case EFT_RAMP_BURST: rampKind = RAMP_BURST_DURATION; r->burst = start; break;
    case EFT_RAMP_SYNC: rampKind = RAMP_SYNCHRO_ANGLE; r->angle = start; break;
    default: return 1;
  }
  // The step member holds the duration of the whole ramp in seconds, not an increment;
  // EftRunRampIncrement divides by it.
  r->ramp = {rampKind, start, stop, Value(EFT_RAMP_TIME), Value(EFT_SPIKES)};
  return 1;
}

// Copies the whole record, limits and choices included, so that editing during the run leaves the
// stored parameter alone.
void CopyParameter(Variable* copy, int id) { *copy = *EftGetVariable(id); }

// The readiness checks, the first that applies wins.
int Check(const EftRunRecord* r) {
  // The result is 1 when ready and otherwise the number of the menu to show, which Init puts in
  // ctx->menu. The kind comes from the settings, so a ramp that a manual trigger leaves out is
  // still checked.
  const int kind = Position(EFT_RAMP_KIND);
  if (kind == EFT_RAMP_SPIKE_FREQ || kind == EFT_RAMP_BURST) {
    const int32_t maxBurst = kind == EFT_RAMP_SPIKE_FREQ ? EftGetSpikeFreqRampSettingMaximums(nullptr, nullptr)
                                                         : EftGetBurstDurRampSettingMaximums(nullptr);
    // The burst is in microseconds and the repetition in milliseconds. A burst of 15000 becomes 15
    // and is refused with a repetition of 15 ms or less.
    if (maxBurst / 1000 >= r->repetition) return EFT_MENU_MAX_BURST;
  } else if (kind == EFT_RAMP_VPEAK && Value(EFT_RAMP_STOP) < Value(EFT_RAMP_START)) {
    return EFT_MENU_RAMP_ORDER;
  } else if (r->burst / 1000 >= r->repetition) {
    return EFT_MENU_BURST_REP;
  }
  // Null pointers make the call judge the stored settings and the ramp, without returning any
  // limits.
  if (!EftGetSpikeRate(nullptr, nullptr, nullptr, nullptr, nullptr)) return EFT_MENU_SPIKE_RATE;
  if (r->couplings.count == 0) return EFT_MENU_NO_PATH;
  if (r->repetition < 100 && r->syncMode == 2) return EFT_MENU_SYNC_REP;
  return 1;
}

// ---- messages

int PathModuleCoupling(CouplingCode code) {
  // Gives the module's own number for a path. With the three-phase network the module always uses
  // its impulse output, and CouplingUnit selects the conductors.
  switch (code) {
    case COUPLING_NONE: return 0;
    case COUPLING_L: return 2;
    case COUPLING_N: return 3;
    case COUPLING_PE: return 4;
    case COUPLING_L | COUPLING_N: return 5;
    case COUPLING_L | COUPLING_PE: return 6;
    case COUPLING_N | COUPLING_PE: return 7;
    case COUPLING_L | COUPLING_N | COUPLING_PE: return 8;
    default: return 1;  // the impulse output, also for every three-phase path
  }
}

// The three-phase coupling unit's conductors of a path: L1 1, L2 2, L3 4, N 8, PE 0x10.
int ThreePhaseValue(CouplingCode code) {
  // Translates the path's bits to the unit's bits. The path 0x180, neutral and protective earth,
  // becomes 8 + 0x10 = 0x18.
  int value = (code & COUPLING_L123) ? 7 : 0;
  if (code & COUPLING_L1) value |= 1;
  if (code & COUPLING_L2) value |= 2;
  if (code & COUPLING_L3) value |= 4;
  if (code & COUPLING_N3) value |= 8;
  if (code & COUPLING_PE3) value |= 0x10;
  return value;
}

void CouplingUnit(int unit, int value) {
  char command[24];
  // Three bytes in hexadecimal with the middle one zero: unit 3 with value 0x18 is sent as
  // "aaa#030018". The reply is not looked at.
  Format(command, sizeof command, "aaa#%02X%02X%02X", unit, 0, value);
  ECMSendReceive(command, nullptr);
}

int SendParameters(EftRunRecord* r, int withCoupling) {
  const CouplingCode path = CouplingGetId(&r->couplings);
  // Live changes pass 0 here, so the values go to the module while the coupling and its lights
  // stay as they are.
  if (withCoupling) {
    if (r->couplings.mode == COUPLING_MODE_CDN_3PHASE) {
      // Both units are set to zero and given 100 ms before the new conductors are selected, so
      // that the old and the new path are not requested together.
      CouplingUnit(3, 0);
      CouplingUnit(2, 0);
      PlatformSleepMs(100);
      const int value = ThreePhaseValue(path);
      if (value != 0) {
        CouplingUnit(3, value);
        PlatformSleepMs(50);
      }
      RunLedsChangeCoupling(COUPLING_IMPULSE_OUT);
    } else {
      RunLedsChangeCoupling(static_cast<int32_t>(path));
    }
  }
  EftSendRecord message{};
  EftRunParameterRecord(r, &message);
  // A failed send is repeated once after 200 ms with the same record, and the second answer is the
  // result.
  if (EftModuleP3Send(&message)) return 1;
  PlatformSleepMs(200);
  return EftModuleP3Send(&message);
}

int SendSyncro(EftRunRecord* r) {
  // Without power synchronisation there is nothing to send, and that counts as success.
  if (r->syncMode != 2) return 1;
  BasisSendRecord message{};
  message.command = '1';
  message.chars[0] = '1';
  const RampRecord& ramp = r->ramp;
  // Only an angle ramp is passed on to the basis module. For other ramps the second value is 0,
  // although their start and stop still fill the fields after it.
  const bool angleRamp = ramp.kind == RAMP_SYNCHRO_ANGLE && ramp.start != ramp.stop;
  int32_t angleStep = 1, timeStep = 1;
  if (angleRamp) EftRunSyncroSteps(ramp.start, ramp.stop, ramp.step, &angleStep, &timeStep);
  // The order of these six values is the message layout and must not change.
  const int32_t values[] = {r->angle, angleRamp ? 1 : 0, ramp.start, ramp.stop, angleStep, timeStep};
  memcpy(message.values, values, sizeof values);
  if (BasisModuleP3Send(&message)) return 1;
  PlatformSleepMs(100);
  return BasisModuleP3Send(&message);
}

void CopyResult(EftRunRecord* r) {
  const int32_t code = r->run.endCode;
  // The first result that is not a plain completion is kept, so later good paths do not hide it.
  // Only an EUT failure may still replace it.
  if (r->result.endCode != RUN_END_COMPLETED && (code & 0xFF) != RUN_END_EUT_FAILED) return;
  r->result = {code, EftSignedPeak(r->peak, r->polarity), r->run.elapsed, CouplingGetPosition(&r->couplings),
               r->frequency, r->burst};
}

// ---- live changes

int InRunningState(const RunRecord* run) {
  // Values can be changed only between set-up and the end of a path, as set-up itself sends
  // everything again.
  return run->state == WAIT_MODULE || run->state == RUNNING || run->state == WAIT_TRIGGER;
}
// A ramped value is locked, because the next ramp update would overwrite the operator's change.
int PeakAllowed(const RunRecord* run) {
  return InRunningState(run) && Eft(run)->ramp.kind != RAMP_PEAK_VOLTAGE;
}
// Frequency and burst are locked together under either ramp, since the spike rate check takes both
// from the ramp settings for a frequency ramp.
int PulseShapeAllowed(const RunRecord* run) {
  const int32_t kind = Eft(run)->ramp.kind;
  return InRunningState(run) && kind != RAMP_SPIKE_FREQUENCY && kind != RAMP_BURST_DURATION;
}
int AngleAllowed(const RunRecord* run) {
  return InRunningState(run) && Eft(run)->ramp.kind != RAMP_SYNCHRO_ANGLE;
}

// The spike rate at the new value with the other two in force; above the limit the highest allowed value.
int LimitRate(RunRecord* run, int32_t* value, int which) {
  // The index is 0 for peak, 1 for frequency and 2 for burst. At 1000 V, 15 ms and 300 ms
  // repetition, a request for 200 kHz gives a rate of 10000 against a limit of 8000 and is cut to
  // 160 kHz.
  EftRunRecord* r = Eft(run);
  int32_t v[3] = {r->peak, r->frequency, r->burst};
  v[which] = *value;
  // A separate copy, because EftGetSpikeRate overwrites its inputs with the permitted values even
  // when the rate is within the limit.
  int32_t highest[3] = {v[0], v[1], v[2]};
  if (EftGetSpikeRate(nullptr, nullptr, &highest[0], &highest[1], &highest[2])) return 0;
  *value = highest[which];
  return 1;
}
int LimitPeak(RunRecord* run, int32_t* value) { return LimitRate(run, value, 0); }
int LimitFrequency(RunRecord* run, int32_t* value) { return LimitRate(run, value, 1); }
int LimitBurst(RunRecord* run, int32_t* value) { return LimitRate(run, value, 2); }

int SendValues(RunRecord* run) { return SendParameters(Eft(run), 0); }
int SendAngle(RunRecord* run) { return SendSyncro(Eft(run)); }

int LogPeak(RunRecord* run, int32_t old) { return EftRunLogModifyVPeak(Eft(run), old); }
int LogPolarity(RunRecord* run, int32_t old) { return EftRunLogModifyPolarity(Eft(run), old); }
int LogFrequency(RunRecord* run, int32_t old) { return EftRunLogModifySpikeFreq(Eft(run), old); }
int LogBurst(RunRecord* run, int32_t old) { return EftRunLogModifyBurstDur(Eft(run), old); }
int LogAngle(RunRecord* run, int32_t old) { return EftRunLogModifySyncroDeg(Eft(run), old); }

// Each row gives the parameter id, the screen copy, the value in force, when a change is allowed,
// an optional limiter, the sender and the log function. Polarity and angle have no limiter.
const RunLiveValue LIVE[] = {
    {EFT_PEAK, [](RunRecord* run) { return &Eft(run)->peakCopy; }, [](RunRecord* run) { return &Eft(run)->peak; },
     PeakAllowed, LimitPeak, SendValues, LogPeak},
    {EFT_POLARITY, [](RunRecord* run) { return &Eft(run)->polarityCopy; },
     [](RunRecord* run) { return &Eft(run)->polarity; }, InRunningState, nullptr, SendValues, LogPolarity},
    {EFT_SPIKE_FREQ, [](RunRecord* run) { return &Eft(run)->frequencyCopy; },
     [](RunRecord* run) { return &Eft(run)->frequency; }, PulseShapeAllowed, LimitFrequency, SendValues, LogFrequency},
    {EFT_BURST, [](RunRecord* run) { return &Eft(run)->burstCopy; }, [](RunRecord* run) { return &Eft(run)->burst; },
     PulseShapeAllowed, LimitBurst, SendValues, LogBurst},
    {EFT_SYNC_ANGLE, [](RunRecord* run) { return &Eft(run)->angleCopy; },
     [](RunRecord* run) { return &Eft(run)->angle; }, AngleAllowed, nullptr, SendAngle, LogAngle},
};
// Must follow the row order of LIVE, as Key uses it as an index.
enum LiveIndex { LIVE_PEAK, LIVE_POLARITY, LIVE_FREQUENCY, LIVE_BURST, LIVE_ANGLE };

// The values in force shown in their fields (the ramp moves them).
void ShowValues(ControllerContext* ctx, EftRunRecord* r) {
  for (const RunLiveValue& v : LIVE) RunLiveShow(ctx, &r->run, v);
}

// A coupling key: the path of the current step changed by one conductor or to the impulse output.
int ModifyCoupling(ControllerContext* ctx, EftRunRecord* r, CouplingCode conductor) {
  // The keys work on single-phase conductors, so they are refused with the three-phase network and
  // outside the running states.
  if (r->couplings.mode == COUPLING_MODE_CDN_3PHASE || !InRunningState(&r->run)) {
    ctx->screen.topMessage = TOP_NOT_IN_MODE;
    return 0;
  }
  const CouplingCode path = CouplingGetId(&r->couplings);
  CouplingCode next = path;
  if (conductor == COUPLING_IMPULSE_OUT) {
    next = COUPLING_IMPULSE_OUT;
  } else if (path == COUPLING_IMPULSE_OUT) {
    next = conductor;
  } else {
    // Exclusive or switches the conductor on or off within the path: path 3 with conductor 2
    // becomes 1, and a second press restores 3. Removing the last conductor gives no path and is
    // refused below.
    next = path ^ conductor;
  }
  if (next == path || next == COUPLING_NONE) {
    ctx->screen.topMessage = TOP_NOT_IN_MODE;
    return 0;
  }
  // Only the current position is replaced; the paths after it stay as configured. The log call
  // comes afterwards and so finds the new path in the list.
  CouplingReplacePosition(&r->couplings, next);
  EftRunLogModifyCoupling(r);
  // The module is stopped and its status read again before the path returns to set-up, where its
  // time starts from zero.
  SendLetterTwice('0', 100);
  PlatformSleepMs(100);
  ReadStatus(r);
  PlatformSleepMs(100);
  r->run.endCode = RUN_END_COMPLETED;
  r->run.state = SET_UP;
  return 1;
}

// ---- the run loop's hooks

int Init(ControllerContext* ctx, RunRecord* run) {
  // The limit has to be in force before EftRunInit copies the peak record, since the copy takes
  // its maximum along.
  EftApplyPeakLimit();
  const int ready = EftRunInit(Eft(run), ctx);
  if (ready == 1) return 1;
  ctx->menu = ready;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  EftRunLogParameters(Eft(run));
  return EftRunLogTopTab();
}

int ModuleStop(RunRecord*) { return SendLetter('0'); }

int32_t ModuleStatus(RunRecord* run) {
  EftRunRecord* r = Eft(run);
  // An error of the basis module takes precedence, and the burst module is then not asked at all.
  if (BasisModuleLastState.state[0] == 'E') {
    Log("EFT Run Error 2", 2);
    return 0x0BFF;
  }
  PlatformSleepMs(10);
  ReadStatus(r);
  // Reason 8 is read a second time, and only the second reading counts.
  if (r->status[1] == 8) {
    PlatformSleepMs(10);
    ReadStatus(r);
  }
  PlatformSleepMs(10);
  if (r->status[0] != EFT_MODULE_ERROR) return 0;
  LogF(2, "%s %d", "EFT Run Error 4", r->status[1]);
  // Indexed by the module's reason, with entry 0 unused: reason 3 gives 0x12FF. Reasons outside 1
  // to 10 give 0x11FF. The low byte is 0xFF throughout, so no further path is started.
  static constexpr int32_t BY_REASON[] = {0x11FF, 0x0BFF, 0x01FF, 0x12FF, 0x02FF, 0x13FF,
                                          0x04FF, 0x15FF, 0x14FF, 0x15FF, 0x18FF};
  const int32_t reason = r->status[1];
  return reason >= 1 && reason <= 10 ? BY_REASON[reason] : 0x11FF;
}

void SetUpPath(ControllerContext* ctx, EftRunRecord* r) {
  r->run.endCode = RUN_END_COMPLETED;
  r->run.elapsed = 0;
  r->run.coupling = static_cast<int32_t>(CouplingGetId(&r->couplings));
  r->run.path = CouplingGetPosition(&r->couplings);
  EftRunLogCouplingLine(r);
  // With the elapsed time just set to zero this puts the ramp's start value in force, before the
  // parameters are shown and sent.
  EftRunRampIncrement(r);
  ShowValues(ctx, r);
  PlatformSleepMs(100);
  // The coupling and the parameters go first and the synchronisation follows after a pause; a
  // failure of either ends the path with its own code.
  if (!SendParameters(r, 1)) {
    Log("EFT Run Error 5", 2);
    LogF(2, "%s %d", "EFT Run Error 5.1 Error", r->status[1]);
    LogF(2, "%s %d", "EFT Run Error 5.2 State", r->status[0]);
    SetEnd(r, 0x11FF);
    return;
  }
  PlatformSleepMs(300);
  if (!SendSyncro(r)) {
    Log("EFT Run Error 5c", 2);
    SetEnd(r, 0x0FFF);
    return;
  }
  // For now this starts the clock for the module's readiness. Step sets it again once the module
  // has been started.
  r->pathStart = PlatformTicks();
  r->elapsedTicks = 0;
  r->holdTotal = 0;
  r->holdStart = 0;
  r->run.state = WAIT_MODULE;
  PlatformSleepMs(10);
}

int Step(ControllerContext* ctx, RunRecord* run) {
  EftRunRecord* r = Eft(run);
  // One reading serves the whole pass. The differences are unsigned, so they stay right when the
  // tick counter wraps.
  const uint32_t now = PlatformTicks();
  switch (run->state) {
    case SET_UP:
      SetUpPath(ctx, r);
      break;
    case WAIT_MODULE:
      r->elapsedTicks = now - r->pathStart;
      run->elapsed = static_cast<int32_t>(r->elapsedTicks / 100);
      if (r->status[0] == EFT_MODULE_READY) {
        if (!SendLetterTwice('1', 100)) {
          Log("EFT Run Error 6", 2);
          SetEnd(r, 0x11FF);
          break;
        }
        // The clock restarts here, so the wait for the high voltage does not count as test time.
        r->pathStart = now;
        r->elapsedTicks = 0;
        run->elapsed = 0;
        run->state = RUNNING;
      } else if (r->status[0] > EFT_MODULE_READY) {
        Log("EFT Run Error 7", 2);
        LogF(2, "%s %d", "EFT Run Error 7.1 Error", r->status[1]);
        LogF(2, "%s %d", "EFT Run Error 7.2 State", r->status[0]);
        SetEnd(r, 0x11FF);
      } else if (r->elapsedTicks > READY_TICKS) {
        Log("EFT Run Error 8", 2);
        SetEnd(r, 0x01FF);
      }
      break;
    case RUNNING:
      // The elapsed time stands still while the generator is held.
      if (run->hold) {
        // The first held pass only notes the time, and each later one adds the ticks since the
        // pass before. Held passes at 1500 and 1600 add 100, so with a start at 1000 the elapsed
        // time at 1700 is 600 ticks.
        if (r->holdStart != 0) r->holdTotal += now - r->holdStart;
        r->holdStart = now;
      } else {
        r->holdStart = 0;
      }
      r->elapsedTicks = now - r->pathStart - r->holdTotal;
      if (r->status[0] == EFT_MODULE_PATH_DONE) {
        // When the module reports the end first, the time is set to the full test time, so the
        // screen and the result show a complete path.
        run->elapsed = r->testTime;
        run->state = PATH_END;
      } else if (r->trigger == EFT_TRIGGER_AUTO) {
        run->elapsed = static_cast<int32_t>(r->elapsedTicks / 100);
        // The ramp is computed from the elapsed time, so that must be updated first.
        EftRunRampIncrement(r);
        ShowValues(ctx, r);
        if (run->elapsed >= r->testTime) run->state = PATH_END;
      } else {
        run->elapsed = 0;
        // In manual mode one repetition time passes after each start or trigger before the next
        // TRIG is asked for. With 100 ms that is 10 ticks.
        if (static_cast<int64_t>(r->elapsedTicks) * 10 >= r->repetition) {
          run->state = WAIT_TRIGGER;
          r->triggerWait = now;
          r->holdTotal = 0;
          InterfaceSetLed(LED_TRIG, '1');
          InterfaceSendLeds(OUTPUT_BOTH);
        }
      }
      break;
    case WAIT_TRIGGER:
      if (r->status[0] == EFT_MODULE_PATH_DONE) {
        InterfaceSetLed(LED_TRIG, '0');
        InterfaceSendLeds(OUTPUT_BOTH);
        run->elapsed = r->testTime;
        run->state = PATH_END;
      } else if (run->trig) {
        if (!SendLetter('T')) {
          Log("EFT Run Error 9", 2);  // tried again on the next pass while TRIG stays pressed
        } else {
          // Cleared only after the module took the letter, so one press gives one trigger.
          run->trig = 0;
          InterfaceSetLed(LED_TRIG, '0');
          InterfaceSendLeds(OUTPUT_BOTH);
          r->pathStart = now;
          r->elapsedTicks = 0;
          r->holdTotal = 0;
          run->elapsed = 0;
          run->state = RUNNING;
        }
      } else if (now - r->triggerWait > TRIGGER_TICKS) {
        Log("EFT Run Error 10", 2);
        SetEnd(r, 0x08FE);
        // The low byte is 0xFE, which the 0xFF test in NextPath does not catch, so the code is
        // recorded as a failure as well.
        run->failure = 0x08FE;
      }
      break;
    default:
      break;
  }
  return run->state == PATH_END ? 1 : 0;
}

int NextPath(ControllerContext*, RunRecord* run) {
  EftRunRecord* r = Eft(run);
  // A code ending in 0xFF and an emergency stop end the whole run; other endings go on while the
  // list has paths left.
  if ((run->endCode & 0xFF) == 0xFF || run->endCode == RUN_END_EMERGENCY) return 0;
  if (!CouplingNextPosition(&r->couplings)) return 0;
  // The end row of the path just done closes its rows; the next path's heading opens its own.
  EftRunLogTestEnd(r);
  // The module is stopped and its status refreshed, so that the next wait does not act on the
  // state left by the path just done.
  SendLetterTwice('0', 200);
  PlatformSleepMs(200);
  ReadStatus(r);
  PlatformSleepMs(100);
  run->state = SET_UP;
  return 1;
}

int Key(ControllerContext* ctx, RunRecord* run, int key) {
  EftRunRecord* r = Eft(run);
  switch (key) {
    case KEY_F6: SendLetter('H'); break;
    case KEY_N: ModifyCoupling(ctx, r, COUPLING_N); break;
    case KEY_PE: ModifyCoupling(ctx, r, COUPLING_PE); break;
    case KEY_L: ModifyCoupling(ctx, r, COUPLING_L); break;
    case KEY_IMP_OUT: ModifyCoupling(ctx, r, COUPLING_IMPULSE_OUT); break;
    case KEY_MINUS:
    case KEY_PLUS: {
      // One step is one percent in whole volts: 1000 V goes to 1010 or 990, and 250 V to 252 or
      // 248. RunLiveChange gets the peak row with its permission and rate limiter.
      const int32_t peak = RunCopyValue(&r->peakCopy);
      RunLiveChange(ctx, run, LIVE[LIVE_PEAK], key == KEY_PLUS ? peak + peak / 100 : peak - peak / 100);
      break;
    }
    default: break;
  }
  return 1;
}

int Edit(ControllerContext* ctx, RunRecord* run) { return RunLiveEdit(ctx, run, LIVE); }

int Refresh(ControllerContext* ctx, RunRecord* run, int first) {
  EftRunRecord* r = Eft(run);
  const int32_t shown = RunShownSeconds(run->elapsed, r->testTime);
  const bool automatic = r->trigger == EFT_TRIGGER_AUTO;
  char text[24];
  if (first) {
    // The menu is loaded first, as the texts and bindings below are set on its fields.
    GetMenuLcd(ctx);
    if (!automatic) RunFieldShow(ctx, F_REPETITION, 0);
    Format(text, sizeof text, "%4dms", r->repetition);
    RunFieldText(ctx, F_REPETITION, text);
    Format(text, sizeof text, "%5ds", shown);
    RunFieldText(ctx, F_SECONDS, text);
    RunFieldBind(ctx, F_POLARITY, &r->polarityCopy, "Polarity", 0, 0, 8, 4, 0, EftStringGetHL(2));
    RunFieldBind(ctx, F_PEAK, &r->peakCopy, "Vpeak", 2, 4, 10, 4, 4, EftStringGetHL(1));
    RunFieldBind(ctx, F_FREQUENCY, &r->frequencyCopy, "Spike Freq:", 22, 3, 33, 3, 4, EftStringGetHL(4));
    // During a frequency ramp the burst follows from the number of spikes, so the burst setting is
    // not bound to its field.
    if (r->ramp.kind != RAMP_SPIKE_FREQUENCY)
      RunFieldBind(ctx, F_BURST, &r->burstCopy, "Burst Dur.:", 22, 4, 34, 4, 4, EftStringGetHL(5));
    RunFieldBind(ctx, F_ANGLE, &r->angleCopy, "Syncro Deg:", 22, 5, 36, 5, 3, EftStringGetHL(6));
  }
  int resultChanged = 0;
  if (ctx->flags & FLAG_REMOTE) {
    RunFieldShow(ctx, F_RESULT, 0);
  } else {
    RunFieldShow(ctx, F_RESULT, 1);
    resultChanged = RunFieldText(ctx, F_RESULT, run->state == WAIT_TRIGGER ? "man TRIG " : RunResultWord(run->endCode));
  }
  RunFieldShow(ctx, F_BAR, 0);
  RunFieldShow(ctx, F_STATUS, 1);
  switch (run->state) {
    case SET_UP:
    case WAIT_MODULE: RunFieldText(ctx, F_STATUS, "...Wait HV..."); break;
    case WAIT_TRIGGER: RunFieldText(ctx, F_STATUS, "->press TRIG "); break;
    case PATH_END: RunFieldText(ctx, F_STATUS, "-End Process-"); break;
    default:
      if (!automatic) {
        RunFieldText(ctx, F_STATUS, "In Process...");
      } else if (run->hold) {
        RunFieldText(ctx, F_STATUS, "   ...Hold...");
      } else {
        RunFieldShow(ctx, F_BAR, 1);
        RunFieldShow(ctx, F_STATUS, 0);
        RunField(ctx, F_BAR)->extra = RunProgress(shown, r->testTime);
      }
      break;
  }
  RunFieldShow(ctx, F_SECONDS, automatic ? 1 : 0);
  Format(text, sizeof text, "%5ds", shown);
  RunFieldText(ctx, F_SECONDS, text);
  // Relies on the arrow fields and the arrows array having the same order.
  for (int i = 0; i < 4; ++i) {
    Format(text, sizeof text, "%c", r->arrows[i]);
    RunFieldText(ctx, F_ARROW_PEAK + i, text);
  }
  if (first) {
    static constexpr int KEEP[] = {F_REPETITION};
    RunScreenFirstSend(ctx, KEEP, 1);
    return 1;
  }
  // The order matters: the first three go through RunScreenRefresh and the loop sends the four
  // arrows from index 3. A new field needs both counts adjusted.
  static constexpr int LIVE_FIELDS[] = {F_SECONDS, F_BAR, F_STATUS, F_ARROW_PEAK, F_ARROW_FREQUENCY, F_ARROW_BURST,
                                        F_ARROW_ANGLE};
  RunScreenRefresh(ctx, LIVE_FIELDS, 3);
  // The result field is sent only when its text has changed.
  if (resultChanged) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, F_RESULT - 1);
  for (int i = 3; i < 7; ++i) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, LIVE_FIELDS[i] - 1);
  return 1;
}

int RemoteValues(const RunRecord* run, RunRemoteValues* values) {
  *values = RunRemoteValues{0, 0, Eft(run)->angle, 0, 0};
  return 1;
}

int LogResult(RunRecord* run) {
  CopyResult(Eft(run));
  return 1;
}
int LogFailed(RunRecord* run, const char*) { return EftRunLogFailedLine(Eft(run)); }
int LogMark(RunRecord* run) { return EftRunLogMarkLine(Eft(run)); }
int LogEnd(RunRecord* run) {
  // The self-test step wrote the end row already.
  if (run->running == 2) return 1;
  return EftRunLogTestEnd(Eft(run));
}

int End(RunRecord* run) {
  // Leaves the coupling unit with no conductor selected, however the run ended.
  if (Eft(run)->couplings.mode == COUPLING_MODE_CDN_3PHASE) {
    CouplingUnit(2, 0);
    CouplingUnit(3, 0);
  }
  PlatformSleepMs(10);
  return 1;
}

int SelfTestStep(RunRecord* run) {
  EftRunRecord* r = Eft(run);
  // Acts only during the burst self-test, and not once an ending with the low byte 0xFF is set.
  if (!TestFctEftRunning() || (run->endCode & 0xFF) == 0xFF) return 1;
  SendLetter('S');
  PlatformSleepMs(200);
  ReadStatus(r);
  if (r->status[1] == 10) {
    run->endCode = 0x18FF;
    LogF(2, "%s %d", "EFT Run Error 11", r->status[1]);
    EftRunLogTestEnd(r);
    // The value 2 tells LogEnd that the end row is already written, so it is not written twice.
    run->running = 2;
  }
  return 1;
}

// Declared ahead because the hook table below needs its address.
int GetResults(ControllerContext* ctx, RunRecord* run);

const RunMode EFT_RUN_MODE = {
    .name = "EFT Run",
    .runningMenu = EFT_MENU_RUNNING,
    .resultMenu = EFT_MENU_RESULT,
    .firstMenu = EFT_MENU_MAIN1,
    .stRule = 1,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = ModuleStop,
    .moduleStatus = ModuleStatus,
    .step = Step,
    .nextPath = NextPath,
    .key = Key,
    .edit = Edit,
    .refresh = Refresh,
    .remoteValues = RemoteValues,
    .logResult = LogResult,
    .logFailed = LogFailed,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = End,
    .selfTestStep = SelfTestStep,
    .results = GetResults,
    .ignoredKeys = 0,
};

// The result screen from the result block.
int GetResults(ControllerContext* ctx, RunRecord* run) {
  // Reads the result block and not the values in force, so the path kept by CopyResult is shown
  // even if later paths ran.
  const EftRunRecord* r = Eft(run);
  char text[32];
  if (const char* heading = RunResultHeading(r->result.endCode)) RunFieldText(ctx, 1, heading);
  Format(text, sizeof text, "%+5dV", r->result.peak);
  RunFieldText(ctx, 2, text);
  Format(text, sizeof text, "%5ds", r->result.elapsed);
  RunFieldText(ctx, 3, text);
  Format(text, sizeof text, "%2d", r->result.path);
  RunFieldText(ctx, 4, text);
  // Tenths of a kilohertz split into whole and decimal digit: 50 is shown as 5.0kHz.
  Format(text, sizeof text, "%4d.%1dkHz", r->result.frequency / 10, r->result.frequency % 10);
  RunFieldText(ctx, 5, text);
  Format(text, sizeof text, "%5.2fms", r->result.burst / 1000.0);
  RunFieldText(ctx, 6, text);
  return 1;
}

}  // namespace

int32_t EftSignedPeak(int32_t peak, int32_t polarity) { return polarity == 2 ? -peak : peak; }

int EftRunInit(EftRunRecord* r, ControllerContext* ctx) {
  CopyParameter(&r->peakCopy, EFT_PEAK);
  CopyParameter(&r->polarityCopy, EFT_POLARITY);
  // From here on the polarity is 2 for negative and 1 for anything else.
  r->polarity = RunCopyValue(&r->polarityCopy) == 2 ? 2 : 1;
  // The copy shows signs instead of words. Its value is set again after the exchange, so that it
  // belongs to the new list.
  r->polarityCopy.choices = "+\t-";
  VariableSetIntValue(&r->polarityCopy, r->polarity);
  CopyParameter(&r->frequencyCopy, EFT_SPIKE_FREQ);
  CopyParameter(&r->burstCopy, EFT_BURST);
  CopyParameter(&r->angleCopy, EFT_SYNC_ANGLE);

  r->trigger = Position(EFT_TRIGGER) == EFT_TRIGGER_MAN ? EFT_TRIGGER_MAN : EFT_TRIGGER_AUTO;
  r->repetition = r->trigger == EFT_TRIGGER_AUTO ? Value(EFT_REPETITION) : MANUAL_REPETITION;
  r->random = Position(EFT_RANDOM);
  r->peak = Value(EFT_PEAK);
  r->testTime = Value(EFT_TEST_TIME);
  r->frequency = Value(EFT_SPIKE_FREQ);
  r->burst = Value(EFT_BURST);
  // The number of bursts in the test time: 60 s at 300 ms gives 200. The division is skipped for a
  // repetition of zero.
  r->bursts = r->repetition > 0 ? static_cast<int32_t>(static_cast<int64_t>(r->testTime) * 1000 / r->repetition) : 0;
  // "Action if FAILED" and "Beep on FAIL" are read by the run loop; with a manual trigger a failure never
  // ends the run.
  r->run.failContinues = r->trigger == EFT_TRIGGER_MAN ? 1 : 0;

  GetCoupling(r);
  const bool power = Position(EFT_SYNC) == EFT_SYNC_POWER;
  r->syncMode = power ? 2 : 1;
  r->angle = power ? Value(EFT_SYNC_ANGLE) : 0;
  // Must follow the assignments above, because it reads the trigger and replaces the ramped value
  // by its start.
  Ramp(r);

  // The screen copies are brought in line with the values in force, which the ramp may just have
  // moved.
  RunCopySet(&r->peakCopy, r->peak);
  RunCopySet(&r->frequencyCopy, r->frequency);
  RunCopySet(&r->burstCopy, r->burst);
  RunCopySet(&r->angleCopy, r->angle);
  // Five bytes: four blanks, one for each arrow, and the terminator.
  memcpy(r->arrows, "    ", 5);
  ctx->menu = EFT_MENU_RUNNING;
  // Starts as completed on path 1, so that CopyResult accepts the first real result.
  r->result = {RUN_END_COMPLETED, EftSignedPeak(r->peak, r->polarity), 0, 1, r->frequency, r->burst};
  r->couplings.position = 0;
  // Comes last, since it needs the repetition, burst, synchronisation and path list prepared
  // above.
  return Check(r);
}

int EftRunRampIncrement(EftRunRecord* r) {
  const RampRecord& ramp = r->ramp;
  if (ramp.kind == RAMP_NONE) return 1;
  const int64_t t = r->run.elapsed;
  int64_t value = ramp.start;
  // Computed from the start each time, so late or skipped passes add no error. From 1000 V to 2000
  // V in 20 s, second 5 gives 1000 + 1000 * 5 / 20 = 1250 V. A duration of zero keeps the start
  // value.
  if (ramp.step > 0) value += (static_cast<int64_t>(ramp.stop) - ramp.start) * t / ramp.step;
  char arrow;
  if (ramp.start < ramp.stop) {
    // The arrow is blanked only once the value has passed the stop; exactly at the stop it still
    // shows. Beyond that the value is held at the stop.
    arrow = value > ramp.stop ? ' ' : ARROW_UP;
    if (value > ramp.stop) value = ramp.stop;
  } else {
    arrow = value < ramp.stop ? ' ' : ARROW_DOWN;
    if (value < ramp.stop) value = ramp.stop;
  }
  const int32_t v = static_cast<int32_t>(value);
  switch (ramp.kind) {
    case RAMP_SYNCHRO_ANGLE: r->angle = v; r->arrows[3] = arrow; break;
    case RAMP_SPIKE_FREQUENCY: r->frequency = v; r->arrows[1] = arrow; break;
    case RAMP_BURST_DURATION: r->burst = v; r->arrows[2] = arrow; break;
    case RAMP_PEAK_VOLTAGE:
      // The shown peak is negative with the negative polarity: its arrow turns.
      if (r->polarity == 2 && arrow != ' ') arrow = arrow == ARROW_UP ? ARROW_DOWN : ARROW_UP;
      r->peak = v;
      r->arrows[0] = arrow;
      break;
    default: break;
  }
  return 1;
}

// Finds whole steps in degrees and seconds for the basis module's ramp. A change of 10 degrees in
// 4 s, where ToolsPGCD gives 2, becomes 5 degrees every 2 s; 4 degrees in 10 s becomes 2 degrees
// every 5 s.
void EftRunSyncroSteps(int32_t start, int32_t stop, int32_t time, int32_t* angleStep, int32_t* timeStep) {
  const int32_t d = std::abs(stop - start);
  const int32_t t = time > 0 ? time : 1;
  *angleStep = 1;
  *timeStep = 1;
  if (d == 0 || d == t) return;
  int32_t g = ToolsPGCD(d < t ? d : t, d < t ? t : d);
  // A divisor above 5 is dropped in favour of 1, which keeps the steps fine: 360 degrees in 20 s
  // becomes 18 degrees each second.
  if (g > 5 || g < 1) g = 1;
  if (d < t) {
    *angleStep = g;
    *timeStep = g * t / d > 0 ? g * t / d : 1;
  } else {
    *timeStep = g;
    *angleStep = g * d / t;
  }
}

void EftRunParameterRecord(const EftRunRecord* r, EftSendRecord* m) {
  *m = EftSendRecord{};
  m->command = 'V';
  int32_t moduleRamp = 0;
  // An angle ramp is sent as 0, because it runs in the basis module through SendSyncro.
  switch (r->ramp.kind) {
    case RAMP_PEAK_VOLTAGE: moduleRamp = 1; break;
    case RAMP_SPIKE_FREQUENCY: moduleRamp = 2; break;
    case RAMP_BURST_DURATION: moduleRamp = 3; break;
    default: break;
  }
  // The position of each value is the message layout. The path is read here, so a replaced
  // coupling takes effect with the next send.
  const int32_t values[EFT_SEND_VALUES] = {
      r->peak,       r->polarity, PathModuleCoupling(CouplingGetId(&r->couplings)),
      r->testTime,   r->repetition, r->burst,
      r->frequency,  r->random,   r->trigger,
      r->syncMode,   moduleRamp,  r->ramp.start,
      r->ramp.stop,  r->ramp.step, r->ramp.count};
  memcpy(m->values, values, sizeof values);
}

int EftRun(ControllerContext* ctx) {
  // Clearing the whole record keeps the state, ramp and hold times of the previous run out of this
  // one.
  EFT_RUN = EftRunRecord{};
  const int result = RunLoop(ctx, &EFT_RUN_MODE, &EFT_RUN.run);
  // The self-test gets the code without its low byte: 0x18FF becomes 0x1800.
  if (TestFctEftRunning()) TestFctEftError = EFT_RUN.run.endCode & ~0xFF;
  return result;
}
