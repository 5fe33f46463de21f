// Service, firmware and device menus (11, 13 to 22 and 31): the welcome and remote-mode screens, the list
// of connected devices, the firmware upload choice and its three sources, the controller's own update from
// a PC with its server state, the protected service area with its character-set test screen, and the
// statistics page "ext/www/stat.html" (the slaves report as a page, with the link to the diagnostic
// archive). The general builders hand these menus over; the work the menus start (uploads, self test,
// self-update) belongs to the layers that own it.
#include "general/service_menus.h"

#include <cstdio>
#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/firmware/upload.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/html_primitives.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/stop.h"
#include "core/storage.h"
#include "core/variable.h"
#include "core/web_exchange.h"
#include "general/calls.h"
#include "general/network.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/wait.h"
#include "texts/texts.h"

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


namespace {

// Soft-key label ids (string group B) and help line ids (string group HL) these menus use.
enum ServiceLabel { LABEL_OK = 1, LABEL_EXIT = 2, LABEL_BACK = 3, LABEL_MAIN = 7 };
enum ServiceHelp { HELP_SERVER_ADDRESS = 26, HELP_SERVICE_ACCESS = 27 };
// Sub-states of POPUP_UPDATE (its high byte).
enum UpdateState { UPDATE_ASK = 1, UPDATE_LOADING = 2, UPDATE_FAILED = 3 };
// Entries of the fixed body-line groups and the soft-key row's message of the welcome screen.
enum FixedScreen { FIXED_WELCOME = 1, FIXED_REMOTE = 2, FIXED_UPLOAD_USB = 3, FIXED_RESTORE = 4, FIXED_UPLOAD_FTP = 5 };
constexpr int WELCOME_MESSAGE = 1;  // "Loading extensions..."

constexpr int SERVER_STATE_INDEX = 4;  // slot 5 of menu 11
constexpr const char* SERVER_DISCONNECTED = "Disconnected";
constexpr const char* SERVER_CONNECTED = "Connected   ";
constexpr int REMOTE_LINES = 5;  // ring lines menu 18 shows, the newest first

// The frame of a menu: its fixed body lines, whether its top line is the title alone (the general builder
// draws title and top text for the others), and its soft keys, as texts (the same in every language) or
// as label ids.
struct MenuFrame {
  int menu;
  int fixedScreen;  // entry of the body-line groups for lines 3 to 6, 0 none
  bool titleAlone;
  const char* keyTexts[6];
  int keyLabels[6];
};
constexpr MenuFrame FRAMES[] = {
    {MENU_UPGRADE, 0, false, {}, {LABEL_EXIT, 0, 0, 0, 0, LABEL_MAIN}},
    {MENU_SERVICE_PASSWORD, 0, false, {"Exit"}, {}},
    {MENU_SERVICE_ACCESS, 0, false, {"Exit", nullptr, nullptr, "Kill", nullptr, "Firm."}, {}},
    {MENU_SERVICE_VALUES, 0, false, {"\xA8" "Back", nullptr, nullptr, "Stat: Reset", nullptr, "Print"}, {}},
    {MENU_SERVICE, 0, false, {"Exit", nullptr, nullptr, nullptr, "VSKLAccess"}, {}},
    {MENU_REMOTE, FIXED_REMOTE, false, {}, {}},  // no soft keys: lines 7 and 8 blank
    {MENU_UPLOAD_USB, FIXED_UPLOAD_USB, true, {}, {LABEL_BACK, 0, 0, 0, 0, LABEL_OK}},
    {MENU_DEVICES, 0, false, {"Exit", nullptr, nullptr, nullptr, "Actualize"}, {}},
    {MENU_FIRMWARE, 0, true, {}, {LABEL_BACK, 0, 0, 0, 0, LABEL_OK}},
    {MENU_FIRMWARE_RESTORE, FIXED_RESTORE, true, {}, {LABEL_BACK, 0, 0, 0, 0, LABEL_OK}},
    {MENU_UPLOAD_FTP, FIXED_UPLOAD_FTP, true, {}, {LABEL_BACK, 0, 0, 0, 0, LABEL_OK}},
};

const MenuFrame* FrameOf(int menu) {
  for (const MenuFrame& f : FRAMES)
    if (f.menu == menu) return &f;
  return nullptr;
}

// The welcome screen of the start-up: the unit's name alone on the top line, three lines of greeting and
// the loading message.
void WelcomeScreen(Lcdscreen* s) {
  if (s->part & SCREEN_TOP) LcdscreenMakeTop(s, "NEB7200", nullptr);
  if (s->part & SCREEN_BODY) {
    CopyText(s->lines[2], GenStringGetML3(FIXED_WELCOME));
    CopyText(s->lines[3], GenStringGetML4(FIXED_WELCOME));
    CopyText(s->lines[4], GenStringGetML5(FIXED_WELCOME));
  }
  if (s->part & SCREEN_KEYS) LcdscreenBottomCode(s, 0, 0, 0, 0, 0, 0, WELCOME_MESSAGE);
}

void FixedLines(Lcdscreen* s, int screen) {
  CopyText(s->lines[2], GenStringGetML3(screen));
  // The remote-mode screen's lines 4 to 8 are its fields.
  if (screen == FIXED_REMOTE) return;
  if (screen == FIXED_RESTORE) {
    // The versions follow their texts as they are, not padded to the line.
    Format(s->lines[3], sizeof s->lines[3], "%s%s", GenStringGetML4(screen), PACKET_VERSION);
    Format(s->lines[4], sizeof s->lines[4], "%s%s", GenStringGetML5(screen), PACKET_VERSION_OLD);
  } else {
    CopyText(s->lines[3], GenStringGetML4(screen));
    CopyText(s->lines[4], GenStringGetML5(screen));
  }
  CopyText(s->lines[5], GenStringGetML6(screen));
}

// ---- Fields -----------------------------------------------------------------------------------------

// One field of a menu with fixed fields: help as a text, or as a help line id when help is null.
struct FieldRow {
  int menu;
  char kind;
  const char* name;
  int nameColumn, nameLine, valueColumn, valueLine, width;
  int setting;
  const char* help;
  int helpId;
};
constexpr FieldRow FIELDS[] = {
    {MENU_UPGRADE, FIELD_EDIT, "Server IP   :", 2, 4, 16, 4, 3, SETTING_SERVER_IP, nullptr, HELP_SERVER_ADDRESS},
    {MENU_UPGRADE, FIELD_EDIT, ".", 19, 4, 20, 4, 3, SETTING_SERVER_IP + 1, nullptr, HELP_SERVER_ADDRESS},
    {MENU_UPGRADE, FIELD_EDIT, ".", 23, 4, 24, 4, 3, SETTING_SERVER_IP + 2, nullptr, HELP_SERVER_ADDRESS},
    {MENU_UPGRADE, FIELD_EDIT, ".", 27, 4, 28, 4, 3, SETTING_SERVER_IP + 3, nullptr, HELP_SERVER_ADDRESS},
    {MENU_UPGRADE, FIELD_TEXT, "Server State:", 2, 5, 16, 5, 0, 0, SERVER_DISCONNECTED, 0},
    {MENU_SERVICE_PASSWORD, FIELD_EDIT, "Password :", 2, 4, 13, 4, 10, SETTING_PASSWORD, nullptr, HELP_SERVICE_ACCESS},
    {MENU_SERVICE_ACCESS, FIELD_LIST_LINE, nullptr, 0, 0, 3, 4, 38, SETTING_ACCESS_LINE, "- Parameters", 0},
    {MENU_SERVICE_ACCESS, FIELD_LIST_LINE, nullptr, 0, 0, 4, 4, 38, SETTING_ACCESS_LINE, "- Debug char (nur fur JX)", 0},
    {MENU_SERVICE_ACCESS, FIELD_LIST_LINE, nullptr, 0, 0, 5, 4, 38, SETTING_ACCESS_LINE, "- Reset to factory default", 0},
    {MENU_SERVICE_ACCESS, FIELD_LIST_LINE, nullptr, 0, 0, 6, 4, 38, SETTING_ACCESS_LINE, "- Tests", 0},
    {MENU_SERVICE_VALUES, FIELD_EDIT, "Modules     :", 2, 3, 15, 3, 3, SETTING_SERVICE_MODULES, nullptr, HELP_SERVICE_ACCESS},
    {MENU_SERVICE_VALUES, FIELD_EDIT, "Debug Slave :", 2, 4, 15, 4, 3, SETTING_DEBUG_SLAVE, nullptr, HELP_SERVICE_ACCESS},
    {MENU_SERVICE, FIELD_LIST_LINE, nullptr, 0, 0, 3, 3, 38, SETTING_SERVICE_LINE, "- Selftest", 0},
    {MENU_SERVICE, FIELD_LIST_LINE, nullptr, 0, 0, 4, 3, 38, SETTING_SERVICE_LINE, "- Reset to factory default", 0},
    {MENU_FIRMWARE, FIELD_LIST_LINE, nullptr, 0, 0, 3, 4, 38, SETTING_FIRMWARE_LINE, "- New: USB", 0},
    {MENU_FIRMWARE, FIELD_LIST_LINE, nullptr, 0, 0, 4, 4, 38, SETTING_FIRMWARE_LINE, "- New: From VSKL Server", 0},
    // Its help gets the version of the package kept before the last upload.
    {MENU_FIRMWARE, FIELD_LIST_LINE, nullptr, 0, 0, 5, 4, 38, SETTING_FIRMWARE_LINE, "- Old: Packet v", 0},
};

// The next free slot of the field list, made as given; null when the list is full.
Lcdvar* NextField(Lcdvars* list, char kind, int setting, const char* name, int nameColumn, int nameLine,
                  int valueColumn, int valueLine, int width) {
  if (list->count < 0 || list->count >= LCD_FIELDS) return nullptr;
  Lcdvar* f = &list->fields[list->count++];
  LcdvarMake(f, setting != 0 ? GeneralGetVariable(setting) : nullptr, kind, name, nameColumn, nameLine, valueColumn,
             valueLine, width);
  return f;
}

void FixedFields(int menu, Lcdvars* list) {
  for (const FieldRow& r : FIELDS) {
    if (r.menu != menu) continue;
    Lcdvar* f = NextField(list, r.kind, r.setting, r.name, r.nameColumn, r.nameLine, r.valueColumn, r.valueLine,
                          r.width);
    if (f == nullptr) return;
    CopyText(f->help, r.help != nullptr ? r.help : GenStringGetHL(r.helpId));
  }
  if (menu == MENU_FIRMWARE && list->count == 3) {
    Lcdvar* old = &list->fields[2];
    char prefix[sizeof old->help];
    CopyText(prefix, old->help);
    Format(old->help, sizeof old->help, "%s%s", prefix, PACKET_VERSION_OLD);
  }
}

// Menu 18: the newest line of the remote line's description ring on line 4, the four before it below.
void RemoteFields(Lcdvars* list) {
  for (int k = 0; k < REMOTE_LINES; ++k) {
    Lcdvar* f = NextField(list, FIELD_TEXT, 0, "1", 0, 0, 2, 4 + k, 0);
    if (f == nullptr) return;
    char line[64] = "";  // a ring line is at most 40 bytes
    INTERFACE_CALLS.remoteDescription(k, line);
    line[sizeof line - 1] = '\0';
    CopyText(f->help, line);
  }
}

// Menu 20: one list line per connected device, in a fixed order.
void AddDevice(Lcdvars* list, const char* text) {
  Lcdvar* f = NextField(list, FIELD_LIST_LINE, 0, nullptr, 0, 0, list->count, 4, 38);
  if (f != nullptr) CopyText(f->help, text);
}

void AddModule(Lcdvars* list, int family, const char* format) {
  if (SlaveGetId(family) == 0) return;
  char text[sizeof list->fields[0].help];
  // A long version or info text from the module is cut at the line's size.
  if (family == SLAVE_EFT)
    Format(text, sizeof text, format, SlaveGetInfo(family), SlaveGetVersion(family), SlaveGetSn(family));
  else
    Format(text, sizeof text, format, SlaveGetVersion(family), SlaveGetSn(family));
  AddDevice(list, text);
}

void DeviceFields(Lcdvars* list) {
  const uint32_t variacs = BasisModuleLastState.stateWord;
  AddModule(list, SLAVE_BASIS, "- NEB7200 Base v%s SN: %d");
  AddModule(list, SLAVE_FRONT, "- NEB7200 Front LCD v%s SN: %d");
  AddModule(list, SLAVE_EFT, "- %s v%s SN: %d");
  AddModule(list, SLAVE_ESD, "- EXT-NEB7200 E v%s SN: %d");
  AddModule(list, SLAVE_SURGE, "- EXT-NEB7200 S v%s SN: %d");
  AddModule(list, SLAVE_DIP, "- EXT-NEB7200 D v%s SN: %d");
  if (variacs & 1u) AddDevice(list, "- EXT-NEB7200 V ");
  AddModule(list, SLAVE_CM, "- EXT-NEB7200 C v%s SN: %d");
  AddModule(list, SLAVE_CSHORT, "- EXT-NEB7200 C-SHORT v%s SN: %d");
  if (variacs & 2u) AddDevice(list, "- External Variac ");
  if (POWER.vs7Input1.answerState != 0) AddDevice(list, "- VS7 on Power1 ");
  if (POWER.vs7Input2.answerState != 0) AddDevice(list, "- VS7 on Power2 ");
  if (USBState() == 1) AddDevice(list, "- USB key ");
  if (ServerTalvorIsSpeaking()) AddDevice(list, "- Talvor (Computer)");
}

// ---- Keys -------------------------------------------------------------------------------------------

int GoTo(ControllerContext* ctx, int menu) {
  ctx->menu = menu;
  return 1;
}

// The firmware uploads start with EUT power off and end in the main menu.
int Upload(ControllerContext* ctx, int (*upload)(ControllerContext*)) {
  PowerSet(ctx, POWER_OFF);
  upload(ctx);
  return GoTo(ctx, MENU_TEST);
}

int UpdatePopup(int state) { return POPUP_UPDATE | (state << 8); }

}  // namespace

int ServiceMenusGetLcdscreen(ControllerContext* ctx) {
  Lcdscreen* s = &ctx->screen;
  if (ctx->menu == MENU_WELCOME) {
    WelcomeScreen(s);
    return 1;
  }
  const MenuFrame* frame = FrameOf(ctx->menu);
  if (frame == nullptr) return 2;
  if ((s->part & SCREEN_TOP) && frame->titleAlone) LcdscreenMakeTop(s, ctx->screenName, nullptr);
  if ((s->part & SCREEN_BODY) && frame->fixedScreen != 0) FixedLines(s, frame->fixedScreen);
  if (s->part & SCREEN_KEYS) {
    const int* l = frame->keyLabels;
    const char* const* t = frame->keyTexts;
    if (l[0] != 0 || l[5] != 0)
      LcdscreenBottomCode(s, l[0], l[1], l[2], l[3], l[4], l[5], 0);
    else
      LcdscreenMakeBottom(s, t[0], t[1], t[2], t[3], t[4], t[5], nullptr, nullptr);
  }
  return 1;
}

int ServiceMenusGetLcdvars(ControllerContext* ctx) {
  Lcdvars* list = &ctx->fields;
  list->count = 0;
  switch (ctx->menu) {
    case MENU_SERVICE_PASSWORD:
      // The entry shows 0 each time: a number entered before is never shown again.
      VariableSetValue(GeneralGetVariable(SETTING_PASSWORD), nullptr, 0, 0.0f);
      FixedFields(ctx->menu, list);
      return 1;
    case MENU_REMOTE: RemoteFields(list); return 1;
    case MENU_DEVICES: DeviceFields(list); return 1;
    case MENU_UPGRADE: case MENU_SERVICE_ACCESS: case MENU_SERVICE_VALUES: case MENU_SERVICE: case MENU_FIRMWARE:
      FixedFields(ctx->menu, list);
      return 1;
    case MENU_WELCOME: case MENU_UPLOAD_USB: case MENU_FIRMWARE_RESTORE: case MENU_UPLOAD_FTP: return 1;
    default: return 2;
  }
}

int GeneralMenuActionLoadF(ControllerContext* ctx, int key) {
  const int popup = ctx->screen.popup;
  if (popup == UpdatePopup(UPDATE_FAILED)) {
    if (key != KEY_F1) return 0;
    ctx->screen.popup = POPUP_NONE;
    return 1;
  }
  if (popup == UpdatePopup(UPDATE_ASK)) {
    if (key == KEY_F6) {
      ctx->screen.popup = POPUP_NONE;
      return 1;
    }
    if (key != KEY_F1) return 0;
    ctx->screen.popup = UpdatePopup(UPDATE_LOADING);
    GetScreen(ctx, SCREEN_POPUP);
    InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
    // A self-update that works replaces the program and never comes back here.
    GENERAL_CALLS.copyProgram(ctx);
    ctx->screen.popup = UpdatePopup(UPDATE_FAILED);
    return 1;
  }
  if (key == KEY_F1) return GoTo(ctx, MENU_TEST);
  if (key != KEY_F6) return 0;
  ctx->screen.popup = UpdatePopup(UPDATE_ASK);
  return 1;
}

int GeneralMenuActionVskl1(ControllerContext* ctx, int key) {
  return key == KEY_F1 ? GoTo(ctx, MENU_SERVICE) : 0;
}

int GeneralMenuActionVskl2(ControllerContext* ctx, int key) {
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_SERVICE);
    case KEY_F6: return GoTo(ctx, MENU_UPGRADE);
    case KEY_F4:
      // The controller ends as on the remote "KILL": the main loop runs the orderly end at once and the
      // process exits with status 0.
      Log("Kill from the service access menu (GeneralMenuActionVskl2)", 1);
      StopRequest();
      return 0;
    default: return 0;
  }
}

int GeneralMenuActionReg(ControllerContext* ctx, int key) {
  if (key == KEY_F1) return GoTo(ctx, MENU_SERVICE_ACCESS);
  if (key == KEY_F6) {
    StatisticsPrint();
    // The web page reloads the statistics; the panel's screen stays as it is.
    InterfaceSendCommand(ctx, OUTPUT_WEB, '2');
  }
  return 0;
}

int GeneralMenuActionService(ControllerContext* ctx, int key) {
  if (key == KEY_F1) return GoTo(ctx, MENU_TEST);
  if (key == KEY_F5 || key == KEY_F6) return GoTo(ctx, MENU_SERVICE_PASSWORD);
  return 0;
}

int ServiceMenusMenuAction(ControllerContext* ctx, int key) {
  switch (ctx->menu) {
    case MENU_WELCOME: return 0;
    case MENU_REMOTE: return key == KEY_F1 ? GoTo(ctx, MENU_TEST) : 0;
    case MENU_DEVICES:
      if (key == KEY_F1) return GoTo(ctx, MENU_TEST);
      return key == KEY_F5 || key == KEY_F6 ? 1 : 0;  // the rebuilt screen lists the devices anew
    case MENU_FIRMWARE:
      if (key == KEY_F1) return GoTo(ctx, MENU_TEST);
      if (key != KEY_F6) return 0;
      switch (ctx->fields.cursor) {
        case 1: return GoTo(ctx, MENU_UPLOAD_USB);
        case 2: return GoTo(ctx, MENU_UPLOAD_FTP);
        case 3: return GoTo(ctx, MENU_FIRMWARE_RESTORE);
        default: return 1;
      }
    case MENU_UPLOAD_USB:
      if (key == KEY_F1) return GoTo(ctx, MENU_FIRMWARE);
      return key == KEY_F6 ? Upload(ctx, UploadProcess) : 0;
    case MENU_FIRMWARE_RESTORE:
      if (key == KEY_F1) return GoTo(ctx, MENU_FIRMWARE);
      return key == KEY_F6 ? Upload(ctx, UploadProcessReverse) : 0;
    case MENU_UPLOAD_FTP:
      if (key == KEY_F1) return GoTo(ctx, MENU_FIRMWARE);
      return key == KEY_F6 ? Upload(ctx, UploadProcessFtp) : 0;
    default: return 2;
  }
}

int ServiceMenusActualize(ControllerContext* ctx) {
  if (ctx->menu != MENU_UPGRADE) return 1;
  uint8_t address[4];
  GeneralGetIpServer(address);
  char host[16];
  ServerIp2String(address, host, sizeof host);
  const int answer = PingTimeSharing(host);
  if (answer == PING_RUNNING) return 1;
  Lcdvars* list = &ctx->fields;
  if (list->count <= SERVER_STATE_INDEX || list->fields[SERVER_STATE_INDEX].kind != FIELD_TEXT) return 1;
  Lcdvar* state = &list->fields[SERVER_STATE_INDEX];
  const char* text = answer == PING_NO_ANSWER ? SERVER_DISCONNECTED : SERVER_CONNECTED;
  if (strcmp(state->help, text) == 0) return 1;
  CopyText(state->help, text);
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, SERVER_STATE_INDEX);
  return 1;
}

namespace {

constexpr int DEBUG_FIRST_LINE = 3, DEBUG_LAST_LINE = 6;
constexpr int DEBUG_LAST_COLUMN = LCD_COLUMNS;

// Lines 3 to 6: the upper half of the panel's code page, 32 bytes a line in groups of eight each followed
// by "+", then the octal code of the line's last byte.
void CodePageLines(Lcdscreen* s) {
  for (int line = 0; line < 4; ++line) {
    char* out = s->lines[DEBUG_FIRST_LINE - 1 + line];
    int at = 0;
    const int first = 0x80 + 32 * line;
    for (int group = 0; group < 4; ++group) {
      for (int i = 0; i < 8; ++i) out[at++] = static_cast<char>(first + 8 * group + i);
      out[at++] = '+';
    }
    Format(out + at, sizeof s->lines[0] - static_cast<size_t>(at), " %o", first + 31);
  }
}

// Moves the cursor field: erased where it stands, then drawn at its new place (even when it did not move).
void MoveCursor(ControllerContext* ctx, int lines, int columns) {
  Lcdvar* cursor = &ctx->fields.fields[0];
  cursor->extra = 0;
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, 0);
  auto clamp = [](int v, int low, int high) { return v < low ? low : v > high ? high : v; };
  cursor->valueLine = clamp(cursor->valueLine + lines, DEBUG_FIRST_LINE, DEBUG_LAST_LINE);
  cursor->valueColumn = clamp(cursor->valueColumn + columns, 1, DEBUG_LAST_COLUMN);
  cursor->extra = 1;
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, 0);
}

}  // namespace

void DebugProcess(ControllerContext* ctx) {
  GetTopInfo(ctx);
  Lcdscreen* s = &ctx->screen;
  CodePageLines(s);
  LcdscreenMakeBottom(s, "exit", "\xA6", "\xA7", "\xA8", "\xA9", nullptr, nullptr, nullptr);
  s->part = SCREEN_ALL;
  s->popup = POPUP_NONE;
  LcdvarInits(&ctx->fields);
  Lcdvar* cursor = NextField(&ctx->fields, FIELD_NUMBER, 0, "cursor", 0, 0, 1, DEBUG_FIRST_LINE, 1);
  cursor->extra = 1;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);

  static constexpr int KEYS[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5};
  for (;;) {
    // The emergency stop and the EUT power supervision keep running while the screen is shown; when
    // either ends the wait (EUT power switched off), the screen is left as by F1.
    const int key = OperatorWait(ctx, WAIT_KEEPS_EMERGENCY_STOP | WAIT_KEEPS_SUPERVISION,
                                 SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE, KEYS, 5);
    switch (key) {
      case KEY_F2: MoveCursor(ctx, -1, 0); break;
      case KEY_F3: MoveCursor(ctx, 1, 0); break;
      case KEY_F4: MoveCursor(ctx, 0, -1); break;
      case KEY_F5: MoveCursor(ctx, 0, 1); break;
      default:
        InterfaceClearMessage();
        INTERFACE_STR.fieldIndex = 0;
        return;
    }
  }
}
