// Slave reports: the report file "slaves" written at start-up, the calibration and service records under
// "statistics/", the version check against "ext/firmware/up_ver_slaves/", and the two ends of the program
// (the saving they share, the power-off shut-down with its diagnostic archive).
#include "general/report.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bus/drivers/power.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/serial.h"
#include "core/storage.h"
#include "core/tools.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/wait.h"
#include "platform/platform.h"

void (*STOP_ALL_SLAVES_EXIT)(int status) = exit;

namespace {

constexpr const char* CONTROLLER_VERSION = "1.47";
constexpr const char* UPLOAD_VERSIONS = "ext/firmware/up_ver_slaves/";
constexpr const char* STATISTICS = "statistics/";
constexpr const char* DIAGNOSTIC = "ext/www/diagnostic.tar.gz";
constexpr const char* USB = "usb/";
constexpr int UPLOAD_VERSION_MAX = 4;

// Record blocks a module keeps, by family; families not listed keep none.
struct RecordBlocks {
  int family;
  int serv;
  int calib;
};
constexpr RecordBlocks RECORD_BLOCKS[] = {
    {SLAVE_DIP, 0, 1},  {SLAVE_ESD, 1, 1},   {SLAVE_CSHORT, 1, 1}, {SLAVE_SURGE, 2, 2},
    {SLAVE_EFT, 2, 3},  {SLAVE_BASIS, 1, 2}, {SLAVE_CM, 1, 1},
};

// The families whose records the statistics folder keeps, in the order they are asked.
constexpr int STATISTICS_FAMILIES[] = {SLAVE_DIP, SLAVE_SURGE, SLAVE_EFT, SLAVE_CM, SLAVE_BASIS, SLAVE_ESD, SLAVE_CSHORT};
// The fixed extensions listed under "Connected Extensions:", in this order.
constexpr int EXTENSION_FAMILIES[] = {SLAVE_DIP, SLAVE_SURGE, SLAVE_EFT, SLAVE_CM, SLAVE_VARIAC};

enum RecordKind { RECORD_CALIB, RECORD_SERV };

int BlockCount(int family, RecordKind kind) {
  for (const RecordBlocks& b : RECORD_BLOCKS)
    if (b.family == family) return kind == RECORD_SERV ? b.serv : b.calib;
  return 0;
}

int SaveRecord(int family, RecordKind kind) {
  const int blocks = BlockCount(family, kind);
  if (blocks == 0 || !SlaveIsConnected(family)) return 0;
  const int address = SlaveGetId(family);
  // Every block whole, a line feed after each, then the version: the file is written only when all came.
  char text[3 * P2_REPLY_SIZE + 16] = "";
  for (int block = 1; block <= blocks; ++block) {
    char reply[P2_REPLY_SIZE] = "";
    const int got = kind == RECORD_SERV ? P3Serv(address, block, reply) : P3Calib(address, block, reply);
    if (got != SLAVE_REPLY_FRAME) {
      Log(kind == RECORD_SERV ? "Can not get full Serv Statistic from Slaves" : "Can not get full Calib Statistic from Slaves",
          2);
      return 0;
    }
    AppendText(text, sizeof text, reply);
    AppendText(text, sizeof text, "\n");
  }
  AppendText(text, sizeof text, SlaveGetVersion(family));
  char path[96];
  Format(path, sizeof path, "%s%s%s", STATISTICS, kind == RECORD_SERV ? "serv_" : "calib_", SlaveGetName(family));
  FILE* f = fopen(path, "w+e");
  if (f == nullptr) return 0;
  fputs(text, f);  // the module's texts as they came, never a format
  fclose(f);
  return 1;
}

// The entry of a family whose record holds what the report shows (the variac's comes from the basis).
void AddFamily(int family) {
  SlaveRecord* record = SlavesGetSlave(family);
  record->family = family;
  SlavesAddToLog(record);
}

void PutLines(FILE* f, std::initializer_list<const char*> lines) {
  for (const char* line : lines) fputs(line, f);
}

// One line of the version warning, padded to the display's width.
void ScreenLine(Lcdscreen* screen, int line, const char* text) {
  Format(screen->lines[line - 1], sizeof screen->lines[line - 1], "%-*.*s", LCD_COLUMNS, LCD_COLUMNS, text);
}

int ShowVersionWarning(ControllerContext* ctx, const char* name, int older) {
  InterfaceClear(OUTPUT_BOTH);
  LcdvarInits(&ctx->fields);
  ctx->fields.count = 0;
  ctx->screen.popup = POPUP_NONE;
  ctx->screen.part = SCREEN_ALL;
  char line2[LCD_COLUMNS + 1];
  Format(line2, sizeof line2, "     Firmware Version of %s is   ", name);
  ScreenLine(&ctx->screen, 1, "");
  ScreenLine(&ctx->screen, 2, line2);
  ScreenLine(&ctx->screen, 3, older ? "        older than UPL Version       " : "        newer than UPL Version       ");
  ScreenLine(&ctx->screen, 4, "");
  ScreenLine(&ctx->screen, 5, "   Please Update your NEB7200 System!  ");
  ScreenLine(&ctx->screen, 6, "");
  LcdscreenBottomCode(&ctx->screen, 1, 0, 0, 0, 0, 0, 0);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  // EUT power may be on when polling found the module: the wait keeps the emergency stop and the
  // supervision running.
  static constexpr int KEYS[] = {KEY_F1};
  OperatorWait(ctx, WAIT_KEEPS_EMERGENCY_STOP | WAIT_KEEPS_SUPERVISION, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE,
               KEYS, 1);
  ctx->screen.popup = POPUP_NONE;
  ctx->menu = MENU_TEST;
  GetMenuLcd(ctx);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return 1;
}

// A version as a decimal fraction; 0 when the text holds none.
int ReadVersion(const char* text, float* value) {
  char* end = nullptr;
  *value = strtof(text, &end);
  return end != text ? 1 : 0;
}

// 1 while "usb/" is still a mount point (its file system is not its parent's).
int UsbMounted() {
  struct stat folder {};
  struct stat parent {};
  if (stat(USB, &folder) != 0) return 0;
  if (stat("usb/..", &parent) != 0) return 1;
  return folder.st_dev != parent.st_dev ? 1 : 0;
}

void UsbRelease() {
  PlatformUmount(USB);
  // The folder of an absent stick is emptied, so that nothing written there fills the flash; never while
  // a stick's file system is still mounted on it (an unmount that failed would wipe the stick).
  if (USBState() == 0 && !UsbMounted()) {
    ToolsDeleteFolder(USB);
    mkdir(USB, 0777);
  }
}

}  // namespace

int SlavesMakeLog(const char* mac) {
  FILE* f = fopen(SLAVES_REPORT, "we");
  if (f == nullptr) return 0;
  PutLines(f, {SLAVES_REPORT_SECTION, "Global:\n", SLAVES_REPORT_ENTRY});
  fprintf(f, "Device: %s\n", DEVICE_FULL_NAME);
  fprintf(f, "Package version: %s\n", PACKET_VERSION);
  fprintf(f, "SN: %s\n", SERIALNB);
  fprintf(f, "MAC: %s (%u)\n", mac != nullptr ? mac : "", static_cast<unsigned>(ETHERNET_NUMBER));
  PutLines(f, {SLAVES_REPORT_SECTION, "Internal packet informations:\n", SLAVES_REPORT_ENTRY});
  fprintf(f, "CTRL v%s\n", CONTROLLER_VERSION);
  fclose(f);
  AddFamily(SLAVE_BASIS);
  AddFamily(SLAVE_FRONT);
  if ((f = fopen(SLAVES_REPORT, "ae")) == nullptr) return 0;
  PutLines(f, {SLAVES_REPORT_SECTION, "Connected Extensions:\n"});
  fclose(f);
  for (int family : EXTENSION_FAMILIES)
    if (SlaveIsConnected(family)) AddFamily(family);
  if ((f = fopen(SLAVES_REPORT, "ae")) == nullptr) return 0;
  PutLines(f, {SLAVES_REPORT_SECTION, "Extern:\n"});
  fclose(f);
  return 1;
}

int SlavesSaveCalib(int family) { return SaveRecord(family, RECORD_CALIB); }
int SlavesSaveServ(int family) { return SaveRecord(family, RECORD_SERV); }

int SlavesGetUploadPacketVersion(char* text, size_t size, const char* name) {
  if (text == nullptr || size == 0 || name == nullptr) return 0;
  text[0] = '\0';
  char path[128];
  Format(path, sizeof path, "%s%s", UPLOAD_VERSIONS, name);
  FILE* f = fopen(path, "re");
  if (f == nullptr) return 0;
  char line[64] = "";
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  if (!read) return 0;
  line[strcspn(line, "\n")] = '\0';
  const size_t length = strlen(line);
  if (length < 1 || length > UPLOAD_VERSION_MAX) return 0;
  CopyText(text, size, line);
  return 1;
}

int SlavesCheckVersion(ControllerContext* ctx, int pluggableOnly) {
  struct dirent** list = nullptr;
  const int count = scandir(UPLOAD_VERSIONS, &list, nullptr, alphasort);
  if (count < 0) return 1;
  int shown = 0;
  for (int i = 0; i < count; ++i) {
    const char* name = list[i]->d_name;
    const int family = SlaveGetFamily(name);
    if (shown || family == 0 || !SlaveIsConnected(family)) continue;
    if (pluggableOnly && family != SLAVE_ESD && family != SLAVE_CSHORT) continue;
    char delivered[UPLOAD_VERSION_MAX + 1];
    float deliveredValue = 0;
    float slaveValue = 0;
    if (!SlavesGetUploadPacketVersion(delivered, sizeof delivered, name)) continue;
    // A version that reads as no number cannot be compared: it is not reported as different.
    if (!ReadVersion(delivered, &deliveredValue) || !ReadVersion(SlaveGetVersion(family), &slaveValue)) continue;
    if (deliveredValue == slaveValue) continue;
    const int older = deliveredValue > slaveValue ? 1 : 0;
    LogF(2, older ? "Slave Version of %s is older then UPL Version" : "Slave Version of %s is newer then UPL Version",
         name);
    if (ctx != nullptr) ShowVersionWarning(ctx, name, older);
    shown = 1;
  }
  for (int i = 0; i < count; ++i) free(list[i]);
  free(list);
  return 1;
}

int StatisticsSave() {
  ToolsDeleteFolder(STATISTICS);
  ToolsCreateFolder(STATISTICS);
  for (int family : STATISTICS_FAMILIES) {
    if (!SlaveIsConnected(family)) continue;
    SlavesSaveCalib(family);
    SlavesSaveServ(family);
  }
  return 1;
}

int StopSaveAll(ControllerContext* ctx) {
  InterfaceExit(ctx);
  SetVariables();
  LogExit();
  StatisticsSave();
  return 1;
}

int StopAllSlaves(ControllerContext* ctx) {
  // EUT power and every VS7 source go off before anything that asks or waits: the memory warning below
  // may wait long, and no external source may stay live after the controller has ended.
  PowerOffAll();
  UsbRelease();
  // The full-memory warning waits for F1; a stop request (SIGTERM, "KILL") ends the wait too, and the
  // shut-down goes on.
  CheckDiskSpace(ctx);
  StopSaveAll(ctx);
  ToolsDeleteFile(DIAGNOSTIC);
  // Only the records and the logs: never the settings (the FTP password is one of them).
  static constexpr const char* const ARCHIVED[5] = {STATISTICS, "ext/savelog/", "log/", nullptr, nullptr};
  ToolsCreateArchive(DIAGNOSTIC, ARCHIVED);
  SlavesExit();
  ComPortExit();
  STOP_ALL_SLAVES_EXIT(0);
  return 1;
}
