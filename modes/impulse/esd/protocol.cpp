// The ESD test mode's running and result screens and its protocol rows: the live fields of the running
// screen, the result screen after an abnormal end, the set-up section and the result heading of the
// protocol and one row per discharge, plus the row of an abnormal end.
#include "modes/impulse/esd/esd.h"

#include <cstring>

#include "core/format.h"
#include "core/html_primitives.h"
#include "core/tools.h"
#include "execution/html.h"
#include "modes/common/menus.h"
#include "modes/impulse/esd/esd_run.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "texts/texts.h"

namespace {

// Fields of the running screen (menu 204), 0-based.
enum RunningField { F_STATUS = 0, F_VOLTAGE, F_DISCHARGE, F_INTERVAL, F_PULSE, F_COUNT, F_BAR, F_PROGRESS };
constexpr int FIRING_BAR_WIDTH = 21;

// What the result screen shows of the last run.
struct EsdLastResult {
  int32_t code = RUN_END_COMPLETED;
  int32_t voltage = 0;
  int32_t pulse = 0;
  int32_t discharge = ESD_AIR;
};
EsdLastResult LAST_RESULT;

Lcdvar& Field(ControllerContext* ctx, int index) { return ctx->fields.fields[index]; }

void SetText(Lcdvar& field, const char* text) { CopyText(field.help, text); }

const char* StatusText(const EsdRunRecord* e, int32_t elapsedMs, int32_t endCode) {
  if (e->discharge == ESD_FIRING) return elapsedMs < e->interval ? "Wait Load" : "o.k.     ";
  switch (endCode & 0xFF) {
    case RUN_END_COMPLETED: return e->result == 4 ? "Too early" : e->result == 0 ? "o.k.     " : "No Disch ";
    case RUN_END_ABORTED: return "ABORTED  ";
    case RUN_END_MALFUNCTION: return "STOP     ";
    default: return "FAILED   ";
  }
}

// The progress: a text, or the bar with its value (the bar's extra number).
void Progress(ControllerContext* ctx, const EsdRunRecord* e, int32_t elapsedMs, int32_t state) {
  Lcdvar& bar = Field(ctx, F_BAR);
  Lcdvar& text = Field(ctx, F_PROGRESS);
  bar.shown = 0;
  text.shown = 1;
  const bool firing = e->discharge == ESD_FIRING;
  const int32_t interval = e->interval > 0 ? e->interval : 1;
  auto showBar = [&](int32_t value) {
    bar.shown = 1;
    text.shown = 0;
    bar.extra = value;
  };
  switch (state) {
    case ESD_STATE_SEND:
    case ESD_STATE_CALIBRATION: SetText(text, firing ? "-> Calibration...      " : "->Calibration"); return;
    case ESD_STATE_TRIGGER: SetText(text, firing ? "->press Button and Hold" : "->press TRIG "); return;
    case ESD_STATE_END:
      if (!firing) {
        SetText(text, "-End Process-");
        return;
      }
      break;
    default: break;
  }
  if (firing) {
    showBar(elapsedMs >= interval ? 100 : elapsedMs * 100 / interval);
  } else if (e->interval < 1000) {
    SetText(text, "In Process...");
  } else {
    showBar(elapsedMs * 100 / interval);
  }
}

void BuildRunning(ControllerContext* ctx, const EsdRunRecord* e) {
  GetMenuLcd(ctx);
  static constexpr const char* DISCHARGES[] = {"Air-Discharge", "Contact-Discharge", "Firing-Discharge"};
  const int type = e->discharge >= ESD_AIR && e->discharge <= ESD_FIRING ? e->discharge : ESD_AIR;
  SetText(Field(ctx, F_DISCHARGE), DISCHARGES[type - 1]);
  char text[24];
  Format(text, sizeof text, "%5.2fs", e->interval / 1000.0);
  SetText(Field(ctx, F_INTERVAL), text);
  Format(text, sizeof text, "%5d", e->count);
  SetText(Field(ctx, F_COUNT), text);
  if (e->discharge == ESD_FIRING) {
    Field(ctx, F_COUNT).shown = 0;
    Field(ctx, F_INTERVAL).shown = 0;
    Field(ctx, F_PULSE).shown = 0;
    Field(ctx, F_BAR).width = FIRING_BAR_WIDTH;
  }
}


void Table() { HtmlTabBegin(100, "center", "top", 1, 1); }
void Text(char style, const char* text) { HtmlTxt(style, 2, "black", "left", "arial", text); }

}  // namespace

int EsdRunSendInterface(ControllerContext* ctx, EsdRunRecord* e, int32_t elapsedMs, int32_t endCode,
                        int32_t state) {
  if (ctx->fields.count < F_PROGRESS + 1 || !e->run.screenSent) {
    ctx->menu = ESD_MENU_RUNNING;
    BuildRunning(ctx, e);
  }
  const bool first = !e->run.screenSent;
  Lcdvar& status = Field(ctx, F_STATUS);
  const char* statusText = StatusText(e, elapsedMs, endCode);
  const bool changed = strcmp(e->statusText, statusText) != 0;
  CopyText(e->statusText, statusText);
  status.shown = (ctx->flags & FLAG_REMOTE) ? 0 : 1;
  SetText(status, statusText);
  Progress(ctx, e, elapsedMs, state);
  char text[24];
  Format(text, sizeof text, "%c%5uV%c", e->polarity == ESD_NEGATIVE ? '-' : '+', e->voltage, e->arrow);
  SetText(Field(ctx, F_VOLTAGE), text);
  Format(text, sizeof text, "%5d", e->pulse);
  SetText(Field(ctx, F_PULSE), text);
  if (first) {
    InterfaceSendMenu(ctx, OUTPUT_BOTH);
    InterfaceSendCommand(ctx, OUTPUT_WEB, '1');
    // Later updates redraw the values only.
    for (int f : {F_PROGRESS, F_STATUS, F_VOLTAGE, F_PULSE, F_BAR}) Field(ctx, f).nameColumn = 0;
    e->run.screenSent = 1;
    return 1;
  }
  GetScreen(ctx, SCREEN_TOP_REFRESH);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  if (changed) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, F_STATUS);
  for (int f : {F_VOLTAGE, F_PULSE, F_BAR, F_PROGRESS}) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, f);
  return 1;
}

int EsdRunGetResults(const EsdRunRecord* e, ControllerContext* ctx) {
  LAST_RESULT = {e->lastCode, e->lastVoltage, e->lastPulse, e->discharge};
  if (ctx == nullptr) return 1;
  ctx->menu = ESD_MENU_RESULT;
  GetMenuLcd(ctx);
  return 1;
}

void EsdRunResultFields(ControllerContext* ctx) {
  const char* title = "";
  switch (LAST_RESULT.code & 0xFF) {
    case RUN_END_COMPLETED: title = "      Last pulse"; break;
    case RUN_END_ABORTED: title = "  Values when ABORTED"; break;
    case RUN_END_EMERGENCY: title = " Values when EMERGENCY"; break;
    case RUN_END_EUT_FAILED: title = "  Values when FAILED"; break;
    case RUN_END_MALFUNCTION: title = "Values when MALFUNCTION"; break;
    default: break;
  }
  ModeFieldAddText(ctx, {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT}, title);
  char text[24];
  Format(text, sizeof text, "%+5dV", LAST_RESULT.voltage);
  ModeFieldAddText(ctx, {0, "V-charge:", 2, 5, 12, 5, 0, 0, FIELD_TEXT}, text);
  Format(text, sizeof text, "%5d", LAST_RESULT.pulse);
  ModeFieldAddText(ctx, {0, "Number:", 22, 5, 30, 5, 0, 0, FIELD_TEXT}, text);
  if (LAST_RESULT.discharge == ESD_FIRING) ctx->fields.fields[ctx->fields.count - 1].shown = 0;
}

int EsdRunLogParameters(const EsdRunRecord* e) {
  if (!RunLogIsOn()) return 0;
  char text[64];
  HtmlStyleSheet();
  Table();
  HtmlTabBeginLine();
  HtmlTabBeginColumn(50, "top");
  Text('U', "Test setup :");
  HtmlPut("<BR>\n");
  Format(text, sizeof text, "V-charge : %uV", e->voltage);
  Text(0, text);
  Text(0, e->polarity == ESD_NEGATIVE ? "Polarity : neg" : "Polarity : pos");
  static constexpr const char* DISCHARGES[] = {"Discharge : Air", "Discharge : Contact", "Discharge : Firing"};
  Text(0, DISCHARGES[e->discharge >= ESD_AIR && e->discharge <= ESD_FIRING ? e->discharge - 1 : 0]);
  Text(0, e->trigger == ESD_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  HtmlTabEndColumn();
  HtmlTabBeginColumn(30, "top");
  const char* name = GenStringGet(2, STRING_MS);
  Text('B', name[0] != '\0' ? name + 1 : name);
  HtmlPut("<BR>\n");
  if (e->discharge != ESD_FIRING) {
    Format(text, sizeof text, "Repetition : %5.2fs", e->interval / 1000.0);
    Text(0, text);
    Format(text, sizeof text, "Number of Pulses : %d", e->count);
    Text(0, text);
    Text(0, e->counter == ESD_DISCHARGE_ONLY ? "Pulse Counter : On Discharge only" : "Pulse Counter : Every Pulse");
  }
  HtmlTabEndColumn();
  HtmlTabBeginColumn(20, "top");
  char picture[200];
  if (ToolsGetPath("ext/www/logos/esd.jpg", PATH_RELATIVE, picture, sizeof picture, "ext/www/protocols/") != nullptr)
    HtmlImg(0, 60, picture, "right", 0);
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersRamp(&e->ramp);
  RunLogParametersPower();
  HtmlLine(100, 5);
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

int EsdRunLogTopTab() {
  if (!RunLogIsOn()) return 0;
  Text('U', "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlPut("<BR>\n");
  Table();
  HtmlTabBeginLine();
  HtmlTabMakeTextColum(33, 0, 2, "black", "left", "top", "arial", "Nbr.");
  HtmlTabMakeTextColum(33, 0, 2, "black", "left", "top", "arial", "Nominal");
  HtmlTabMakeTextColum(34, 0, 2, "black", "left", "top", "arial", "Comments");
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  Table();
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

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

int EsdRunLogValueLine(const EsdRunRecord* e, int32_t endCode, int32_t* mark) {
  if (!RunLogIsOn()) {
    if (mark != nullptr) *mark = 0;
    return 0;
  }
  char number[16], voltage[16], comment[32];
  Format(number, sizeof number, "%d", e->pulse);
  Format(voltage, sizeof voltage, "%c%uV", e->polarity == ESD_NEGATIVE ? '-' : '+', e->voltage);
  const char* text = EsdRunComment(endCode, mark != nullptr ? *mark : 0, e->result, comment, sizeof comment);
  HtmlTabBeginLine();
  HtmlTabMakeTextColumMinimal(number, 33);
  HtmlTabMakeTextColumMinimal(voltage, 33);
  HtmlTabMakeTextColumMinimal(text, 34);
  HtmlTabEndLine();
  if (mark != nullptr) *mark = 0;
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}

// One row of about 120 bytes per discharge (parameter 204, the number of discharges).
int EsdRunLogSizeKb() {
  const Variable* discharges = EsdGetVariable(ESD_COUNT);
  return discharges != nullptr ? VariableGetIntValue(discharges) * 120 / 1024 : 0;
}
