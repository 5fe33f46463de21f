// The DC voltage dip test mode's menus: the field lists of its main and ramp pages, of the running and result
// screens and of the not-ready screens, their body lines, the edits that rebuild a menu and the live refresh
// of the measured voltages on the main page. The frame and the keys are the shared ones of every mode, filled
// with the mode's menu table and its soft-key pages (one parameter page: no "More").
#include "modes/mains/dipdc/dipdc.h"

#include <array>
#include <cstdlib>

#include "bus/drivers/power.h"
#include "core/format.h"
#include "modes/common/menus.h"
#include "modes/mains/common/run_screens.h"
#include "panel/interface.h"

namespace {

// Lays out the mode's screens and keeps them current. DipDCGetLcdvars picks a builder from the
// menu number in ctx->menu, and the builder appends fields from constant tables or by test mode
// and input source. DIPDC_MENUS hands the same menus to the shared frame and key code, with
// DipDCBody supplying extra lines. The order in which AddMain appends its fields matters, because
// DipDCActualizeMenu later addresses the first two by index. An edit goes through
// DipDCVariableModif, which runs the parameter rules before it says whether the menu must be
// rebuilt.
enum DipDCHelp {
  HL_NOMINAL = 1, HL_LEVEL, HL_HIGH_Z, HL_TEST_TIME, HL_MODE, HL_DURATION, HL_REPETITION, HL_TRIGGER, HL_RAMP_KIND,
  HL_RAMP_START, HL_RAMP_STOP, HL_RAMP_STEP, HL_RAMP_COUNT,
};
// The numbers are looked up by DipDCStringGetMS, so they must follow its texts: MS_PWR2_NOT_DC is
// 3, 4 is skipped and MS_PWR1_WRONG is 6.
enum DipDCMessage { MS_PWR1_NOT_DC = 2, MS_PWR2_NOT_DC, MS_LEVEL = 5, MS_PWR1_WRONG };

constexpr int32_t NONE = MENU_NONE;

constexpr std::array<std::array<int, 6>, 5> DIPDC_PAGES = {{
    {6, 9, 8, 10, 11, 0},    // Setup, Test, Main1, Ramp, Menu
    {13, 14, 15, 0, 11, 0},  // Power, PwrOn, EUT
    {16, 17, 18, 19, 11, 0}, // Prot., Rem, Util, Reset
    {20, 21, 22, 40, 11, 0}, // Firm., Eth., Serv., Conn.
    {24, 0, 23, 0, 11, 0},   // the brightness and contrast labels, two keys each
}};

#define NOT_READY(menu) {menu, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY}
// The main and ramp pages name each other; the running, result and not-ready menus have NONE in
// all three link columns, so the table leads nowhere from them.
constexpr ModeMenu DIPDC_MENU_TABLE[] = {
    {DIPDC_MENU_MAIN, "DIP DC Main 1/1", MODE_MENU_PAGE, NONE, NONE, DIPDC_MENU_RAMP, MODE_KEYS_PAGE},
    {DIPDC_MENU_RAMP, "DIP DC Ramp", MODE_MENU_PAGE, DIPDC_MENU_MAIN, DIPDC_MENU_MAIN, NONE, MODE_KEYS_PAGE},
    {DIPDC_MENU_RUNNING, "DIP DC Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {DIPDC_MENU_RESULT, "DIP DC Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RESULT},
    NOT_READY(DIPDC_MENU_PWR1_NOT_DC), NOT_READY(DIPDC_MENU_PWR2_NOT_DC), NOT_READY(DIPDC_MENU_LEVEL),
    NOT_READY(DIPDC_MENU_PWR1_WRONG), NOT_READY(DIPDC_MENU_UNUSED), NOT_READY(DIPDC_MENU_NO_VS7_2),
    NOT_READY(DIPDC_MENU_PWR1_NOT_0V), NOT_READY(DIPDC_MENU_PWR2_NOT_0V), NOT_READY(DIPDC_MENU_PWR1_NO_VOLTAGE),
    NOT_READY(DIPDC_MENU_PWR2_NO_VOLTAGE), NOT_READY(DIPDC_MENU_NO_VS7_1),
};
#undef NOT_READY

// Declared ahead because DIPDC_MENUS stores its address, while the field helpers further down need
// DIPDC_MENUS.
void DipDCBody(ControllerContext* ctx);

constexpr ModeMenus DIPDC_MENUS = {
    .menus = DIPDC_MENU_TABLE,
    .count = static_cast<int>(sizeof DIPDC_MENU_TABLE / sizeof DIPDC_MENU_TABLE[0]),
    .firstMenu = DIPDC_MENU_MAIN,
    .getVariable = DipDCGetVariable,
    .help = DipDCStringGetHL,
    .body = DipDCBody,
    .pages = &DIPDC_PAGES,
};

int Mode() { return DipDCPosition(DIPDC_MODE_ID); }
// Tells the configured source of an input, not what is measured there; an argument other than 1
// means input 2.
bool Vs7On(int input) { return (input == 1 ? POWER.sourceType1 : POWER.sourceType2) == POWER_SOURCE_VS7; }
bool DipsToLevel() { return Mode() == DIPDC_VOLT_DIPS || Mode() == DIPDC_VOLT_VAR; }

// The measured level: input 2 in percent of input 1.
int32_t MeasuredLevel() {
  // Whole percent, rounded down: 160 V against 230 V gives 16000 / 230 = 69. A dead input 1 gives
  // 0 instead of a division by zero.
  return POWER.input1Voltage != 0 ? POWER.input2Voltage * 100 / POWER.input1Voltage : 0;
}

template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &DIPDC_MENUS, fields); }
void Add(ControllerContext* ctx, const ModeField& field) { ModeFieldsAdd(ctx, &DIPDC_MENUS, &field, 1); }
void AddText(ControllerContext* ctx, const char* label, int nameColumn, int nameLine, int column, int line,
             const char* text) {
  ModeFieldAddText(ctx, {0, label, nameColumn, nameLine, column, line, 0, 0, FIELD_TEXT}, text);
}

void InputText(int input, char* text, size_t size) {
  if (input == 1)
    MainsVoltageText(text, size, POWER.input1Voltage, POWER.input1Frequency);
  else
    MainsVoltageText(text, size, POWER.input2Voltage, POWER.input2Frequency);
}

// The nominal and the level come first, in this order, whichever form each takes:
// DipDCActualizeMenu refreshes them as fields 0 and 1.
void AddMain(ControllerContext* ctx) {
  char text[16];
  // The nominal can be set where a VS7 feeds input 1; otherwise, and in PFS even with a VS7, the
  // page shows the voltage measured there.
  if (Vs7On(1) && Mode() != DIPDC_PFS) {
    Add(ctx, ModeField{DIPDC_NOMINAL, "Utest :", 2, 3, 16, 3, 3, HL_NOMINAL, FIELD_EDIT});
  } else {
    Format(text, sizeof text, "%3dV", POWER.input1Voltage);
    AddText(ctx, "Utest :", 2, 3, 16, 3, text);
  }
  if (DipsToLevel() && Vs7On(2)) {
    Add(ctx, ModeField{DIPDC_LEVEL, "DC Level :", 2, 4, 16, 4, 3, HL_LEVEL, FIELD_EDIT});
  } else {
    // These two modes have a fixed level of 0, as in DipDCRunInit; the blanks pad it to the width
    // of the format below.
    if (Mode() == DIPDC_SHORT_INT || Mode() == DIPDC_PFS)
      CopyText(text, "  0%");
    else
      Format(text, sizeof text, "%3d%%", MeasuredLevel());
    AddText(ctx, "DC Level :", 2, 4, 16, 4, text);
  }
  static constexpr std::array<ModeField, 6> REST = {{
      {DIPDC_HIGH_Z, "High-Z at 0% :", 2, 5, 17, 5, 0, HL_HIGH_Z, FIELD_CHOICE},
      {DIPDC_TEST_TIME, "Test-time :", 2, 6, 14, 6, 5, HL_TEST_TIME, FIELD_EDIT},
      {DIPDC_MODE_ID, "DC Mode:", 22, 3, 30, 3, 0, HL_MODE, FIELD_CHOICE},
      {DIPDC_DURATION, "Duration :", 22, 4, 33, 4, 5, HL_DURATION, FIELD_EDIT},
      {DIPDC_REPETITION, "Repetition :", 22, 5, 35, 5, 4, HL_REPETITION, FIELD_EDIT},
      {DIPDC_TRIGGER, "Trigger Mode:", 22, 6, 36, 6, 0, HL_TRIGGER, FIELD_CHOICE},
  }};
  Add(ctx, REST);
  // Null means the level stored in the table: with 100 V and 70 % the general settings get 100 V
  // and 70 V.
  DipDCSetVS7Voltages(nullptr);
  // The rules may correct values here too, for example fall back to short interrupts when a VS7
  // does not answer. Their results are dropped, so this call raises no message.
  DipDCTestVariable(DIPDC_MODE_ID);
  DipDCTestVariable(DIPDC_DURATION);
}

// The ramp values are the duration variant's: the level variant has no page.
void AddRamp(ControllerContext* ctx) {
  Add(ctx, ModeField{DIPDC_RAMP_KIND, "Ramp Kind :", 2, 3, 14, 3, 0, HL_RAMP_KIND, FIELD_CHOICE});
  if (DipDCPosition(DIPDC_RAMP_KIND) != DIPDC_RAMP_DURATION) return;
  static constexpr std::array<ModeField, 4> VALUES = {{
      {DIPDC_RAMP_START, "from", 0, 0, 9, 5, 5, HL_RAMP_START, FIELD_EDIT},
      {DIPDC_RAMP_STOP, "to", 0, 0, 21, 5, 5, HL_RAMP_STOP, FIELD_EDIT},
      {DIPDC_RAMP_STEP, "step", 0, 0, 9, 6, 5, HL_RAMP_STEP, FIELD_EDIT},
      {DIPDC_RAMP_COUNT, "nb", 0, 0, 30, 6, 2, HL_RAMP_COUNT, FIELD_EDIT},
  }};
  Add(ctx, VALUES);
}

constexpr std::array<ModeField, 12> RUNNING = {{
    {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
    {0, "Nominal :", 2, 3, 16, 3, 0, 0, FIELD_TEXT},
    {0, "Level:", 22, 3, 29, 3, 0, 0, FIELD_TEXT},
    {0, "level_V", 0, 0, 35, 3, 0, 0, FIELD_TEXT},
    {0, "Pwr1    :", 2, 4, 16, 4, 0, 0, FIELD_TEXT},
    {0, "Pwr2 :", 22, 4, 35, 4, 0, 0, FIELD_TEXT},
    {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
    {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
    {0, "Time_sec", 0, 0, 22, 6, 0, 0, FIELD_TEXT},
    {0, "test-time", 0, 0, 31, 6, 0, 0, FIELD_TEXT},
    {0, "Duration:", 2, 5, 13, 5, 0, 0, FIELD_TEXT},
    {0, "Repetition:", 22, 5, 33, 5, 0, 0, FIELD_TEXT},
}};

constexpr std::array<ModeField, 5> RESULT = {{
    {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT},
    {0, "Nominal :", 2, 5, 15, 5, 0, 0, FIELD_TEXT},
    {0, "Level:", 22, 5, 32, 5, 0, 0, FIELD_TEXT},
    {0, "Duration:", 2, 6, 13, 6, 0, 0, FIELD_TEXT},
    {0, "Time :", 22, 6, 30, 6, 0, 0, FIELD_TEXT},
}};

// The first fields of a not-ready screen: the message at 2, 3 and its value at 2, 4 (or where given). A field's
// label holds 30 characters and the messages run up to 37, so the message is the text of a field of its own.
void AddMessage(ControllerContext* ctx, const char* message, const char* value, int column = 2, int line = 4) {
  AddText(ctx, "message", 0, 0, 2, 3, message);
  AddText(ctx, "value", 0, 0, column, line, value);
}

constexpr ModeField NOMINAL_LINE4 = {DIPDC_NOMINAL, "Utest    :", 2, 4, 16, 4, 3, HL_NOMINAL, FIELD_EDIT};
constexpr std::array<ModeField, 2> LEVEL_FIELDS = {{
    {DIPDC_NOMINAL, "Utest    :", 2, 5, 16, 5, 3, HL_NOMINAL, FIELD_EDIT},
    {DIPDC_LEVEL, "DC Level :", 2, 6, 16, 6, 3, HL_LEVEL, FIELD_EDIT},
}};

// The screens of an input without the voltage its source says: the message, the measurement and the hint.
struct InputScreen {
  int32_t menu;
  int input;
  const char* message;
  const char* hint;
};
// DipDCRunReadiness picks these: more than 19 V on an input whose source is set to none gives a
// "Not 0V" screen, 19 V or less on one set to the mains a "No Voltage" screen.
constexpr InputScreen INPUT_SCREENS[] = {
    {DIPDC_MENU_PWR1_NOT_0V, 1, "\xA9 Not 0V on Power 1 :", "\xA9 Please select \"Power1: Main\""},
    {DIPDC_MENU_PWR2_NOT_0V, 2, "\xA9 Not 0V on Power 2 :", "\xA9 Please select \"Power2: Main\""},
    {DIPDC_MENU_PWR1_NO_VOLTAGE, 1, "\xA9 No Voltage on Power 1 :", "\xA9 Please select \"Power1: No\""},
    {DIPDC_MENU_PWR2_NO_VOLTAGE, 2, "\xA9 No Voltage on Power 2 :", "\xA9 Please select \"Power2: No\""},
};

int AddNotReady(ControllerContext* ctx) {
  char text[44];
  switch (ctx->menu) {
    case DIPDC_MENU_PWR1_NOT_DC:
    case DIPDC_MENU_PWR2_NOT_DC: {
      const int input = ctx->menu == DIPDC_MENU_PWR1_NOT_DC ? 1 : 2;
      InputText(input, text, sizeof text);
      AddMessage(ctx, DipDCStringGetMS(input == 1 ? MS_PWR1_NOT_DC : MS_PWR2_NOT_DC), text);
      return 1;
    }
    case DIPDC_MENU_LEVEL: {
      int32_t voltage = 0, level = 0;
      DipDCGetLevelLimit(&voltage, &level);
      Format(text, sizeof text, "Maximum: %dV - %d%%", voltage, level);
      AddMessage(ctx, DipDCStringGetMS(MS_LEVEL), text);
      Add(ctx, LEVEL_FIELDS);
      return 1;
    }
    case DIPDC_MENU_PWR1_WRONG:
      InputText(1, text, sizeof text);
      AddMessage(ctx, DipDCStringGetMS(MS_PWR1_WRONG), text, 26, 3);
      Add(ctx, NOMINAL_LINE4);
      return 1;
    // A known menu without fields: 1 still reports it as handled.
    case DIPDC_MENU_UNUSED: return 1;
    case DIPDC_MENU_NO_VS7_2: AddMessage(ctx, "\xA9 No VS7 on Power 2!", ""); return 1;
    case DIPDC_MENU_NO_VS7_1: AddMessage(ctx, "\xA9 No VS7 on Power 1!", ""); return 1;
    default: break;
  }
  for (const InputScreen& s : INPUT_SCREENS) {
    if (s.menu != ctx->menu) continue;
    InputText(s.input, text, sizeof text);
    AddMessage(ctx, s.message, text);
    AddText(ctx, "hint", 0, 0, 2, 5, s.hint);
    return 1;
  }
  return 2;
}

void DipDCBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case DIPDC_MENU_RAMP:
      if (DipDCPosition(DIPDC_RAMP_KIND) != DIPDC_RAMP_DURATION) break;
      ModeScreenLine(ctx, 5, DipDCStringGetML5(1));
      ModeScreenLine(ctx, 6, DipDCStringGetML6(1));
      break;
    case DIPDC_MENU_RESULT: {
      char rule[LCD_COLUMNS + 1];
      // Filling in 40 blanks first gives the cells beside the rule a value and ends the string.
      // Columns count from 1, so the loop writes rule[10] to rule[32], 23 characters starting
      // under the title's column 11.
      Format(rule, sizeof rule, "%40s", "");
      for (int column = 11; column <= 33; ++column) rule[column - 1] = static_cast<char>(0xEA);
      ModeScreenLine(ctx, 4, rule);
      break;
    }
    default: break;
  }
}

// A display field of menu 501 takes a new text and is sent when its number changed.
void Refresh(ControllerContext* ctx, int index, const char* format, int32_t value) {
  if (ctx->fields.count <= index) return;
  Lcdvar& f = ctx->fields.fields[index];
  // A field bound to a parameter shows a setting, which a measurement must not overwrite.
  if (f.variable != nullptr) return;
  char text[16];
  Format(text, sizeof text, format, value);
  // For a display field, help holds the shown text. strtol skips the leading blanks and stops at
  // the unit, so " 70%" reads as 70. An empty text is replaced regardless, since it would read as
  // 0 and hide a measured 0.
  if (f.help[0] != '\0' && strtol(f.help, nullptr, 10) == value) return;
  CopyText(f.help, text);
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, index);
}

}  // namespace

int DipDCGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case DIPDC_MENU_MAIN: AddMain(ctx); return 1;
    case DIPDC_MENU_RAMP: AddRamp(ctx); return 1;
    case DIPDC_MENU_RUNNING:
      for (const ModeField& f : RUNNING) ModeFieldAddText(ctx, f, "");
      return 1;
    case DIPDC_MENU_RESULT:
      for (const ModeField& f : RESULT) ModeFieldAddText(ctx, f, "");
      return 1;
    // The not-ready menus are the numbers after DIPDC_MENU_RESULT up to DIPDC_MENU_NO_VS7_1. A new
    // one must fall within them and needs both a row in DIPDC_MENU_TABLE and a branch in
    // AddNotReady.
    default: return ctx->menu > DIPDC_MENU_RESULT && ctx->menu <= DIPDC_MENU_NO_VS7_1 ? AddNotReady(ctx) : 2;
  }
}

int DipDCGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &DIPDC_MENUS); }

int DipDCMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &DIPDC_MENUS, key); }

int DipDCVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  // The rule runs first because it may change the edited value or others; a result of 0 leaves an
  // earlier top message in place.
  const int message = DipDCTestVariable(changed);
  if (message != 0) ctx->screen.topMessage = message;
  // Mode, trigger and ramp kind change which fields exist or are visible, and a message may mean
  // that a rule changed another value, so each of these asks for a rebuild.
  return changed == DIPDC_MODE_ID || changed == DIPDC_TRIGGER || changed == DIPDC_RAMP_KIND || message != 0;
}

int DipDCActualizeMenu(ControllerContext* ctx) {
  if (ctx->menu != DIPDC_MENU_MAIN) return 1;
  // Fields 0 and 1 are the nominal and the level of AddMain; the formats repeat the ones used
  // there so that the text keeps its width.
  if (!Vs7On(1)) Refresh(ctx, 0, "%3dV", POWER.input1Voltage);
  if (Mode() != DIPDC_SHORT_INT && !Vs7On(2)) Refresh(ctx, 1, "%3d%%", MeasuredLevel());
  return 1;
}
