// The running and result screens of the mains test runs, on the shared run pieces (modes/common/run.h):
// what they show alike beyond those (the status word with the wait for TRIG, a supply's voltage and
// frequency, the progress bar of run ticks) and the result block the result screen and the protocol show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

// The status word of a running screen: "man TRIG " while the run waits for TRIG, else the run's result word.
const char* MainsStatusWord(int32_t endCode, int waitingTrig);
// "%3dV %3dHz", or "%3dV  --Hz" without a frequency (9999).
void MainsVoltageText(char* text, size_t size, int32_t volts, int32_t frequency);
// A bar field's value (field counted from 1): part of whole in percent, 0 to 100; 1 when it changed.
int MainsFieldBar(ControllerContext* ctx, int field, int64_t part, int64_t whole);

// What the result screen and the protocol show of a run: the values at the recorded event.
struct MainsResult {
  int32_t endCode;  // RUN_END_COMPLETED until an event is recorded
  int32_t level;
  int32_t seconds;
  int32_t duration;
  int32_t begin;
  int32_t end;
};
// Stores now into block when the block still holds no event or now is an EUT failure (the failure is kept
// over later ends); 1 when stored.
int MainsCopyResult(MainsResult* block, const MainsResult& now);
