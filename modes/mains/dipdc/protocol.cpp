// The DC voltage dip test mode's protocol rows: the test set-up section, the result heading with its five
// columns, the rows of an EUT failure and of a mark, and the end row, in the protocol's row pattern. A DC-dip
// run has no coupling paths: one table holds all its rows, and every label is black.
#include "core/format.h"
#include "execution/html.h"
#include "modes/mains/dipdc/dipdc.h"
#include "texts/texts.h"

namespace {

constexpr int WIDTHS[] = {20, 20, 20, 20, 20};

const char* ModeLine(int32_t mode) {
  switch (mode) {
    case DIPDC_SHORT_INT: return "DC Mode : Short Interrupts";
    case DIPDC_VOLT_DIPS: return "DC Mode : DIPs";
    case DIPDC_VOLT_VAR: return "DC Mode : Variation";
    default: return "DC Mode : default";
  }
}

// The row of the values of the moment: an EUT failure, a mark.
int ValuesRow(const DipDCRunRecord* r, const char* label, int32_t seconds) {
  if (!RunLogIsOn()) return 0;
  char time[16], nominal[16], level[16], duration[16];
  Format(time, sizeof time, "%ds", seconds);
  Format(nominal, sizeof nominal, "%dV", r->utest);
  Format(level, sizeof level, "%d%%", r->level);
  Format(duration, sizeof duration, "%dms", r->duration);
  const RunLogCell cells[] = {{WIDTHS[0], label, nullptr, 0},   {WIDTHS[1], time, nullptr, 0},
                              {WIDTHS[2], nominal, nullptr, 0}, {WIDTHS[3], level, nullptr, 0},
                              {WIDTHS[4], duration, nullptr, 0}};
  RunLogRow(cells);
  return RunLogFlush();
}

}  // namespace

int DipDCRunLogParameters(const DipDCRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char nominal[32], level[32], duration[32], repetition[32], testTime[32];
  Format(nominal, sizeof nominal, "Nominal : %dV", r->utest);
  Format(level, sizeof level, "Level : %d%%", r->level);
  Format(duration, sizeof duration, "Duration : %dms", r->duration);
  Format(repetition, sizeof repetition, "Repetition : %ds", r->repetition);
  Format(testTime, sizeof testTime, "Test Time : %ds", r->testTime);
  const char* name = GenStringGet(6, 16);
  const RunLogSetupText text = {
      .left = {ModeLine(r->mode), nominal, level, r->highZ == DIPDC_ON ? "High-Z at 0%: On" : "High-Z at 0%: Off"},
      .name = name != nullptr && name[0] != '\0' ? name + 1 : "",
      .middle = {duration, repetition, testTime, r->trigger == DIPDC_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto"},
      .picture = "dipdc.jpg",
  };
  RunLogSetup(text);
  RunLogParametersRamp(&r->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int DipDCRunLogTopTab(const DipDCRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char time[16];
  Format(time, sizeof time, "%ds", r->testTime);
  static constexpr const char* TITLES[] = {"Actions", "Time", "Nominal", "Level", "Duration"};
  RunLogCell titles[5];
  for (int i = 0; i < 5; ++i) titles[i] = {WIDTHS[i], TITLES[i], nullptr, 0};
  RunLogResultHeading(time, titles, 5);
  return RunLogRowsBegin();
}

int DipDCRunLogTopTab() { return DipDCRunLogTopTab(&DIPDC_RUN); }

int DipDCRunLogFailedLine(const DipDCRunRecord* r, int32_t seconds) { return ValuesRow(r, "EUT failed !!", seconds); }

int DipDCRunLogMarkLine(const DipDCRunRecord* r, int32_t seconds) { return ValuesRow(r, "Mark", seconds); }

int DipDCRunLogTestEnd(const DipDCRunRecord*, int32_t endCode, int32_t seconds) {
  return RunLogEndRow(seconds, endCode, WIDTHS, 5, nullptr);
}
