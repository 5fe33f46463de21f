// The surge run's set-up and messages: the run record filled from the parameters and the general settings
// with its readiness checks, the list of coupling paths, the ramp and the synchronisation, the "V" message of
// the surge module, the synchronisation message of the basis module and the coupling I/O commands of a
// three-phase path, the ramp step of each pulse, the measurement of a pulse against the EUT limits, and the
// result block.
#include "modes/impulse/surge/run.h"

#include <cstdlib>

#include "bus/drivers/coupling_io.h"
#include "core/general.h"
#include "core/log.h"
#include "execution/run.h"
#include "modes/impulse/surge/surge.h"
#include "platform/platform.h"

namespace {

// Prepares a surge run and carries it through its pulses. SurgeRunInit turns the parameters and
// general settings into a run record and says whether the run may start. The send functions then
// set the coupling and pass the record on as messages, SurgeRunRampIncrement moves the ramped
// value according to the pulse number, and SurgeRunGetMeas judges the pulse against the limits.
// SurgeRunCopyResult finally writes the end of the run into the result block. All of them share
// the SurgeRunRecord, so the set-up has to come first.
constexpr int COUPLING_IO_ADDRESS = 2;        // the pair of conductors of a three-phase path
constexpr int COUPLING_IO_SECOND_ADDRESS = 3;
// With the pause of 100 ms between tries, the waiting adds up to at most 600 ms besides the
// receive calls themselves.
constexpr int MEASUREMENT_TRIES = 7;
constexpr int32_t STEP_TIME_MAX = 999;
constexpr char ARROW_UP = static_cast<char>(0xA6);
constexpr char ARROW_DOWN = static_cast<char>(0xA7);

int Position(int id) { return VariableGetPositionInList(SurgeGetVariable(id), nullptr); }
int32_t Value(int id) { return SurgeGetVariable(id)->intValue; }
// A general setting that does not exist reads as 0, here and in SettingValue, so the set-up goes
// on without it.
int Setting(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetPositionInList(v, nullptr) : 0;
}
int32_t SettingValue(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? v->intValue : 0;
}

// The paths of each output in test order, with the switch that chooses each.
struct SurgePath {
  int32_t id;
  CouplingCode code;
};
// Each code is the union of its two conductors' bits, which lets SurgeRunModuleCoupling test the
// conductors one by one.
constexpr SurgePath EUT_POWER_PATHS[] = {{SURGE_PATH_LN, COUPLING_L | COUPLING_N},
                                         {SURGE_PATH_LPE, COUPLING_L | COUPLING_PE},
                                         {SURGE_PATH_NPE, COUPLING_N | COUPLING_PE}};
// One bit for each conductor: L1 0x10, L2 0x20, L3 0x40, N 0x80, PE 0x100. Path 315 is L1 with L3,
// so 0x10 + 0x40 = 0x50.
constexpr SurgePath CDN_PATHS[SURGE_CDN_PATHS] = {
    {314, 0x30}, {315, 0x50}, {316, 0x60}, {317, 0x90}, {318, 0xA0},
    {319, 0xC0}, {320, 0x110}, {321, 0x120}, {322, 0x140}, {323, 0x180},
};

// The two conductors of a three-phase path as the coupling I/O module takes them: the first in the low
// nibble (L1 1, L2 2, L3 4, N 8), the second in the high nibble (L2 1, L3 2, N 4, PE 8).
struct PairByte {
  CouplingCode code;
  int pair;
};
// Example: 0x50 is L1 with L3, so L1 gives 1 in the low nibble and L3 gives 2 in the high one,
// together 0x21. The nibbles number the conductors differently because L1 never comes second and
// PE never comes first.
constexpr PairByte PAIR_BYTES[] = {{0x30, 0x11}, {0x50, 0x21}, {0x60, 0x22}, {0x90, 0x41}, {0xA0, 0x42},
                                   {0xC0, 0x44}, {0x110, 0x81}, {0x120, 0x82}, {0x140, 0x84}, {0x180, 0x88}};

// The run changes its copies while it steps a ramp, and the operator's parameters stay as they
// were entered.
void CopyRecord(Variable* copy, int id) { *copy = *SurgeGetVariable(id); }

}  // namespace

CouplingCode SurgeRunPath(const SurgeRunRecord* run) { return CouplingGetId(&run->couplings); }

// Rebuilds the path list from the switches. If all switches of an output are off the list stays
// empty and the result is still 1; SurgeRunInit finds that by the count.
int SurgeRunGetCoupling(SurgeRunRecord* run) {
  CouplingInit(&run->couplings);
  run->doubled = SURGE_OFF;
  const int output = Position(SURGE_OUTPUT);
  const int32_t mode = output == SURGE_OUTPUT_EUT_POWER ? COUPLING_MODE_EUT_POWER
                       : output == SURGE_OUTPUT_CDN     ? COUPLING_MODE_CDN_3PHASE
                                                        : COUPLING_MODE_IMPULSE_OUT;
  CouplingSetMode(&run->couplings, nullptr, mode);
  // The direct output has no paths to choose, but it gets one entry so that the run can step
  // through the list as it does for the other outputs.
  if (mode == COUPLING_MODE_IMPULSE_OUT) {
    CouplingAddPosition(&run->couplings, COUPLING_IMPULSE_OUT);
    return 1;
  }
  if (mode == COUPLING_MODE_EUT_POWER) {
    for (const SurgePath& p : EUT_POWER_PATHS)
      if (Position(p.id) == SURGE_ON) CouplingAddPosition(&run->couplings, p.code);
    // The doubled peak exists only for this output; for the others it stays off whatever the
    // parameter says.
    run->doubled = Position(SURGE_DOUBLE_PEAK);
    return 1;
  }
  for (const SurgePath& p : CDN_PATHS)
    if (Position(p.id) == SURGE_ON) CouplingAddPosition(&run->couplings, p.code);
  return 1;
}

int SurgeRunSyncro(SurgeRunRecord* run) {
  run->sync = Position(SURGE_SYNC);
  // The angle counts only for synchronisation to the power or the output. Otherwise it is 0, so an
  // old entry does not reach the messages or the result.
  run->angle = run->sync == SURGE_SYNC_POWER || run->sync == SURGE_SYNC_OUTPUT ? Value(SURGE_SYNC_ANGLE) : 0;
  return 1;
}

// Must run after SurgeRunSyncro and after the polarity and peak are set: it reads the
// synchronisation and polarity and replaces the peak or angle by the ramp's start value. A ramp
// whose start equals its stop, or an angle ramp without synchronisation, is left out and the run
// keeps its constant values.
int SurgeRunRamp(SurgeRunRecord* run) {
  const int kind = Position(SURGE_RAMP_KIND);
  const int variant = kind == SURGE_RAMP_SYNC ? SURGE_VARIANT_ANGLE : SURGE_VARIANT_PEAK;
  const int32_t start = SurgeGetVariant(SURGE_RAMP_START, variant)->intValue;
  const int32_t stop = SurgeGetVariant(SURGE_RAMP_STOP, variant)->intValue;
  const int32_t step = SurgeGetVariant(SURGE_RAMP_STEP, variant)->intValue;
  const int32_t n = Value(SURGE_RAMP_PULSES);
  run->ramp = RampRecord{};
  if (kind == SURGE_RAMP_POLARITY) {
    // The polarity ramp starts from the chosen polarity. Its stop and step are carried along, but
    // the steps in SurgeRunRampIncrement do not use them.
    run->ramp = {RAMP_POLARITY, run->polarity, stop, step, n};
  } else if (kind == SURGE_RAMP_VPEAK && start != stop) {
    run->ramp = {RAMP_PEAK_VOLTAGE, start, stop, step, n};
    run->peak = start;
    VariableSetIntValue(&run->peakCopy, start);
  } else if (kind == SURGE_RAMP_SYNC && start != stop && run->sync != SURGE_SYNC_OFF) {
    run->ramp = {RAMP_SYNCHRO_ANGLE, start, stop, step, n};
    run->angle = start;
  }
  return 1;
}

// Sets the value for the pulse in run->pulse, so it is to be called once for each pulse. Pulse 1
// takes the start value; later steps stop exactly at the stop value. A peak ramp from 1000 to 2000
// by 300 gives 1000, 1300, 1600, 1900, 2000 and then stays at 2000.
int SurgeRunRampIncrement(SurgeRunRecord* run) {
  const RampRecord& r = run->ramp;
  const int32_t p = run->pulse;
  // With 5 pulses for each step the value moves on pulses 1, 6 and 11. The test of the count comes
  // first, so a count of 0 never reaches the remainder, and a count of 1 steps on every pulse.
  if (r.kind == RAMP_NONE || (r.count > 1 && p % r.count != 1)) return 1;
  const bool rising = r.start < r.stop;
  switch (r.kind) {
    case RAMP_SYNCHRO_ANGLE:
      if (p == 1) {
        run->angle = r.start;
      } else if (rising) {
        if (run->angle + r.step > r.stop) run->angle = r.stop;
        else { run->angle += r.step; run->angleArrow = ARROW_UP; }
      } else {
        if (run->angle - r.step < r.stop) run->angle = r.stop;
        else { run->angle -= r.step; run->angleArrow = ARROW_DOWN; }
      }
      break;
    case RAMP_POLARITY:
      if (p == 1) run->polarity = r.start;
      else run->polarity = run->polarity == SURGE_POSITIVE ? SURGE_NEGATIVE : SURGE_POSITIVE;
      VariableSetIntValue(&run->polarityCopy, run->polarity);
      break;
    case RAMP_PEAK_VOLTAGE: {
      if (run->doubled == SURGE_ON) break;  // the doubled peak keeps the peak in force
      const bool positive = run->polarity == SURGE_POSITIVE;
      if (p == 1) {
        run->peak = r.start;
      } else if (rising) {
        if (run->peak + r.step > r.stop) { run->peak = r.stop; run->peakArrow = ' '; }
        else { run->peak += r.step; run->peakArrow = positive ? ARROW_UP : ARROW_DOWN; }
      } else {
        if (run->peak - r.step < r.stop) { run->peak = r.stop; run->peakArrow = ' '; }
        else { run->peak -= r.step; run->peakArrow = positive ? ARROW_DOWN : ARROW_UP; }
      }
      VariableSetIntValue(&run->peakCopy, run->peak);
      break;
    }
    default: break;
  }
  return 1;
}

// Returns 1 if the run may start, otherwise the id of the not-ready menu to show. The record is
// filled completely in both cases.
int SurgeRunInit(SurgeRunRecord* run) {
  CopyRecord(&run->peakCopy, SURGE_PEAK);
  CopyRecord(&run->polarityCopy, SURGE_POLARITY);
  run->polarity = Position(SURGE_POLARITY);
  // The copy's list is "+", "-": it is set by position at once, so that nothing reads or checks the text of
  // the other list ("pos" is no entry of it, and a check would make a negative test positive).
  run->polarityCopy.choices = "+\t-";
  VariableSetIntValue(&run->polarityCopy, run->polarity);
  CopyRecord(&run->pulsesCopy, SURGE_PULSES);
  CopyRecord(&run->angleCopy, SURGE_SYNC_ANGLE);
  run->pendingPeak = run->pendingPolarity = 0;

  run->trigger = Position(SURGE_TRIGGER);
  const bool automatic = run->trigger == SURGE_TRIGGER_AUTO;
  run->repetition = automatic ? Value(SURGE_REPETITION) : 5;
  // 100 ticks for each unit of repetition, less 70: a repetition of 10 gives 930. Manual
  // triggering uses fixed values instead of the parameter.
  run->repetitionTicks = automatic ? run->repetition * 100 - 70 : 500;

  run->waveform = Position(SURGE_WAVEFORM);
  run->output = Position(SURGE_OUTPUT);
  run->peak = run->peakCopy.intValue;
  run->pulsesPerPath = Value(SURGE_PULSES);
  run->failAction = Setting(SETTING_FAIL_ACTION);
  run->voltageMax = SettingValue(SETTING_VPEAK_MAX);
  run->voltageMin = SettingValue(SETTING_VPEAK_MIN);
  run->currentMax = SettingValue(SETTING_IPEAK_MAX);
  run->currentMin = SettingValue(SETTING_IPEAK_MIN);
  run->beepFail = Setting(SETTING_BEEP_FAIL) == 1 ? 1 : 0;
  // Only automatic triggering beeps at the trigger, even if the setting is on.
  run->beepTrigger = Setting(SETTING_BEEP_TRIGGER) == 1 && automatic ? 1 : 0;

  SurgeRunGetCoupling(run);
  SurgeRunSyncro(run);
  // Last of the three, as it needs the synchronisation just set and may replace the peak. The base
  // and next values are therefore taken only after it; before it they would miss the ramp's start.
  SurgeRunRamp(run);
  run->basePeak = run->peak;
  VariableSetIntValue(&run->peakCopy, run->peak);
  VariableSetIntValue(&run->polarityCopy, run->polarity);
  run->nextPeak = run->peak;
  run->nextPolarity = run->polarity;

  run->peakArrow = run->angleArrow = ' ';
  run->screenState = 0;
  // Completed is also the mark that no other end has been recorded yet; SurgeRunCopyResult relies
  // on it.
  run->result[RESULT_END] = RUN_END_COMPLETED;
  run->result[RESULT_PEAK] = SurgeRunSignedPeak(run);
  run->result[RESULT_PULSE] = 1;
  run->result[RESULT_PATH] = 1;
  run->result[RESULT_MEASURED] = run->result[RESULT_CURRENT] = 0;
  run->result[RESULT_ANGLE] = run->angle;
  run->pulse = 1;

  const int repetitionOk = SurgeGetRepetitionLimit(nullptr, nullptr, 0);
  // The missing path is reported before the repetition, so with both at fault the coupling menu
  // comes first.
  if (run->couplings.count == 0) return SURGE_MENU_NO_PATH;
  if (!repetitionOk) return SURGE_MENU_REPETITION;
  return 1;
}

// The number the surge module knows a path by: 1 direct output, 2 L-N, 3 L-PE, 4 N-PE, and 0 for
// no known path. A three-phase path is 1 as well, because the coupling I/O module selects its
// conductors.
int SurgeRunModuleCoupling(const SurgeRunRecord* run) {
  if (run->output == SURGE_OUTPUT_CDN) return 1;
  const CouplingCode c = SurgeRunPath(run);
  if (c & COUPLING_IMPULSE_OUT) return 1;
  if ((c & COUPLING_L) && (c & COUPLING_N)) return 2;
  if ((c & COUPLING_L) && (c & COUPLING_PE)) return 3;
  if ((c & COUPLING_N) && (c & COUPLING_PE)) return 4;
  return 0;
}

// 0 means that the code is no three-phase path; the caller then leaves the conductors off.
int SurgeRunPairByte(CouplingCode code) {
  for (const PairByte& p : PAIR_BYTES)
    if (p.code == code) return p.pair;
  return 0;
}

int SurgeRunParameterMessage(const SurgeRunRecord* run, SurgeSendRecord* m) {
  static constexpr int32_t MODULE_RAMP[] = {0, 3, 0, 0, 0, 0, 0, 1, 2};  // by RampKind: none, angle, peak, polarity
  *m = SurgeSendRecord{};
  m->command = 'V';
  // Limits the index before the table is read: a kind outside the range goes out as no ramp.
  const int32_t kind = run->ramp.kind >= 0 && run->ramp.kind <= RAMP_POLARITY ? run->ramp.kind : 0;
  // The position in this list is the position in the message, so entries must not be moved. Peak
  // and polarity come from the next values, not from those in force.
  const int32_t values[SURGE_SEND_VALUES] = {
      SurgeWaveformValue2Voltage(run->waveform, run->nextPeak),
      run->nextPolarity,
      SurgeRunModuleCoupling(run),
      run->repetition,
      run->pulsesPerPath,
      run->trigger,
      run->sync,
      run->angle,
      MODULE_RAMP[kind],
      run->ramp.start,
      run->ramp.stop,
      run->ramp.step,
      run->ramp.count,
  };
  for (int i = 0; i < SURGE_SEND_VALUES; ++i) m->values[i] = values[i];
  return 1;
}

// Returns 0 if there is nothing to send, which holds for synchronisation off and for
// synchronisation to the output.
int SurgeRunSyncMessage(const SurgeRunRecord* run, BasisSendRecord* m) {
  *m = BasisSendRecord{};
  m->command = '1';
  if (run->sync == SURGE_SYNC_EXTERN) {
    m->chars[0] = '3';
    return 1;
  }
  if (run->sync != SURGE_SYNC_POWER) return 0;
  m->chars[0] = '1';
  m->values[0] = run->angle;
  if (run->ramp.kind == RAMP_SYNCHRO_ANGLE) {
    // Time between two angle steps: a repetition of 10 with 5 pulses gives 50, and 60 with 20
    // gives 1200, cut to 999. The product is formed in 64 bits so that it cannot overflow before
    // the limits apply.
    int64_t stepTime = static_cast<int64_t>(run->repetition) * run->ramp.count;
    stepTime = stepTime < 1 ? 1 : stepTime > STEP_TIME_MAX ? STEP_TIME_MAX : stepTime;
    m->values[1] = 1;
    m->values[2] = run->ramp.start;
    m->values[3] = run->ramp.stop;
    m->values[4] = run->ramp.step;
    m->values[5] = static_cast<int32_t>(stepTime);
  }
  return 1;
}

// Both addresses are cleared, though a path sets only the first.
void SurgeRunCouplingReset() {
  ECMSendValue(COUPLING_IO_ADDRESS, 0, 0);
  ECMSendValue(COUPLING_IO_SECOND_ADDRESS, 0, 0);
}

int SurgeRunSendParameters(SurgeRunRecord* run, int withCoupling) {
  if (withCoupling && run->output == SURGE_OUTPUT_CDN) {
    // The old conductors are switched off and given 100 ms before the new pair is switched on, so
    // two paths are not asked for at once. The second pause lets the pair settle before the surge
    // module gets its parameters.
    SurgeRunCouplingReset();
    PlatformSleepMs(100);
    const int pair = SurgeRunPairByte(SurgeRunPath(run));
    if (pair != 0) ECMSendValue(COUPLING_IO_ADDRESS, 0, pair);
    PlatformSleepMs(50);
  }
  // For a three-phase path the LEDs show the direct output, matching the coupling number sent to
  // the surge module.
  if (withCoupling)
    RunLedsChangeCoupling(static_cast<int32_t>(run->output == SURGE_OUTPUT_CDN ? COUPLING_IMPULSE_OUT : SurgeRunPath(run)));
  SurgeSendRecord m;
  SurgeRunParameterMessage(run, &m);
  // A failed transmission is repeated once after a pause, and the second result is what the caller
  // gets. The synchronisation and the start work the same way with shorter pauses.
  if (SurgeModuleP3Send(&m)) return 1;
  PlatformSleepMs(400);
  return SurgeModuleP3Send(&m);
}

int SurgeRunSendSyncro(SurgeRunRecord* run) {
  BasisSendRecord m;
  // Having nothing to send counts as success.
  if (!SurgeRunSyncMessage(run, &m)) return 1;
  if (BasisModuleP3Send(&m)) return 1;
  PlatformSleepMs(100);
  return BasisModuleP3Send(&m);
}

int SurgeRunStartTest() {
  if (SurgeModuleSendType('1', 0)) return 1;
  PlatformSleepMs(200);
  return SurgeModuleSendType('1', 0);
}

// Judges one pulse and stores it with the sign of the polarity. Returns 0 within the limits,
// otherwise the code of the first limit broken.
int32_t SurgeRunTakeMeasurement(SurgeRunRecord* run, int32_t volts, int32_t amperes) {
  volts = std::abs(volts) > SURGE_PEAK_MAX ? SURGE_PEAK_MAX : std::abs(volts);
  amperes = std::abs(amperes) > SURGE_PEAK_MAX ? SURGE_PEAK_MAX : std::abs(amperes);
  // The EUT limits are peak voltages: every waveform is compared in volts of the generator's peak, also the
  // field waveforms, whose measured value is then kept as the field it gives.
  int32_t code = 0;
  // A value equal to a limit passes. Voltage is checked before current, so a pulse that breaks
  // both is reported for its voltage: with limits of 900 and 1100, a peak of 1150 is too high
  // whatever the current was.
  if (volts > run->voltageMax) code = SURGE_END_PEAK_HIGH;
  else if (volts < run->voltageMin) code = SURGE_END_PEAK_LOW;
  else if (amperes > run->currentMax) code = SURGE_END_CURRENT_HIGH;
  else if (amperes < run->currentMin) code = SURGE_END_CURRENT_LOW;
  const int32_t sign = run->polarity == SURGE_NEGATIVE ? -1 : 1;
  run->measuredPeak = sign * SurgeWaveformVoltage2Value(run->waveform, volts);
  run->measuredCurrent = sign * amperes;
  SurgeSetPeak(run->measuredPeak, run->measuredCurrent);
  return code;
}

// Returns 0 for a pulse within the limits, 1 for a broken limit and 2 if no measurement came. The
// two outputs are written only with result 1 and may be null.
int SurgeRunGetMeas(SurgeRunRecord* run, int32_t* measured, int32_t* limit) {
  int32_t values[SURGE_RECEIVE_VALUES] = {0, 0};
  bool received = false;
  for (int i = 0; i < MEASUREMENT_TRIES && !received; ++i) {
    if (i > 0) PlatformSleepMs(100);
    received = SurgeModuleP3Receive(values) == 1;
    if (!received) Log("No Reception (SurgeModuleP3Receive)", 2);
  }
  // Also called without a reception, so that the measured values in the record are not those of an
  // earlier pulse. The code is then ignored.
  const int32_t code = SurgeRunTakeMeasurement(run, values[0], values[1]);
  if (!received) {
    // A pulse without its measurement is no evidence of a pass, nor of a failed EUT: the bus failed.
    Log("Surge Run: no measurement", 2);
    run->endCode = SURGE_END_NO_STATUS;
    return 2;
  }
  if (code == 0) return 0;
  run->endCode = code;
  const bool voltage = code == SURGE_END_PEAK_HIGH || code == SURGE_END_PEAK_LOW;
  if (measured != nullptr) *measured = voltage ? std::abs(run->measuredPeak) : std::abs(run->measuredCurrent);
  if (limit != nullptr)
    *limit = code == SURGE_END_PEAK_HIGH  ? run->voltageMax
             : code == SURGE_END_PEAK_LOW ? run->voltageMin
             : code == SURGE_END_CURRENT_HIGH ? run->currentMax
                                              : run->currentMin;
  return 1;
}

int SurgeRunCopyResult(SurgeRunRecord* run) {
  // The first end other than completed stays, except that a failed EUT may still replace it. Only
  // the low byte is compared, so the end code can carry the exact limit in its higher bits.
  // Returns 0 if the block was left alone.
  if (run->result[RESULT_END] != RUN_END_COMPLETED && (run->endCode & 0xFF) != RUN_END_EUT_FAILED) return 0;
  run->result[RESULT_END] = run->endCode;
  run->result[RESULT_PEAK] = SurgeRunSignedPeak(run);
  run->result[RESULT_PULSE] = run->pulse;
  // The path the run ended in: the last one once the position has passed it.
  const int32_t position = CouplingGetPosition(&run->couplings);
  // With 3 paths and a position of 4 after the last one, path 3 is recorded.
  run->result[RESULT_PATH] = position > run->couplings.count ? run->couplings.count : position;
  run->result[RESULT_MEASURED] = run->measuredPeak;
  run->result[RESULT_CURRENT] = run->measuredCurrent;
  run->result[RESULT_ANGLE] = run->angle;
  return 1;
}

// Turns a reason number into the run's error code. Reasons 5, 6, 9 and 11 share one code and
// cannot be told apart afterwards; a number not listed, 0 included, gives 0x10.
int32_t SurgeRunErrorReason(int32_t reason) {
  switch (reason) {
    case 1: return 0x0B;
    case 2: return 0x01;
    case 3: return 0x12;
    case 4: return 0x02;
    case 5: case 6: case 9: case 11: return 0x04;
    case 7: return 0x15;
    case 8: return 0x14;
    case 10: return 0x07;
    case 12: return 0x13;
    default: return 0x10;
  }
}
