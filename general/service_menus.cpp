// Service, firmware and device menus.
#include "general/service_menus.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/format.h"
#include "core/screen.h"
#include "texts/texts.h"

// STUB: the service menus write "ext/www/stat.html"; until then nothing is written, and the action log says so.
int StatisticsPrint() {
  Log("Statistics page not built: ext/www/stat.html not written (StatisticsPrint)", 1);
  return 0;
}

// The welcome screen of the start-up: the unit's name, three lines of greeting and the loading message.
void WelcomeScreen(Lcdscreen* s) {
  constexpr int WELCOME = 1;  // fixed screen 1 of the body line groups; message 1 of the soft-key row
  if (s->part & SCREEN_TOP) LcdscreenMakeTop(s, "NEB7200", nullptr);
  if (s->part & SCREEN_BODY) {
    CopyText(s->lines[2], GenStringGetML3(WELCOME));
    CopyText(s->lines[3], GenStringGetML4(WELCOME));
    CopyText(s->lines[4], GenStringGetML5(WELCOME));
  }
  if (s->part & SCREEN_KEYS) LcdscreenBottomCode(s, 0, 0, 0, 0, 0, 0, WELCOME);
}

// STUB: the service menus replace these; until then each of their menus but the welcome screen shows its
// title alone (the title and the top text where the general builder draws them), with no fields and no keys
// of its own.
int ServiceMenusGetLcdscreen(ControllerContext* ctx) {
  if (ctx->menu == MENU_WELCOME) {
    WelcomeScreen(&ctx->screen);
    return 1;
  }
  static constexpr struct { int menu; const char* title; } TITLES[] = {
      {MENU_UPLOAD_USB, "Upload Firmware from USB"}, {MENU_FIRMWARE, "Update Firmware to:"},
      {MENU_FIRMWARE_RESTORE, "Restore to old Firmware"}, {MENU_UPLOAD_FTP, "Upload Firmware from FTP Server"}};
  if (!(ctx->screen.part & SCREEN_TOP)) return 1;
  for (const auto& t : TITLES)
    if (t.menu == ctx->menu) LcdscreenMakeTop(&ctx->screen, t.title, nullptr);
  return 1;
}
int ServiceMenusGetLcdvars(ControllerContext*) { return 1; }
int GeneralMenuActionLoadF(ControllerContext*, int) { return 0; }
int GeneralMenuActionVskl1(ControllerContext*, int) { return 0; }
int GeneralMenuActionVskl2(ControllerContext*, int) { return 0; }
int GeneralMenuActionReg(ControllerContext*, int) { return 0; }
int GeneralMenuActionService(ControllerContext*, int) { return 0; }
int ServiceMenusMenuAction(ControllerContext*, int) { return 0; }
int ServiceMenusActualize(ControllerContext*) { return 1; }
// STUB: the service menus replace this; until then the screen is not shown and the action log says so.
void DebugProcess(ControllerContext*) { Log("Character-set test not built: nothing shown (DebugProcess)", 1); }
