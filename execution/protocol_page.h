// The test protocol page: the switch that decides whether a run writes one, its head (identity, company,
// operator, date, environment and its evaluation), the shared parameter sections (coupling, ramp, EUT
// power) and the result that closes the page and hands it to the protocol list. The test modes write
// their own sections and rows between them and flush the page after every block.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/coupling.h"

// The page every run writes while it runs, relative to the working directory.
constexpr const char* PROTOCOL_PAGE = "ext/www/protocols/last_protocol.html";

// Set by the disk-space policy when the current test runs without a protocol; cleared by Run at every start.
extern int32_t TemporaryLogOff;
// Start time of the run ("%02d:%02d:%02d" of the panel's clock), printed in the result table.
extern char RunStartTime[20];

enum RampKind : int32_t {
  RAMP_NONE = 0,
  RAMP_SYNCHRO_ANGLE = 1,
  RAMP_SPIKE_FREQUENCY = 2,  // values in tenths of kHz
  RAMP_BURST_DURATION = 3,
  RAMP_DIP_DURATION = 4,
  RAMP_DIP_BEGIN = 5,
  RAMP_DIP_END = 6,
  RAMP_PEAK_VOLTAGE = 7,
  RAMP_POLARITY = 8,
  RAMP_LEVEL = 9,
};

struct RampRecord {
  int32_t kind;   // RampKind
  int32_t start;
  int32_t stop;
  int32_t step;   // the ramp time in seconds when count is 0
  int32_t count;  // pulses, spikes or dips per step
};

// 1 when protocols are written: "Create Protocols" at "yes" and TemporaryLogOff clear.
int RunLogIsOn();
// Each writer does nothing and returns 0 while protocols are off.
int RunLogHead(ControllerContext* ctx);
int RunLogParametersCoupling(const CouplingList* list);
int RunLogParametersRamp(const RampRecord* ramp);
int RunLogParametersPower();
// endCode is the RunEndCode: its low byte names the result.
int RunLogResult(ControllerContext* ctx, int32_t endCode);

// The protocol's own form for a mode's sections and rows: one text line (face arial, aligned left, size 2),
// a table over the page's width (centred, top-aligned, spacing and padding 1), a column of a width in %,
// and a column holding one text line.
void RunLogLine(char style, const char* text, const char* color = "black");
void RunLogTable();
void RunLogColumn(int width);
void RunLogTextColumn(int width, char style, const char* text, const char* color = "black");
