// General menus and their builders.
#include "general/menus.h"

#include "core/screen.h"
#include "general/rules.h"

// STUB: the general menus replace this live refresh of menus 4 and 11.
int GeneralActualizeMenu(ControllerContext*) { return 1; }

// STUB: the general menus replace these; until then a general menu shows only its frame (its title and
// the top info text) and has no fields and no keys of its own.
int GeneralGetLcdscreen(ControllerContext* ctx) {
  static constexpr struct { int menu; const char* title; } TITLES[] = {
      {MENU_TEST, "Test"}, {MENU_SETUP_EDITOR, "Setup Editor Main"}, {MENU_POWER, "Power"},
      {MENU_POWER_ON_OFF, "Power On/Off"}, {MENU_EUT_CONTROL, "EUT-Control"}, {MENU_PROTOCOL, "Protocol"},
      {MENU_REMOTE_CONTROL, "Remote Control"}, {MENU_UTILITY, "Utility"}, {MENU_ETHERNET, "Ethernet utility"},
      {MENU_SERVICE, "Service Menu"}, {MENU_REMOTE, "Remote Mode"}, {MENU_DEVICES, "Connected devices"},
      {MENU_FIRMWARE, "Update Firmware to:"}};
  if (!(ctx->screen.part & SCREEN_TOP)) return 1;
  for (const auto& t : TITLES)
    if (t.menu == ctx->menu) LcdscreenMakeTop(&ctx->screen, t.title, ctx->screen.topText);
  return 1;
}
int GeneralGetLcdvars(ControllerContext*) { return 1; }
int GeneralMenuAction(ControllerContext*, int) { return 0; }

const MenuOwner GENERAL_MENUS = {
    .getLcdscreen = GeneralGetLcdscreen,
    .getLcdvars = GeneralGetLcdvars,
    .menuAction = GeneralMenuAction,
    .variableModif = GeneralVariableModif,
    .testVariable = GeneralTestVariable,
};
