// The two ends of the running unit as its peers see them: the panel's shutdown key (the power-off
// shut-down) and the PC's "KILL" (the orderly end). EUT power goes off first on the bus, the modules'
// calibration and service records are asked in their order and written as they came, the shutdown key
// also stops every module and leaves the diagnostic archive; the slaves report and the statistics page
// written at start-up are well formed, with the modules' texts escaped in the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

using Lines = std::vector<std::string>;

// Every element opened in a page is closed in order (void elements aside); "" when well formed.
std::string TagBalance(const std::string& page) {
  static const Lines VOID = {"BR", "HR", "IMG", "META", "INPUT"};
  Lines open;
  for (size_t i = 0; (i = page.find('<', i)) != std::string::npos;) {
    size_t end = page.find('>', i);
    if (end == std::string::npos) return "tag not closed";
    bool closing = page[i + 1] == '/';
    std::string name;
    for (size_t b = i + (closing ? 2 : 1); b < end && isalpha(static_cast<unsigned char>(page[b])); ++b)
      name += static_cast<char>(toupper(static_cast<unsigned char>(page[b])));
    i = end + 1;
    if (name.empty()) return "empty tag";
    bool isVoid = false;
    for (const auto& v : VOID) isVoid = isVoid || v == name;
    if (isVoid) continue;
    if (!closing) open.push_back(name);
    else if (open.empty() || open.back() != name) return "</" + name + "> out of order";
    else open.pop_back();
  }
  return open.empty() ? "" : "left open: " + open.back();
}

// The bus log's requests whose word is one of words, at or after line from, as "90 CALIB 1".
Lines Requests(const Lines& bus, size_t from, const Lines& words) {
  Lines out;
  for (size_t i = from; i < bus.size(); ++i) {
    const size_t at = bus[i].find(" > ");
    if (at == std::string::npos) continue;
    const std::string request = bus[i].substr(at + 3);
    for (const auto& w : words)
      if (request.compare(3, w.size(), w) == 0) out.push_back(request);
  }
  return out;
}

// The first line at or after from that holds needle; bus.size() when none.
size_t LineOf(const Lines& bus, const std::string& needle, size_t from = 0) {
  for (size_t i = from; i < bus.size(); ++i)
    if (bus[i].find(needle) != std::string::npos) return i;
  return bus.size();
}

// The records of the full instrument in the order they are asked: families 3, 8, 9, 11, 10, 5, 7, each
// its calibration blocks, then its service blocks.
const Lines RECORD_REQUESTS = {"30 CALIB 1", "80 CALIB 1", "80 CALIB 2", "80 SERV 1", "80 SERV 2", "90 CALIB 1",
                               "90 CALIB 2", "90 CALIB 3", "90 SERV 1",  "90 SERV 2", "B0 CALIB 1", "B0 SERV 1",
                               "A0 CALIB 1", "A0 CALIB 2", "A0 SERV 1",  "50 CALIB 1", "50 SERV 1",  "70 CALIB 1",
                               "70 SERV 1"};
const std::string EFT_INFO = "EFT <5kV> & \"F\"";

class ShutDown : public ::testing::Test {
 protected:
  UnitRoot unit;

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSimInProcess("full")) << unit.Error();
    // A text a page must escape, and records with texts that must never be taken as formats.
    ASSERT_TRUE(unit.Sim()->Command("set eft info " + EFT_INFO));
    ASSERT_TRUE(unit.Sim()->Command("set eft calib c1 100%s%d|c2|c3"));
    ASSERT_TRUE(unit.Sim()->Command("set eft serv s1|s2"));
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    // Up once the polling has found the pluggable modules: the ESD module's entry follows "Extern:".
    ASSERT_TRUE(WaitFor([&] {
      const std::string report = ReadFile(unit.Home() + "/slaves");
      const size_t ext = report.find("Extern:\n");
      return ext != std::string::npos && report.find("EXT-NEB7200 E\nSN: 22\nVersion: 1.30\n", ext) != std::string::npos &&
             report.find("EXT-NEB7200 CShort\n", ext) != std::string::npos;
    }, seconds(60))) << unit.ControllerOutput() << unit.ErrorLog();
  }

  bool ControllerEnded() {
    return WaitFor([&] { return !unit.ControllerRunning(); }, seconds(60));
  }

  // What both ends leave: the records as the modules gave them, the report and the page of start-up.
  void ExpectRecordsAndPages() {
    const std::string home = unit.Home() + "/";
    EXPECT_EQ(ReadFile(home + "statistics/calib_EXT-NEB7200 F"), "c1 100%s%d\nc2\nc3\n3.02");
    EXPECT_EQ(ReadFile(home + "statistics/serv_EXT-NEB7200 F"), "s1\ns2\n3.02");
    EXPECT_FALSE(FileExists(home + "statistics/serv_EXT-NEB7200 D")) << "the dip module keeps no service record";
    EXPECT_TRUE(FileExists(home + "statistics/calib_EXT-NEB7200 D"));
    const std::string report = ReadFile(home + "slaves");
    EXPECT_NE(report.find("Connected Extensions:\n_____________________________\nEXT-NEB7200 D\nSN: 501\n"
                          "Version: 1.10\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("_____________________________\n" + EFT_INFO + "\nSN: 812\nVersion: 3.02\n"), std::string::npos);
    const std::string page = ReadFile(home + "ext/www/stat.html");
    EXPECT_EQ(TagBalance(page), "") << page;
    EXPECT_NE(page.find("EFT &lt;5kV&gt; &amp; &quot;F&quot;"), std::string::npos) << page;
    EXPECT_EQ(page.find(EFT_INFO), std::string::npos);
    // "Stop" logged, then the logs archived.
    std::string archived;
    for (const auto& entry : std::filesystem::directory_iterator(home + "ext/savelog"))
      archived += ReadFile(entry.path().string() + "/action");
    EXPECT_NE(archived.find("] Stop\n"), std::string::npos);
    EXPECT_EQ(unit.Violations(), "");
  }
};

TEST_F(ShutDown, TheShutdownKeySwitchesEutPowerOffFirstThenSavesArchivesAndStopsEveryModule) {
  Start();
  ASSERT_TRUE(unit.Sim()->Command("key SHUTDOWN"));
  ASSERT_TRUE(ControllerEnded()) << unit.ErrorLog();
  const Lines bus = ReadLines(unit.At("sim/bus.log"));
  // The key reaches the controller with the panel's next status answer.
  const size_t key = LineOf(bus, "< 40 FRAME 99 ", LineOf(bus, "* key SHUTDOWN"));
  const size_t powerOff = LineOf(bus, "> A0 SEND W[0A]0", key);
  ASSERT_LT(powerOff, bus.size()) << unit.BusLog();
  // Nothing of the shut-down before EUT power is off: not the panel's box, no record, no STOP.
  EXPECT_GT(LineOf(bus, "> 40 SEND ", key), powerOff);
  EXPECT_EQ(Requests(bus, powerOff, {"CALIB", "SERV"}), RECORD_REQUESTS);
  EXPECT_EQ(Requests(bus, key, {"STOP"}),
            (Lines{"90 STOP", "50 STOP", "80 STOP", "30 STOP", "B0 STOP", "A0 STOP", "60 STOP", "70 STOP", "40 STOP"}));
  EXPECT_GT(LineOf(bus, "> 90 STOP", key), LineOf(bus, "> 70 SERV", key)) << "stopped after the records";
  ExpectRecordsAndPages();
  // The diagnostic archive holds the records and the logs, and nothing else (no settings).
  const std::string archive = unit.Home() + "/ext/www/diagnostic.tar.gz";
  ASSERT_TRUE(FileExists(archive));
  const std::string listing = unit.At("listing");
  ASSERT_EQ(system(("tar -tzf '" + archive + "' > '" + listing + "'").c_str()), 0);
  const Lines members = ReadLines(listing);
  EXPECT_NE(std::find(members.begin(), members.end(), "statistics/calib_EXT-NEB7200 F"), members.end());
  for (const auto& m : members)
    EXPECT_TRUE(m.rfind("statistics/", 0) == 0 || m.rfind("ext/savelog/", 0) == 0 || m.rfind("log/", 0) == 0) << m;
}

TEST_F(ShutDown, KillSwitchesEutPowerOffFirstAndSavesTheRecordsWithoutStoppingTheModules) {
  Start();
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  ASSERT_TRUE(pc.Send("KILL"));
  ASSERT_TRUE(ControllerEnded()) << unit.ErrorLog();
  const Lines bus = ReadLines(unit.At("sim/bus.log"));
  // The end's power-off is the last; the last pass of the main loop ended with the dip module's power
  // command, and the remote line's "KILL" came right after it.
  size_t powerOff = bus.size();
  size_t passEnd = 0;
  for (size_t i = 0; i < bus.size(); ++i)
    if (bus[i].find("> A0 SEND W[0A]0") != std::string::npos) powerOff = i;
  ASSERT_LT(powerOff, bus.size()) << unit.BusLog();
  for (size_t i = 0; i < powerOff; ++i)
    if (bus[i].find("> 30 SEND W[0A]N") != std::string::npos) passEnd = i;
  EXPECT_GT(LineOf(bus, "> 40 SEND ", passEnd), powerOff);
  EXPECT_EQ(Requests(bus, passEnd, {"CALIB", "SERV"}), RECORD_REQUESTS);
  EXPECT_EQ(Requests(bus, passEnd, {"STOP"}), Lines{}) << "the orderly end leaves the modules running";
  ExpectRecordsAndPages();
  EXPECT_FALSE(FileExists(unit.Home() + "/ext/www/diagnostic.tar.gz"));
}

}  // namespace

// The modules' versions against those delivered with the firmware package: at start-up every connected
// module, after polling only the pluggable ones; the first difference shows its screen until F1, then
// menu 1. Versions are compared as numbers; a delivered version of more than four characters is ignored.
class VersionCheck : public ShutDown {
 protected:
  void Deliver(const std::vector<std::pair<std::string, std::string>>& versions) {
    const std::string folder = unit.Home() + "/ext/firmware/up_ver_slaves/";
    std::filesystem::create_directories(folder);
    for (const auto& v : versions) ASSERT_TRUE(WriteFile(folder + v.first, v.second + "\n"));
  }
  bool Shows(const std::string& text) {
    return WaitFor([&] { return ReadFile(unit.At("sim/panel.txt")).find(text) != std::string::npos; }, seconds(60));
  }
  // The main menu: line 1 is its title.
  bool ShowsMainMenu() {
    return WaitFor(
        [&] {
          auto lines = ReadLines(unit.At("sim/panel.txt"));
          return !lines.empty() && IsMainMenuTitle(lines[0]);
        },
        seconds(60));
  }
  int Logged(const std::string& line) {
    int n = 0;
    const std::string log = unit.ErrorLog();
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
};

TEST_F(VersionCheck, StartUpShowsTheFirstDifferentModuleAndPollingChecksOnlyThePluggableOnes) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  // EFT 3.02 is older than 3.1; ESD 1.30 equals 1.3; basis 1.20 against "12.000" (too long) is not compared.
  Deliver({{"EFT", "3.1"}, {"ESD", "1.3"}, {"Basis", "12.000"}});
  ASSERT_TRUE(unit.StartSimInProcess("full")) << unit.Error();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(Shows("     Firmware Version of EFT is         \n        older than UPL Version          \n"))
      << unit.Panel();
  ASSERT_TRUE(unit.Sim()->Command("key F1"));
  ASSERT_TRUE(ShowsMainMenu()) << unit.Panel();
  // The polling finds the ESD module: its equal version shows nothing, and the EFT is not checked again.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.Home() + "/slaves").find("EXT-NEB7200 E\n") != std::string::npos; },
                      seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return unit.ActionLog().find("Slave is connected (SlavesPolling) SlaveNb: 5") != std::string::npos; },
                      seconds(30)));
  EXPECT_EQ(Logged("] Slave Version of EFT is older then UPL Version\n"), 1) << unit.ErrorLog();
  EXPECT_EQ(Logged("Slave Version of ESD"), 0);
  EXPECT_EQ(Logged("Slave Version of Basis"), 0);
  EXPECT_EQ(ReadFile(unit.At("sim/panel.txt")).find("UPL Version"), std::string::npos);
}

TEST_F(VersionCheck, APluggableModuleFoundByPollingIsChecked) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  Deliver({{"EFT", "3.020"}, {"ESD", "1.0"}});
  ASSERT_TRUE(unit.StartSimInProcess("full")) << unit.Error();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(Shows("     Firmware Version of ESD is         \n        newer than UPL Version          \n"))
      << unit.Panel();
  EXPECT_EQ(Logged("] Slave Version of ESD is newer then UPL Version\n"), 1) << unit.ErrorLog();
  EXPECT_EQ(Logged("Slave Version of EFT"), 0) << "a delivered version of five characters is ignored";
  ASSERT_TRUE(unit.Sim()->Command("key F1"));
  EXPECT_TRUE(ShowsMainMenu()) << unit.Panel();
}
