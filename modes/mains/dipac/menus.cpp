// The AC voltage dip test mode's menus: the field lists of its parameter pages, running and result screens
// and not-ready screens, their body lines, the page ring that skips the angles in "Option 3.2", and the
// edits that rebuild a menu. The frame, the soft keys and the keys are the shared ones of every mode, filled
// with the mode's menu table.
#include "modes/mains/dipac/dipac.h"

#include <array>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"
#include "panel/menu.h"

namespace {

// Help lines of the texts.
enum DipHelp {
  // The values count from 1 and travel in the help column of each field; DIP_MENUS names
  // DipStringGetHL as the reader of help texts, so a new entry has to keep the order of those
  // texts.
  HL_LEVEL = 1, HL_TEST_TIME, HL_MODE, HL_DURATION, HL_PERIODS, HL_REPETITION, HL_BEGIN, HL_END, HL_SECOND,
  HL_TRIGGER, HL_HIGH_Z, HL_OUTPUT, HL_PATH, HL_RAMP_KIND, HL_RAMP_START, HL_RAMP_STOP, HL_RAMP_STEP, HL_RAMP_DIPS,
};

constexpr int32_t NONE = MENU_NONE;

// After the kind come the targets of the previous, next and ramp keys, NONE where a key leads
// nowhere. Next runs 401, 402, 403, 404 and back to 401; previous leads from each later page
// straight to 401, not one page back.
constexpr ModeMenu DIP_MENU_TABLE[] = {
    {DIP_MENU_MAIN1, "DIP Main 1/4", MODE_MENU_PAGE, NONE, DIP_MENU_MAIN2, DIP_MENU_RAMP, MODE_KEYS_PAGE},
    {DIP_MENU_MAIN2, "DIP Main 2/4", MODE_MENU_PAGE, DIP_MENU_MAIN1, DIP_MENU_MAIN3, DIP_MENU_RAMP, MODE_KEYS_PAGE},
    {DIP_MENU_MAIN3, "DIP Main 3/4", MODE_MENU_PAGE, DIP_MENU_MAIN1, DIP_MENU_MAIN4, DIP_MENU_RAMP, MODE_KEYS_PAGE},
    {DIP_MENU_MAIN4, "DIP Main 4/4", MODE_MENU_PAGE, DIP_MENU_MAIN1, DIP_MENU_MAIN1, DIP_MENU_RAMP, MODE_KEYS_PAGE},
    {DIP_MENU_RAMP, "DIP Ramp", MODE_MENU_PAGE, DIP_MENU_MAIN1, DIP_MENU_MAIN1, NONE, MODE_KEYS_PAGE},
    {DIP_MENU_RUNNING, "DIP Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {DIP_MENU_RESULT, "DIP Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RESULT},
    {DIP_MENU_NO_PATH, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {DIP_MENU_SHORT_DURATION, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {DIP_MENU_NO_FREQUENCY, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {DIP_MENU_SYNC, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {DIP_MENU_NEED_VARIAC, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {DIP_MENU_PWR1_NO, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
};

// Declared ahead because DIP_MENUS takes its address, while the body itself stands below the field
// lists.
void DipBody(ControllerContext* ctx);

// The one description handed to the shared menu functions. The count is derived from the table, so
// an added row is included without another edit.
constexpr ModeMenus DIP_MENUS = {
    .menus = DIP_MENU_TABLE,
    .count = static_cast<int>(sizeof DIP_MENU_TABLE / sizeof DIP_MENU_TABLE[0]),
    .firstMenu = DIP_MENU_MAIN1,
    .getVariable = DipGetVariable,
    .help = DipStringGetHL,
    .body = DipBody,
    .pages = nullptr,
};

// Positions count from 1, like DipMode, DipOutput and DipRampKind, so the result compares directly
// with those enumerators.
int Position(int id) { return VariableGetPositionInList(DipGetVariable(id), nullptr); }

// The form with a count serves a single field or the leading part of a list, as AddMain4 needs for
// "PFS"; the array form below adds a whole list.
void Add(ControllerContext* ctx, const ModeField* fields, int count) { ModeFieldsAdd(ctx, &DIP_MENUS, fields, count); }
template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &DIP_MENUS, fields); }
// Parameter id 0 marks a field that shows text only; the message starts at column 2 of the given
// line.
void AddError(ControllerContext* ctx, int line, const char* text) {
  ModeFieldAddText(ctx, {0, "error", 0, 0, 2, line, 0, 0, FIELD_TEXT}, text);
}

void AddMain1(ControllerContext* ctx) {
  // The mode decides how the duration reads: periods inside one period, otherwise ms. The value
  // column (32 or 33) and the help line follow it, which is why a change of DIP_MODE has to
  // rebuild the menu.
  const bool periods = Position(DIP_MODE) == DIP_MODE_IN_PERIOD;
  const std::array<ModeField, 5> fields = {{
      {DIP_LEVEL, "DIP Level :", 2, 3, 16, 3, 3, HL_LEVEL, 0},
      {DIP_TEST_TIME, "Test-time :", 2, 4, 14, 4, 5, HL_TEST_TIME, 0},
      {DIP_MODE, "Mode:", 22, 3, 30, 3, 0, HL_MODE, 0},
      {DIP_DURATION, "Duration:", 22, 4, periods ? 32 : 33, 4, 5, periods ? HL_PERIODS : HL_DURATION, 0},
      {DIP_REPETITION, "Repetition:", 22, 5, 35, 5, 4, HL_REPETITION, 0},
  }};
  Add(ctx, fields);
}

void AddMain2(ControllerContext* ctx) {
  static constexpr std::array<ModeField, 2> FIRST = {{
      {DIP_BEGIN1, "DIP Begin :", 2, 5, 14, 5, 3, HL_BEGIN, 0},
      {DIP_END1, "DIP End   :", 2, 6, 14, 6, 3, HL_END, 0},
  }};
  Add(ctx, FIRST);
  // A second dip shares the period of the first, so the other modes end here with the left-hand
  // angles alone.
  if (Position(DIP_MODE) != DIP_MODE_IN_PERIOD) return;
  static constexpr std::array<ModeField, 3> SECOND = {{
      {DIP_SECOND, "Second DIP:", 22, 4, 35, 4, 3, HL_SECOND, 0},
      {DIP_BEGIN2, "DIP Begin :", 22, 5, 34, 5, 3, HL_BEGIN, 0},
      {DIP_END2, "DIP End   :", 22, 6, 34, 6, 3, HL_END, 0},
  }};
  Add(ctx, SECOND);
  ModeFieldAddText(ctx, {0, "1", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, DipStringGetMS(DIP_MS_FIRST_DIP));
}

// Unlike the neighbouring pages this list depends on no parameter, so DipGetLcdvars adds it
// directly.
constexpr std::array<ModeField, 2> MAIN3 = {{
    {DIP_TRIGGER, "Trigger Mode :", 2, 4, 16, 4, 0, HL_TRIGGER, 0},
    {DIP_HIGH_Z, "High-Z at 0% :", 2, 6, 17, 6, 0, HL_HIGH_Z, 0},
}};

// The paths of "PFS" (the first four) and "PFS-SRC" (all seven): labels on line 5, values on line 6.
constexpr std::array<ModeField, 7> PATHS = {{
    {DIP_PATH_L1, "\xA9L1", 2, 5, 2, 6, 0, HL_PATH, 0},
    {DIP_PATH_L2, "\xA9L2", 6, 5, 6, 6, 0, HL_PATH, 0},
    {DIP_PATH_L3, "\xA9L3", 10, 5, 10, 6, 0, HL_PATH, 0},
    {DIP_PATH_L123, "\xA9L123", 14, 5, 14, 6, 0, HL_PATH, 0},
    {DIP_PATH_L1L2, "\xA9L1L2", 22, 5, 22, 6, 0, HL_PATH, 0},
    {DIP_PATH_L2L3, "\xA9L2L3", 28, 5, 28, 6, 0, HL_PATH, 0},
    {DIP_PATH_L1L3, "\xA9L1L3", 34, 5, 34, 6, 0, HL_PATH, 0},
}};

void AddMain4(ControllerContext* ctx) {
  static constexpr ModeField OUTPUT = {DIP_OUTPUT, "Coupling DIP to Port:", 2, 3, 24, 3, 0, HL_OUTPUT, 0};
  Add(ctx, &OUTPUT, 1);
  // "EUT-Power" matches neither test below, so the page then holds the output choice alone.
  const int output = Position(DIP_OUTPUT);
  // The count cuts PATHS after L123, which makes the order of that list binding: a path inserted
  // among the first four would push L123 off the "PFS" page.
  if (output == DIP_OUTPUT_PFS) Add(ctx, PATHS.data(), 4);
  if (output == DIP_OUTPUT_PFS_SRC) Add(ctx, PATHS);
}

void AddRamp(ControllerContext* ctx) {
  static constexpr ModeField KIND = {DIP_RAMP_KIND, "Ramp Kind :", 2, 3, 14, 3, 0, HL_RAMP_KIND, 0};
  Add(ctx, &KIND, 1);
  // The return has the same condition as the ramp case in DipBody; the two must change together,
  // or values would stand without their text lines or the lines without values.
  if (Position(DIP_RAMP_KIND) == DIP_RAMP_NONE) return;
  static constexpr std::array<ModeField, 4> VALUES = {{
      {DIP_RAMP_START, "from", 0, 0, 9, 5, 5, HL_RAMP_START, 0},
      {DIP_RAMP_STOP, "to", 0, 0, 22, 5, 5, HL_RAMP_STOP, 0},
      {DIP_RAMP_STEP, "step", 0, 0, 9, 6, 5, HL_RAMP_STEP, 0},
      {DIP_RAMP_DIPS, "nb", 0, 0, 31, 6, 2, HL_RAMP_DIPS, 0},
  }};
  Add(ctx, VALUES);
}

// Field order is the order the run refreshes them by (run.cpp, DipRunningField).
constexpr std::array<ModeField, 15> RUNNING = {{
    {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
    {0, "Level:", 2, 3, 8, 3, 0, 0, FIELD_TEXT},
    {0, "-", 13, 3, 15, 3, 0, 0, FIELD_TEXT},
    {0, "OPTION 3.2", 0, 0, 22, 3, 0, 0, FIELD_TEXT},
    {0, "Pwr1:", 2, 4, 8, 4, 0, 0, FIELD_TEXT},
    {0, "Pwr2:", 2, 5, 8, 5, 0, 0, FIELD_TEXT},
    {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
    {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
    {0, "DIP1:", 22, 3, 28, 3, 0, 0, FIELD_TEXT},
    {0, "to", 33, 3, 36, 3, 0, 0, FIELD_TEXT},
    {0, "DIP2:", 22, 4, 28, 4, 0, 0, FIELD_TEXT},
    {0, "to", 33, 4, 36, 4, 0, 0, FIELD_TEXT},
    {0, "Duration:", 22, 5, 32, 5, 0, 0, FIELD_TEXT},
    {0, "Time_sec", 0, 0, 21, 6, 0, 0, FIELD_TEXT},
    {0, "Rep.:", 28, 6, 34, 6, 0, 0, FIELD_TEXT},
}};

// No field here is tied to a parameter: the values come from the last run's result block, not from
// the current settings, which may have been edited since.
constexpr std::array<ModeField, 6> RESULT = {{
    {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT},
    {0, "Level:", 2, 5, 12, 5, 0, 0, FIELD_TEXT},
    {0, "Time:", 19, 5, 24, 5, 0, 0, FIELD_TEXT},
    {0, "Duration:", 2, 6, 10, 6, 0, 0, FIELD_TEXT},
    {0, "DIP Angle:", 19, 6, 30, 6, 0, 0, FIELD_TEXT},
    {0, "..", 34, 6, 36, 6, 0, 0, FIELD_TEXT},
}};

void AddNoPath(ControllerContext* ctx) {
  // Built on each call because its label is a message in the current language, while the constant
  // lists have fixed labels. The output parameter itself stands next to the message.
  const ModeField output = {DIP_OUTPUT, DipStringGetMS(DIP_MS_NO_PATH), 2, 3, 24, 3, 0, HL_OUTPUT, 0};
  Add(ctx, &output, 1);
}

constexpr ModeField DURATION_FIELD = {DIP_DURATION, "Duration:", 2, 5, 13, 5, 5, HL_DURATION, 0};

// Menu 409: one period at the PWR1 frequency, without dividing by a frequency that is not there.
void AddShortDuration(ControllerContext* ctx) {
  const int32_t f = POWER.input1Frequency;
  char text[24];
  // Both forms of a missing frequency are caught before the division. It is an integer division:
  // 50 Hz shows 20 ms, 60 Hz shows 16 ms rather than 16.7.
  if (f == BASIS_NO_FREQUENCY)
    CopyText(text, "(PWR1 F=--Hz)");
  else if (f <= 0)
    CopyText(text, "(PWR1 F=0Hz)");
  else
    Format(text, sizeof text, "(%dms)", 1000 / f);
  ModeFieldAddText(ctx, {0, DipStringGetMS(DIP_MS_SHORT_DURATION), 2, 3, 24, 3, 0, 0, FIELD_TEXT}, text);
  Add(ctx, &DURATION_FIELD, 1);
}

// Menu 411: the duration against the angles, with the proposals that would make them fit.
void AddSync(ControllerContext* ctx) {
  int32_t duration = 0, begin = 0, end = 0;
  // Evaluated whenever the field list is built, so the heading is the ready message if the values
  // fit by then and the sync fault if not.
  const bool fits = DipGetDurationLimit(&duration, &begin, &end) == 1;
  AddError(ctx, 3, DipStringGetMS(fits ? DIP_MS_READY : DIP_MS_SYNC_FAULT));
  static constexpr std::array<ModeField, 3> FIELDS = {{
      {DIP_DURATION, "Duration  :", 2, 5, 13, 5, 5, HL_DURATION, 0},
      {DIP_BEGIN1, "DIP Begin :", 2, 6, 14, 6, 3, HL_BEGIN, 0},
      {DIP_END1, "DIP End   :", 22, 6, 34, 6, 3, HL_END, 0},
  }};
  Add(ctx, FIELDS);
  const int32_t f = POWER.input1Frequency;
  char text[44];
  // Nothing is divided here, so only the "none" value needs its own text; a frequency of 0 is
  // printed as "  0Hz".
  if (f == BASIS_NO_FREQUENCY)
    CopyText(text, " --Hz");
  else
    Format(text, sizeof text, "%3dHz", f);
  ModeFieldAddText(ctx, {0, "Frequency :", 22, 5, 35, 5, 0, 0, FIELD_TEXT}, text);
  if (fits) return;
  // The three proposals are alternatives, each changing one value. With a five-digit duration and
  // three-digit angles the text takes 39 characters and its terminator, within the 44 of the
  // buffer.
  Format(text, sizeof text, "\xA9 Set %dms or begin=%d\xA5 or end=%d\xA5", duration, begin, end);
  AddError(ctx, 4, text);
}

// Adds the lines that are not fields; it is reached through DIP_MENUS.body. Menus without a case
// have no such lines.
void DipBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case DIP_MENU_MAIN2: ModeScreenLine(ctx, 3, DipStringGetML3(1)); break;
    case DIP_MENU_MAIN3: ModeScreenLine(ctx, 3, DipStringGetML3(2)); break;
    case DIP_MENU_RAMP:
      // Without a ramp AddRamp lists no values, so the texts that surround them are left out as
      // well.
      if (Position(DIP_RAMP_KIND) != DIP_RAMP_NONE) {
        ModeScreenLine(ctx, 5, DipStringGetML5(3));
        ModeScreenLine(ctx, 6, DipStringGetML6(3));
      }
      break;
    case DIP_MENU_RESULT: ModeScreenRule(ctx, 4, 11, 33); break;
    default: break;
  }
}

}  // namespace

// Builds the field list of the current menu from the parameters as they stand at the call, so a
// choice that alters a page shows only after the list is built again. The result is 1 for a menu
// of this mode and 2 for any other number.
int DipGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case DIP_MENU_MAIN1: AddMain1(ctx); return 1;
    case DIP_MENU_MAIN2: AddMain2(ctx); return 1;
    case DIP_MENU_MAIN3: Add(ctx, MAIN3); return 1;
    case DIP_MENU_MAIN4: AddMain4(ctx); return 1;
    case DIP_MENU_RAMP: AddRamp(ctx); return 1;
    case DIP_MENU_RUNNING:
      // The fields start with empty texts, and the run supplies the values later. Adding or moving
      // an entry of RUNNING shifts the positions by which the run addresses them.
      for (const ModeField& f : RUNNING) ModeFieldAddText(ctx, f, "");
      return 1;
    case DIP_MENU_RESULT:
      for (const ModeField& f : RESULT) ModeFieldAddText(ctx, f, "");
      return 1;
    case DIP_MENU_NO_PATH: AddNoPath(ctx); return 1;
    case DIP_MENU_SHORT_DURATION: AddShortDuration(ctx); return 1;
    // This screen and the two single-message ones below offer no parameter, only the reason why
    // the test cannot start.
    case DIP_MENU_NO_FREQUENCY: AddError(ctx, 3, DipStringGetMS(DIP_MS_CONNECT_POWER)); return 1;
    case DIP_MENU_SYNC: AddSync(ctx); return 1;
    case DIP_MENU_NEED_VARIAC: AddError(ctx, 3, DipStringGetMS(DIP_MS_NEED_VARIAC)); return 1;
    case DIP_MENU_PWR1_NO: AddError(ctx, 3, DipStringGetMS(DIP_MS_PWR1_NO)); return 1;
    default: return 2;
  }
}

int DipGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &DIP_MENUS); }

int DipMenuAction(ControllerContext* ctx, int key) {
  // "Option 3.2" has no angles and no ramp: the ring skips menu 402 and the ramp key does nothing.
  if (Position(DIP_MODE) == DIP_MODE_OPTION && ctx->menu >= DIP_MENU_MAIN1 && ctx->menu <= DIP_MENU_MAIN4) {
    // The range test above admits only menus 401 to 404, and each of them has a row in the table.
    const ModeMenu* m = ModeMenuOf(&DIP_MENUS, ctx->menu);
    // Only the step out of 401 differs from the table: 401 leads to 403, then 404, then 401. The
    // previous key needs no exception because it never leads to 402.
    const int32_t next = ctx->menu == DIP_MENU_MAIN1 ? DIP_MENU_MAIN3 : m->next;
    return MenuActionClassic(ctx, key, m->previous, next, NONE);
  }
  // Outside "Option 3.2", and in that mode for the ramp, running, result and not-ready menus, the
  // table alone decides.
  return ModeMenuKey(ctx, &DIP_MENUS, key);
}

// Checks the parameter just edited and returns 1 when the menu has to be rebuilt, 0 when the
// present fields can stay.
int DipVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  const int message = DipTestVariable(changed);
  // A result of 0 leaves an earlier top message in place instead of clearing it.
  if (message != 0) ctx->screen.topMessage = message;
  // Mode, output and ramp kind decide which fields their pages list, so editing them needs a new
  // list; a plain number does not. A message also forces the rebuild, as does every edit in menu
  // 409.
  return message != 0 || changed == DIP_MODE || changed == DIP_SECOND || changed == DIP_OUTPUT ||
         changed == DIP_RAMP_KIND || ctx->menu == DIP_MENU_SHORT_DURATION;
}
