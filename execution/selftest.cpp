// The operator self test's frame: the self-test mode with its item list, the help, end and yes/no screens,
// the polling loop every wait of the self test runs (remote line, web, EUT power supervision, the title),
// and the report pages. While the self test runs no other menu is served and remote commands are not
// executed: only the remote-mode flag can be switched.
#include "execution/selftest.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "bus/drivers/power.h"
#include "bus/link.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "core/log.h"
#include "core/stop.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"
#include "remote/parser.h"

int32_t TestFctsInternMenu = SELF_TEST_KIND_STANDARD;
int32_t TestFctEftError = 0;

namespace {

int32_t TEST_FCT_EFT_RUNNING = 0;
uint32_t LAST_SUPERVISION = 0;  // tick of the last EUT power supervision, shared by every self-test loop

constexpr uint32_t SUPERVISION_TICKS = 30;

struct ItemRow {
  int item;
  const char* listText;
  const char* page;
  const char* title;
  const char* link;  // the index page's link text
};

// In list order; the coupling I/O module is listed by the extended kind only.
constexpr ItemRow ITEMS[] = {
    {SELF_TEST_LEDS, "- LEDS", "ext/www/tests/leds.html", "Tests: LEDs", "Leds"},
    {SELF_TEST_BUTTONS, "- BUTTONS", "ext/www/tests/buttons.html", "Tests: Buttons", "Buttons"},
    {SELF_TEST_POWER, "- POWER", "ext/www/tests/power.html", "Tests: Power", "Power"},
    {SELF_TEST_SURGE, "- EXT-NEB7200 S", "ext/www/tests/surge.html", "Tests: Surge", "Surge"},
    {SELF_TEST_EFT, "- EXT-NEB7200 F", "ext/www/tests/eft.html", "Tests: EFT", "EFT"},
    {SELF_TEST_ECM, "- ECM", "ext/www/tests/ecm.html", "Tests: ECM", "ECM"},
};
constexpr int ITEM_COUNT = sizeof ITEMS / sizeof ITEMS[0];

const ItemRow* RowOf(int item) {
  for (const ItemRow& r : ITEMS)
    if (r.item == item) return &r;
  return nullptr;
}

int ItemsListed() { return TestFctsInternMenu == SELF_TEST_KIND_EXTENDED ? ITEM_COUNT : ITEM_COUNT - 1; }

const char* TitleOf(int item) {
  if (item == SELF_TEST_HELP) return "Help";
  const ItemRow* r = RowOf(item);
  return r != nullptr ? r->title : "SelfTest";
}

// Row names of the report pages by item and row number.
constexpr const char* LED_ROWS[] = {" Led On/STBY", " Led DIPS", " Led SURGE", " Led ESD", " Led EFT", " Led POWER1",
                                    " Led TRIG", " Led VAR", " Led POWER2", " Led N", " Led PE", " Led L",
                                    " Led HVOUT", " BEEP", " Led LINE", " Led MF", " Led CM"};
constexpr const char* KEY_ROWS[] = {"",     "F1   ", "F2  ",   "F3 ",      "F4 ",  "F5 ",  "F6 ",
                                    "RUN ", "TRIG ", "N ",     "PE ",      "L ",   "IMP OUT ", "PWR1",
                                    "PWR2", "PRINT", "MINUS", "PLUS"};
constexpr const char* SURGE_ROWS[] = {"Coupling on Impulse Out", "Coupling on EUT L->N", "Coupling on EUT L->PE",
                                      "Coupling on EUT N->PE"};
constexpr const char* EFT_ROWS[] = {"Coupling on Impulse Out", "Coupling on EUT L", "Coupling on EUT N",
                                    "Coupling on EUT PE"};

template <size_t N>
const char* Pick(const char* const (&names)[N], int row) {
  return row >= 0 && row < static_cast<int>(N) ? names[row] : "";
}

const char* RowName(int item, int row) {
  switch (item) {
    case SELF_TEST_LEDS: return Pick(LED_ROWS, row);
    case SELF_TEST_BUTTONS: return row == 99 ? "KEY FIELD" : Pick(KEY_ROWS, row);
    case SELF_TEST_POWER: return row == 1 ? "Power 1 " : row == 2 ? "Power 2 " : "";
    case SELF_TEST_ECM: return " ";
    case SELF_TEST_SURGE: return Pick(SURGE_ROWS, row);
    case SELF_TEST_EFT: return Pick(EFT_ROWS, row);
    default: return "";
  }
}

const char* Verdict(int item, int status) {
  const bool passed = status == SELF_TEST_PASSED;
  switch (item) {
    case SELF_TEST_LEDS: return passed ? " OK " : " FAILED ";
    case SELF_TEST_BUTTONS: return passed ? " OK " : " NOT WORKING ";
    case SELF_TEST_POWER: return passed ? " OK! " : " ERROR! ";
    case SELF_TEST_ECM: return passed ? " OK " : " TEST FAILED:  ";
    default: return passed ? " &nbsp &nbsp OK &nbsp &nbsp" : " &nbsp &nbsp FAILED &nbsp &nbsp";
  }
}

// The page an item writes its rows into; "" while none is open.
char CURRENT_PAGE[48] = "";

// The head of every page; the body's style goes on the one body element, so that the page is well formed.
constexpr const char* HEAD_LINES =
    "<HTML>\n<head>\n<meta name=\"Author\" content=\"Veskar-Labs\">\n"
    "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n"
    "<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\">\n"
    "<STYLE type=\"text/css\">\n"
    "\t\tH1 {font-family: Verdana:bold; font-size: 13px;}\n"
    "\t\ttable {font-family: Verdana; font-size: 13px; color: black;}\n</STYLE>\n</head>\n"
    "<Body style=\"font-family: Verdana; font-size: 13px; color: black\">\n";

// Nothing of the self test's last message reaches the menu it returns to.
void ClearMessageState() {
  InterfaceClearMessage();
  INTERFACE_STR.request.argument[0] = '\0';
  INTERFACE_STR.request.record = nullptr;
}

void Pad(char* line, const char* text) { Format(line, LCD_COLUMNS + 1, "%-40.40s", text != nullptr ? text : ""); }

void SendWhole(ControllerContext* ctx) {
  ctx->screen.part = SCREEN_ALL;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

// Runs the item at list position (1-based) with its report page.
void RunItem(ControllerContext* ctx, int position) {
  if (position < 1 || position > ItemsListed()) return;
  TestFctLogInitNewTest(position - 1);
  switch (ITEMS[position - 1].item) {
    case SELF_TEST_LEDS: TestFctsProcessLEDs(ctx); break;
    case SELF_TEST_BUTTONS: TestFctsProcessButtons(ctx); break;
    case SELF_TEST_POWER: TestFctsProcessPower(ctx); break;
    case SELF_TEST_SURGE: TestFctsProcessSurge(ctx); break;
    case SELF_TEST_EFT: TestFctsProcessEFT(ctx); break;
    case SELF_TEST_ECM: TestFctsProcessECM(ctx); break;
    default: break;
  }
}

}  // namespace

int TestFctsProcess(ControllerContext* ctx, int kind) {
  TestFctsInternMenu = kind == SELF_TEST_KIND_EXTENDED ? SELF_TEST_KIND_EXTENDED : SELF_TEST_KIND_STANDARD;
  TEST_FCT_EFT_RUNNING = 0;
  // The items switch the LEDs at will; the menu the self test returns to finds them as it left them.
  char leds[LED_COUNT + 1];
  CopyText(leds, INTERFACE_STR.leds);
  // The index first: once the list shows, its page is there.
  TestFctLogInit();
  TestFctsDisplayInit(ctx);
  if (PowerActiveInput() != 0) PowerSet(nullptr, POWER_OFF);
  for (;;) {
    const int key = TestFctsWaitPass(ctx, SELF_TEST_LIST);
    switch (key) {
      case KEY_F1:
        ClearMessageState();
        for (int i = 0; i < LED_COUNT; ++i) InterfaceSetLed(i, leds[i] != '\0' ? leds[i] : '0');
        InterfaceSendLeds(OUTPUT_BOTH);
        return 1;
      case KEY_F5:
        TestFctsDisplayHelp(ctx);
        TestFctsDisplayInit(ctx);
        break;
      case KEY_F6:
        RunItem(ctx, ctx->fields.cursor);
        TestFctsDisplayInit(ctx);
        break;
      case KEY_PRINT: MENU_CALLS.copyRunLogToUsb(ctx); break;
      case KEY_SHUTDOWN: MENU_CALLS.stopAllSlaves(ctx); break;
      default: break;
    }
  }
}

int TestFctsDisplayInit(ControllerContext* ctx) {
  LcdvarInits(&ctx->fields);
  LcdscreenInit(&ctx->screen);
  for (int i = 0; i < ItemsListed(); ++i) {
    Lcdvar* f = &ctx->fields.fields[i];
    LcdvarMake(f, nullptr, FIELD_LIST_LINE, nullptr, 0, 0, i + 1, 3, 18);
    f->shown = 1;
    CopyText(f->help, ITEMS[i].listText);
  }
  ctx->fields.count = ItemsListed();
  ctx->fields.cursor = 1;
  GetTopInfo(ctx);
  LcdscreenMakeTop(&ctx->screen, "SelfTest", ctx->screen.topText);
  for (int line = 3; line <= 6; ++line) Pad(ctx->screen.lines[line - 1], "");
  LcdscreenMakeBottom(&ctx->screen, "exit", nullptr, nullptr, nullptr, "Help", "START", nullptr, nullptr);
  SendWhole(ctx);
  return 1;
}

int TestFctsDisplayHelp(ControllerContext* ctx) {
  static constexpr const char* BODY[4] = {"You are in the Selftest Menu!", "Select Item you want to Test",
                                          "You can see the result of Test", "on the webserver: selftest.html"};
  static constexpr const char* KEYS[6] = {"exit", nullptr, nullptr, nullptr, nullptr, nullptr};
  TestFctsScreen(ctx, SELF_TEST_HELP, BODY, KEYS);
  for (;;) {
    const int key = TestFctsWaitPass(ctx, SELF_TEST_HELP);
    if (key == KEY_F1) return 1;
    if (key == KEY_PRINT) MENU_CALLS.copyRunLogToUsb(ctx);
    if (key == KEY_SHUTDOWN) MENU_CALLS.stopAllSlaves(ctx);
  }
}

void TestFctsScreen(ControllerContext* ctx, int item, const char* const body[4], const char* const keys[6]) {
  LcdvarInits(&ctx->fields);
  LcdscreenInit(&ctx->screen);
  GetTopInfo(ctx);
  LcdscreenMakeTop(&ctx->screen, TitleOf(item), ctx->screen.topText);
  for (int line = 3; line <= 6; ++line) Pad(ctx->screen.lines[line - 1], body != nullptr ? body[line - 3] : "");
  LcdscreenMakeBottom(&ctx->screen, keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], nullptr, nullptr);
  SendWhole(ctx);
}

void TestFctsLine(ControllerContext* ctx, int line, const char* text) {
  if (line >= 3 && line <= 6) Pad(ctx->screen.lines[line - 1], text);
}

int TestFctsDisplayTopRefresh(ControllerContext* ctx, int item) {
  char before[2][LCD_COLUMNS + 1];
  memcpy(before, ctx->screen.lines, sizeof before);
  GetTopInfo(ctx);
  LcdscreenMakeTop(&ctx->screen, TitleOf(item), ctx->screen.topText);
  // Sent when it changed: the panel keeps what it was sent, and the bus stays free for the items.
  if (memcmp(before, ctx->screen.lines, sizeof before) == 0) return 1;
  const int part = ctx->screen.part;
  ctx->screen.part = SCREEN_TOP;
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  ctx->screen.part = part;
  return 1;
}

int TestFctsRemote(ControllerContext* ctx) {
  if (InterfaceGetMessage(ctx, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE) != MESSAGE_REMOTE) return 0;
  RemoteRequest* r = &INTERFACE_STR.request;
  // A line the parser refused was dealt with by the poll (result noted, top-line message).
  if (INTERFACE_STR.kind != MESSAGE_REMOTE) return 1;
  r->answer[0] = '\0';
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) name = "";
  if (strcmp(name, "REN") == 0) {
    ctx->flags |= FLAG_REMOTE;
  } else if (strcmp(name, "GTL") == 0) {
    ctx->flags &= ~FLAG_REMOTE;
  } else if (strcmp(name, "ID") == 0 && strcmp(r->argument, "?") == 0) {
    CopyText(r->answer, "Sorry but not here");
  }
  if (r->answer[0] != '\0') InterfaceSendRemote();
  else InterfaceClearRemote();
  if (r->result != 0 && r->result != REMOTE_OK) {
    char text[2] = {static_cast<char>(r->result), '\0'};
    RemoteSetDescription(text, REMOTE_ANSWER);
  }
  InterfaceGetandSendRemoteMessageForRun(ctx);
  return 1;
}

int TestFctsPowerPolling(ControllerContext* ctx) {
  const uint32_t now = PlatformTicks();
  if (static_cast<int32_t>(now - LAST_SUPERVISION) <= static_cast<int32_t>(SUPERVISION_TICKS)) return 0;
  // With the context, so that the limit checks run and an input fault switches the EUT off as usual.
  PowerPolling(ctx);
  LAST_SUPERVISION = PlatformTicks();
  return 1;
}

int TestFctsWaitPass(ControllerContext* ctx, int item) {
  if (StopRequested()) return KEY_F1;
  const uint32_t waited = BUS_WAITED_EXCHANGES;
  TestFctsPowerPolling(ctx);
  TestFctsRemote(ctx);
  TestFctsDisplayTopRefresh(ctx, item);
  const int key = INTERFACE_STR.key;
  INTERFACE_STR.key = 0;
  BusIdle(waited);
  return key;
}

void TestFctsShutDown(ControllerContext* ctx, int item) {
  TestFctLogEndTest(SELF_TEST_ABORTED, item);
  MENU_CALLS.stopAllSlaves(ctx);
}

int TestFctsProcessEnd(ControllerContext* ctx, int item, int result, const char* text) {
  char done[LCD_COLUMNS + 1];
  Format(done, sizeof done, "%-38s", result == SELF_TEST_COMPLETED ? " Test Completed" : " Test Aborted");
  const char* body[4] = {"", done, "", text != nullptr ? text : ""};
  static constexpr const char* KEYS[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, "OK"};
  TestFctsScreen(ctx, item, body, KEYS);
  for (;;) {
    const int key = TestFctsWaitPass(ctx, item);
    if (key == KEY_F6 || StopRequested()) return 1;
    if (key == KEY_SHUTDOWN) MENU_CALLS.stopAllSlaves(ctx);
  }
}

int TestFctsProcessValidation(ControllerContext* ctx, int item, const char* f1, const char* f6, const char* m7,
                              const char* m8) {
  const Lcdscreen kept = ctx->screen;
  LcdscreenMakeBottom(&ctx->screen, f1, nullptr, nullptr, nullptr, nullptr, f6, m7, m8);
  SendWhole(ctx);
  int answer = 0;
  for (;;) {
    const int key = TestFctsWaitPass(ctx, item);
    if (key == KEY_F6) answer = 1;
    if (key == KEY_F6 || key == KEY_F1) break;
  }
  ctx->screen = kept;
  SendWhole(ctx);
  return answer;
}

// ---- Report pages ------------------------------------------------------------------------------------------

const char* TestFctsPageOf(int item) {
  const ItemRow* r = RowOf(item);
  return r != nullptr ? r->page : "";
}

int TestFctLogInit() {
  mkdir("ext/www/tests", 0777);
  FILE* f = fopen("ext/www/selftest.html", "we");
  if (f == nullptr) {
    Log("Cannot write ext/www/selftest.html (TestFctLogInit)", 2);
    return 0;
  }
  fputs(HEAD_LINES, f);
  // The index lists the items in its own order: the coupling I/O module before the generators.
  static constexpr int ORDER[] = {SELF_TEST_LEDS, SELF_TEST_BUTTONS, SELF_TEST_POWER, SELF_TEST_ECM, SELF_TEST_SURGE,
                                  SELF_TEST_EFT};
  for (int item : ORDER) {
    if (item == SELF_TEST_ECM && TestFctsInternMenu != SELF_TEST_KIND_EXTENDED) continue;
    const ItemRow* r = RowOf(item);
    fprintf(f, "<br>&nbsp;<a href=\"%s\">%s</a><br>\n", r->page + strlen("ext/www/"), r->link);
  }
  fputs("</Body>\n</HTML>\n", f);
  fclose(f);
  return 1;
}

int TestFctLogInitNewTest(int position) {
  CURRENT_PAGE[0] = '\0';
  if (position < 0 || position >= ItemsListed()) return 0;
  const ItemRow& item = ITEMS[position];
  mkdir("ext/www/tests", 0777);
  FILE* f = fopen(item.page, "we");
  if (f == nullptr) {
    LogF(2, "Cannot write %s (TestFctLogInitNewTest)", item.page);
    return 0;
  }
  CopyText(CURRENT_PAGE, item.page);
  fputs(HEAD_LINES, f);
  fputs("<DIV align=\"left\">NEBM7200 Tests Report</DIV>\n", f);
  // The device name and the serial number come from the basis module.
  fputs("<DIV align=\"left\">Device: ", f);
  HtmlEscapedWrite(f, DEVICE_FULL_NAME);
  fputs(" (NEB7200 family)</DIV>\n<DIV align=\"left\">Serial Number: ", f);
  HtmlEscapedWrite(f, SERIALNB);
  fputs("</DIV>\n", f);
  fprintf(f, "<DIV align=\"left\">Create the %02d-%02d-20%02d at %02d:%02d:%02d</DIV>\n", RTC_VALUES[RTC_DAY] % 100,
          RTC_VALUES[RTC_MONTH] % 100, RTC_VALUES[RTC_YEAR] % 100, RTC_VALUES[RTC_HOUR] % 100,
          RTC_VALUES[RTC_MINUTE] % 100, RTC_VALUES[RTC_SECOND] % 100);
  fprintf(f, "<HR width=\"%d%%\" size=\"%d\">\n", 100, 3);
  fprintf(f, "<H1> %s </h1>\n", item.title);
  fputs("<table>\n", f);
  fclose(f);
  return 1;
}

int TestFctLogNewResult(int item, int row, int status, const char* comment) {
  if (CURRENT_PAGE[0] == '\0') return 0;
  FILE* f = fopen(CURRENT_PAGE, "ae");
  if (f == nullptr) return 0;
  fprintf(f, "\t<tr>\n\t\t<td valign=\"top\">%s</td>\n\t\t<td valign=\"top\">%s</td>\n\t\t<td valign=\"top\">%s</td>\n\t</tr>\n",
          RowName(item, row), Verdict(item, status), comment != nullptr ? comment : "");
  fclose(f);
  return 1;
}

int TestFctLogEndTest(int result, int) {
  if (CURRENT_PAGE[0] == '\0') return 0;
  FILE* f = fopen(CURRENT_PAGE, "ae");
  CURRENT_PAGE[0] = '\0';
  if (f == nullptr) return 0;
  fputs("</table>\n", f);
  fputs(result == SELF_TEST_COMPLETED ? "<p><b>Test Completed</b></p>\n" : "<p><b>Test Aborted</b></p>\n", f);
  fputs("</BODY>\n</HTML>\n", f);
  fclose(f);
  return 1;
}

// ---- The EFT run's hold ---------------------------------------------------------------------------------

int TestFctEftRunning() { return TEST_FCT_EFT_RUNNING; }
int TestFctsProcessEFTRunning() { return TEST_FCT_EFT_RUNNING; }
void TestFctsProcessEFTSetError(int32_t value) { TestFctEftError = value; }

// Set and cleared by the EFT item (selftest_generators.cpp).
void TestFctsSetEftRunning(int running) { TEST_FCT_EFT_RUNNING = running != 0 ? 1 : 0; }
