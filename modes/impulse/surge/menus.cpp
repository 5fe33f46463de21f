// The surge test mode's menus: the field lists of its parameter pages, running and result screens and
// not-ready screens, their body lines, and the edits that rebuild a menu. The frame, the soft keys and the
// keys are the shared ones of every mode, filled with the surge menu table.
#include "modes/impulse/surge/surge.h"

#include <array>

#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"

namespace {

// Builds the surge mode's screens from tables of fields and passes them to the shared menu code.
// SurgeGetLcdvars adds the fields of the current menu, SurgeGetLcdscreen lets the shared code draw
// the frame and calls back into SurgeBody for fixed lines, and SurgeMenuAction passes keys on.
// Labels, columns and the choice of fields depend on the waveform, output and ramp kind in force.
// SurgeVariableModif therefore reports after an edit whether the menu has to be built again.
constexpr int32_t NONE = MENU_NONE;

// Of the three menu ids in a page's row, the middle one leads from page 1/3 to 2/3 to 3/3 and back
// to 1/3, and the last one leads to the ramp page. NONE stands where a menu has no such target.
// The running, result and not-ready screens have no targets at all, so only their key set leads
// away from them.
constexpr ModeMenu SURGE_MENU_TABLE[] = {
    {SURGE_MENU_MAIN1, "Surge Main 1/3", MODE_MENU_PAGE, NONE, SURGE_MENU_MAIN2, SURGE_MENU_RAMP, MODE_KEYS_PAGE},
    {SURGE_MENU_MAIN2, "Surge Main 2/3", MODE_MENU_PAGE, SURGE_MENU_MAIN1, SURGE_MENU_MAIN3, SURGE_MENU_RAMP,
      MODE_KEYS_PAGE},
    {SURGE_MENU_MAIN3, "Surge Main 3/3", MODE_MENU_PAGE, SURGE_MENU_MAIN1, SURGE_MENU_MAIN1, SURGE_MENU_RAMP,
      MODE_KEYS_PAGE},
    {SURGE_MENU_RAMP, "Surge Ramp", MODE_MENU_PAGE, SURGE_MENU_MAIN1, SURGE_MENU_MAIN1, NONE, MODE_KEYS_PAGE},
    {SURGE_MENU_RUNNING, "Surge Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {SURGE_MENU_RESULT, "Surge Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RESULT},
    {SURGE_MENU_NO_PATH, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {SURGE_MENU_REPETITION, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
};

// True for every waveform other than "CWG". It switches labels from V to H.
bool Field() { return VariableGetPositionInList(SurgeGetVariable(SURGE_WAVEFORM), nullptr) != SURGE_CWG; }
int RampKind() { return VariableGetPositionInList(SurgeGetVariable(SURGE_RAMP_KIND), nullptr); }
int Output() { return VariableGetPositionInList(SurgeGetVariable(SURGE_OUTPUT), nullptr); }

// The peak's help names the voltage range for "CWG" and the field for the field waveforms.
const char* SurgeHelpText(int id) {
  // The swap happens here, not in the field tables, so the tables can name one help id for both
  // kinds of waveform.
  if (id == SURGE_HL_PEAK && Field()) id = SURGE_HL_FIELD_PEAK;
  return SurgeStringGetHL(id);
}

// Declared ahead because SURGE_MENUS takes its address before the definition further down.
void SurgeBody(ControllerContext* ctx);

// Binds the surge variables, help and body lines to the shared menu code; the count follows from
// the table, so a new row needs no other change here.
constexpr ModeMenus SURGE_MENUS = {
    .menus = SURGE_MENU_TABLE,
    .count = static_cast<int>(sizeof SURGE_MENU_TABLE / sizeof SURGE_MENU_TABLE[0]),
    .firstMenu = SURGE_MENU_MAIN1,
    .getVariable = SurgeGetVariable,
    .help = SurgeHelpText,
    .body = SurgeBody,
    .pages = nullptr,
};

void Add(ControllerContext* ctx, const ModeField* fields, int count) { ModeFieldsAdd(ctx, &SURGE_MENUS, fields, count); }
template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &SURGE_MENUS, fields); }
// For screens whose fields belong to no variable (id 0): each starts as empty text and gets its
// content later.
template <size_t N>
void AddTexts(ControllerContext* ctx, const std::array<ModeField, N>& fields) {
  for (const ModeField& f : fields) ModeFieldAddText(ctx, f, "");
}

void AddMain1(ControllerContext* ctx) {
  // Not a constant table, because the peak's label depends on the waveform at the time of the
  // call. Each row gives the label's column and line, then the value's: "V-Peak    :" has 11
  // characters from column 2, so it ends at 12 and the value stands at 14.
  const std::array<ModeField, 6> fields = {{
      {SURGE_PEAK, Field() ? "H-Peak    :" : "V-Peak    :", 2, 3, 14, 3, 4, SURGE_HL_PEAK, 0},
      {SURGE_POLARITY, "Polarity  :", 2, 4, 16, 4, 0, SURGE_HL_POLARITY, 0},
      {SURGE_PULSES, "No Pulses :", 2, 5, 14, 5, 5, SURGE_HL_PULSES, 0},
      {SURGE_WAVEFORM, "Waveform  :", 22, 4, 36, 4, 0, SURGE_HL_WAVEFORM, 0},
      {SURGE_SYNC_ANGLE, "Syncro Deg:", 22, 5, 36, 5, 3, SURGE_HL_SYNC_ANGLE, 0},
      {SURGE_REPETITION, "Repetition:", 22, 6, 37, 6, 2, SURGE_HL_REPETITION, 0},
  }};
  Add(ctx, fields);
}

constexpr std::array<ModeField, 5> EUT_POWER_PATHS = {{
    {SURGE_PATH_LN, "L\xA9N  :", 5, 4, 12, 4, 0, SURGE_HL_PATH, 0},
    {SURGE_PATH_LPE, "L\xA9PE :", 5, 5, 12, 5, 0, SURGE_HL_PATH, 0},
    {SURGE_PATH_NPE, "N\xA9PE :", 5, 6, 12, 6, 0, SURGE_HL_PATH, 0},
    {SURGE_DOUBLE_PEAK, "\xA9 2*V-peak :", 21, 5, 34, 5, 0, SURGE_HL_DOUBLE_PEAK, 0},
    {SURGE_DOUBLE_PEAK, "\xA9 2*V-peak :", 21, 6, 34, 6, 0, 0, FIELD_TEXT},
}};
// Columns 2, 12, 21 and 31 hold the pairs between phases, phase to N, phase to PE, and N to PE.
// The run tests the paths in this order too, down each column and then to the next.
constexpr std::array<ModeField, SURGE_CDN_PATHS> CDN_PATHS = {{
    {SURGE_PATH3_L1L2, "L1\xA9L2:", 2, 4, 8, 4, 0, SURGE_HL_PATH, 0},
    {315, "L1\xA9L3:", 2, 5, 8, 5, 0, SURGE_HL_PATH, 0},
    {316, "L2\xA9L3:", 2, 6, 8, 6, 0, SURGE_HL_PATH, 0},
    {SURGE_PATH3_L1N, "L1\xA9N:", 12, 4, 17, 4, 0, SURGE_HL_PATH, 0},
    {318, "L2\xA9N:", 12, 5, 17, 5, 0, SURGE_HL_PATH, 0},
    {319, "L3\xA9N:", 12, 6, 17, 6, 0, SURGE_HL_PATH, 0},
    {SURGE_PATH3_L1PE, "L1\xA9PE:", 21, 4, 27, 4, 0, SURGE_HL_PATH, 0},
    {321, "L2\xA9PE:", 21, 5, 27, 5, 0, SURGE_HL_PATH, 0},
    {322, "L3\xA9PE:", 21, 6, 27, 6, 0, SURGE_HL_PATH, 0},
    {SURGE_PATH3_NPE, "N\xA9PE:", 31, 4, 36, 4, 0, SURGE_HL_PATH, 0},
}};

// Menu 302, and menu 307 with the output's label saying that no path is on.
void AddCoupling(ControllerContext* ctx, const char* outputLabel) {
  // The label has 24 columns before the value at column 26; "Coupling Surge to Port:" uses 23. The
  // not-ready label comes from the language texts and has to fit the same space.
  const ModeField output = {SURGE_OUTPUT, outputLabel, 2, 3, 26, 3, 0, SURGE_HL_OUTPUT, 0};
  Add(ctx, &output, 1);
  // Only the paths of the chosen output are shown. For the remaining output there are none to
  // choose, so the output field stands alone.
  if (Output() == SURGE_OUTPUT_EUT_POWER) Add(ctx, EUT_POWER_PATHS);
  if (Output() == SURGE_OUTPUT_CDN) Add(ctx, CDN_PATHS);
}

constexpr std::array<ModeField, 3> MAIN3 = {{
    {SURGE_TRIGGER, "Trigger Mode :", 2, 4, 16, 4, 0, SURGE_HL_TRIGGER, 0},
    {SURGE_SYNC, "Syncro :", 2, 5, 14, 5, 0, SURGE_HL_SYNC, 0},
    {SURGE_SYNC_ANGLE, "Syncro Deg:", 2, 6, 16, 6, 3, SURGE_HL_SYNC_ANGLE, 0},
}};

// The values stand in the gaps of the ramp body lines; their labels only name them.
constexpr std::array<ModeField, 2> POLARITY_RAMP = {{
    {SURGE_POLARITY, "polarity", 0, 0, 27, 5, 0, SURGE_HL_POLARITY, 0},
    {SURGE_RAMP_PULSES, "nb", 0, 0, 30, 6, 2, 0, 0},
}};
constexpr std::array<ModeField, 4> VALUE_RAMP = {{
    {SURGE_RAMP_START, "from", 0, 0, 9, 5, 4, SURGE_HL_RAMP_START, 0},
    {SURGE_RAMP_STOP, "to", 0, 0, 21, 5, 4, SURGE_HL_RAMP_STOP, 0},
    {SURGE_RAMP_STEP, "step", 0, 0, 9, 6, 4, SURGE_HL_RAMP_STEP, 0},
    {SURGE_RAMP_PULSES, "nb", 0, 0, 30, 6, 2, 0, 0},
}};

void AddRamp(ControllerContext* ctx) {
  static constexpr ModeField KIND = {SURGE_RAMP_KIND, "Ramp Kind :", 2, 3, 14, 3, 0, SURGE_HL_RAMP_KIND, 0};
  Add(ctx, &KIND, 1);
  // Peak and angle ramps share one set of fields and so one pair of body lines. With no ramp only
  // the kind remains on the page.
  switch (RampKind()) {
    case SURGE_RAMP_POLARITY: Add(ctx, POLARITY_RAMP); break;
    case SURGE_RAMP_VPEAK:
    case SURGE_RAMP_SYNC: Add(ctx, VALUE_RAMP); break;
    default: break;
  }
}

void AddRunning(ControllerContext* ctx) {
  const bool field = Field();
  // The field labels are as long as the voltage labels, yet their values start one column further
  // left, at 9 and 33 instead of 10 and 34. The "Time:" label serves two fields, a bar and a text.
  const std::array<ModeField, 11> fields = {{
      {0, "polarity", 0, 0, 8, 4, 0, 0, FIELD_TEXT},
      {0, field ? "Hpeak:" : "Vpeak:", 2, 4, field ? 9 : 10, 4, 0, 0, FIELD_LARGE_TEXT},
      {0, field ? "Hpeak meas:" : "Vpeak meas:", 22, 3, field ? 33 : 34, 3, 0, 0, FIELD_TEXT},
      {0, "Ipeak meas:", 22, 4, 34, 4, 0, 0, FIELD_TEXT},
      {0, "Nbr.", 22, 6, 26, 6, 0, 0, FIELD_TEXT},
      {0, "of", 32, 6, 35, 6, 0, 0, FIELD_TEXT},
      {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
      {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
      {0, "Syncro Deg:", 22, 5, 36, 5, 0, 0, FIELD_TEXT},
      {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
      {0, "arrow", 0, 0, 20, 3, 0, 0, FIELD_TEXT},
  }};
  AddTexts(ctx, fields);
}

void AddResult(ControllerContext* ctx) {
  const bool field = Field();
  const std::array<ModeField, 7> fields = {{
      {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT},
      {0, field ? "H-Peak:" : "V-Peak:", 2, 5, field ? 9 : 10, 5, 0, 0, FIELD_TEXT},
      {0, "Nbr:", 18, 5, 22, 5, 0, 0, FIELD_TEXT},
      {0, "Coupling:", 29, 5, 38, 5, 0, 0, FIELD_TEXT},
      {0, "Measurement :", 2, 6, 16, 6, 0, 0, FIELD_TEXT},
      {0, "A", 0, 0, 25, 6, 0, 0, FIELD_TEXT},
      {0, "deg", 0, 0, 32, 6, 0, 0, FIELD_TEXT},
  }};
  AddTexts(ctx, fields);
}

// Menu 308: what the repetition limit says of the peak in force, and the two values that decide it. The
// limit is shown as the generator's peak voltage, as the message's unit says.
void AddRepetition(ControllerContext* ctx) {
  int32_t maxPeak = 0, minRepetition = 0;
  // Asked afresh on each build, so an edit of the peak or the repetition on this menu shows its
  // effect at once, as SurgeVariableModif rebuilds it after every edit.
  const bool ready = SurgeGetRepetitionLimit(&maxPeak, &minRepetition, 0) == 1;
  char text[44];
  if (ready)
    Format(text, sizeof text, SurgeStringGetMS(SURGE_MS_READY), minRepetition);
  else
    Format(text, sizeof text, SurgeStringGetMS(SURGE_MS_REPETITION), SurgeValue2Voltage(maxPeak), minRepetition);
  // The two texts take different values: the ready text only the shortest repetition, the other
  // first the peak and then the repetition. Translations must keep that order.
  ModeFieldAddText(ctx, {0, "error", 0, 0, 2, 3, 0, 0, FIELD_TEXT}, text);
  const bool field = Field();
  const std::array<ModeField, 2> fields = {{
      {SURGE_PEAK, field ? "H-Peak    :" : "V-Peak    :", 2, 5, field ? 14 : 15, 5, 4, SURGE_HL_PEAK, 0},
      {SURGE_REPETITION, "Repetition:", 2, 6, 17, 6, 2, SURGE_HL_REPETITION, 0},
  }};
  Add(ctx, fields);
}

void SurgeBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case SURGE_MENU_MAIN3: ModeScreenLine(ctx, 3, SurgeStringGetML3(1)); break;
    case SURGE_MENU_RAMP: {
      const int kind = RampKind();
      if (kind == SURGE_RAMP_NONE) break;
      // Entry 2 of both groups is worded for the polarity ramp, entry 3 for a ramp from start to
      // stop. The same number serves ML5 and ML6, so the two lines always belong together.
      const int line = kind == SURGE_RAMP_POLARITY ? 2 : 3;
      ModeScreenLine(ctx, 5, SurgeStringGetML5(line));
      ModeScreenLine(ctx, 6, SurgeStringGetML6(line));
      break;
    }
    case SURGE_MENU_RESULT: ModeScreenRule(ctx, 4, 11, 33); break;
    default: break;
  }
}

}  // namespace

// Returns 1 once the fields are added and 2 for a menu that is not a surge menu, with nothing
// added.
int SurgeGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case SURGE_MENU_MAIN1: AddMain1(ctx); return 1;
    case SURGE_MENU_MAIN2: AddCoupling(ctx, "Coupling Surge to Port:"); return 1;
    case SURGE_MENU_MAIN3: Add(ctx, MAIN3); return 1;
    case SURGE_MENU_RAMP: AddRamp(ctx); return 1;
    case SURGE_MENU_RUNNING: AddRunning(ctx); return 1;
    case SURGE_MENU_RESULT: AddResult(ctx); return 1;
    // Shows the coupling fields again under another label, so the missing path can be switched on
    // right there.
    case SURGE_MENU_NO_PATH: AddCoupling(ctx, SurgeStringGetMS(SURGE_MS_NO_PATH)); return 1;
    case SURGE_MENU_REPETITION: AddRepetition(ctx); return 1;
    default: return 2;
  }
}

int SurgeGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &SURGE_MENUS); }

int SurgeMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &SURGE_MENUS, key); }

int SurgeVariableModif(ControllerContext* ctx) {
  // Taken before the edit rules run, so the decision below rests on the field that was edited even
  // if the rules touch the record.
  const int changed = ctx->fields.changedId;
  ModeEditRules(ctx, SurgeTestVariable);
  // Nonzero asks for a rebuild. Each id listed changes which fields, labels or other values are
  // shown; an edited polarity on page 1/3 changes only itself and gives 0.
  return ctx->menu == SURGE_MENU_REPETITION || changed == SURGE_WAVEFORM || changed == SURGE_SYNC ||
         changed == SURGE_OUTPUT || changed == SURGE_DOUBLE_PEAK || changed == SURGE_RAMP_KIND;
}
