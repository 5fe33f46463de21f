// The common-mode test mode's protocol rows: the set-up section with the sweep points, the result heading
// with its column titles, the mark and EUT-failure rows and the end row with the result, in the protocol's
// row pattern. A CM run has no path headings: its rows go into one table that the heading leaves open.
#include "modes/field/cm/cm.h"

#include "core/format.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "modes/common/run.h"

namespace {

constexpr int WIDTHS[6] = {17, 17, 17, 17, 17, 15};
constexpr int POINT_WIDTHS[CM_POINTS] = {10, 10, 10, 20, 10, 10, 10, 20};

const CmRunRecord* CURRENT = nullptr;

void Volts(char* text, size_t size, const char* format, int32_t hundredths) {
  Format(text, size, format, hundredths / 100, hundredths % 100);
}

bool MainsShort(const CmRunRecord* r) { return r->testType == CM_TYPE_MAINS && r->subMode == CM_MAINS_SHORT; }

// The set-up lines of the test type: the voltage, frequency and times; then the type, its form, the
// generator and the trigger.
void SetupSection(const CmRunRecord* r) {
  char voltage[48], frequency[40], time[40], extra[48], type[CM_RUN_TEXT_SIZE + 8], sub[CM_RUN_TEXT_SIZE + 8];
  RunLogSetupText t{};
  if (r->testType == CM_TYPE_RANGE && r->subMode == CM_RANGE_SWEEP) {
    Format(voltage, sizeof voltage, "Voltage : %d.%02dV to %d.%02dV", r->voltage / 100, r->voltage % 100,
           r->voltage / 1000, (r->voltage / 10) % 100);
    Format(time, sizeof time, "Decade time : %ds", r->decadeTime);
    t.left[0] = voltage;
    t.left[1] = "Frequency : 15Hz to 150kHz";
    t.left[2] = time;
  } else if (r->testType == CM_TYPE_SWEEP) {
    Format(voltage, sizeof voltage, "No of Cycles : %d", r->cycles);
    Format(frequency, sizeof frequency, "Cycle Time : %ds", r->repetition);
    Format(time, sizeof time, "Test Time : %ds", r->testTime);
    t.left[0] = voltage;
    t.left[1] = frequency;
    t.left[2] = r->trigger == CM_TRIGGER_AUTO ? time : nullptr;
  } else {
    Volts(voltage, sizeof voltage, "Voltage : %d.%02dV", r->voltage);
    if (r->is16Hz7) Format(frequency, sizeof frequency, "Frequency : 16.7Hz");
    else Format(frequency, sizeof frequency, "Frequency : %ldHz", static_cast<long>(r->frequency));
    Format(time, sizeof time, "Test-time : %ds", r->testTime);
    Format(extra, sizeof extra, "Duration : %ds all %ds", r->duration, r->repetition);
    t.left[0] = voltage;
    t.left[1] = frequency;
    t.left[2] = time;
    t.left[3] = MainsShort(r) ? extra : nullptr;
  }
  t.name = RunModeName(CM_MODE.mode);
  Format(type, sizeof type, "Test : %s", r->typeText);
  Format(sub, sizeof sub, "Mode : %s", r->subText);
  int n = 0;
  t.middle[n++] = type;
  if (r->testType != CM_TYPE_SWEEP) t.middle[n++] = sub;
  t.middle[n++] = r->module == CM_RUN_CSHORT ? "Module : Extern" : "Module : Intern";
  if (MainsShort(r) || r->testType == CM_TYPE_SWEEP)
    t.middle[n++] = r->trigger == CM_TRIGGER_AUTO ? "Trigger: Auto" : "Trigger: Manual";
  t.picture = "cm.jpg";
  RunLogSetup(t);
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
  SetupSection(r);
  PointTable(r);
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
