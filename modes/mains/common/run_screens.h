// The running and result screens of the mains test runs: the texts they share (the status word, the result
// title, a supply's voltage and frequency), the field texts a refresh fills, the send of the running
// screen (whole at the first refresh, then the top line and the listed fields), and the result block
// the result screen and the protocol show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

// The status word of a running screen: "man TRIG " while the run waits for TRIG, else by the end code's low
// byte ("o.k.     ", "ABORTED  ", "STOP     ", "FAILED   ").
const char* MainsStatusWord(int32_t endCode, int waitingTrig);
// The title of a result screen by the end code's low byte; null for one that keeps the menu's own.
const char* MainsResultTitle(int32_t endCode);
// "%3dV %3dHz", or "%3dV  --Hz" without a frequency (9999).
void MainsVoltageText(char* text, size_t size, int32_t volts, int32_t frequency);

// A display field of the current menu: its text (shown), or shown and hidden; nothing outside the list.
void MainsFieldText(ControllerContext* ctx, int index, const char* text);
void MainsFieldShow(ControllerContext* ctx, int index, int shown);
// A bar field's value (0 to 100, kept in range).
void MainsFieldBar(ControllerContext* ctx, int index, int64_t part, int64_t whole);

// The first send of a running screen: the whole menu to both outputs, the digit command "1" to the web
// mirror; the fields listed then lose their label column, so that later sends carry their values only.
void MainsRunScreenFirst(ControllerContext* ctx, const int* valuesOnly, int count);
// A later refresh: the top lines and the screen to both outputs, then the fields listed.
void MainsRunScreenUpdate(ControllerContext* ctx, const int* fields, int count);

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
