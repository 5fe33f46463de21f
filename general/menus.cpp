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
      {1, "Test"}, {2, "Setup Editor Main"}, {4, "Power"}, {5, "Power On/Off"}, {6, "EUT-Control"},
      {7, "Protocol"}, {8, "Remote Control"}, {9, "Utility"}, {12, "Ethernet utility"}, {16, "Service Menu"},
      {18, "Remote Mode"}, {20, "Connected devices"}, {21, "Update Firmware to:"}};
  if (!(ctx->screen.part & 1)) return 1;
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
