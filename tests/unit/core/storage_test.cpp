// Storage: the USB state and its log lines, the start-up of the data flash, USB drivers and memory-card
// folder, the USB remounts, and the statistics folder.
#include <gtest/gtest.h>

#include "core/storage.h"
#include "general/report.h"
#include "core/tools.h"
#include "tests/unit/core_root.h"

namespace {
class Storage : public CoreRoot {
 protected:
  // The USB state and minor node are globals, so they are reset here; otherwise the first step of
  // a test would be compared with the state the previous test left.
  void SetUp() override {
    CoreRoot::SetUp();
    USB_STATE = 0;
    USB_MINOR = 0;
    LogReInit();
  }
  // Reading also empties the file, so each step is checked against its own lines.
  std::string TakeLog(const char* file) {
    std::string text = ReadText(file);
    WriteText(file, "");
    return text;
  }
};
}  // namespace

TEST_F(Storage, UsbStateTransitionsAreLoggedOncePerChange) {
  struct Step {
    const char* content;  // null: no "usb_state" file
    int result;
    const char* action;
    const char* error;
  };
  // The steps build on each other. A connection is logged once, but the bad state 5 on each call.
  // Node 3 is refused and the stored node stays 1, which is why the later "1 0" reports node 0 as
  // a change, while the first "1 0" had nothing to report.
  const Step steps[] = {
      {nullptr, 0, "", ""},
      {"0 0\n", 0, "", ""},
      {"1 0\n", 1, "USB connected\n", ""},
      {"1 0\n", 1, "", ""},
      {"5 0\n", 2, "", "USB bad State:  5\n"},
      {"5 0\n", 2, "", "USB bad State:  5\n"},
      {"0 1\n", 0, "USB disconnected\nUSB Minor Node is 1\n", ""},
      {"0 3\n", 0, "", "Bad USB Minor Node:  3\n"},
      {"", 0, "", ""},  // an empty file changes nothing
      {"1 0", 1, "USB connected\nUSB Minor Node is 0\n", ""},
      {nullptr, 1, "", ""},  // missing: no stick reported, the last state kept
  };
  auto strip = [](std::string log) {
    // Every line starts with "00:00:00 : [00] ".
    std::string out;
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      // The prefix is 8 + 3 + 4 + 1 = 16 characters. The cut keeps the newline, so several lines
      // in one step stay separate.
      out += log.substr(at + 16, end - at - 16 + 1);
      at = end + 1;
    }
    return out;
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    unlink("usb_state");
    if (s.content) WriteText("usb_state", s.content);
    // For a missing file the call returns 0, and the table's result column holds the state that
    // USB_STATE must keep instead.
    int expected = s.content ? s.result : 0;
    EXPECT_EQ(USBState(), expected);
    if (!s.content) {
      EXPECT_EQ(USB_STATE, s.result);
    }
    EXPECT_EQ(strip(TakeLog("log/action")), s.action);
    EXPECT_EQ(strip(TakeLog("log/error")), s.error);
  }
}

TEST_F(Storage, StartUpOfFlashUsbAndMemoryCard) {
  // These two files play leftovers from an earlier run; start-up must remove them, or a stick or
  // card would be reported that may no longer be there.
  WriteText("usb_state", "1 0\n");
  WriteText("mmc_state", "1\n");
  FakeSeam seam;
  ExtInit();
  USBInit();
  MMCInit();
  EXPECT_FALSE(ToolsIsFileExist("usb_state"));
  EXPECT_FALSE(ToolsIsFileExist("mmc_state"));
  EXPECT_TRUE(IsFolder("ext"));
  EXPECT_TRUE(IsFolder("usb"));
  EXPECT_TRUE(IsFolder("mmc"));
  EXPECT_EQ(ReadText(root + "/record.log"), "mount -t yaffs /dev/mtdblock4 ext/\n");
  EXPECT_EQ(TakeCalls(), "[insmod][modules/scsi_wait_scan.ko]\n[insmod][modules/ohci-hcd.ko]\n");
  // The three start-up calls together make three pauses of 200, recorded by the seam.
  EXPECT_EQ(SEAM.events, "s200 s200 s200 ");
}

TEST_F(Storage, UsbRemountsOnlyWithAStick) {
  // There is no "usb_state" file yet, so no mount command may run.
  USBRemountWithSync();
  EXPECT_EQ(ReadText(root + "/record.log"), "");
  WriteText("usb_state", "1 0\n");
  USBRemountWithSync();
  USBRemountWithoutSync();
  // Both kinds of remount run the same mount command, so only the action log tells them apart.
  EXPECT_EQ(ReadText(root + "/record.log"), "mount -t vfat -o remount usb/ usb/\nmount -t vfat -o remount usb/ usb/\n");
  std::string action = ReadText("log/action");
  EXPECT_NE(action.find("] USB Remount with Synchronous writes\n"), std::string::npos);
  EXPECT_NE(action.find("] USB Remount with Asynchronous writes\n"), std::string::npos);
}

TEST_F(Storage, StatisticsSaveWithNoModuleLeavesAnEmptyFolder) {
  // One subfolder and one file are prepared, so the test covers both being cleared.
  ASSERT_EQ(system("mkdir -p statistics/old && touch statistics/calib_3"), 0);
  TakeCalls();
  EXPECT_EQ(StatisticsSave(), 1);
  EXPECT_EQ(TakeCalls(), "[rm][-R][statistics/]\n");
  EXPECT_TRUE(IsFolder("statistics"));
  // ls -A also lists hidden names, so the folder must be really empty and not just look so.
  EXPECT_EQ(system("test -z \"$(ls -A statistics)\""), 0);
}
