// Start-up of the real controller in a fresh unit root against the simulator, checked from what its peers
// saw: the logs and their line format, the ports, the settings folder, the web server started once and
// answering, the kernel modules loaded in order, the main loop polling the bus, no bus violation. And the
// bad starts: no unit root, an unwritable one, no web folder.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/support.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

const std::regex LOG_LINE(R"(\d\d:\d\d:\d\d : \[[0-9A-F]{2}\] .*)");

bool HasLogLine(const std::vector<std::string>& lines, const std::string& message) {
  for (const auto& l : lines)
    if (std::regex_match(l, LOG_LINE) && l.size() >= message.size() &&
        l.compare(l.size() - message.size(), message.size(), message) == 0 && l[l.size() - message.size() - 1] == ' ')
      return true;
  return false;
}

bool StartupDone(const UnitRoot& unit) {
  auto record = unit.RecordLines();
  return FindLine(record, "insmod modules/ohci-hcd.ko") >= 0;
}

// A crash or a sanitizer report in what the controller wrote.
bool Crashed(const std::string& output) {
  return output.find("Sanitizer") != std::string::npos || output.find("runtime error") != std::string::npos;
}

}  // namespace

TEST(Startup, StartsInOrderAgainstTheSimulator) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  ASSERT_TRUE(WaitFor([&] { return StartupDone(unit); }, seconds(30)))
      << "record:\n" << unit.Record() << "\noutput:\n" << unit.ControllerOutput();

  // The logs: "Start" at both levels, then "Initialize", every line in the log format.
  auto action = ReadLines(unit.At("yaffs/home/log/action"));
  auto error = ReadLines(unit.At("yaffs/home/log/error"));
  ASSERT_GE(action.size(), 2u) << unit.ActionLog();
  for (const auto& l : action) EXPECT_TRUE(std::regex_match(l, LOG_LINE)) << l;
  for (const auto& l : error) EXPECT_TRUE(std::regex_match(l, LOG_LINE)) << l;
  EXPECT_TRUE(HasLogLine(error, "Start")) << unit.ErrorLog();
  int start = FindLine(action, "] Start");
  int init = FindLine(action, "] Initialize");
  EXPECT_GE(start, 0) << unit.ActionLog();
  EXPECT_GT(init, start) << unit.ActionLog();
  EXPECT_TRUE(HasLogLine(action, "Start") && HasLogLine(action, "Initialize")) << unit.ActionLog();

  // Both ports opened: the simulator made them, and the controller logged no failure to open one.
  EXPECT_EQ(unit.ErrorLog().find("Not open"), std::string::npos) << unit.ErrorLog();

  // The web server: started once through the start script, serving the unit's web folder on loopback.
  std::string page;
  EXPECT_TRUE(WaitFor([&] { return HttpGet(unit.HttpPort(), "/", &page); }, seconds(10)));
  auto record = unit.RecordLines();
  EXPECT_EQ(CountLinesStarting(record, "httpd "), 1) << unit.Record();
  int httpd = FindLine(record, "httpd ");
  EXPECT_NE(record[static_cast<size_t>(httpd)].find("127.0.0.1:" + std::to_string(unit.HttpPort())), std::string::npos);

  // The USB drivers after the web server, in their order; the data flash mounted before both.
  int scsi = FindLine(record, "insmod modules/scsi_wait_scan.ko");
  int ohci = FindLine(record, "insmod modules/ohci-hcd.ko");
  EXPECT_GT(scsi, httpd) << unit.Record();
  EXPECT_GT(ohci, scsi) << unit.Record();
  EXPECT_EQ(CountLinesStarting(record, "insmod "), 2) << unit.Record();
  int mount = FindLine(record, "mount -t yaffs");
  EXPECT_GE(mount, 0) << unit.Record();
  EXPECT_LT(mount, httpd) << unit.Record();

  // The folders start-up prepares in the working directory.
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const char* folder : {"statistics", "log", "ext", "usb", "mmc"})
          if (!std::filesystem::is_directory(unit.At(std::string("yaffs/home/") + folder))) return false;
        return true;
      },
      seconds(5)));

  // The main loop keeps polling the bus after start-up: the exchange log keeps growing.
  size_t busAfterStart = unit.BusLog().size();
  EXPECT_TRUE(WaitFor([&] { return unit.BusLog().size() > busAfterStart; }, seconds(5))) << "no bus traffic";

  EXPECT_EQ(unit.Violations(), "");
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
  EXPECT_FALSE(Crashed(unit.ControllerOutput())) << unit.ControllerOutput();
}

TEST(Startup, RefusesToStartWithoutUnitRoot) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  UnitRoot::ControllerOptions options;
  options.withRoot = false;
  EXPECT_EQ(unit.StartController(options), 1);
  EXPECT_NE(unit.ControllerOutput().find("NEB_UNIT_ROOT"), std::string::npos) << unit.ControllerOutput();
  EXPECT_FALSE(Crashed(unit.ControllerOutput())) << unit.ControllerOutput();
  EXPECT_FALSE(FileExists(unit.At("yaffs/home/log"))) << "nothing is written without a root";
}

TEST(Startup, UnwritableRootIsReportedOrSurvived) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  // Only the harness's record stays writable, so the test sees how far start-up got.
  ASSERT_TRUE(WriteFile(unit.At("record.log"), ""));
  chmod(unit.At("record.log").c_str(), 0666);
  UnitRoot::ControllerOptions options;
  if (geteuid() == 0) {
    options.uid = 65534;  // root writes everywhere; an unprivileged user finds the root read-only
  } else {
    for (const char* d : {"", "/yaffs", "/yaffs/home", "/var", "/var/tmp", "/var/run", "/yaffs/home/ext"})
      chmod((unit.Path() + d).c_str(), 0555);
  }
  int status = unit.StartController(options);
  const std::string output = unit.ControllerOutput();
  if (status == 0) {
    // It runs on without its files: start-up completes and the daemon stays up.
    EXPECT_TRUE(WaitFor([&] { return StartupDone(unit); }, seconds(30))) << unit.Record() << output;
    EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << output;
  } else {
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output, "") << "a refused start says why";
  }
  EXPECT_FALSE(Crashed(unit.ControllerOutput())) << unit.ControllerOutput();
  if (geteuid() != 0) {
    for (const char* d : {"", "/yaffs", "/yaffs/home", "/var", "/var/tmp", "/var/run", "/yaffs/home/ext"})
      chmod((unit.Path() + d).c_str(), 0755);
  }
}

TEST(Startup, MissingWebFolderIsWaitedForThenStartupGoesOn) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  std::filesystem::remove_all(unit.At("yaffs/home/ext/www"));
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  ASSERT_TRUE(WaitFor([&] { return FindLine(unit.RecordLines(), "httpd ") >= 0; }, seconds(30))) << unit.Record();
  const auto waited = std::chrono::steady_clock::now() - started;
  // Ten tries one second apart before the script is started anyway.
  EXPECT_GE(waited, seconds(9));
  ASSERT_TRUE(WaitFor([&] { return StartupDone(unit); }, seconds(30))) << unit.Record();
  auto action = ReadLines(unit.At("yaffs/home/log/action"));
  EXPECT_GE(FindLine(action, "] Initialize"), 0) << unit.ActionLog();
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
  EXPECT_FALSE(Crashed(unit.ControllerOutput())) << unit.ControllerOutput();
}
