// The common-mode test mode's menus: the field lists of its main page (one page for every test type,
// whose fields the rules show or hide), the running screen, the sweep points and ramps, the not-ready
// notices, and the edits that rebuild a menu. The frame, the soft keys and the keys are the shared ones of
// every mode, filled with CM's menu table; the page keys that lead nowhere in the present test type are
// taken away.
#include "modes/field/cm/cm.h"

#include <array>

#include "bus/slaves.h"
#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "texts/texts.h"

namespace {

// Help ids beyond the mode's help lines: texts of other tables and of the ramp menu.
enum CmOtherHelp {
  // These ids start at 100 so that CmHelpText can answer them itself; an id it does not list goes
  // to the mode's own help table.
  HL_BLANK = 100,          // 41 blanks
  HL_VS7_SERIAL,           // the general table's serial-number help
  HL_VOLTAGE_RAMP,
  HL_FREQ_RAMP,
};
constexpr int GEN_HL_VS7_SERIAL = 7;  // "- Please enter VS7 serial number"

constexpr int32_t NONE = MENU_NONE;
constexpr std::array<int, 6> TIMING_KEYS = {3, 0, 0, 0, 0, 33};     // Back, Run
constexpr int KEY_LABEL_MORE = 12;

#define CM_NOTICE(menu, keys) {menu, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, keys}
// The main page's row names no onward menus because these depend on the test type; CmMenuAction
// supplies them for each key.
constexpr ModeMenu CM_MENU_TABLE[] = {
    {CM_MENU_MAIN, "CM (Common Mode)", MODE_MENU_PAGE, CM_MENU_MAIN, NONE, NONE, MODE_KEYS_PAGE},
    {CM_MENU_RUNNING, "CM Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {CM_MENU_POINTS1, "CM-Sweep 2/3", MODE_MENU_PAGE, CM_MENU_MAIN, CM_MENU_POINTS2, CM_MENU_RAMP, MODE_KEYS_PAGE},
    {CM_MENU_POINTS2, "CM-Sweep 3/3", MODE_MENU_PAGE, CM_MENU_MAIN, CM_MENU_MAIN, CM_MENU_RAMP, MODE_KEYS_PAGE},
    {CM_MENU_RAMP, "CM Ramp", MODE_MENU_PAGE, CM_MENU_MAIN, CM_MENU_MAIN, NONE, MODE_KEYS_PAGE},
    CM_NOTICE(806, MODE_KEYS_NOT_READY), CM_NOTICE(807, MODE_KEYS_NOT_READY), CM_NOTICE(808, MODE_KEYS_NOT_READY),
    CM_NOTICE(809, MODE_KEYS_NOT_READY), CM_NOTICE(810, MODE_KEYS_NOT_READY), CM_NOTICE(811, MODE_KEYS_NOT_READY),
    CM_NOTICE(812, TIMING_KEYS), CM_NOTICE(813, TIMING_KEYS), CM_NOTICE(814, TIMING_KEYS),
    CM_NOTICE(815, TIMING_KEYS), CM_NOTICE(816, TIMING_KEYS), CM_NOTICE(817, TIMING_KEYS),
    CM_NOTICE(818, TIMING_KEYS), CM_NOTICE(819, TIMING_KEYS), CM_NOTICE(820, TIMING_KEYS),
};
#undef CM_NOTICE

// Takes only ids below CM_LIVE_FREQ, since CmGetVariable gives null from there on.
int Position(int id) { return VariableGetPositionInList(CmGetVariable(id), nullptr); }
bool Sweep() { return Position(CM_TEST_TYPE) == CM_TYPE_SWEEP; }
// The range mode keeps its setting while another test type is chosen, so the type must be tested
// too. This sweep is not the CM-Sweep of Sweep(), which runs through the entered points.
bool BuiltInSweep() { return Position(CM_TEST_TYPE) == CM_TYPE_RANGE && Position(CM_RANGE_MODE) == CM_RANGE_SWEEP; }
bool MainsShort() { return Position(CM_TEST_TYPE) == CM_TYPE_MAINS && Position(CM_MAINS_MODE) == CM_MAINS_SHORT; }
// Looks at the generator choice alone. It matters only in the short mains form, so the callers
// below pair it with MainsShort().
bool Extern() { return Position(CM_MODULE) == CM_MODULE_EXTERN; }

const char* CmHelpText(int id) {
  switch (id) {
    case HL_BLANK: return "                                         ";
    case HL_VS7_SERIAL: return GenStringGetHL(GEN_HL_VS7_SERIAL);
    case HL_VOLTAGE_RAMP: return "Sweep Voltage Ramp linear or logarithmic";
    case HL_FREQ_RAMP: return " Sweep Freq Ramp linear or logarithmic  ";
    default: return CmStringGetHL(id);
  }
}

// "Ramp" leads somewhere only in a sweep, "More" only to the sweep points.
void CmPageKeys(int page, std::array<int, 6>* keys) {
  // The built-in sweep has ramps but no points: it keeps this key and loses "More" below.
  // CmMenuAction uses the same conditions for the targets, so change both together.
  if (page == 1 && !Sweep() && !BuiltInSweep()) (*keys)[3] = 0;
  // The label is compared first so that a different key in the last place stays.
  if ((*keys)[5] == KEY_LABEL_MORE && !Sweep()) (*keys)[5] = 0;
}

constexpr ModeMenus CM_MENUS = {
    .menus = CM_MENU_TABLE,
    .count = static_cast<int>(sizeof CM_MENU_TABLE / sizeof CM_MENU_TABLE[0]),
    .firstMenu = CM_MENU_MAIN,
    .getVariable = CmGetVariable,
    .help = CmHelpText,
    .body = nullptr,
    .pages = nullptr,
    .pageKeys = CmPageKeys,
};

template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &CM_MENUS, fields); }

// The sweep gets no help line because Recompute hides the single voltage there; each point has its
// own.
int VoltageHelp() {
  switch (Position(CM_TEST_TYPE)) {
    case CM_TYPE_SWEEP: return 0;
    case CM_TYPE_RANGE: return Position(CM_RANGE_MODE) == CM_RANGE_FIX ? CM_HL_VOLTAGE_FIX : CM_HL_VOLTAGE;
    default: return MainsShort() ? CM_HL_VOLTAGE_SHORT : CM_HL_VOLTAGE;
  }
}

// Menu 801: every field of every test type in cursor order; the rules' visible flags pick those shown.
void AddMain(ControllerContext* ctx) {
  // Without the CM module the rules force the short mains test with the external generator, so
  // type and mode become plain text. The generator can be chosen only when both are present.
  const bool module = CmModulePresent() != 0;
  const bool cshort = CmCShortPresent() != 0;
  if (MainsShort()) {
    // The same upper bounds as Recompute sets in row.cpp; the two places must agree.
    VariableSetMax(CmGetVariable(CM_DURATION), Extern() ? 999 : 10);
    VariableSetMax(CmGetVariable(CM_REPETITION), Extern() ? 6000 : 9999);
  }
  const bool besideOutput = MainsShort() && Extern();
  const char fixed = static_cast<char>(FIELD_TEXT);
  const std::array<ModeField, 16> first = {{
      {CM_VOLTAGE, "Unom :", 2, 3, 14, 3, 5, VoltageHelp(), 0},
      {CM_EXT_VOLTAGE, "Output:", 2, 3, 9, 3, 3, CM_HL_EXT_VOLTAGE, 0},
      besideOutput ? ModeField{CM_MAINS_FREQ, " ", 13, 3, 14, 3, 0, CM_HL_MAINS_FREQ, 0}
                   : ModeField{CM_MAINS_FREQ, "Freq.:", 2, 4, 14, 4, 0, CM_HL_MAINS_FREQ, 0},
      {CM_VS7_SERIAL, "VS7 SN  :", 2, 4, 15, 4, 5, HL_VS7_SERIAL, 0},
      {CM_FIX_KHZ, "Freq.:", 2, 4, 8, 4, 3, CM_HL_KHZ, 0},
      {CM_FIX_HZ, "hz", 0, 0, 15, 4, 3, CM_HL_HZ, 0},
      {CM_TRIGGER, "Rep. Mode :", 2, 5, 16, 5, 0, CM_HL_TRIGGER, 0},
      {CM_STEP_SIZE, "Step size :", 2, 5, 17, 5, 2, CM_HL_STEP_SIZE, 0},
      {CM_TEST_TIME, "Test-time :", 2, 6, 14, 6, 5, CM_HL_TEST_TIME, 0},
      {CM_DECADE_TIME, "Decade Time:", 2, 6, 15, 6, 4, CM_HL_DECADE_TIME, 0},
      {CM_TEST_TYPE, "Test :", 22, 3, module ? 29 : 30, 3, 0, CM_HL_TEST_TYPE, module ? '\0' : fixed},
      {CM_MAINS_MODE, "Mode :", 22, 4, module ? 30 : 35, 4, 0, CM_HL_MAINS_MODE, module ? '\0' : fixed},
      {CM_RANGE_MODE, "Mode :", 22, 4, 35, 4, 0, CM_HL_RANGE_MODE, 0},
      {CM_MODULE, "Module :", 22, 5, 34, 5, 0, CM_HL_MODULE, module && cshort ? '\0' : fixed},
      {CM_DURATION, "Dur:", 22, 6, 26, 6, 3, MainsShort() ? (Extern() ? CM_HL_DURATION_EXT : CM_HL_DURATION) : 0, 0},
      {CM_REPETITION, "all", 31, 6, 35, 6, 4,
       MainsShort() ? (Extern() ? CM_HL_REPETITION_EXT : CM_HL_REPETITION) : 0, 0},
  }};
  Add(ctx, first);
  // Runs the full recomputation of visible flags, ranges and forced choices, which also sets the
  // flags of the sweep fields added next. The result is dropped, so a correction made here gives
  // no message.
  CmTestVariable(CM_MODULE);
  // Test time and cycle time are text because SweepTimes computes them from the points and the
  // cycles.
  static constexpr std::array<ModeField, 3> SWEEP = {{
      {CM_SWEEP_TEST_TIME, "Test-time :", 2, 6, 14, 6, 5, HL_BLANK, FIELD_TEXT},
      {CM_CYCLES, "No. of Cycles :", 22, 5, 38, 5, 2, CM_HL_CYCLES, 0},
      {CM_SWEEP_CYCLE_TIME, "Cycle Time :", 22, 6, 34, 6, 5, HL_BLANK, FIELD_TEXT},
  }};
  Add(ctx, SWEEP);
  // Refreshes both computed times. The cycle lasts until the last active point: 4000 s with 10
  // cycles would be 40000 s, above the limit of 29999 s, so cycles are dropped until 7 give 28000
  // s. With the automatic trigger the cycle count itself is then set to 7.
  CmTestVariable(CM_CYCLES);
  if (BuiltInSweep()) {
    char text[44];
    // The voltage is held in hundredths of a volt and the sweep goes down to a tenth of it, hence
    // 1000: a setting of 10.00 V is 1000 and shows 1.00 V.
    Format(text, sizeof text, "Umin :      %5.2fV", CmGetVariable(CM_VOLTAGE)->intValue / 1000.0);
    ModeFieldAddText(ctx, {0, "info", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, text);
  }
}

constexpr std::array<ModeField, 13> RUNNING = {{
    {0, "Unom :", 2, 3, 14, 3, 0, 0, FIELD_TEXT},
    {0, "Freq.:", 2, 4, 9, 4, 0, 0, FIELD_TEXT},
    {0, "hz", 0, 0, 0, 0, 0, 0, FIELD_TEXT},
    {0, "Test :", 22, 3, 30, 3, 0, 0, FIELD_TEXT},
    {0, "Mode :", 22, 4, 30, 4, 0, 0, FIELD_TEXT},
    {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
    {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
    {0, "Time_sec", 0, 0, 22, 6, 0, 0, FIELD_TEXT},
    {0, "/", 29, 6, 31, 6, 0, 0, FIELD_TEXT},
    {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
    {0, "Module :", 22, 5, 34, 5, 0, 0, FIELD_TEXT},
    {0, "Voltage :", 2, 3, 15, 3, 4, 0, FIELD_TEXT},
    {0, "Freq. :", 2, 4, 11, 4, 7, 0, FIELD_TEXT},
}};

// Menus 803 and 804: points first to first + 3, one a line from line 3.
void AddPoints(ControllerContext* ctx, int first) {
  static constexpr std::array<const char*, CM_POINTS> SWITCH_LABELS = {"1) ", "2) ", "3) ", "4) ",
                                                                       "5) ", "6) ", "7) ", "8) "};
  for (int n = first; n < first + 4; ++n) {
    const int line = 3 + n - first;
    const std::array<ModeField, 5> fields = {{
        {CM_POINT_TIME + n - 1, "t=", 4, line, 6, line, 5, CM_HL_POINT_TIME, 0},
        {CM_POINT_KHZ + n - 1, "f=", 13, line, 15, line, 3, CM_HL_POINT_FREQ, 0},
        {CM_POINT_HZ + n - 1, "hz", 0, 0, 22, line, 3, CM_HL_POINT_FREQ, 0},
        {CM_POINT_VOLTAGE + n - 1, "V=", 28, line, 30, line, 5, CM_HL_POINT_VOLTAGE, 0},
        {CM_POINT_SWITCH + n - 1, SWITCH_LABELS[n - 1], 1, line, 38, line, 3, CM_HL_POINT_SWITCH, 0},
    }};
    Add(ctx, fields);
  }
}

constexpr std::array<ModeField, 2> RAMP = {{
    {CM_VOLTAGE_RAMP, "Voltage Ramp :", 2, 3, 17, 3, 0, HL_VOLTAGE_RAMP, 0},
    {CM_FREQ_RAMP, "Freq Ramp :   ", 2, 5, 17, 5, 0, HL_FREQ_RAMP, 0},
}};

}  // namespace

// Returns 1 when the menu's fields were added and 2 for a menu that is not handled here.
int CmGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case CM_MENU_MAIN: AddMain(ctx); return 1;
    case CM_MENU_RUNNING:
      for (const ModeField& f : RUNNING) ModeFieldAddText(ctx, f, "");
      return 1;
    case CM_MENU_POINTS1: AddPoints(ctx, 1); return 1;
    case CM_MENU_POINTS2: AddPoints(ctx, 5); return 1;
    case CM_MENU_RAMP: Add(ctx, RAMP); return 1;
    default: break;
  }
  if (ctx->menu < CM_MENU_NO_CSHORT || ctx->menu > CM_MENU_NO_POINT) return 2;
  // The message number is the distance from the ramp menu, so the notice menus and their texts
  // must keep the same order.
  ModeFieldAddText(ctx, {0, "error", 0, 0, 2, 3, 0, 0, FIELD_TEXT}, CmStringGetMS(ctx->menu - CM_MENU_RAMP));
  return 1;
}

int CmGetLcdscreen(ControllerContext* ctx) {
  const int result = ModeScreen(ctx, &CM_MENUS);
  // The main page of a sweep is its first page of three.
  if (result == 1 && ctx->menu == CM_MENU_MAIN && Sweep()) {
    // The menu table holds one fixed title for the main page, so the sweep's title replaces it
    // after ModeScreen has built the screen. The top line is made again only if it is among the
    // parts to draw.
    CopyText(ctx->screenName, "CM-Sweep 1/3");
    if (ctx->screen.part & SCREEN_TOP) LcdscreenMakeTop(&ctx->screen, "CM-Sweep 1/3", ctx->screen.topText);
  }
  return result;
}

int CmMenuAction(ControllerContext* ctx, int key) {
  switch (ctx->menu) {
    case CM_MENU_MAIN:
      return MenuActionClassic(ctx, key, CM_MENU_MAIN, Sweep() ? CM_MENU_POINTS1 : NONE,
                               Sweep() || BuiltInSweep() ? CM_MENU_RAMP : NONE);
    case CM_MENU_SOURCES:
    case CM_MENU_POWER_ON:
      // F1 leads to the power menu; other keys fall through to the shared handling at the end.
      if (key != KEY_F1) break;
      ctx->menu = MENU_POWER;
      return 1;
    default:
      // From these notices F1 leads back to the first points page, where the sweep can be
      // corrected.
      if (ctx->menu < CM_MENU_TIMING_8 || ctx->menu > CM_MENU_NO_POINT || key != KEY_F1) break;
      ctx->menu = CM_MENU_POINTS1;
      return 1;
  }
  return ModeMenuKey(ctx, &CM_MENUS, key);
}

int CmVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  // The rules run before the decision to rebuild, as they may change other fields. A result of 0
  // leaves the present top message standing.
  const int message = CmTestVariable(changed);
  if (message != 0) ctx->screen.topMessage = message;
  switch (changed) {
    case CM_TEST_TYPE: case CM_MAINS_MODE: case CM_REPETITION: case CM_TRIGGER: case CM_DURATION:
    case CM_RANGE_MODE: case CM_MODULE: case CM_VOLTAGE_RAMP:
      return 1;
    // The "Umin" line is text made when the menu is built, so a new voltage in the built-in sweep
    // needs a rebuild even without a message.
    default: return message != 0 || (changed == CM_VOLTAGE && BuiltInSweep());
  }
}
