// Start-up of the real controller in a fresh unit root against the simulator, checked from what its peers
// saw: the logs and their line format, the ports, the settings folder, the web server started once and
// answering, the kernel modules loaded in order, the main loop polling the bus, no bus violation. And the
// bad starts: no unit root, an unwritable one, no web folder.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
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

// The millisecond stamps of the exchange-log lines that hold what.
std::vector<long> StampsOf(const std::vector<std::string>& lines, const std::string& what) {
  std::vector<long> stamps;
  for (const auto& l : lines)
    if (l.find(what) != std::string::npos) stamps.push_back(atol(l.c_str()));
  return stamps;
}

// The nice value of a process (field 19 of /proc/<pid>/stat, counted after the command's closing
// parenthesis); -100 when it cannot be read.
int NiceOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -100;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 19 && fields >> field; ++i)
    if (i == 19) return atoi(field.c_str());
  return -100;
}

// The pid of the process that runs program, or -1.
pid_t PidRunning(const std::string& program) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    const auto exe = std::filesystem::read_symlink(it->path() / "exe", linkError);
    if (!linkError && exe.string() == program) return static_cast<pid_t>(atoi(it->path().filename().c_str()));
  }
  return -1;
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

  // Both ports opened: no failure to open one, and the bus carries the panel's and the basis module's
  // start-up exchanges in that order.
  EXPECT_EQ(unit.ErrorLog().find("Not open"), std::string::npos) << unit.ErrorLog();
  auto bus = ReadLines(unit.At("sim/bus.log"));
  EXPECT_GE(FindLine(bus, "> 40 INIT"), 0) << unit.BusLog();
  EXPECT_GT(FindLine(bus, "> A0 INIT"), FindLine(bus, "> 40 INIT")) << unit.BusLog();

  // The settings folder prepared: a fresh root gets "var/" with its version.
  EXPECT_EQ(ReadFile(unit.At("yaffs/home/var/version")).substr(0, 4), "1.02");

  // The web server: started once through the start script, serving the unit's web folder on loopback.
  std::string page;
  EXPECT_TRUE(WaitFor([&] { return HttpGet(unit.HttpPort(), "/", &page); }, seconds(10)));
  auto record = unit.RecordLines();
  EXPECT_EQ(CountLinesStarting(record, "httpd "), 1) << unit.Record();
  int httpd = FindLine(record, "httpd ");
  EXPECT_NE(record[static_cast<size_t>(httpd)].find("127.0.0.1:" + std::to_string(unit.HttpPort())), std::string::npos);

  // "*.cgi" files run as CGI programs at the web root, for GET and POST.
  ASSERT_TRUE(HttpGet(unit.HttpPort(), "/vestra.cgi?VERSION", &page));
  EXPECT_NE(page.find(" 200 "), std::string::npos) << page;
  EXPECT_NE(page.find("Content-type: text/"), std::string::npos) << page;
  ASSERT_TRUE(HttpPost(unit.HttpPort(), "/vestra.cgi", "VERSION", &page));
  EXPECT_NE(page.find(" 200 "), std::string::npos) << page;

  // The start script run again (as by a restarted controller) leaves the running server alone.
  const std::string serverPid = ReadFile(unit.At("var/run/httpd.pid"));
  ChildOptions again;
  again.argv = {unit.Home() + "/start_webserv.sh"};
  again.cwd = unit.Home();
  again.setEnv = {"NEB_UNIT_ROOT=" + unit.Path(), "NEB_HTTP_PORT=" + std::to_string(unit.HttpPort())};
  EXPECT_EQ(RunChild(again, seconds(10)), 0);
  EXPECT_EQ(CountLinesStarting(unit.RecordLines(), "httpd "), 1) << unit.Record();
  EXPECT_EQ(ReadFile(unit.At("var/run/httpd.pid")), serverPid);
  EXPECT_TRUE(HttpGet(unit.HttpPort(), "/", &page));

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

  // The main loop: the basis module's status in every pass, the environment module every 8.5 s.
  std::vector<long> environment;
  ASSERT_TRUE(WaitFor(
      [&] {
        environment = StampsOf(ReadLines(unit.At("sim/bus.log")), "> 60 STAT");
        return environment.size() >= 2;
      },
      seconds(30)))
      << unit.BusLog();
  const long gap = environment[1] - environment[0];
  EXPECT_GE(gap, 8400) << unit.BusLog();
  EXPECT_LE(gap, 12000) << unit.BusLog();
  auto basis = StampsOf(ReadLines(unit.At("sim/bus.log")), "> A0 STAT");
  int passes = 0;
  for (long t : basis) passes += (t > environment[0] && t < environment[1]) ? 1 : 0;
  EXPECT_GE(passes, 20) << "the basis status is asked in every pass";

  // On a host the controller and the web server it started keep the priority they were started with.
  const int ours = NiceOf(getpid());
  ASSERT_NE(ours, -100);
  const pid_t controller = PidRunning(unit.Home() + "/nebm7200");
  ASSERT_GT(controller, 0);
  EXPECT_EQ(NiceOf(controller), ours);
  EXPECT_EQ(NiceOf(static_cast<pid_t>(atoi(serverPid.c_str()))), ours);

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

TEST(Startup, RefusesAnUnwritableRoot) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  // The record stays writable, so the test would see a start-up that went on.
  ASSERT_TRUE(WriteFile(unit.At("record.log"), ""));
  chmod(unit.At("record.log").c_str(), 0666);
  UnitRoot::ControllerOptions options;
  if (geteuid() == 0) {
    options.uid = 65534;  // root writes everywhere; an unprivileged user finds the root read-only
  } else {
    for (const char* d : {"", "/yaffs", "/yaffs/home", "/var", "/var/tmp", "/var/run", "/yaffs/home/ext"})
      chmod((unit.Path() + d).c_str(), 0555);
  }
  // The controller refuses at once, saying why, and leaves nothing running.
  EXPECT_EQ(unit.StartController(options), 1);
  const std::string output = unit.ControllerOutput();
  EXPECT_NE(output.find("not writable"), std::string::npos) << output;
  EXPECT_FALSE(Crashed(output)) << output;
  EXPECT_FALSE(GroupAlive(unit.ControllerGroup()));
  EXPECT_EQ(unit.Record(), "");
  if (geteuid() != 0) {
    for (const char* d : {"", "/yaffs", "/yaffs/home", "/var", "/var/tmp", "/var/run", "/yaffs/home/ext"})
      chmod((unit.Path() + d).c_str(), 0755);
  }
}

TEST(Startup, MissingWebFolderIsWaitedForThenStartupGoesOn) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  std::filesystem::remove_all(unit.At("yaffs/home/ext/www"));
  ASSERT_TRUE(unit.StartSimInProcess()) << unit.Error();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  ASSERT_TRUE(WaitFor([&] { return FindLine(unit.RecordLines(), "httpd ") >= 0; }, seconds(30))) << unit.Record();
  ASSERT_TRUE(WaitFor([&] { return StartupDone(unit); }, seconds(30))) << unit.Record();
  // Ten tries one second apart before the script is started anyway: the bus peer saw the panel's first
  // screen, then nothing while the folder was waited for, then the modules asked; the wait is logged.
  EXPECT_NE(unit.ErrorLog().find("] No web folder ext/www/ (InitNEBM7200)\n"), std::string::npos) << unit.ErrorLog();
  auto bus = ReadLines(unit.At("sim/bus.log"));
  const int firstModule = FindLine(bus, "> A0 INIT");
  ASSERT_GT(firstModule, 0) << unit.BusLog();
  ASSERT_GE(FindLine(bus, "> 40 INIT"), 0) << unit.BusLog();
  EXPECT_LT(FindLine(bus, "> 40 INIT"), firstModule) << unit.BusLog();
  const long silence = atol(bus[static_cast<size_t>(firstModule)].c_str()) -
                       atol(bus[static_cast<size_t>(firstModule - 1)].c_str());
  EXPECT_GE(silence, 9000) << unit.BusLog();
  auto action = ReadLines(unit.At("yaffs/home/log/action"));
  EXPECT_GE(FindLine(action, "] Initialize"), 0) << unit.ActionLog();
  EXPECT_EQ(unit.Sim()->ViolationCount(), 0) << unit.Violations();
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
  EXPECT_FALSE(Crashed(unit.ControllerOutput())) << unit.ControllerOutput();
}
