// The common-mode test mode's protocol rows: the set-up section with the sweep points, the result heading
// with its column titles, the mark and EUT-failure rows and the end row with the result, in the protocol's
// row pattern. A CM run has no path headings: its rows go into one table that the heading leaves open.
#include "modes/field/cm/cm.h"

#include "core/format.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "texts/texts.h"

namespace {

constexpr int WIDTHS[6] = {17, 17, 17, 17, 17, 15};
constexpr int POINT_WIDTHS[CM_POINTS] = {10, 10, 10, 20, 10, 10, 10, 20};
constexpr int GEN_MS_CM_NAME = 9;  // "-CM (Common Mode)"

const CmRunRecord* CURRENT = nullptr;

void Volts(char* text, size_t size, const char* format, int32_t hundredths) {
  Format(text, size, format, hundredths / 100, hundredths % 100);
}

bool MainsShort(const CmRunRecord* r) { return r->testType == CM_TYPE_MAINS && r->subMode == CM_MAINS_SHORT; }

void SetupColumn(const CmRunRecord* r) {
  char text[80];
  RunLogColumnBegin(50);
  RunLogLine('U', "Test setup :");
  HtmlSimpleTxt("<BR>");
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
    if (MainsShort(r)) {
      Format(text, sizeof text, "Duration : %ds all %ds", r->duration, r->repetition);
      RunLogLine(0, text);
    } else {
      HtmlSimpleTxt("<BR>");
    }
  }
  RunLogColumnEnd();
}

void ModeColumn(const CmRunRecord* r) {
  char text[CM_RUN_TEXT_SIZE + 16];
  RunLogColumnBegin(30);
  const char* name = GenStringGetMS(GEN_MS_CM_NAME);
  RunLogLine('B', name != nullptr && name[0] != '\0' ? name + 1 : "");
  HtmlSimpleTxt("<BR>");
  Format(text, sizeof text, "Test : %s", r->typeText);
  RunLogLine(0, text);
  if (r->testType != CM_TYPE_SWEEP) {
    Format(text, sizeof text, "Mode : %s", r->subText);
    RunLogLine(0, text);
  }
  RunLogLine(0, r->module == CM_RUN_CSHORT ? "Module : Extern" : "Module : Intern");
  if (MainsShort(r) || r->testType == CM_TYPE_SWEEP)
    RunLogLine(0, r->trigger == CM_TRIGGER_AUTO ? "Trigger: Auto" : "Trigger: Manual");
  else
    HtmlSimpleTxt("<BR>");
  RunLogColumnEnd();
}

// Cells 1 to 4 hold the label, time, voltage and frequency of points 1 to 4, cells 5 to 8 those of 5 to 8;
// only the points of a sweep that are in use are listed.
void PointTable(const CmRunRecord* r) {
  RunLogTableBegin();
  HtmlTabBeginLine();
  const int listed = r->testType == CM_TYPE_SWEEP ? r->activePoints : 0;
  for (int cell = 0; cell < CM_POINTS; ++cell) {
    RunLogColumnBegin(POINT_WIDTHS[cell]);
    const int first = cell < 4 ? 0 : 4;
    for (int p = first; p < first + 4 && p < listed; ++p) {
      char text[40];
      switch (cell % 4) {
        case 0: Format(text, sizeof text, "Point%d:", p + 1); break;
        case 1: Format(text, sizeof text, "t=%ds", r->pointTime[p]); break;
        case 2: Volts(text, sizeof text, "U=%d.%02dV", r->pointVoltage[p]); break;
        default: Format(text, sizeof text, "f=%dHz", r->pointFrequency[p]); break;
      }
      RunLogLine(0, text);
    }
    RunLogColumnEnd();
  }
  HtmlTabEndLine();
  HtmlTabEnd();
}

// A mark or an EUT failure: the elapsed seconds and what the module put out at that moment.
int EventRow(const CmRunRecord* r, const char* label, const int32_t* status) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  char time[16], voltage[24], frequency[32];
  Format(time, sizeof time, "%ds", r->elapsedTicks / 100);
  Volts(voltage, sizeof voltage, "U = %d.%02dV", status != nullptr ? status[2] : 0);
  Format(frequency, sizeof frequency, "f = %ldHz", static_cast<long>(status != nullptr ? status[3] : 0));
  const RunLogCell cells[] = {{WIDTHS[0], label, nullptr, 0},     {WIDTHS[1], time, nullptr, 0},
                              {WIDTHS[2], voltage, nullptr, 0},   {WIDTHS[3], frequency, nullptr, 0},
                              {WIDTHS[4], "", nullptr, 0},        {WIDTHS[5], "", nullptr, 0}};
  RunLogRow(cells);
  return RunLogFlush();
}

}  // namespace

int CmRunLogParameters(const CmRunRecord* r) {
  CURRENT = r;
  if (!RunLogIsOn()) return 0;
  RunLogTableBegin();
  HtmlTabBeginLine();
  SetupColumn(r);
  ModeColumn(r);
  RunLogColumnBegin(20);
  RunLogPicture("cm.jpg");
  RunLogColumnEnd();
  HtmlTabEndLine();
  HtmlTabEnd();
  PointTable(r);
  HtmlLine(100, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int CmRunLogTopTab(const CmRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  char time[16];
  Format(time, sizeof time, "%ds", r->testTime);
  static constexpr const char* TITLES[] = {"Actions", "Time", "", "", "", ""};
  RunLogCell titles[6];
  for (int i = 0; i < 6; ++i) titles[i] = {WIDTHS[i], TITLES[i], nullptr, 0};
  RunLogResultHeading(time, titles, 6);
  return RunLogRowsBegin();
}

int CmRunLogTopTab() { return CmRunLogTopTab(CURRENT); }

int CmRunLogMarkLine(const CmRunRecord* r, const int32_t* status) { return EventRow(r, "Mark", status); }

int CmRunLogFailedLine(const CmRunRecord* r, const int32_t* status) { return EventRow(r, "EUT failed !!", status); }

int CmRunLogTestEnd(const CmRunRecord* r) {
  if (r == nullptr) return 0;
  return RunLogEndRow(r->elapsedTicks / 100, RunLoopEndCode(&r->run), WIDTHS, 6);
}
