// The magnetic field test mode's protocol rows: the set-up section, the result heading and the event and end
// rows, in the protocol's row pattern.
#include "core/format.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "modes/field/mf/mf.h"
#include "modes/common/run.h"

namespace {

// The six percentages add up to 100, and the heading, the event rows and the end row all take them
// from here so that their columns line up.
constexpr int WIDTHS[] = {17, 17, 17, 17, 17, 15};

// Fills only the label, time and value columns and leaves the other three blank. The run counts
// 100 ticks to a second and the division drops the fraction, so 1250 ticks print as 12s.
int EventRow(const MfRunRecord* r, const char* label, const char* color, const char* value) {
  if (!RunLogIsOn()) return 0;
  char seconds[16];
  Format(seconds, sizeof seconds, "%ds", static_cast<int>(r->elapsedTicks / 100));
  const RunLogCell cells[] = {{WIDTHS[0], label, color, 0}, {WIDTHS[1], seconds, nullptr, 0},
                              {WIDTHS[2], value, nullptr, 0}, {WIDTHS[3], "", nullptr, 0},
                              {WIDTHS[4], "", nullptr, 0},    {WIDTHS[5], "", nullptr, 0}};
  RunLogRow(cells);
  return RunLogFlush();
}

}  // namespace

int MfRunLogParameters(MfRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char level[32], time[32], antenna[40], range[32];
  Format(level, sizeof level, "Level : %d%s", r->level, r->unit);
  Format(time, sizeof time, "Test-time : %ds", r->testTime);
  Format(antenna, sizeof antenna, "Antenna : %s", r->antennaText);
  Format(range, sizeof range, "Select Range: %s", r->rangeText);
    // 7 is the mode number that MF_MODE carries in its row, so the two must change together.
    RunLogSetup({.left = {level, time}, .name = RunModeName(7),
               .middle = {antenna, range}, .picture = "mf.jpg"});
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

// Takes no record and reads MF_RUN itself, so the run's set-up must have stored the test time
// before this is called.
int MfRunLogTopTab() {
  char time[16];
  Format(time, sizeof time, "%ds", MF_RUN.testTime);
  RunLogCell titles[6] = {{WIDTHS[0], "Actions", nullptr, 0}, {WIDTHS[1], "Time", nullptr, 0}};
  for (int i = 2; i < 6; ++i) titles[i] = {WIDTHS[i], "", nullptr, 0};
  RunLogResultHeading(time, titles, 6);
  return RunLogRowsBegin();
}

int MfRunLogMarkLine(MfRunRecord* r) { return EventRow(r, "Mark", nullptr, ""); }
int MfRunLogFailedLine(MfRunRecord* r) { return EventRow(r, "EUT failed !!", nullptr, ""); }

// r->level must already hold the new value, as only the old one is passed in: old 30 with a level
// of 35 gives "30 to 35", each with its unit.
int MfRunLogModifyLevel(MfRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%d%s to %d%s", old, r->unit, r->level, r->unit);
  return EventRow(r, "Modify level", "blue", text);
}

// Uses the same ticks-to-seconds division as the event rows, so the end time agrees with theirs.
int MfRunLogTestEnd(MfRunRecord* r) {
  return RunLogEndRow(static_cast<int32_t>(r->elapsedTicks / 100), r->run.endCode, WIDTHS, 6);
}
