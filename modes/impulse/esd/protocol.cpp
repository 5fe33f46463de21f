// The ESD test mode's running and result screens and its protocol rows: the live fields of the running
// screen, the result screen after an abnormal end, the set-up section and the result heading of the
// protocol and one row per discharge, plus the row of an abnormal end; on the shared running-screen and
// protocol row pieces.
#include "modes/impulse/esd/esd.h"

#include <cstring>

#include "core/format.h"
#include "core/html_primitives.h"
#include "execution/html.h"
#include "modes/common/menus.h"
#include "modes/common/run.h"
#include "modes/impulse/esd/esd_run.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "texts/texts.h"

namespace {

// Fields of the running screen (menu 204), counted from 1.
enum RunningField { F_STATUS = 1, F_VOLTAGE, F_DISCHARGE, F_INTERVAL, F_PULSE, F_COUNT, F_BAR, F_PROGRESS };
constexpr int FIRING_BAR_WIDTH = 21;
// Fields of the result screen (menu 205).
enum ResultField { R_TITLE = 1, R_VOLTAGE, R_NUMBER };

// Dereferences the looked-up pointer without a check, so the field must belong to the menu loaded
// in ctx.
Lcdvar& Field(ControllerContext* ctx, int field) { return *RunField(ctx, field); }

// Firing returns before the end code is looked at, so its word depends on the elapsed time alone.
// For the other types an abnormal end outranks the last discharge's result. Only the low byte of
// the code is compared, so codes that differ in higher bits count as the same end.
const char* StatusText(const EsdRunRecord* e, int32_t elapsedMs, int32_t endCode) {
  if (e->discharge == ESD_FIRING) return elapsedMs < e->interval ? "Wait Load" : "o.k.     ";
  if ((endCode & 0xFF) != RUN_END_COMPLETED) return RunResultWord(endCode);
  return e->result == 4 ? "Too early" : e->result == 0 ? "o.k.     " : "No Disch ";
}

// The progress: a text, or the bar with its value (the bar's extra number).
void Progress(ControllerContext* ctx, const EsdRunRecord* e, int32_t elapsedMs, int32_t state) {
  const bool firing = e->discharge == ESD_FIRING;
  // Keeps the divisor at 1 or more, so a zero interval cannot divide by zero below.
  const int32_t interval = e->interval > 0 ? e->interval : 1;
  const char* text = nullptr;
  // A value of -1 means no bar. The two RunFieldShow calls below turn on its sign, so the bar and
  // the text are never shown together.
  int32_t bar = -1;
  switch (state) {
    case ESD_STATE_SEND:
    case ESD_STATE_CALIBRATION: text = firing ? "-> Calibration...      " : "->Calibration"; break;
    case ESD_STATE_TRIGGER: text = firing ? "->press Button and Hold" : "->press TRIG "; break;
    case ESD_STATE_END:
      if (!firing) text = "-End Process-";
      break;
    default: break;
  }
  // No state text was chosen: the run is discharging, or a firing run has ended. For firing with
  // an interval of 2000 ms, 520 ms elapsed gives 520 * 100 / 2000 = 26. Other types with an
  // interval under one second get a fixed text instead of a bar.
  if (text == nullptr) {
    if (firing)
      bar = elapsedMs >= interval ? 100 : elapsedMs * 100 / interval;
    else if (e->interval < 1000)
      text = "In Process...";
    else
      bar = elapsedMs * 100 / interval;  // not limited to 100
  }
  RunFieldShow(ctx, F_BAR, bar >= 0);
  RunFieldShow(ctx, F_PROGRESS, bar < 0);
  if (bar >= 0) Field(ctx, F_BAR).extra = bar;
  if (text != nullptr) RunFieldText(ctx, F_PROGRESS, text);
}

// Loads the menu and fills the fields that stay fixed during the run. It must come before the
// other field writes of the first pass, which go into the menu loaded here.
void BuildRunning(ControllerContext* ctx, const EsdRunRecord* e) {
  ctx->menu = ESD_MENU_RUNNING;
  GetMenuLcd(ctx);
  static constexpr const char* DISCHARGES[] = {"Air-Discharge", "Contact-Discharge", "Firing-Discharge"};
  // An out-of-range type falls back to air, which keeps the index into DISCHARGES between 0 and 2.
  const int type = e->discharge >= ESD_AIR && e->discharge <= ESD_FIRING ? e->discharge : ESD_AIR;
  RunFieldText(ctx, F_DISCHARGE, DISCHARGES[type - 1]);
  char text[24];
  // The interval is held in milliseconds: 1500 is shown as " 1.50s".
  Format(text, sizeof text, "%5.2fs", e->interval / 1000.0);
  RunFieldText(ctx, F_INTERVAL, text);
  Format(text, sizeof text, "%5d", e->count);
  RunFieldText(ctx, F_COUNT, text);
  if (e->discharge == ESD_FIRING) {
    for (int f : {F_COUNT, F_INTERVAL, F_PULSE}) RunFieldShow(ctx, f, 0);
    Field(ctx, F_BAR).width = FIRING_BAR_WIDTH;
  }
}

void Cell(int width, const char* text) { HtmlTabMakeTextColumMinimal(text, width); }

}  // namespace

int EsdRunSendInterface(ControllerContext* ctx, EsdRunRecord* e, int32_t elapsedMs, int32_t endCode,
                        int32_t state) {
  const bool first = !e->run.screenSent;
  if (first) BuildRunning(ctx, e);
  // The return value decides at the end whether the status field joins the partial redraw.
  const int statusChanged = RunFieldText(ctx, F_STATUS, StatusText(e, elapsedMs, endCode));
  RunFieldShow(ctx, F_STATUS, (ctx->flags & FLAG_REMOTE) ? 0 : 1);
  Progress(ctx, e, elapsedMs, state);
  char text[24];
  // Sign, voltage padded to five places, then the ramp arrow: 4000 V positive starts as "+ 4000V".
  // EsdRunRampIncrement changes all three values during a ramp.
  Format(text, sizeof text, "%c%5uV%c", e->polarity == ESD_NEGATIVE ? '-' : '+', e->voltage, e->arrow);
  RunFieldText(ctx, F_VOLTAGE, text);
  Format(text, sizeof text, "%5d", e->pulse);
  RunFieldText(ctx, F_PULSE, text);
  if (first) {
    // Later updates redraw the values only.
    static constexpr int KEEP[] = {F_DISCHARGE, F_INTERVAL, F_COUNT};
    RunScreenFirstSend(ctx, KEEP, 3);
    e->run.screenSent = 1;
    return 1;
  }
  static constexpr int CHANGING[] = {F_VOLTAGE, F_PULSE, F_BAR, F_PROGRESS};
  static constexpr int WITH_STATUS[] = {F_STATUS, F_VOLTAGE, F_PULSE, F_BAR, F_PROGRESS};
  if (statusChanged)
    RunScreenRefresh(ctx, WITH_STATUS, 5);
  else
    RunScreenRefresh(ctx, CHANGING, 4);
  return 1;
}

// Shows the values EsdRunCopyResult saved, not the current ones. The first abnormal event is kept,
// and only an EUT failure may replace it. The saved voltage is the module's reported value and
// already carries its sign.
int EsdRunGetResults(const EsdRunRecord* e, ControllerContext* ctx) {
  if (const char* heading = RunResultHeading(e->lastCode)) RunFieldText(ctx, R_TITLE, heading);
  char text[24];
  Format(text, sizeof text, "%+5dV", e->lastVoltage);
  RunFieldText(ctx, R_VOLTAGE, text);
  Format(text, sizeof text, "%5d", e->lastPulse);
  RunFieldText(ctx, R_NUMBER, text);
  RunFieldShow(ctx, R_NUMBER, e->discharge != ESD_FIRING);
  return 1;
}

int EsdRunLogParameters(const EsdRunRecord* e) {
  if (!RunLogIsOn()) return 0;
  char voltage[32], repetition[32], count[32];
  // With an active voltage ramp this is the ramp's start, because EsdRunRamp overwrites the
  // voltage setting with it.
  Format(voltage, sizeof voltage, "V-charge : %uV", e->voltage);
  Format(repetition, sizeof repetition, "Repetition : %5.2fs", e->interval / 1000.0);
  Format(count, sizeof count, "Number of Pulses : %d", e->count);
  static constexpr const char* DISCHARGES[] = {"Discharge : Air", "Discharge : Contact", "Discharge : Firing"};
  const char* name = GenStringGet(2, STRING_MS);
  const bool firing = e->discharge == ESD_FIRING;
  HtmlStyleSheet();
  // The name is used from its second character on. The test for null and empty comes first, so
  // name + 1 never passes the terminator.
  RunLogSetup({.left = {voltage, e->polarity == ESD_NEGATIVE ? "Polarity : neg" : "Polarity : pos",
                        DISCHARGES[e->discharge >= ESD_AIR && e->discharge <= ESD_FIRING ? e->discharge - 1 : 0],
                        e->trigger == ESD_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto"},
               .name = name != nullptr && name[0] != '\0' ? name + 1 : "",
               .middle = {firing ? nullptr : repetition, count,
                          e->counter == ESD_DISCHARGE_ONLY ? "Pulse Counter : On Discharge only"
                                                           : "Pulse Counter : Every Pulse"},
               .picture = "esd.jpg"});
  RunLogParametersRamp(&e->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int EsdRunLogTopTab() {
  if (!RunLogIsOn()) return 0;
  RunLogLine('U', "Test Results :");
  // Stored after the heading and before the break, so it holds the counter's value at that point.
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlSimpleTxt("<BR>");
  RunLogTableBegin();
  // These widths must match the 33, 33 and 34 in EsdRunLogValueLine: the titles have a table of
  // their own, closed before the one for the rows is opened.
  static constexpr RunLogCell TITLES[] = {{33, "Nbr.", nullptr, 0}, {33, "Nominal", nullptr, 0},
                                          {34, "Comments", nullptr, 0}};
  RunLogRow(TITLES);
  HtmlTabEnd();
  HtmlLine(100, 1);
  return RunLogRowsBegin();  // left open: the discharge rows go into it
}

// The end code outranks the mark, and the mark outranks the discharge result. Only an unlisted
// result is written to the buffer, for example 7 as "Discharge Error nb 7", so the buffer must
// outlive the use of the returned pointer.
const char* EsdRunComment(int32_t endCode, int32_t mark, int result, char* buffer, size_t size) {
  switch (endCode & 0xFF) {
    case RUN_END_ABORTED: return "Test aborted";
    case RUN_END_EMERGENCY: return "Emergency stop activ";
    case RUN_END_EUT_FAILED: return "EUT failed !! ";
    case RUN_END_MALFUNCTION: return "Generator Malfunction";
    default: break;
  }
  if (mark) return "Mark ";
  switch (result) {
    case 0: return "";
    case 3:
    case 5: return "No Discharge";
    case 4: return "Discharge too early";
    default: Format(buffer, size, "Discharge Error nb %d", result); return buffer;
  }
}

// A row of bare cells: the discharge's number, its voltage and the comment.
int EsdRunLogValueLine(const EsdRunRecord* e, int32_t endCode, int32_t* mark) {
  const int32_t marked = mark != nullptr ? *mark : 0;
  // Cleared even when the protocol is off, so an old mark cannot turn up on a later row. In a
  // batch, only the first row receives it.
  if (mark != nullptr) *mark = 0;
  if (!RunLogIsOn()) return 0;
  char number[16], voltage[16], comment[32];
  Format(number, sizeof number, "%d", e->pulse);
  // This is the nominal voltage. EsdRunGetSlavesValues writes the row before it advances the ramp,
  // so the row shows the step its discharge was made with.
  Format(voltage, sizeof voltage, "%c%uV", e->polarity == ESD_NEGATIVE ? '-' : '+', e->voltage);
  HtmlTabBeginLine();
  Cell(33, number);
  Cell(33, voltage);
  Cell(34, EsdRunComment(endCode, marked, e->result, comment, sizeof comment));
  HtmlTabEndLine();
  return RunLogFlush();
}

// One row of about 120 bytes per discharge (parameter 204, the number of discharges).
int EsdRunLogSizeKb() {
  const Variable* discharges = EsdGetVariable(ESD_COUNT);
  // Whole kilobytes, rounded down: 100 discharges give 12000 / 1024 = 11, and fewer than 9 give 0.
  return discharges != nullptr ? VariableGetIntValue(discharges) * 120 / 1024 : 0;
}
