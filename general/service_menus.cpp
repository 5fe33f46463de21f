// Service, firmware and device menus, and the statistics page "ext/www/stat.html": the slaves report as a
// page, with the link to the diagnostic archive.
#include "general/service_menus.h"

#include <cstdio>
#include <cstring>
#include "core/codes.h"
#include "core/log.h"
#include "core/format.h"
#include "core/screen.h"
#include "texts/texts.h"

#include "bus/slaves.h"
#include "core/html_primitives.h"

namespace {

constexpr const char* STATISTICS_PAGE = "ext/www/stat.html";
constexpr const char* STATISTICS_PAGE_NEW = "ext/www/stat.html.new";
constexpr int REPORT_LINE_MAX = 255;  // 254 characters and the line end

void WriteReport(FILE* report) {
  char line[REPORT_LINE_MAX];
  // Every character of a line may become a reference of up to six.
  char escaped[6 * REPORT_LINE_MAX];
  while (fgets(line, sizeof line, report) != nullptr) {
    if (line[0] == '=') {
      HtmlLine(100, 3);
    } else if (line[0] == '_') {
      HtmlLine(100, 1);
    } else {
      // Module texts come from the bus and the device name from the basis module: escaped.
      HtmlEscape(escaped, sizeof escaped, line);
      HtmlTxt(0, 2, "black", "left", "arial", escaped);
    }
  }
}

}  // namespace

int StatisticsPrint() {
  // The page is written beside its place and renamed over it: the web server never serves half a page.
  // A page another writer has open is set aside meanwhile.
  FILE* const otherPage = HTML_FD;
  const int32_t otherLines = HTML_LINE_NB;
  const int32_t otherOpen = HTML_INDIC_END;
  HTML_FD = fopen(STATISTICS_PAGE_NEW, "we");
  int written = 0;
  if (HTML_FD != nullptr) {
    HTML_LINE_NB = 0;
    HTML_INDIC_END = 0;
    HtmlBegin(2);
    HtmlPut("%s\n", "<form action=\"diagnostic.tar.gz\" method=\"get\" enctype=\"multipart/form-data\">");
    HtmlPut("%s\n", "<P align=CENTER><input type=\"submit\" value=\"Download diagnostic\"></P>");
    HtmlPut("%s\n", "</form>");
    HtmlTxt('B', 4, "black", "left", "arial", "Configuration NEB7200");
    if (FILE* report = fopen(SLAVES_REPORT, "re")) {
      WriteReport(report);
      fclose(report);
    }
    HtmlEnd(2);
    written = fclose(HTML_FD) == 0 && rename(STATISTICS_PAGE_NEW, STATISTICS_PAGE) == 0 ? 1 : 0;
    if (!written) remove(STATISTICS_PAGE_NEW);
  }
  HTML_FD = otherPage;
  HTML_LINE_NB = otherLines;
  HTML_INDIC_END = otherOpen;
  return written;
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
