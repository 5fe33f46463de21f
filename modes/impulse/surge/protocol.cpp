// The surge test mode's protocol rows: the set-up block, the result heading with its column titles, the
// title row of each coupling path, the value row of each pulse and the rows of the live changes. Each
// writes nothing while protocols are off and leaves the page on disk whole.
#include "modes/impulse/surge/run.h"

#include "core/codes.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "modes/impulse/surge/surge.h"

namespace {

constexpr const char* LAST_PROTOCOL = "ext/www/protocols/last_protocol.html";
constexpr size_t ROW_TEXT_SIZE = 80;

void Line(char style, const char* text, const char* color = "black") {
  HtmlTxt(style, 2, color, "left", "arial", text);
}

void Table() { HtmlTabBegin(100, "center", "top", 1, 1); }

void TextCell(int width, const char* text, const char* color = "black") {
  HtmlTabMakeTextColum(width, 0, 2, color, "left", "top", "arial", text);
}

int Flush() {
  HtmlActualize(LAST_PROTOCOL);
  return 1;
}

int32_t Signed(const SurgeRunRecord* run, int32_t peak) { return run->polarity == SURGE_NEGATIVE ? -peak : peak; }

// A change row: what it follows in the first cell, the change in blue in the second, four empty cells.
int ChangeRow(const char* first, const char* change) {
  HtmlTabBeginLine();
  TextCell(17, first);
  TextCell(17, change, "blue");
  for (int width : {17, 17, 17, 15}) TextCell(width, "");
  HtmlTabEndLine();
  return Flush();
}

}  // namespace

int SurgeRunLogParameters(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  char text[ROW_TEXT_SIZE];
  HtmlStyleSheet();
  Table();
  HtmlTabBeginLine();
  HtmlTabBeginColumn(50, "top");
  Line('U', "Test setup :");
  HtmlSpaceLine();
  Format(text, sizeof text, run->waveform == SURGE_CWG ? "V-peak : %d%s" : "H-peak : %d%s", run->peak,
         SurgeRunUnit(run));
  Line(0, text);
  Line(0, run->polarity == SURGE_NEGATIVE ? "Polarity : neg" : "Polarity : pos");
  Line(0, run->trigger == SURGE_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  if (run->sync == SURGE_SYNC_OFF) {
    Line(0, "Syncro : off");
  } else {
    Line(0, "Syncro : on");
    Format(text, sizeof text, "Syncro Angle : %d\xB0", run->angle);
    Line(0, text);
  }
  HtmlTabEndColumn();
  HtmlTabBeginColumn(30, "top");
  Line('B', RunModeName(TEST_MODE_SURGE));
  HtmlSpaceLine();
  Format(text, sizeof text, "Repetition : %ds", run->repetition);
  Line(0, text);
  Format(text, sizeof text, "Number of Pulses : %d", run->pulsesPerPath);
  Line(0, text);
  HtmlTabEndColumn();
  HtmlTabBeginColumn(20, "top");
  char picture[200];
  if (ToolsGetPath("ext/www/logos/surge.jpg", PATH_RELATIVE, picture, sizeof picture, "ext/www/protocols/") != nullptr)
    HtmlImg(0, 60, picture, "right", 0);
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersCoupling(&run->couplings);
  RunLogParametersRamp(&run->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return Flush();
}

int SurgeRunLogTopTab() {
  if (!RunLogIsOn()) return 0;
  Line('U', "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlSpaceLine();
  Table();
  HtmlTabBeginLine();
  static constexpr struct { const char* title; int width; } COLUMNS[] = {
      {"Nbr.", 17}, {"Nominal", 17}, {"Synchro", 17}, {"V-Peak", 17}, {"I-Peak", 17}, {"Comments", 15}};
  for (const auto& c : COLUMNS) TextCell(c.width, c.title);
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  Table();
  return Flush();
}

int SurgeRunLogCouplingLine(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  HtmlTabEnd();
  HtmlSpaceLine();
  Table();
  HtmlTabBeginLine();
  char path[COUPLING_NAME_SIZE];
  CouplingGetName(SurgeRunPath(run), path, "->");
  char text[ROW_TEXT_SIZE];
  Format(text, sizeof text, "%d. Coupling Surge to: %s", CouplingGetPosition(&run->couplings), path);
  TextCell(100, text, "blue");
  HtmlTabEndLine();
  HtmlTabEnd();
  Flush();
  Table();
  return 1;
}

int SurgeRunLogValueLine(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  const char* unit = SurgeRunUnit(run);
  const char* comment = "";
  switch (run->endCode & 0xFF) {
    case RUN_END_EMERGENCY: comment = "Emergency stop activ"; break;
    case RUN_END_ABORTED: comment = "Test aborted"; break;
    case RUN_END_EUT_FAILED: comment = "EUT failed !! "; break;
    case RUN_END_MALFUNCTION: comment = "Generator Malfunction"; break;
    default:
      // An EUT failure that lets the run go on (action "Protocol") shows in the row of its pulse.
      if (run->failedSinceRow) comment = "EUT failed !! ";
      else if (run->mark) comment = "Mark ";
      break;
  }
  char cells[5][ROW_TEXT_SIZE];
  Format(cells[0], sizeof cells[0], "%d", run->pulse);
  Format(cells[1], sizeof cells[1], "%+d%s", SurgeRunSignedPeak(run), unit);
  Format(cells[2], sizeof cells[2], "%d", run->angle);
  Format(cells[3], sizeof cells[3], "%+d%s", run->measuredPeak, unit);
  Format(cells[4], sizeof cells[4], "%+dA", run->measuredCurrent);
  HtmlTabBeginLine();
  for (const char* cell : cells) HtmlTabMakeTextColumMinimal(cell, 17);
  HtmlTabMakeTextColumMinimal(comment, 16);
  HtmlTabEndLine();
  run->mark = 0;
  run->failedSinceRow = 0;
  return Flush();
}

int SurgeRunLogModifyPeak(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  const char* unit = SurgeRunUnit(run);
  char first[ROW_TEXT_SIZE], change[ROW_TEXT_SIZE];
  Format(first, sizeof first, "%d for next pulse (%d)", run->pulse, run->pulse + 1);
  Format(change, sizeof change, "Modify Peak %+d%s to %+d%s", SurgeRunSignedPeak(run), unit,
         Signed(run, run->nextPeak), unit);
  return ChangeRow(first, change);
}

int SurgeRunLogModifyPolarity(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  char first[ROW_TEXT_SIZE], change[ROW_TEXT_SIZE];
  Format(first, sizeof first, "%d for next pulse (%d)", run->pulse, run->pulse + 1);
  Format(change, sizeof change, "Modify Polarity %s to %s", run->polarity == SURGE_NEGATIVE ? "-" : "+",
         run->nextPolarity == SURGE_NEGATIVE ? "-" : "+");
  return ChangeRow(first, change);
}

int SurgeRunLogModifyCoupling(SurgeRunRecord* run) {
  if (!RunLogIsOn()) return 0;
  char first[ROW_TEXT_SIZE];
  Format(first, sizeof first, "%d", run->pulse);
  return ChangeRow(first, "Modify coupling.");
}

namespace {

int AtFirstEntry(int id) {
  const Variable* v = SurgeGetVariable(id);
  return v != nullptr && VariableGetPositionInList(v, nullptr) == 1 ? 1 : 0;
}

}  // namespace

// One row of about 200 bytes per pulse (parameter 304) on every coupling path the test walks: one path
// when parameter 309 is at its first entry, the paths chosen among 310 to 312 at its second and among
// 314 to 323 at its third.
int SurgeRunLogSizeKb() {
  const Variable* pulses = SurgeGetVariable(304);
  const Variable* kind = SurgeGetVariable(309);
  if (pulses == nullptr || kind == nullptr) return 0;
  int paths = 0;
  switch (VariableGetPositionInList(kind, nullptr)) {
    case 1: paths = 1; break;
    case 2: for (int id = 310; id <= 312; ++id) paths += AtFirstEntry(id); break;
    case 3: for (int id = 314; id <= 323; ++id) paths += AtFirstEntry(id); break;
    default: break;
  }
  return paths * VariableGetIntValue(pulses) * 200 / 1024;
}
