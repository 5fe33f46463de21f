// The common-mode test mode's protocol rows: the set-up section with the sweep points, the result heading
// with its column titles, the mark and EUT-failure rows and the end row with the result. Each writer leaves
// a complete page on disk.
#include "modes/field/cm/cm.h"

#include "core/format.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "execution/run.h"
#include "texts/texts.h"

namespace {

constexpr int ROW_WIDTHS[6] = {17, 17, 17, 17, 17, 15};
constexpr int POINT_WIDTHS[CM_POINTS] = {10, 10, 10, 20, 10, 10, 10, 20};
constexpr int GEN_MS_CM_NAME = 9;  // "-CM (Common Mode)"

const CmRunRecord* CURRENT = nullptr;

void Volts(char* text, size_t size, const char* format, int32_t hundredths) {
  Format(text, size, format, hundredths / 100, hundredths % 100);
}

// One row of six cells.
void Row(const char* const (&texts)[6], const char* color = "black", int colored = -1) {
  HtmlTabBeginLine();
  for (int i = 0; i < 6; ++i) RunLogTextColumn(ROW_WIDTHS[i], 0, texts[i], i >= 2 && i <= colored ? color : "black");
  HtmlTabEndLine();
}

void SetupCell(const CmRunRecord* r) {
  char text[80];
  RunLogColumn(50);
  RunLogLine('U', "Test setup :");
  HtmlSpaceLine();
  if (r->testType == CM_TYPE_RANGE && r->subMode == CM_RANGE_SWEEP) {
    Format(text, sizeof text, "Voltage : %d.%02dV to %d.%02dV", r->voltage / 100, r->voltage % 100, r->voltage / 1000,
           (r->voltage / 10) % 100);
    RunLogLine(0, text);
    RunLogLine(0, "Frequency : 15Hz to 150kHz");
    Format(text, sizeof text, "Decade time : %ds", r->decadeTime);
    RunLogLine(0, text);
  } else if (r->testType == CM_TYPE_SWEEP) {
    Format(text, sizeof text, "No of Cycles : %d", r->cycles);
    RunLogLine(0, text);
    Format(text, sizeof text, "Cycle Time : %ds", r->repetition);
    RunLogLine(0, text);
    if (r->trigger == CM_TRIGGER_AUTO) {
      Format(text, sizeof text, "Test Time : %ds", r->testTime);
      RunLogLine(0, text);
    }
  } else {
    Volts(text, sizeof text, "Voltage : %d.%02dV", r->voltage);
    RunLogLine(0, text);
    if (r->is16Hz7) Format(text, sizeof text, "Frequency : 16.7Hz");
    else Format(text, sizeof text, "Frequency : %ldHz", static_cast<long>(r->frequency));
    RunLogLine(0, text);
    Format(text, sizeof text, "Test-time : %ds", r->testTime);
    RunLogLine(0, text);
    if (r->testType == CM_TYPE_MAINS && r->subMode == CM_MAINS_SHORT) {
      Format(text, sizeof text, "Duration : %ds all %ds", r->duration, r->repetition);
      RunLogLine(0, text);
    } else {
      HtmlSpaceLine();
    }
  }
  HtmlTabEndColumn();
}

void ModeCell(const CmRunRecord* r) {
  char text[CM_RUN_TEXT_SIZE + 16];
  RunLogColumn(30);
  RunLogLine('B', GenStringGetMS(GEN_MS_CM_NAME) + 1);
  HtmlSpaceLine();
  Format(text, sizeof text, "Test : %s", r->typeText);
  RunLogLine(0, text);
  if (r->testType != CM_TYPE_SWEEP) {
    Format(text, sizeof text, "Mode : %s", r->subText);
    RunLogLine(0, text);
  }
  RunLogLine(0, r->module == CM_RUN_CSHORT ? "Module : Extern" : "Module : Intern");
  if ((r->testType == CM_TYPE_MAINS && r->subMode == CM_MAINS_SHORT) || r->testType == CM_TYPE_SWEEP)
    RunLogLine(0, r->trigger == CM_TRIGGER_AUTO ? "Trigger: Auto" : "Trigger: Manual");
  else
    HtmlSpaceLine();
  HtmlTabEndColumn();
}

void PointTable(const CmRunRecord* r) {
  RunLogTable();
  HtmlTabBeginLine();
  const int listed = r->testType == CM_TYPE_SWEEP ? r->activePoints : 0;
  // Cells 1 to 4 hold points 1 to 4, cells 5 to 8 points 5 to 8.
  for (int cell = 0; cell < CM_POINTS; ++cell) {
    RunLogColumn(POINT_WIDTHS[cell]);
    const int first = cell < 4 ? 0 : 4;
    for (int p = first; p < first + 4; ++p) {
      if (p >= listed) break;
      char text[40];
      switch (cell % 4) {
        case 0: Format(text, sizeof text, "Point%d:", p + 1); break;
        case 1: Format(text, sizeof text, "t=%ds", r->pointTime[p]); break;
        case 2: Volts(text, sizeof text, "U=%d.%02dV", r->pointVoltage[p]); break;
        default: Format(text, sizeof text, "f=%dHz", r->pointFrequency[p]); break;
      }
      RunLogLine(0, text);
    }
    HtmlTabEndColumn();
  }
  HtmlTabEndLine();
  HtmlTabEnd();
}

int Event(const CmRunRecord* r, const char* label, const int32_t* status) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  char time[16], voltage[24], frequency[32];
  Format(time, sizeof time, "%ds", r->elapsedTicks / 100);
  Volts(voltage, sizeof voltage, "U = %d.%02dV", status != nullptr ? status[2] : 0);
  Format(frequency, sizeof frequency, "f = %ldHz", static_cast<long>(status != nullptr ? status[3] : 0));
  const char* const texts[6] = {label, time, voltage, frequency, "", ""};
  Row(texts);
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

}  // namespace

int CmRunLogParameters(const CmRunRecord* r) {
  CURRENT = r;
  if (!RunLogIsOn()) return 0;
  RunLogTable();
  HtmlTabBeginLine();
  SetupCell(r);
  ModeCell(r);
  RunLogColumn(20);
  char picture[128];
  if (ToolsGetPath("ext/www/logos/cm.jpg", PATH_RELATIVE, picture, sizeof picture, "ext/www/protocols/") == nullptr)
    CopyText(picture, "../logos/cm.jpg");
  HtmlImg(0, 60, picture, "right", 0);
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  PointTable(r);
  HtmlLine(100, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

int CmRunLogTopTab(const CmRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  RunLogLine('U', "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlSpaceLine();
  RunLogTable();
  char time[16];
  Format(time, sizeof time, "%ds", r->testTime);
  const char* const first[6] = {"Test-Time :", time, "", "", "", ""};
  const char* const titles[6] = {"Actions", "Time", "", "", "", ""};
  Row(first);
  Row(titles);
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogTable();
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

int CmRunLogTopTab() { return CmRunLogTopTab(CURRENT); }

int CmRunLogMarkLine(const CmRunRecord* r, const int32_t* status) { return Event(r, "Mark", status); }

int CmRunLogFailedLine(const CmRunRecord* r, const int32_t* status) { return Event(r, "EUT failed !!", status); }

int CmRunLogTestEnd(const CmRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  const char* result = "Test Completed";
  const char* color = "green";
  switch (RunLoopEndCode(&r->run) & 0xFF) {
    case RUN_END_EMERGENCY: result = "Emergency stop activ", color = "red"; break;
    case RUN_END_ABORTED: result = "Test aborted", color = "red"; break;
    case RUN_END_EUT_FAILED: result = "EUT failed !! ", color = "red"; break;
    case RUN_END_MALFUNCTION: result = "Generator Malfunction", color = "red"; break;
    default: break;
  }
  char time[16];
  Format(time, sizeof time, "%ds", r->elapsedTicks / 100);
  const char* const texts[6] = {"Test End :", time, "Result :", result, "", ""};
  // The result that follows closes the table of the rows.
  Row(texts, color, 3);
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}
