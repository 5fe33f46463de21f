// The AC voltage dip test mode's protocol rows: the test set-up section, the result heading with the column
// titles, one heading per coupling path, the event rows (EUT failed, mark) and the end row of each path,
// written from the run record on the shared pattern of the mains protocols.
#include "modes/mains/dipac/dipac.h"

#include <array>

#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "modes/mains/common/protocol_rows.h"
#include "texts/texts.h"

namespace {

// The general message that names the mode in the protocols ("-DIP AC(Interrupt)": mode 4 is entry 5).
constexpr int GENERAL_TEXT_MODE_NAME = 5;

void Line(const char* text) { MainsLogText(0, nullptr, text); }

template <class... A>
void LineF(const char* fmt, A... args) {
  char text[80];
  Format(text, sizeof text, fmt, args...);
  Line(text);
}

void ModeLines(const DipRunRecord* r) {
  switch (r->mode) {
    case DIP_MODE_IN_PERIOD: Line("Mode : Less than 1 Period"); break;
    case DIP_MODE_PERIODS: Line("Mode : More than 1 Period"); break;
    case DIP_MODE_OPTION: Line("Mode : Option 3.2"); break;
    default: Line("Mode : default"); break;
  }
  if (r->mode == DIP_MODE_OPTION) return;
  LineF("Syncro Begin : %d\xB0", r->begin1);
  LineF("Syncro End : %d\xB0", r->end1);
  if (r->mode == DIP_MODE_PERIODS) LineF("Duration : %dms", r->duration);
  if (r->mode != DIP_MODE_IN_PERIOD) return;
  if (r->second == DIP_ON) {
    LineF("Syncro Begin2 : %d\xB0", r->begin2);
    LineF("Syncro End2 : %d\xB0", r->end2);
  } else {
    Line("Dip2 off");
  }
  LineF("Duration : %d period", r->duration);
}

// The event row: what, when and the values in force, ramp steps included.
void EventRow(const DipRunRecord* r, const char* what, int32_t seconds) {
  char time[16], level[16], duration[16], begin[16], end[16];
  Format(time, sizeof time, "%ds", seconds);
  Format(level, sizeof level, "%d%%", r->level);
  Format(duration, sizeof duration, "%dms", r->duration);
  const bool option = r->mode == DIP_MODE_OPTION;
  if (option) {
    CopyText(begin, "-");
    CopyText(end, "-");
  } else {
    Format(begin, sizeof begin, "%dDeg", r->begin1);
    Format(end, sizeof end, "%dDeg", r->end1);
  }
  MainsLogRow(std::array<MainsLogCell, 6>{{{17, nullptr, what}, {17, nullptr, time}, {17, nullptr, level},
                                           {17, nullptr, duration}, {17, nullptr, begin}, {15, nullptr, end}}});
}

}  // namespace

int DipRunLogParameters(const DipRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  MainsLogTable();
  HtmlTabBeginLine();
  MainsLogCellBegin(50);
  MainsLogText('U', nullptr, "Test setup :");
  HtmlSpaceLine();
  ModeLines(r);
  MainsLogCellEnd();
  MainsLogCellBegin(30);
  const char* name = GenStringGetMS(GENERAL_TEXT_MODE_NAME);
  MainsLogText('B', nullptr, name[0] != '\0' ? name + 1 : name);
  HtmlSpaceLine();
  char text[64];
  Format(text, sizeof text, "Level : %d%%%s", r->level, r->level == 0 && r->highZ == DIP_ON ? " - High Z on 0%" : "");
  Line(text);
  LineF("Nominal : %dV", POWER.input1Voltage);
  Line(r->trigger == DIP_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  LineF("Repetition : %ds", r->repetition);
  LineF("Test time : %ds", r->testTime);
  MainsLogCellEnd();
  MainsLogCellBegin(20);
  MainsLogPicture("dipac.jpg");
  MainsLogCellEnd();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersCoupling(&r->coupling);
  RunLogParametersRamp(&r->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return MainsLogFlush();
}

int DipRunLogTopTab() {
  const DipRunRecord* r = DipRunInProgress();
  if (!RunLogIsOn() || r == nullptr) return 0;
  MainsLogResultHeading();
  HtmlSpaceLine();
  MainsLogTable();
  char time[16];
  Format(time, sizeof time, "%ds", r->testTime);
  MainsLogRow(std::array<MainsLogCell, 2>{{{17, nullptr, "Test-Time :"}, {17, nullptr, time}}});
  MainsLogRow(std::array<MainsLogCell, 6>{{{17, nullptr, "Actions"}, {17, nullptr, "Time"}, {17, nullptr, "Level"},
                                           {17, nullptr, "Duration"}, {17, nullptr, "Begin"}, {15, nullptr, "End"}}});
  HtmlTabEnd();
  HtmlLine(100, 1);
  MainsLogTable();  // closed by the first path heading
  return MainsLogFlush();
}

int DipRunLogCouplingLine(const DipRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  if (HTML_INDIC_END & HTML_OPEN_TABLE) HtmlTabEnd();
  HtmlSpaceLine();
  char name[COUPLING_NAME_SIZE];
  CouplingGetName(CouplingGetId(&r->coupling), name, "+");
  char text[COUPLING_NAME_SIZE + 32];
  Format(text, sizeof text, "%d. Coupling Dip to: %s", r->coupling.position + 1, name);
  MainsLogTable();
  MainsLogRow(std::array<MainsLogCell, 1>{{{100, "blue", text}}});
  HtmlTabEnd();
  MainsLogFlush();
  MainsLogTable();  // the rows of the path
  return MainsLogFlush();
}

int DipRunLogFailedLine(const DipRunRecord* r, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  EventRow(r, "EUT failed !!", seconds);
  return MainsLogFlush();
}

int DipRunLogMarkLine(const DipRunRecord* r, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  EventRow(r, "Mark", seconds);
  return MainsLogFlush();
}

int DipRunLogTestEnd(const DipRunRecord* r, int32_t endCode, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  const char* result = nullptr;
  const char* colour = nullptr;
  MainsLogEndResult(endCode, &result, &colour);
  char time[16];
  Format(time, sizeof time, "%ds", seconds);
  MainsLogRow(std::array<MainsLogCell, 6>{{{17, nullptr, "Test End :"}, {17, nullptr, time}, {17, colour, "Result :"},
                                           {17, colour, result}, {17, nullptr, ""}, {15, nullptr, ""}}});
  if (HTML_INDIC_END & HTML_OPEN_TABLE) HtmlTabEnd();
  return MainsLogFlush();
}
