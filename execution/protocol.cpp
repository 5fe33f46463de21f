// Protocol list, storage and USB export: owns the folder "ext/www/protocols/" (the dated copies of the
// finished protocols and their count limit), the list page "ext/www/protocol_list.html" with its links
// and delete forms, the estimate of the next protocol's size and the deletion of the oldest protocols
// when the flash runs short, the deletion asked for by "DELP", and the exports to the USB stick.
#include "execution/protocol.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/html_primitives.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/storage.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/power.h"
#include "platform/platform.h"
#include "remote/link.h"

namespace {

constexpr const char* PROTOCOL_MARK = "S.html";  // every protocol's name holds it
constexpr const char* SEQUENCE_WORD = "sequence";
constexpr const char* USB_FOLDER = "usb/Corvane-7200/";
constexpr const char* USB_PROTOCOLS = "usb/Corvane-7200/protocols/";
constexpr const char* PROTOCOL_SAVED = "/var/tmp/protocol_tmp.html";
constexpr int BASE_SIZE_KB = 19;
constexpr long ROOM_MIN_KB = 4999;  // free space minus the estimate must exceed this
// Protocols ending in the same second (or before the panel sent a clock) get a counter in their time
// part; two digits keep the order by date (the newest first).
constexpr int SAME_SECOND_MAX = 99;

char LAST_NAME[64] = "";

// The selections of the list page: a name belongs to a group when it holds the group's word.
struct Group {
  const char* word;
  int testMode;  // the heading is the mode's name; 0 for the sequences
};
constexpr Group GROUPS[] = {{"eft", 1}, {"esd", 2}, {"surge", 3}, {"dipac", 4}, {"dipdc", 5},
                            {"var", 6}, {"mf", 7},  {"cm", 8},    {SEQUENCE_WORD, 0}};

// The folder scan: names that hold `word`, ordered by date (newest first) or by byte order.
struct Scan {
  struct dirent** entries = nullptr;
  int count = 0;
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  Scan(const char* word, bool byDate) {
    static const char* filterWord = nullptr;
    filterWord = word;
    char folder[512];
    PlatformPath(PROTOCOL_FOLDER, folder, sizeof folder);
    count = scandir(folder, &entries, [](const struct dirent* e) { return strstr(e->d_name, filterWord) != nullptr ? 1 : 0; },
                    byDate ? ToolsCompareDate : alphasort);
    if (count < 0) {
      count = 0;
      entries = nullptr;
    }
  }
  ~Scan() {
    for (int i = 0; i < count; ++i) free(entries[i]);
    free(entries);
  }
  const char* Name(int i) const { return entries[i]->d_name; }
};

void PathOf(const char* name, char* out, size_t size) { Format(out, size, "%s%s", PROTOCOL_FOLDER, name); }

// One entry of the list page: the link that opens the protocol and the form that deletes it.
void ListEntry(const char* name) {
  char escaped[128];
  HtmlEscape(escaped, sizeof escaped, name);
  char link[160];
  Format(link, sizeof link, "protocols/%s", escaped);
  HtmlRef(link, nullptr, escaped, "_blank", 2);
  HtmlFormBeg("vestra.cgi");
  char value[160];
  Format(value, sizeof value, "DELP %s", escaped);
  HtmlFormInput("REMOTE", "hidden", value, nullptr, 0);
  HtmlFormInput(nullptr, "submit", "Delete", nullptr, 0);
  HtmlFormEnd();
  HtmlSpaceLine();
}

void Bold(const char* text) { HtmlTxt('B', 2, "black", "left", "arial", text); }

// The dated name of the finished protocol, with a counter when that name is taken already.
int FinalNameOf(const char* fileWord, char* out, size_t size) {
  for (int n = 0; n <= SAME_SECOND_MAX; ++n) {
    char counter[8] = "";
    if (n > 0) Format(counter, sizeof counter, "_%02d", n);
    Format(out, size, "%s_20%02d-%02d-%02d_%02dH%02dM%02d%s%s", fileWord, RTC_VALUES[RTC_YEAR] % 100,
           RTC_VALUES[RTC_MONTH] % 100, RTC_VALUES[RTC_DAY] % 100, RTC_VALUES[RTC_HOUR] % 100,
           RTC_VALUES[RTC_MINUTE] % 100, RTC_VALUES[RTC_SECOND] % 100, counter, PROTOCOL_MARK);
    char path[128];
    PathOf(out, path, sizeof path);
    if (!ToolsIsFileExist(path)) return 1;
  }
  return 0;
}

// Free space of the protocols' flash in kilobytes, -1 (logged) when it cannot be measured.
long FreeSpaceKb() {
  long first = PlatformFreeKb("/yaffs");
  long second = first < 0 ? -1 : PlatformFreeKb("/yaffs/home/ext");
  if (second < 0) {
    Log("Get Free Diskspace failed", 2);
    return -1;
  }
  return second;
}

int HasRoom(ControllerContext* ctx) {
  long free = FreeSpaceKb();
  return free >= 0 && free - RunEstimateLogSizeKb(ctx) > ROOM_MIN_KB ? 1 : 0;
}

void ShowPopup(ControllerContext* ctx, int popup) {
  if (ctx != nullptr) PowerShowPopup(ctx, popup);
}
void EndPopup(ControllerContext* ctx) {
  if (ctx != nullptr) PowerEndPopup(ctx);
}
// A pop-up that waits for a key: shown with the menu's fields.
void ShowMenuPopup(ControllerContext* ctx, int popup) {
  if (ctx == nullptr) return;
  ctx->screen.popup = popup;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

// Copies every protocol of the flash into the stick's protocol folder; with move, a flash copy is
// deleted only once its copy on the stick succeeded. The page being written is never moved.
void ProtocolsToUsb(bool move) {
  ToolsCreateFolder(USB_FOLDER);
  ToolsCreateFolder(USB_PROTOCOLS);
  if (!move) {
    ToolsCopyFolder("ext/www/protocols/.", USB_PROTOCOLS);
    return;
  }
  Scan scan(PROTOCOL_MARK, false);
  for (int i = 0; i < scan.count; ++i) {
    char path[128];
    PathOf(scan.Name(i), path, sizeof path);
    if (ToolsCopyFile(path, USB_PROTOCOLS) == 0) {
      ToolsDeleteFile(path);
    } else {
      Log("Protocol not moved, its copy failed (MoveProtocolsToUsb)", 2);
    }
  }
}

enum UsbExport { USB_MOVE_PROTOCOLS, USB_COPY_PROTOCOLS, USB_COPY_LOGS };

int ExportToUsb(ControllerContext* ctx, UsbExport what) {
  ShowPopup(ctx, POPUP_COPYING_TO_USB);
  if (USBState() != 1) {
    ShowMenuPopup(ctx, POPUP_COPY_FAILED);
    return 0;
  }
  USBRemountWithoutSync();
  PlatformSleepMs(1000);
  const char* done = nullptr;
  switch (what) {
    case USB_MOVE_PROTOCOLS:
      ProtocolsToUsb(true);
      ToolsCreateFolder(PROTOCOL_FOLDER);
      RunLogList(ctx, 0);
      done = "Move Protocols To USB Done";
      break;
    case USB_COPY_PROTOCOLS:
      ProtocolsToUsb(false);
      done = "Copy Protocols To USB Done";
      break;
    case USB_COPY_LOGS:
      ToolsCreateFolder(USB_FOLDER);
      ToolsCopyFolder("ext/www/.", USB_FOLDER);
      ToolsCopyFile("log/error", USB_FOLDER);
      ToolsCopyFile("log/action", USB_FOLDER);
      ToolsCopyFile("slaves", USB_FOLDER);
      ToolsDeleteFile("usb/Corvane-7200/vestra.cgi");
      done = "Copy Logs To USB Done";
      break;
  }
  USBRemountWithSync();
  PlatformSleepMs(1000);
  EndPopup(ctx);
  Log(done, 1);
  return 1;
}

}  // namespace

const char* RunLogLastName() { return LAST_NAME; }

int RunLogFinalName(const char* word, char* out, size_t size) { return FinalNameOf(word, out, size); }

int RunLogList(ControllerContext* ctx, int newProtocol) {
  char folder[128];
  ToolsGetPath(PROTOCOL_FOLDER, PATH_CHECK | PATH_CREATE, folder, sizeof folder, nullptr);
  if (newProtocol == 1 && RunLogIsOn()) {
    const char* word = ctx != nullptr && ctx->fileWord != nullptr ? ctx->fileWord : "";
    char name[64];
    char path[128];
    if (RunLogFinalName(word, name, sizeof name)) {
      PathOf(name, path, sizeof path);
      if (ToolsCopyFile(PROTOCOL_PAGE, path) == 0) CopyText(LAST_NAME, name);
    } else {
      Log("Protocol not kept: every name of this second is taken (RunLogList)", 2);
    }
  }

  HtmlOpen();
  HtmlBegin(2);
  HtmlTabBegin(100, "center", "top", 1, 1);
  HtmlTabBeginLine();
  HtmlTabBeginColumn(50, "top");
  Bold("Protocols by date:");
  HtmlSpaceLine();
  {
    const int max = HtmlProtocolsMax();
    Scan byDate(PROTOCOL_MARK, true);
    for (int i = 0; i < byDate.count; ++i) {
      if (i >= max) {
        char path[128];
        PathOf(byDate.Name(i), path, sizeof path);
        ToolsDeleteFile(path);
      } else {
        ListEntry(byDate.Name(i));
      }
    }
  }
  HtmlSpaceLine();
  HtmlFormBeg("vestra.cgi");
  HtmlFormInput("REMOTE", "hidden", "DELP", nullptr, 0);
  HtmlFormInput(nullptr, "submit", "Delete all protocols", "left", 0);
  HtmlFormEnd();
  HtmlTabEndColumn();
  HtmlTabBeginColumn(50, "top");
  Bold("Protocols by test:");
  for (const Group& g : GROUPS) {
    HtmlSpaceLine();
    const char* heading = g.testMode != 0 ? GeneralGetMode(g.testMode) : "Sequence";
    char escaped[64];
    HtmlEscape(escaped, sizeof escaped, heading[0] != '\0' && g.testMode != 0 ? heading + 1 : heading);
    Bold(escaped);
    Scan scan(g.word, false);
    for (int i = scan.count - 1; i >= 0; --i)
      if (strstr(scan.Name(i), PROTOCOL_MARK) != nullptr) ListEntry(scan.Name(i));
  }
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlClose(PROTOCOL_LIST_PAGE);
  return 1;
}

int RunEstimateLogSizeKb(ControllerContext* ctx) {
  int kb = BASE_SIZE_KB;
  const TestModeOperations* ops = ctx != nullptr ? TestModeGet(ctx->testMode) : nullptr;
  if (ops != nullptr && ops->runLogSizeKb != nullptr) kb += ops->runLogSizeKb();
  return kb;
}

int RunCheckSpace(ControllerContext* ctx) {
  if (!RunLogIsOn()) return 1;
  return HasRoom(ctx);
}

int RunDeleteProtocolsUntilSpaceEnough(ControllerContext* ctx) {
  ShowPopup(ctx, POPUP_DELETING);
  int ok = 1;
  {
    Scan byDate(PROTOCOL_MARK, true);
    int left = byDate.count;
    for (;;) {
      if (!RunLogIsOn() || HasRoom(ctx)) break;
      if (left == 0) {
        ok = 0;
        break;
      }
      char path[128];
      PathOf(byDate.Name(--left), path, sizeof path);
      ToolsDeleteFile(path);
    }
  }
  RunLogList(ctx, 0);
  if (!ok) {
    ShowMenuPopup(ctx, POPUP_DISK_SPACE);
    return 0;
  }
  return 1;
}

int DeleteProtocols(ControllerContext* ctx) {
  ShowPopup(ctx, POPUP_DELETING);
  ToolsDeleteFolder(PROTOCOL_FOLDER);
  ToolsCreateFolder(PROTOCOL_FOLDER);
  EndPopup(ctx);
  RunLogList(ctx, 0);
  Log("Delete all Protocols Done", 1);
  return 1;
}

int DeleteProtocolFile(const char* name) {
  if (name != nullptr && name[0] != '\0') {
    if (!RemoteIsPlainName(name)) return 0;
    char path[128];
    PathOf(name, path, sizeof path);
    ToolsDeleteFile(path);
  } else {
    ToolsMoveFile(PROTOCOL_PAGE, PROTOCOL_SAVED);
    ToolsDeleteFolder(PROTOCOL_FOLDER);
    ToolsCreateFolder(PROTOCOL_FOLDER);
    ToolsMoveFile(PROTOCOL_SAVED, PROTOCOL_PAGE);
  }
  RunLogList(nullptr, 0);
  return 1;
}

int MoveProtocolsToUsb(ControllerContext* ctx) { return ExportToUsb(ctx, USB_MOVE_PROTOCOLS); }
int CopyProtocolsToUsb(ControllerContext* ctx) { return ExportToUsb(ctx, USB_COPY_PROTOCOLS); }
int CopyRunLogToUsb(ControllerContext* ctx) { return ExportToUsb(ctx, USB_COPY_LOGS); }
