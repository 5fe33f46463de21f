// The voltage variation test mode's menus: the field lists of its main menu (the parameters placed on a drawing
// of the curve), its running screen and its three not-ready screens with their proposals, the body lines, the
// edits that rebuild a menu and the live refresh of the measured nominal. The frame, the soft keys and the keys
// are the shared ones of every mode, filled with the variation's menu table and its own soft-key pages.
#include "modes/mains/var/var.h"

#include <array>

#include "bus/drivers/power.h"
#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"

namespace {

constexpr int32_t NONE = MENU_NONE;
constexpr std::array<int, 6> NO_VARIAC_KEYS = {13, 0, 0, 0, 0, 33};   // Power, Run

// The mode has no ramp page and no further parameter page: neither "Ramp" nor "More".
constexpr std::array<std::array<int, 6>, 5> VAR_SOFT_KEY_PAGES = {{
    {6, 9, 8, 0, 11, 0},     // Setup, Test, Main1, Menu
    {13, 14, 15, 0, 11, 0},  // Power, PwrOn, EUT
    {16, 17, 18, 19, 11, 0}, // Prot., Rem, Util, Reset
    {20, 21, 22, 40, 11, 0}, // Firm., Eth., Serv., Conn.
    {24, 0, 23, 0, 11, 0},   // the brightness and contrast labels, two keys each
}};

constexpr ModeMenu VAR_MENU_TABLE[] = {
    {VAR_MENU_MAIN, "Variation Main", MODE_MENU_PAGE, NONE, NONE, NONE, MODE_KEYS_PAGE},
    {VAR_MENU_RUNNING, "Variation Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {VAR_MENU_NO_VARIAC, "Gen. not ready", MODE_MENU_NOT_READY, MENU_POWER, NONE, NONE, NO_VARIAC_KEYS},
    {VAR_MENU_VOLTAGE, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {VAR_MENU_TIME, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
};

void VarBody(ControllerContext* ctx);

constexpr ModeMenus VAR_MENUS = {
    .menus = VAR_MENU_TABLE,
    .count = static_cast<int>(sizeof VAR_MENU_TABLE / sizeof VAR_MENU_TABLE[0]),
    .firstMenu = VAR_MENU_MAIN,
    .getVariable = VarGetVariable,
    .help = VarStringGetHL,
    .body = VarBody,
    .pages = &VAR_SOFT_KEY_PAGES,
};

bool Abrupt() { return VarTransitionMode() == VAR_ABRUPT; }

template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &VAR_MENUS, fields); }
void AddText(ControllerContext* ctx, const ModeField& field, const char* text) { ModeFieldAddText(ctx, field, text); }

// The glyphs that close the curve for the mode: a step down in "Abrupt", a slope in "Adjust".
const char* CurveLabel() { return Abrupt() ? "\xA0" : "\xF9"; }
const char* CurveText() { return Abrupt() ? "\xF6\xA3" : " \xF9"; }

// The measured nominal of "Abrupt" (index 8 of the main menu).
constexpr int MAIN_MEASURED_NOMINAL = 8;
int32_t lastShownU1 = -1;

void MeasuredNominal(char* text, size_t size) { Format(text, size, "%3dV", POWER.input1Voltage); }

constexpr std::array<ModeField, 8> MAIN = {{
    {VAR_TN, "tn=", 2, 3, 5, 3, 2, VAR_HL_DURATION, 0},
    {VAR_NOMINAL, "Nominal:", 2, 5, 2, 6, 3, VAR_HL_NOMINAL, 0},
    {VAR_MODE_ID, "\xA7 td mode:", 10, 3, 20, 3, 0, VAR_HL_MODE, FIELD_CHOICE},
    {VAR_TD, "td=", 12, 4, 15, 4, 3, VAR_HL_TRANSITION, 0},
    {VAR_TS, "ts=", 11, 6, 14, 6, 3, VAR_HL_DURATION, 0},
    {VAR_LEVEL, "/Level:", 21, 6, 28, 6, 2, VAR_HL_LEVEL, 0},
    {VAR_TI, "\xA1" "ti" "\xA0" "=", 28, 3, 33, 3, 3, VAR_HL_TRANSITION, 0},
    {VAR_CYCLES, "Cycles:", 33, 5, 33, 6, 4, VAR_HL_CYCLES, 0},
}};

void AddMain(ControllerContext* ctx) {
  Add(ctx, MAIN);
  char measured[16];
  MeasuredNominal(measured, sizeof measured);
  lastShownU1 = POWER.input1Voltage;
  AddText(ctx, {0, "Nominal:", 2, 5, 2, 6, 0, 0, FIELD_TEXT}, measured);
  // In "Adjust" the nominal parameter takes the place of the measured voltage.
  if (!Abrupt()) ctx->fields.fields[ctx->fields.count - 1].shown = 0;
  AddText(ctx, {0, CurveLabel(), 11, 4, 11, 5, 0, 0, FIELD_TEXT}, CurveText());
}

// The running screen's fields; the run fills their texts.
void AddRunning(ControllerContext* ctx) {
  const std::array<ModeField, 11> fields = {{
      {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
      {0, "Time1", 0, 0, 3, 6, 7, 0, FIELD_BAR},
      {0, "Cycle:", 31, 3, 31, 4, 0, 0, FIELD_TEXT},
      {0, "Nom.:", 2, 4, 7, 4, 0, 0, FIELD_TEXT},
      {0, CurveLabel(), 11, 3, 11, 4, 0, 0, FIELD_TEXT},
      {0, "Lev.:", 2, 5, 7, 5, 0, 0, FIELD_TEXT},
      {0, "Time", 0, 0, 13, 6, 15, 0, FIELD_BAR},
      {0, "/", 35, 4, 36, 4, 0, 0, FIELD_TEXT},
      {0, "Time:", 31, 6, 36, 6, 0, 0, FIELD_TEXT},
      {0, "PWR:", 13, 3, 17, 3, 0, 0, FIELD_TEXT},
      {0, "-", 21, 3, 22, 3, 0, 0, FIELD_TEXT},
  }};
  for (size_t i = 0; i < fields.size(); ++i) AddText(ctx, fields[i], i == 4 ? CurveText() : "");
}

void AddError(ControllerContext* ctx, int line, int message) {
  AddText(ctx, {0, "error", 0, 0, 2, line, 0, 0, FIELD_TEXT}, VarStringGetMS(message));
}

void AddGood(ControllerContext* ctx, int message) {
  AddText(ctx, {0, "ok", 0, 0, 2, 3, 0, 0, FIELD_TEXT}, VarStringGetMS(message));
  AddText(ctx, {0, "press", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, VarStringGetMS(VAR_MS_PRESS_RUN));
}

void AddVoltage(ControllerContext* ctx) {
  int32_t level = 0, volts = 0, nominal = 0, maximum = 0;
  if (VarGetMaxLevel(&level, &volts, &nominal, &maximum) == 1) {
    AddGood(ctx, VAR_MS_VOLTAGES_GOOD);
    return;
  }
  char text[44];
  Format(text, sizeof text, "%dV", maximum);
  AddText(ctx, {0, VarStringGetMS(VAR_MS_VOLTAGE_LIMITS), 2, 3, 34, 3, 0, 0, FIELD_TEXT}, text);
  Format(text, sizeof text, VarStringGetMS(VAR_MS_VOLTAGES), POWER.input1Voltage, nominal, volts);
  AddText(ctx, {0, "values", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, text);
  static constexpr std::array<ModeField, 2> FIELDS = {{
      {VAR_NOMINAL, "Nominal :", 2, 5, 16, 5, 3, VAR_HL_NOMINAL, FIELD_EDIT},
      {VAR_LEVEL, "Level :", 2, 6, 17, 6, 2, VAR_HL_LEVEL, FIELD_EDIT},
  }};
  Add(ctx, FIELDS);
}

void AddTime(ControllerContext* ctx) {
  const bool proposal = POWER.input1Voltage > 0;
  int32_t periods = 0, level = 0;
  if (VarGetMinTime(&periods, &level) == 1) {
    AddGood(ctx, VAR_MS_PERIODS_GOOD);
    return;
  }
  AddError(ctx, 3, VAR_MS_ADJUST_PERIOD);
  char text[44] = "";
  if (proposal) Format(text, sizeof text, VarStringGetMS(VAR_MS_MINIMUM), periods, level);
  AddText(ctx, {0, "values", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, text);
  static constexpr std::array<ModeField, 3> FIELDS = {{
      {VAR_TI, "Ti (up)   :", 2, 5, 14, 5, 3, VAR_HL_TRANSITION, FIELD_EDIT},
      {VAR_TD, "Td (down) :", 2, 6, 14, 6, 3, VAR_HL_TRANSITION, FIELD_EDIT},
      {VAR_LEVEL, "Level :", 22, 5, 37, 5, 2, VAR_HL_LEVEL, FIELD_EDIT},
  }};
  Add(ctx, FIELDS);
}

void VarBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case VAR_MENU_MAIN:
      ModeScreenLine(ctx, 4, VarStringGetML4(1));
      ModeScreenLine(ctx, 5, VarStringGetML5(1));
      ModeScreenLine(ctx, 6, VarStringGetML6(1));
      break;
    case VAR_MENU_RUNNING:
      ModeScreenLine(ctx, 3, VarStringGetML3(2));
      ModeScreenLine(ctx, 4, VarStringGetML4(2));
      ModeScreenLine(ctx, 5, VarStringGetML5(2));
      ModeScreenLine(ctx, 6, VarStringGetML6(2));
      break;
    default: break;
  }
}

}  // namespace

int VarGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case VAR_MENU_MAIN: AddMain(ctx); return 1;
    case VAR_MENU_RUNNING: AddRunning(ctx); return 1;
    case VAR_MENU_NO_VARIAC:
      AddError(ctx, 3, VAR_MS_SELECT_VARIAC);
      AddError(ctx, 4, VAR_MS_CONNECT_VARIAC);
      AddError(ctx, 5, VAR_MS_VERIFY_INPUT);
      return 1;
    case VAR_MENU_VOLTAGE: AddVoltage(ctx); return 1;
    case VAR_MENU_TIME: AddTime(ctx); return 1;
    default: return 2;
  }
}

int VarGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &VAR_MENUS); }

int VarMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &VAR_MENUS, key); }

int VarVariableModif(ControllerContext* ctx) {
  const int message = ModeEditRules(ctx, VarTestVariable);
  return message != 0 || ctx->fields.changedId == VAR_MODE_ID || ctx->menu == VAR_MENU_VOLTAGE || ctx->menu == VAR_MENU_TIME;
}

int VarActualizeMenu(ControllerContext* ctx) {
  if (ctx->menu != VAR_MENU_MAIN || !Abrupt() || ctx->fields.count <= MAIN_MEASURED_NOMINAL) return 1;
  if (POWER.input1Voltage == lastShownU1) return 1;
  lastShownU1 = POWER.input1Voltage;
  MeasuredNominal(ctx->fields.fields[MAIN_MEASURED_NOMINAL].help, sizeof ctx->fields.fields[0].help);
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, MAIN_MEASURED_NOMINAL);
  return 1;
}
