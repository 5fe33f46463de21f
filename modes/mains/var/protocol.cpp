// The voltage variation test mode's protocol rows: the set-up block after the protocol's head, the head of the
// result table, the mark and EUT-failed rows during the run and the end row. The table of the rows stays open
// from the result head on; the protocol's result closes it with the page.
#include "modes/mains/var/var.h"

#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "execution/run.h"
#include "texts/texts.h"

namespace {

void Text(char style, const char* text) { HtmlTxt(style, 2, "black", "left", "arial", text); }
void Table() { HtmlTabBegin(100, "center", "top", 1, 1); }
void Cell(int width, const char* text, const char* color = "black") {
  HtmlTabMakeTextColum(width, 0, 2, color, "left", "top", "arial", text);
}
void Flush() { HtmlActualize(PROTOCOL_PAGE); }
// A text line of one number.
void TextOf(const char* fmt, int32_t value) {
  char text[64];
  Format(text, sizeof text, fmt, value);
  Text(0, text);
}

// A row of four quarter cells.
void Row(const char* a, const char* b, const char* c, const char* d, const char* dColor = "black") {
  HtmlTabBeginLine();
  Cell(25, a);
  Cell(25, b);
  Cell(25, c);
  Cell(25, d, dColor);
  HtmlTabEndLine();
}

// A row of the run: its label, the seconds of the cycle, the EUT voltage and the cycle in progress.
int RunRow(const VarRunRecord* run, const char* label, int32_t seconds) {
  if (!RunLogIsOn()) return 0;
  char time[16], volts[16], cycle[16];
  Format(time, sizeof time, "%ds", seconds);
  Format(volts, sizeof volts, "%3dV", POWER.eutVoltage);
  Format(cycle, sizeof cycle, "%d", run->cycle);
  Row(label, time, volts, cycle);
  Flush();
  return 1;
}

}  // namespace

int VarRunLogParameters(const VarRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  Table();
  HtmlTabBeginLine();
  HtmlTabBeginColumn(50, "top");
  Text('U', "Test setup :");
  HtmlSpaceLine();
  Text(0, run->mode == VAR_ADJUST ? "Mode : Adjust" : "Mode : Abrupt");
  TextOf("Cycle Number : %d", run->cycles);
  TextOf("Nominal : %dV", run->nominal);
  TextOf("Level : %d%%", run->level);
  TextOf("Frequency : %dHz", run->frequency);
  HtmlTabEndColumn();
  HtmlTabBeginColumn(30, "top");
  const char* name = GenStringGetMS(7);  // "-VAR (Variation)"
  Text('B', name[0] != '\0' ? name + 1 : name);
  HtmlSpaceLine();
  TextOf("Time / cycle : %d0ms", run->cycleLength);
  TextOf("tn : %ds", run->tn);
  TextOf("td : %dPer", run->td);
  TextOf("ts : %dPer", run->ts);
  TextOf("ti : %dPer", run->ti);
  HtmlTabEndColumn();
  HtmlTabBeginColumn(20, "top");
  char picture[128] = "";
  ToolsGetPath("ext/www/logos/var.jpg", PATH_RELATIVE, picture, sizeof picture, "ext/www/protocols/");
  HtmlImg(0, 60, picture, "right", 0);
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  Flush();
  return 1;
}

int VarRunLogTopTab(const VarRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  Text('U', "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;  // the protocol's result takes the place of this heading
  HtmlSpaceLine();
  char cycle[16];
  Format(cycle, sizeof cycle, "%d0ms", run->cycleLength);
  Table();
  HtmlTabBeginLine();
  Cell(25, "Cycle-Time :");
  Cell(25, cycle);
  Cell(25, "");
  Cell(25, "");
  HtmlTabEndLine();
  Row("Comments", "Time", "Voltage", "Cycle Number");
  HtmlTabEnd();
  HtmlLine(100, 1);
  Table();  // the rows' table, open until the result
  Flush();
  return 1;
}

int VarRunLogMarkLine(const VarRunRecord* run, int32_t seconds) { return RunRow(run, "Mark", seconds); }

int VarRunLogFailedLine(const VarRunRecord* run, int32_t seconds) { return RunRow(run, "EUT failed !!", seconds); }

int VarRunLogTestEnd(const VarRunRecord*, int32_t endCode) {
  if (!RunLogIsOn()) return 0;
  const char* text = nullptr;  // any other end completed the test
  switch (endCode & 0xFF) {
    case RUN_END_ABORTED: text = "Test aborted"; break;
    case RUN_END_EMERGENCY: text = "Emergency stop activ"; break;
    case RUN_END_EUT_FAILED: text = "EUT failed !! "; break;
    case RUN_END_MALFUNCTION: text = "Generator Malfunction"; break;
    default: break;
  }
  Row("Test End", "-", "Result :", text != nullptr ? text : "Test Completed", text != nullptr ? "red" : "green");
  Flush();
  return 1;
}

int VarRunLogTopTab() {
  const VarRunRecord* run = VarRunCurrent();
  return run != nullptr ? VarRunLogTopTab(run) : 0;
}
