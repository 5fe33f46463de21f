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
  char text[64];
  RunLogTableBegin();
  HtmlTabBeginLine();
  RunLogColumnBegin(50);
  RunLogLine('U', "Test setup :");
  HtmlSimpleTxt("<BR>");
  RunLogLine(0, ModeLine(r->mode));
  Format(text, sizeof text, "Nominal : %dV", r->utest);
  RunLogLine(0, text);
  Format(text, sizeof text, "Level : %d%%", r->level);
  RunLogLine(0, text);
  RunLogLine(0, r->highZ == DIPDC_ON ? "High-Z at 0%: On" : "High-Z at 0%: Off");
  RunLogColumnEnd();
  RunLogColumnBegin(30);
  const char* name = GenStringGet(6, 16);
  RunLogLine('B', name != nullptr && name[0] != '\0' ? name + 1 : "");
  HtmlSimpleTxt("<BR>");
  Format(text, sizeof text, "Duration : %dms", r->duration);
  RunLogLine(0, text);
  Format(text, sizeof text, "Repetition : %ds", r->repetition);
  RunLogLine(0, text);
  Format(text, sizeof text, "Test Time : %ds", r->testTime);
  RunLogLine(0, text);
  RunLogLine(0, r->trigger == DIPDC_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  RunLogColumnEnd();
  RunLogSetupPicture(DIPDC_MODE.fileWord);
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
