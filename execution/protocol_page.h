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
// timed: the ramp runs over a time (step holds the ramp time in seconds, count the spikes per burst of a
// spike-frequency ramp) rather than in steps of count pulses.
int RunLogParametersRamp(const RampRecord* ramp, int timed = 0);
int RunLogParametersPower();
// endCode is the RunEndCode: its low byte names the result.
int RunLogResult(ControllerContext* ctx, int32_t endCode);

// The row pattern of the modes' own sections and rows: tables of the protocol's form (centred, 100 %,
// spacing and padding 1), cells of one text line each (arial, size 2, left; black when no colour is given).
// Each writer does nothing while protocols are off. A path's rows go into a table of their own that its
// heading opens and its end row closes; a heading or end row that finds the page otherwise keeps it well
// formed (an open path table is closed before the next heading, an end row without one opens it).
struct RunLogCell {
  int width;          // percent of the row
  const char* text;   // the system's own text (a text from outside is escaped before)
  const char* color;  // null: black
  char style;         // 'B', 'I', 'U' or 0
};
void RunLogTableBegin();
void RunLogLine(char style, const char* text, const char* color = nullptr);
void RunLogColumnBegin(int width);
void RunLogColumnEnd();
// One row of cells.
void RunLogRow(const RunLogCell* cells, int count);
template <size_t N>
void RunLogRow(const RunLogCell (&cells)[N]) {
  RunLogRow(cells, static_cast<int>(N));
}
// "Test Results :" (the result table goes after it), a line break, the test time row ("Test-Time :" and the
// text, two cells of the first title's width), the column titles in bold, and a rule.
int RunLogResultHeading(const char* testTime, const RunLogCell* titles, int count);
// The heading of the current coupling path in blue, after a line break; opens the table of its rows.
int RunLogPathHeading(const char* text);
// A picture of ext/www/logos/ (the company logo, a mode's picture), 60 pixels high on the right, addressed
// from the protocol folder.
void RunLogPicture(const char* logo);
// Opens the table of the rows of a mode without coupling paths.
int RunLogRowsBegin();
// The test set-up section of a mode: one row of three cells: "Test setup :" and the mode's setting lines
// (50 %), the mode's name in bold and more setting lines (30 %), the mode's picture (20 %, a file of
// ext/www/logos/); then a rule. Lines end at the first null.
struct RunLogSetupText {
  const char* left[8];
  const char* name;
  const char* middle[8];
  const char* picture;  // "eft.jpg"
};
int RunLogSetup(const RunLogSetupText& text);
// The end row: "Test End :", the elapsed seconds, "Result :" and the end's text in its colour (by the low
// byte of the RunEndCode), in the given cell widths (at least four; the rest stay empty); closes the path's
// table.
int RunLogEndRow(int32_t elapsed, int32_t endCode, const int* widths, int count);
// The end row's text of an end code (by its low byte) and its colour: green for a completed test, else red.
const char* RunLogEndWord(int32_t endCode, const char** color);
// Leaves a whole page on disk after a block; 1.
int RunLogFlush();
