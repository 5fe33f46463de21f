// The AC voltage dip test mode's protocol rows: the test set-up section, the result heading with the column
// titles, one heading per coupling path, the event rows (EUT failed, mark) and the end row of each path,
// written from the run record on the protocol's shared row pattern.
#include "modes/mains/dipac/dipac.h"

#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "texts/texts.h"

namespace {

// The general message that names the mode in the protocols ("-DIP AC(Interrupt)": mode 4 is entry 5).
constexpr int GENERAL_TEXT_MODE_NAME = 5;
// Widths of the six cells of an event or end row.
constexpr int ROW_WIDTHS[] = {17, 17, 17, 17, 17, 15};

using Text = char[48];

// The event row: what, when and the values in force, ramp steps included.
void EventRow(const DipRunRecord* r, const char* what, int32_t seconds) {
  Text time, level, duration, begin, end;
  Format(time, sizeof time, "%ds", seconds);
  Format(level, sizeof level, "%d%%", r->level);
  Format(duration, sizeof duration, "%dms", r->duration);  // also in "< 1 Period", where it counts periods
  if (r->mode == DIP_MODE_OPTION) {
    CopyText(begin, "-");
    CopyText(end, "-");
  } else {
    Format(begin, sizeof begin, "%dDeg", r->begin1);
    Format(end, sizeof end, "%dDeg", r->end1);
  }
  const RunLogCell cells[] = {{ROW_WIDTHS[0], what, nullptr, 0},  {ROW_WIDTHS[1], time, nullptr, 0},
                              {ROW_WIDTHS[2], level, nullptr, 0}, {ROW_WIDTHS[3], duration, nullptr, 0},
                              {ROW_WIDTHS[4], begin, nullptr, 0}, {ROW_WIDTHS[5], end, nullptr, 0}};
  RunLogRow(cells);
  RunLogFlush();
}

}  // namespace

int DipRunLogParameters(const DipRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  Text left[7] = {};
  int n = 0;
  switch (r->mode) {
    case DIP_MODE_IN_PERIOD: CopyText(left[n++], "Mode : Less than 1 Period"); break;
    case DIP_MODE_PERIODS: CopyText(left[n++], "Mode : More than 1 Period"); break;
    case DIP_MODE_OPTION: CopyText(left[n++], "Mode : Option 3.2"); break;
    default: CopyText(left[n++], "Mode : default"); break;
  }
  if (r->mode != DIP_MODE_OPTION) {
    Format(left[n++], sizeof left[0], "Syncro Begin : %d\xB0", r->begin1);
    Format(left[n++], sizeof left[0], "Syncro End : %d\xB0", r->end1);
  }
  if (r->mode == DIP_MODE_PERIODS) Format(left[n++], sizeof left[0], "Duration : %dms", r->duration);
  if (r->mode == DIP_MODE_IN_PERIOD) {
    if (r->second == DIP_ON) {
      Format(left[n++], sizeof left[0], "Syncro Begin2 : %d\xB0", r->begin2);
      Format(left[n++], sizeof left[0], "Syncro End2 : %d\xB0", r->end2);
    } else {
      CopyText(left[n++], "Dip2 off");
    }
    Format(left[n++], sizeof left[0], "Duration : %d period", r->duration);
  }
  Text middle[5];
  Format(middle[0], sizeof middle[0], "Level : %d%%%s", r->level,
         r->level == 0 && r->highZ == DIP_ON ? " - High Z on 0%" : "");
  Format(middle[1], sizeof middle[0], "Nominal : %dV", POWER.input1Voltage);
  CopyText(middle[2], r->trigger == DIP_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  Format(middle[3], sizeof middle[0], "Repetition : %ds", r->repetition);
  Format(middle[4], sizeof middle[0], "Test time : %ds", r->testTime);
  const char* name = GenStringGetMS(GENERAL_TEXT_MODE_NAME);
  RunLogSetupText text = {};
  for (int i = 0; i < n; ++i) text.left[i] = left[i];
  text.name = name[0] != '\0' ? name + 1 : name;
  for (int i = 0; i < 5; ++i) text.middle[i] = middle[i];
  text.picture = "dipac.jpg";
  RunLogSetup(text);
  RunLogParametersCoupling(&r->coupling);
  RunLogParametersRamp(&r->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int DipRunLogTopTab() {
  const DipRunRecord* r = DipRunInProgress();
  if (!RunLogIsOn() || r == nullptr) return 0;
  Text time;
  Format(time, sizeof time, "%ds", r->testTime);
  const RunLogCell titles[] = {{ROW_WIDTHS[0], "Actions", nullptr, 0},  {ROW_WIDTHS[1], "Time", nullptr, 0},
                               {ROW_WIDTHS[2], "Level", nullptr, 0},    {ROW_WIDTHS[3], "Duration", nullptr, 0},
                               {ROW_WIDTHS[4], "Begin", nullptr, 0},    {ROW_WIDTHS[5], "End", nullptr, 0}};
  return RunLogResultHeading(time, titles, 6);
}

int DipRunLogCouplingLine(const DipRunRecord* r) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  char name[COUPLING_NAME_SIZE];
  CouplingGetName(CouplingGetId(&r->coupling), name, "+");
  char text[COUPLING_NAME_SIZE + 32];
  Format(text, sizeof text, "%d. Coupling Dip to: %s", r->coupling.position + 1, name);
  return RunLogPathHeading(text);
}

int DipRunLogFailedLine(const DipRunRecord* r, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  EventRow(r, "EUT failed !!", seconds);
  return 1;
}

int DipRunLogMarkLine(const DipRunRecord* r, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  EventRow(r, "Mark", seconds);
  return 1;
}

int DipRunLogTestEnd(const DipRunRecord* r, int32_t endCode, int32_t seconds) {
  if (!RunLogIsOn() || r == nullptr) return 0;
  return RunLogEndRow(seconds, endCode, ROW_WIDTHS, 6);
}
