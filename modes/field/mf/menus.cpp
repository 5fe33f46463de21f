// The magnetic field test mode's menus: the field lists of its parameter page, running screen and not-ready
// screen. The frame, the soft keys and the keys are the shared ones of every mode, filled with MF's tables
// (its own soft-key pages: it has neither a ramp page nor a second parameter page).
#include <array>

#include "core/general.h"
#include "modes/common/menus.h"
#include "modes/field/mf/mf.h"
#include "panel/interface.h"

namespace {

constexpr int32_t NONE = MENU_NONE;

constexpr ModeMenu MF_MENU_TABLE[] = {
    {MF_MENU_MAIN, "MF - AC Main 1/1", MODE_MENU_PAGE, NONE, NONE, NONE, MODE_KEYS_PAGE},
    {MF_MENU_RUNNING, "MF - AC Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RUNNING},
    {MF_MENU_NOT_READY, "Gen. not ready", MODE_MENU_NOT_READY, MENU_POWER, NONE, NONE, {13, 0, 0, 0, 0, 33}},
};

constexpr std::array<std::array<int, 6>, 5> MF_PAGES = {{
    {6, 9, 8, 0, 11, 0},       // Setup, Test, Main1, Menu
    {13, 14, 15, 0, 11, 0},    // Power, PwrOn, EUT
    {16, 17, 18, 19, 11, 0},   // Prot., Rem, Util, Reset
    {20, 21, 22, 40, 11, 0},   // Firm., Eth., Serv., Conn.
    {24, 0, 23, 0, 11, 0},     // brightness and contrast
}};

constexpr ModeMenus MF_MENUS = {
    .menus = MF_MENU_TABLE,
    .count = static_cast<int>(sizeof MF_MENU_TABLE / sizeof MF_MENU_TABLE[0]),
    .firstMenu = MF_MENU_MAIN,
    .getVariable = MfGetVariable,
    .help = MfStringGetHL,
    .body = nullptr,
    .pages = &MF_PAGES,
};

constexpr std::array<ModeField, 4> MAIN = {{
    {MF_LEVEL, "MF Level :", 2, 3, 13, 3, 4, 1, 0},
    {MF_TEST_TIME, "Test-time :", 2, 4, 14, 4, 5, 2, 0},
    {MF_ANTENNA, "Antenna:", 22, 3, 31, 3, 0, 3, 0},
    {MF_RANGE, "Select Range:", 22, 4, 36, 4, 0, 0, FIELD_TEXT},
}};

constexpr std::array<ModeField, 8> RUNNING = {{
    {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
    {0, "Level", 2, 4, 8, 4, 0, 0, FIELD_LARGE_TEXT},
    {0, "Antenna:", 22, 3, 31, 3, 0, 0, FIELD_TEXT},
    {0, "Select Range:", 22, 4, 36, 4, 0, 0, FIELD_TEXT},
    {0, "Time_sec", 0, 0, 22, 6, 0, 0, FIELD_TEXT},
    {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
    {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
    {0, "/", 29, 6, 31, 6, 0, 0, FIELD_TEXT},
}};

}  // namespace

int MfGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case MF_MENU_MAIN:
      ModeFieldsAdd(ctx, &MF_MENUS, MAIN);
      MfTestVariable(MF_LEVEL);
      return 1;
    case MF_MENU_RUNNING:
      for (const ModeField& f : RUNNING) ModeFieldAddText(ctx, f, "");
      return 1;
    case MF_MENU_NOT_READY: {
      ModeFieldAddText(ctx, {0, "error", 0, 0, 2, 3, 0, 0, FIELD_TEXT}, MfStringGetMS(2));
      ModeFieldAddText(ctx, {0, "error", 0, 0, 2, 4, 0, 0, FIELD_TEXT}, MfStringGetMS(3));
      const Variable* source = GeneralGetVariable(SETTING_POWER2_SOURCE);
      if (source != nullptr && VariableGetPositionInList(source, nullptr) == 3)
        ModeFieldAddText(ctx, {0, "error", 0, 0, 2, 5, 0, 0, FIELD_TEXT}, MfStringGetMS(4));
      return 1;
    }
    default: return 2;
  }
}

int MfGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &MF_MENUS); }

int MfMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &MF_MENUS, key); }

int MfVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  const int message = MfTestVariable(changed);
  if (message != 0) ctx->screen.topMessage = message;
  return changed == MF_LEVEL || changed == MF_ANTENNA;
}
