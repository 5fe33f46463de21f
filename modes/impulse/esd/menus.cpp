// The ESD test mode's menus: the field lists of its parameter pages, running and result screens and
// not-ready screens, their body lines, the edits that rebuild a menu and the live module-presence line.
// The frame, the soft keys and the keys are the shared ones of every mode, filled with ESD's menu table.
#include "modes/impulse/esd/esd.h"

#include <array>

#include "bus/slaves.h"
#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"

namespace {

// Builds what the ESD menus show and reacts to edits on them. EsdGetLcdvars picks the fields for
// ctx->menu from constant lists, while EsdGetLcdscreen hands ESD_MENUS, with its callbacks for
// parameters, help and body lines, to the shared screen code. Fields and body lines are produced
// separately, so both must judge the menu and ramp kind alike for the values to land in the gaps
// of their lines. After an edit, EsdVariableModif tests the parameter and tells whether the menu
// has to be rebuilt.
constexpr int32_t NONE = MENU_NONE;

// The menu ids inside a row link it to other menus: the two main pages point at each other and at
// the ramp page, which leads back to main page 1. The running screen shares the kind and title of
// the result screen but has its own key set.
constexpr ModeMenu ESD_MENU_TABLE[] = {
    {ESD_MENU_MAIN1, "ESD Main 1/2", MODE_MENU_PAGE, NONE, ESD_MENU_MAIN2, ESD_MENU_RAMP, MODE_KEYS_PAGE},
    {ESD_MENU_MAIN2, "ESD Main 2/2", MODE_MENU_PAGE, ESD_MENU_MAIN1, ESD_MENU_MAIN1, ESD_MENU_RAMP, MODE_KEYS_PAGE},
    {ESD_MENU_RAMP, "ESD Ramp", MODE_MENU_PAGE, ESD_MENU_MAIN1, ESD_MENU_MAIN1, NONE, MODE_KEYS_PAGE},
    {ESD_MENU_RUNNING, "ESD Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {ESD_MENU_RESULT, "ESD Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RESULT},
    {ESD_MENU_ABSENT, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {ESD_MENU_NOT_READY, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {ESD_MENU_LIMITED, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
};

// The charge-voltage help names the range of the discharge type set now.
const char* EsdHelpText(int id) {
  // Fields always name ESD_HL_VOLTAGE; the swap happens here at lookup, so the constant field list
  // need not know the discharge type. Contact gives the contact text, while air and firing keep
  // the general one.
  if (id == ESD_HL_VOLTAGE && EsdPosition(ESD_DISCHARGE) == ESD_CONTACT) id = ESD_HL_VOLTAGE_CONTACT;
  return EsdStringGetHL(id);
}

// Declared ahead because ESD_MENUS takes its address before the definition further down.
void EsdBody(ControllerContext* ctx);

constexpr ModeMenus ESD_MENUS = {
    .menus = ESD_MENU_TABLE,
    .count = static_cast<int>(sizeof ESD_MENU_TABLE / sizeof ESD_MENU_TABLE[0]),
    .firstMenu = ESD_MENU_MAIN1,
    .getVariable = EsdGetVariable,
    .help = EsdHelpText,
    .body = EsdBody,
    .pages = nullptr,
};

template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &ESD_MENUS, fields); }

// Numeric fields give a width, such as 5 for a voltage up to 16000, and choices give 0. The pulse
// counter's value stands one row below its label: "On Discharge only" has 17 characters and,
// started at column 37 behind the label, would run to column 53.
constexpr std::array<ModeField, 6> MAIN1 = {{
    {ESD_VOLTAGE, "V-charge :", 2, 3, 13, 3, 5, ESD_HL_VOLTAGE, 0},
    {ESD_POLARITY, "Polarity :", 2, 4, 16, 4, 0, ESD_HL_POLARITY, 0},
    {ESD_COUNT, "No Pulses :", 2, 6, 14, 6, 5, ESD_HL_COUNT, 0},
    {ESD_DISCHARGE, "Discharge:", 22, 3, 33, 3, 0, ESD_HL_DISCHARGE, 0},
    {ESD_INTERVAL, "Repetition:", 22, 4, 35, 4, 4, ESD_HL_INTERVAL, 0},
    {ESD_COUNTER, "Pulse Counter:", 22, 5, 22, 6, 0, ESD_HL_COUNTER, 0},
}};

constexpr std::array<ModeField, 1> MAIN2 = {{
    {ESD_TRIGGER, "Trigger Mode :", 2, 4, 16, 4, 0, ESD_HL_TRIGGER, 0},
}};

constexpr std::array<ModeField, 1> RAMP_KIND = {{
    {ESD_RAMP_KIND, "Ramp Kind :", 2, 3, 14, 3, 0, ESD_HL_RAMP_KIND, 0},
}};
// The values stand in the gaps of the two ramp lines.
constexpr std::array<ModeField, 4> VOLTAGE_RAMP = {{
    {ESD_RAMP_START, "from", 0, 0, 9, 5, 5, ESD_HL_RAMP_START, 0},
    {ESD_RAMP_STOP, "to", 0, 0, 21, 5, 5, ESD_HL_RAMP_STOP, 0},
    {ESD_RAMP_STEP, "step", 0, 0, 9, 6, 4, ESD_HL_RAMP_STEP, 0},
    {ESD_RAMP_PULSES, "nb", 0, 0, 30, 6, 2, ESD_HL_RAMP_PULSES, 0},
}};
// Edits the same ESD_POLARITY as main page 1, so a change made here shows there too. The pulse
// count keeps the position it has in the voltage ramp.
constexpr std::array<ModeField, 2> POLARITY_RAMP = {{
    {ESD_POLARITY, "polarity", 0, 0, 27, 5, 0, ESD_HL_POLARITY, 0},
    {ESD_RAMP_PULSES, "nb", 0, 0, 30, 6, 2, ESD_HL_RAMP_PULSES, 0},
}};

// The kind field comes first and is present for every kind, so the operator can always switch;
// without a ramp it is the only field.
void AddRamp(ControllerContext* ctx) {
  Add(ctx, RAMP_KIND);
  switch (EsdPosition(ESD_RAMP_KIND)) {
    case ESD_RAMP_VOLTAGE: Add(ctx, VOLTAGE_RAMP); break;
    case ESD_RAMP_POLARITY: Add(ctx, POLARITY_RAMP); break;
    default: break;
  }
}

// These fields carry id 0 because they show text supplied by the run and not an editable
// parameter.
constexpr std::array<ModeField, 8> RUNNING = {{
    {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
    {0, "V-ch", 2, 4, 6, 4, 0, 0, FIELD_LARGE_TEXT},
    {0, "Discharge", 0, 0, 22, 3, 0, 0, FIELD_TEXT},
    {0, "Repetition:", 22, 4, 34, 4, 0, 0, FIELD_TEXT},
    {0, "Pulse Counter:", 22, 5, 22, 6, 0, 0, FIELD_TEXT},
    {0, "of", 28, 6, 31, 6, 0, 0, FIELD_TEXT},
    {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
    {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
}};

constexpr std::array<ModeField, 3> RESULT = {{
    {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT},
    {0, "V-charge:", 2, 5, 12, 5, 0, 0, FIELD_TEXT},
    {0, "Number:", 22, 5, 30, 5, 0, 0, FIELD_TEXT},
}};

constexpr ModeField PRESENCE = {0, "", 2, 3, 21, 3, 0, 0, FIELD_TEXT};
constexpr ModeField NOT_READY_LINE3 = {0, "not ready", 0, 0, 2, 3, 0, 0, FIELD_TEXT};
constexpr ModeField NOT_READY_LINE4 = {0, "not ready", 0, 0, 2, 4, 0, 0, FIELD_TEXT};

// Both texts are 12 characters long, "connected" being padded with three blanks, so either one
// fully covers the other when the line is refreshed in place.
const char* Presence() { return SlaveGetId(SLAVE_ESD) != 0 ? "connected   " : "disconnected"; }

void AddAbsent(ControllerContext* ctx) {
  ModeField field = PRESENCE;
  // The label is filled in on a copy because it depends on the current language, which the
  // constant field cannot know.
  field.label = EsdStringGetMS(ESD_MS_STATUS);
  ModeFieldAddText(ctx, field, "disconnected");
}

void EsdBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case ESD_MENU_MAIN2: ModeScreenLine(ctx, 3, EsdStringGetML3(1)); break;
    case ESD_MENU_RAMP: {
      const int kind = EsdPosition(ESD_RAMP_KIND);
      const int line = kind == ESD_RAMP_VOLTAGE ? ESD_LINE_VOLTAGE_RAMP : kind == ESD_RAMP_POLARITY ? ESD_LINE_POLARITY_RAMP : 0;
      if (line == 0) break;
      ModeScreenLine(ctx, 5, EsdStringGetML5(line));
      ModeScreenLine(ctx, 6, EsdStringGetML6(line));
      break;
    }
    // The rule starts at column 11, right below the title field in row 3.
    case ESD_MENU_RESULT: ModeScreenRule(ctx, 4, 11, 33); break;
    default: break;
  }
}

}  // namespace

// Returns 1 for a menu of this mode and 2, with no field added, for an unknown one. Running and
// result fields start as empty texts.
int EsdGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case ESD_MENU_MAIN1: Add(ctx, MAIN1); return 1;
    case ESD_MENU_MAIN2: Add(ctx, MAIN2); return 1;
    case ESD_MENU_RAMP: AddRamp(ctx); return 1;
    case ESD_MENU_RUNNING:
      for (const ModeField& f : RUNNING) ModeFieldAddText(ctx, f, "");
      return 1;
    case ESD_MENU_RESULT:
      for (const ModeField& f : RESULT) ModeFieldAddText(ctx, f, "");
      return 1;
    case ESD_MENU_ABSENT: AddAbsent(ctx); return 1;
    case ESD_MENU_NOT_READY: ModeFieldAddText(ctx, NOT_READY_LINE3, EsdStringGetMS(ESD_MS_EMERGENCY)); return 1;
    case ESD_MENU_LIMITED:
      ModeFieldAddText(ctx, NOT_READY_LINE3, EsdStringGetMS(ESD_MS_LIMITED));
      ModeFieldAddText(ctx, NOT_READY_LINE4, EsdStringGetMS(ESD_MS_CONTACT));
      return 1;
    default: return 2;
  }
}

int EsdGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &ESD_MENUS); }

int EsdMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &ESD_MENUS, key); }

int EsdVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  const int message = EsdTestVariable(changed);
  // Written only when the test reports something, so a valid edit leaves an earlier top message
  // standing.
  if (message != 0) ctx->screen.topMessage = message;
  // The discharge type changes the fields shown and the voltage help; the ramp kind the ramp page.
  return changed == ESD_DISCHARGE || changed == ESD_RAMP_KIND;
}

// The module-presence line of menu 206 follows the slave table, so that the operator can plug the module
// in and start.
int EsdActualizeMenu(ControllerContext* ctx) {
  // The count check protects the access to field 0 below, which is the presence line only in menu
  // 206, where AddAbsent adds it as the sole field.
  if (ctx->menu != ESD_MENU_ABSENT || ctx->fields.count < 1) return 1;
  CopyText(ctx->fields.fields[0].help, Presence());
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, 0);
  return 1;
}
