// The surge run's record and the operations its parts share: the set-up and the module messages
// (messages.cpp), the loop, supervision, keys and screens (run.cpp), and the protocol rows (protocol.cpp).
// Only the surge folder includes this.
#pragma once

#include <cstdint>

#include "bus/basis.h"
#include "bus/drivers/modules.h"
#include "core/context.h"
#include "core/coupling.h"
#include "core/variable.h"
#include "execution/protocol_page.h"
#include "execution/run_loop.h"

// States of the path state machine: start of a path, values of the next pulse, waiting for the repetition,
// for the manual trigger, for the pulse, end.
enum SurgeRunState : int32_t {
  SURGE_STATE_PATH = 0, SURGE_STATE_NEXT = 1, SURGE_STATE_REPETITION = 3, SURGE_STATE_MANUAL = 4,
  SURGE_STATE_PULSE = 5, SURGE_STATE_END = 6,
};

// The result block: what the result screen and the protocol show of the run's ending.
enum SurgeResultField { RESULT_END, RESULT_PEAK, RESULT_PULSE, RESULT_PATH, RESULT_MEASURED, RESULT_CURRENT,
                        RESULT_ANGLE, RESULT_FIELDS };

// End codes of the surge run beyond the shared ones.
enum SurgeRunEndCode : int32_t {
  SURGE_END_PEAK_HIGH = 0x1FE, SURGE_END_PEAK_LOW = 0x2FE, SURGE_END_CURRENT_HIGH = 0x3FE,
  SURGE_END_CURRENT_LOW = 0x4FE, SURGE_END_NO_TRIGGER = 0x8FE, SURGE_END_NO_PULSE = 0x4FF,
  SURGE_END_BASIS_ERROR = 0xBFF, SURGE_END_NOT_ACCEPTED = 0x10FF, SURGE_END_SYNC_REFUSED = 0xFFF,
  SURGE_END_NO_STATUS = 0x14FF,
};

struct SurgeRunRecord : RunRecord {
  int32_t waitTime;        // ticks of the current wait; repetition x 100 right after a pulse
  int32_t mark;            // F5: the next value row says "Mark "
  int32_t pulseFlag;       // the module fired a pulse, or TRIG while waiting for the manual trigger
  int32_t missingStatus;   // surge status requests in a row without an answer
  Variable peakCopy;       // the running screen's editable copies
  Variable polarityCopy;   // list "+", "-"
  Variable pulsesCopy;
  Variable angleCopy;
  int32_t peak;            // in force: field value for the field waveforms
  int32_t nextPeak;        // what the module has: the peak of the next pulse (a live change waits here)
  int32_t nextPolarity;
  int32_t basePeak;        // before the doubling on the paths to PE
  int32_t polarity;        // SurgePolarity
  int32_t sync;            // SurgeSync
  int32_t angle;
  int32_t pulse;           // within the path, from 1
  int32_t trigger;         // SurgeTrigger
  char peakArrow, angleArrow;
  int32_t screenState;     // 0 not sent, 1 sent once, 2 in use
  int32_t pendingPeak, pendingPolarity;
  int32_t measuredPeak, measuredCurrent;  // signed by the polarity
  int32_t pulsesPerPath;
  int32_t voltageMax, voltageMin, currentMax, currentMin;  // the EUT limits (V, A)
  int32_t repetition, repetitionTicks;
  int32_t failAction;      // 1 "Protocol", 2 "Next Setup", 3 "Stop RUN"
  int32_t waveform;        // SurgeWaveform
  int32_t output;          // SurgeOutput
  int32_t beepFail, beepTrigger;
  int32_t doubled;         // SurgeOnOff of "2*V-peak", off outside "EUT-Power"
  int32_t result[RESULT_FIELDS];
  CouplingList couplings;
  RampRecord ramp;
  // Beside the record's own fields: the state timer, the last module status, whether an EUT failure came
  // since the last value row, and whether the last stop message got through.
  uint32_t stateStart;
  int32_t status[SURGE_STATUS_VALUES];
  int32_t failedSinceRow;
  int32_t stopped;
  int32_t begun;  // the set-up let the run start
};

// messages.cpp
// Fills the record and checks readiness: 1 the run may start, or the not-ready menu (307, 308).
int SurgeRunInit(SurgeRunRecord* run);
int SurgeRunGetCoupling(SurgeRunRecord* run);
int SurgeRunSyncro(SurgeRunRecord* run);
int SurgeRunRamp(SurgeRunRecord* run);
// One ramp step for the current pulse number: a step at pulses 1, n + 1, 2n + 1 of each path.
int SurgeRunRampIncrement(SurgeRunRecord* run);
// The code of the current path (0 past the last).
CouplingCode SurgeRunPath(const SurgeRunRecord* run);
// The messages of a path, built from the record: "V" for the surge module, the synchronisation for the basis
// module (0: nothing is sent), the coupling I/O pair byte of a three-phase path (0: none).
int SurgeRunParameterMessage(const SurgeRunRecord* run, SurgeSendRecord* message);
int SurgeRunSyncMessage(const SurgeRunRecord* run, BasisSendRecord* message);
int SurgeRunModuleCoupling(const SurgeRunRecord* run);
int SurgeRunPairByte(CouplingCode code);
int SurgeRunSendParameters(SurgeRunRecord* run, int withCoupling);
int SurgeRunSendSyncro(SurgeRunRecord* run);
int SurgeRunStartTest();
// The measurement of the last pulse: 1 when an EUT limit was crossed (end code set, the value and the limit
// into measured and limit when given), 2 when no measurement came (end code set: a communication error).
int SurgeRunGetMeas(SurgeRunRecord* run, int32_t* measured, int32_t* limit);
// Takes the measured peaks (generator volts and amperes, magnitudes) into the record and checks the limits;
// the end code of the first limit crossed, or 0.
int32_t SurgeRunTakeMeasurement(SurgeRunRecord* run, int32_t volts, int32_t amperes);
int SurgeRunCopyResult(SurgeRunRecord* run);
// The high byte of the end code a surge module error reason gives.
int32_t SurgeRunErrorReason(int32_t reason);
// The coupling I/O module back to no path (end of a three-phase run).
void SurgeRunCouplingReset();

// run.cpp
// The peak in force signed by the polarity in force.
int32_t SurgeRunSignedPeak(const SurgeRunRecord* run);
// The unit text of the peak copy.
const char* SurgeRunUnit(const SurgeRunRecord* run);

// protocol.cpp
int SurgeRunLogParameters(SurgeRunRecord* run);
int SurgeRunLogCouplingLine(SurgeRunRecord* run);
int SurgeRunLogValueLine(SurgeRunRecord* run);
int SurgeRunLogModifyPeak(SurgeRunRecord* run);
int SurgeRunLogModifyPolarity(SurgeRunRecord* run);
int SurgeRunLogModifyCoupling(SurgeRunRecord* run);
