// The voltage variation test mode's protocol rows: the set-up block after the protocol's head, the head of the
// result table, the mark and EUT-failed rows during the run and the end row, in the protocol's row pattern.
// The table of the rows is open from the result head to the end row.
#include "modes/mains/var/var.h"

#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "execution/protocol_page.h"
#include "modes/mains/common/protocol_rows.h"
#include "texts/texts.h"

namespace {

// A text line of one number.
void LineOf(const char* fmt, int32_t value) {
  char text[64];
  Format(text, sizeof text, fmt, value);
  RunLogLine(0, text);
}

// A row of four quarter cells.
void Row(const char* a, const char* b, const char* c, const char* d, const char* dColor = nullptr) {
  const RunLogCell cells[] = {{25, a, nullptr, 0}, {25, b, nullptr, 0}, {25, c, nullptr, 0}, {25, d, dColor, 0}};
  RunLogRow(cells);
}

// A row of the run: its label, the seconds of the cycle, the EUT voltage and the cycle in progress.
int RunRow(const VarRunRecord* run, const char* label, int32_t seconds) {
  if (!RunLogIsOn()) return 0;
  char time[16], volts[16], cycle[16];
  Format(time, sizeof time, "%ds", seconds);
  Format(volts, sizeof volts, "%3dV", POWER.eutVoltage);
  Format(cycle, sizeof cycle, "%d", run->cycle);
  Row(label, time, volts, cycle);
  return RunLogFlush();
}

}  // namespace

int VarRunLogParameters(const VarRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  RunLogTableBegin();
  HtmlTabBeginLine();
  RunLogColumnBegin(50);
  RunLogLine('U', "Test setup :");
  HtmlSpaceLine();
  RunLogLine(0, run->mode == VAR_ADJUST ? "Mode : Adjust" : "Mode : Abrupt");
  LineOf("Cycle Number : %d", run->cycles);
  LineOf("Nominal : %dV", run->nominal);
  LineOf("Level : %d%%", run->level);
  LineOf("Frequency : %dHz", run->frequency);
  RunLogColumnEnd();
  RunLogColumnBegin(30);
  const char* name = GenStringGetMS(7);  // "-VAR (Variation)"
  RunLogLine('B', name[0] != '\0' ? name + 1 : name);
  HtmlSpaceLine();
  LineOf("Time / cycle : %d0ms", run->cycleLength);
  LineOf("tn : %ds", run->tn);
  LineOf("td : %dPer", run->td);
  LineOf("ts : %dPer", run->ts);
  LineOf("ti : %dPer", run->ti);
  RunLogColumnEnd();
  RunLogColumnBegin(20);
  MainsLogPicture("var.jpg");
  RunLogColumnEnd();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int VarRunLogTopTab(const VarRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  MainsLogResultHeading();
  HtmlSpaceLine();
  char cycle[16];
  Format(cycle, sizeof cycle, "%d0ms", run->cycleLength);
  RunLogTableBegin();
  Row("Cycle-Time :", cycle, "", "");
  Row("Comments", "Time", "Voltage", "Cycle Number");
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogTableBegin();  // the rows' table
  return RunLogFlush();
}

int VarRunLogMarkLine(const VarRunRecord* run, int32_t seconds) { return RunRow(run, "Mark", seconds); }

int VarRunLogFailedLine(const VarRunRecord* run, int32_t seconds) { return RunRow(run, "EUT failed !!", seconds); }

int VarRunLogTestEnd(const VarRunRecord*, int32_t endCode) {
  if (!RunLogIsOn()) return 0;
  const char* color = nullptr;
  const char* word = RunLogEndWord(endCode, &color);
  Row("Test End", "-", "Result :", word, color);
  HtmlTabEnd();
  return RunLogFlush();
}

int VarRunLogTopTab() {
  const VarRunRecord* run = VarRunCurrent();
  return run != nullptr ? VarRunLogTopTab(run) : 0;
}
