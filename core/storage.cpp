// Storage of the unit: the data flash mounted on "ext/", the USB stick on "usb/" with the state the
// platform reports in "usb_state", the memory-card folder, the free-space checks of the two flashes and
// the statistics folder of the slaves' calibration and service records.
#include "core/storage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/mount.h>

#include "core/log.h"
#include "core/tools.h"
#include "platform/platform.h"

int USB_STATE = 0;
int USB_MINOR = 0;

namespace {

constexpr long MTD3_MIN_KB = 2000;          // "/yaffs": at least this much
constexpr long MTD4_MIN_KB = 4999;          // "/yaffs/home/ext": more than this
constexpr long MTD3_UNKNOWN_KB = 15000;     // failed queries never report a shortage
constexpr long MTD4_UNKNOWN_KB = 40000;

void CreateFolderWhenMissing(const char* path) {
  if (DIR* d = opendir(path)) {
    closedir(d);
    return;
  }
  ToolsCreateFolder(path);
}

long FreeKb(const char* path, long unknown) {
  long kb = PlatformFreeKb(path);
  return kb < 0 ? unknown : kb;
}

// Reads up to two integers; a missing one leaves its value unchanged.
int ParseInt(const char*& p, int* out) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(p, &end, 10);
  if (end == p) return 0;
  if (errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) v = (v < 0) ? (-2147483647L - 1) : 2147483647L;
  *out = static_cast<int>(v);
  p = end;
  return 1;
}

int USBRemount(int synchronous) {
  if (USBState() != 1) return 1;
  Log(synchronous ? "USB Remount with Synchronous writes" : "USB Remount with Asynchronous writes", 1);
  // The write mode is a mount flag: the kernel's vfat refuses "noauto" and "sync" as option texts.
  unsigned long flags = MS_REMOUNT | (synchronous ? MS_SYNCHRONOUS : 0);
  if (PlatformMount("usb/", "usb/", "vfat", flags, nullptr) != 0) {
    Log(synchronous ? "Error in remounting with option sync" : "Error in remounting with option async", 2);
  }
  return 1;
}

}  // namespace

int ExtInit() {
  ToolsDeleteFile("mmc_state");
  ToolsDeleteFile("usb_state");
  CreateFolderWhenMissing("ext/");
  PlatformMount("/dev/mtdblock4", "ext/", "yaffs", 0, nullptr);
  return 1;
}

int MMCInit() {
  CreateFolderWhenMissing("mmc/");
  return 1;
}

int USBInit() {
  CreateFolderWhenMissing("usb/");
  PlatformSleepMs(200);
  ToolsInsertModule("modules/scsi_wait_scan.ko");
  PlatformSleepMs(200);
  ToolsInsertModule("modules/ohci-hcd.ko");
  PlatformSleepMs(200);
  return 1;
}

int USBState() {
  FILE* f = fopen("usb_state", "re");
  if (f == nullptr) return 0;
  char line[254] = "";
  if (fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  fclose(f);

  int previousState = USB_STATE;
  int previousMinor = USB_MINOR;
  const char* p = line;
  if (ParseInt(p, &USB_STATE)) ParseInt(p, &USB_MINOR);

  int result;
  if (USB_STATE == 0) {
    if (previousState != 0) Log("USB disconnected", 1);
    result = 0;
  } else if (USB_STATE == 1) {
    if (previousState != 1) Log("USB connected", 1);
    result = 1;
  } else {
    LogInt("USB bad State: ", USB_STATE, 2);
    result = 2;
  }
  if (USB_MINOR != previousMinor) {
    if (USB_MINOR == 0) {
      Log("USB Minor Node is 0", 1);
    } else if (USB_MINOR == 1) {
      Log("USB Minor Node is 1", 1);
    } else {
      LogInt("Bad USB Minor Node: ", USB_MINOR, 2);
    }
  }
  return result;
}

int USBRemountWithSync() { return USBRemount(1); }
int USBRemountWithoutSync() { return USBRemount(0); }

int StatisticsInit() {
  CreateFolderWhenMissing("statistics/");
  return 1;
}

int CheckDiskSpaceMtd3() { return FreeKb("/yaffs", MTD3_UNKNOWN_KB) >= MTD3_MIN_KB ? 1 : 0; }
int CheckDiskSpaceMtd4() { return FreeKb("/yaffs/home/ext", MTD4_UNKNOWN_KB) > MTD4_MIN_KB ? 1 : 0; }

int StorageSpaceIsShort() {
  long mtd3 = PlatformFreeKb("/yaffs");
  long mtd4 = PlatformFreeKb("/yaffs/home/ext");
  if (mtd3 < 0 || mtd4 < 0) return 0;
  return mtd3 < MTD3_MIN_KB || mtd4 <= MTD4_MIN_KB ? 1 : 0;
}
