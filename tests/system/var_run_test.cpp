// Voltage variation runs against the real controller and the simulated instrument, driven as a PC and an
// operator drive them: a run started with "STRT" that completes on its own with short times, one stopped with
// "STOP", each other way a run ends (EUT failed, variac regulation error, emergency stop, an error phase of the
// basis module) with EUT power where it must be afterwards, and the protocol of each, parsed; from the panel the
// not-ready screen with its proposed times, corrected there and started with F6.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/system/pc_unit.h"
#include "tests/unit/execution/tag_balance.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class VarRun : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void SetUp() override {
    ASSERT_TRUE(StartUnitForPc(unit, pc));
    // Input 1 from the mains, input 2 the internal variac, EUT power switched by hand (the run's own), and an
    // EUT failure stops the run. Two short cycles in "Adjust": tn 1 s, td, ts and ti 25 periods at 50 Hz.
    for (const char* line : {"REN", "TST var", "PO1 Main", "PO2 Variac", "VAS Internal", "POA off", "EUT Stop RUN",
                             "VAMD Adjust", "VNOM 230", "VAL 70", "VATN 1", "VATD 25", "VATS 25", "VATI 25", "NBR 2"}) {
      ASSERT_TRUE(pc.Send(line));
      ASSERT_EQ(pc.LastResult(), "0") << line;
    }
  }
  void TearDown() override {
    EXPECT_EQ(unit.Violations(), "");
    unit.Stop();
  }

  std::string State() const { return ReadFile(unit.At("sim/state.txt")); }
  // "ST?" during a run: "R" while it runs.
  bool Running() {
    std::string st;
    return pc.Ask("ST?", &st) && st == "R";
  }
  // Starts a run and waits until its cycles play; true once they do.
  bool StartAndWaitCycles() {
    if (!pc.Send("STRT")) return false;
    return WaitFor([&] { return State().find("variation playing phase=3") != std::string::npos; }, seconds(10));
  }
  // Waits for the run's end: the protocol kept under its dated name; returns that page.
  std::string EndedProtocol(size_t before) {
    std::string page;
    WaitFor(
        [&] {
          const std::vector<std::string> names = Protocols();
          if (names.size() <= before) return false;
          page = ReadFile(unit.At("yaffs/home/ext/www/protocols/" + names.back()));
          return page.find("</HTML>") != std::string::npos;
        },
        seconds(30));
    return page;
  }
  std::vector<std::string> Protocols() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(unit.At("yaffs/home/ext/www/protocols").c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("var_", 0) == 0) names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The EUT power input once the run has ended ("PON?" in remote mode): 0 off, 1 or 2.
  std::string EutPowerAfterTheRun() {
    if (!WaitFor([&] { return !Running(); }, seconds(20))) return "still running";
    std::string on;
    if (!pc.Send("REN") || !pc.Ask("PON?", &on)) return "no answer";
    return on;
  }
};

// The text of each cell of the page's rows, in order (a cell is a FONT element).
std::vector<std::string> Cells(const std::string& page) {
  std::vector<std::string> cells;
  for (size_t at = page.find("<FONT"); at != std::string::npos; at = page.find("<FONT", at + 1)) {
    const size_t open = page.find('>', at);
    const size_t close = page.find("</FONT>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    cells.push_back(page.substr(open + 1, close - open - 1));
  }
  return cells;
}

bool HasRun(const std::vector<std::string>& cells, const std::vector<std::string>& run) {
  return std::search(cells.begin(), cells.end(), run.begin(), run.end()) != cells.end();
}

TEST_F(VarRun, CompletedAndStoppedFromThePc) {
  // Completed on its own: two cycles of 2.5 s.
  size_t before = Protocols().size();
  ASSERT_TRUE(StartAndWaitCycles()) << State() << unit.ErrorLog();
  EXPECT_TRUE(Running());
  std::string page = EndedProtocol(before);
  ASSERT_NE(page, "") << unit.ErrorLog();
  std::vector<std::string> cells = Cells(page);
  for (const char* text : {"Test setup :", "Mode : Adjust", "Cycle Number : 2", "Nominal : 230V", "Level : 70%",
                           "Frequency : 50Hz", "VAR (Variation)", "Time / cycle : 2500ms", "tn : 1s", "td : 25Per",
                           "ts : 25Per", "ti : 25Per"})
    EXPECT_NE(std::find(cells.begin(), cells.end(), text), cells.end()) << text;
  EXPECT_TRUE(HasRun(cells, {"Cycle-Time :", "2500ms"}));
  EXPECT_TRUE(HasRun(cells, {"Comments", "Time", "Voltage", "Cycle Number"}));
  EXPECT_TRUE(HasRun(cells, {"Test End", "-", "Result :", "Test Completed"}));
  EXPECT_NE(page.find("color=\"green\" size=\"2\">Test Completed"), std::string::npos);
  EXPECT_NE(page.find("src=\"../logos/var.jpg\""), std::string::npos);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), "Test Results :"), 1);
  EXPECT_EQ(TagBalance(page), "");
  // The plan went to the basis module once, as the settings say.
  const std::string bus = unit.BusLog();
  EXPECT_NE(bus.find("SEND v[0A]230[0A]70[0A]2[0A]1[0A]25[0A]25[0A]25[0A]2[0A]1[0A]0"), std::string::npos);
  EXPECT_EQ(EutPowerAfterTheRun(), "2") << "back on the variac after the test";

  // Stopped by the PC while it plays.
  ASSERT_TRUE(pc.Send("NBR 50"));
  before = Protocols().size();
  ASSERT_TRUE(StartAndWaitCycles()) << State();
  ASSERT_TRUE(pc.Send("STOP"));
  page = EndedProtocol(before);
  cells = Cells(page);
  EXPECT_TRUE(HasRun(cells, {"Test End", "-", "Result :", "Test aborted"})) << page;
  EXPECT_NE(page.find("Test Aborted"), std::string::npos);
  EXPECT_NE(State().find("variation idle"), std::string::npos) << "the variation was stopped";
  EXPECT_EQ(EutPowerAfterTheRun(), "2");
}

TEST_F(VarRun, EachEndWithEutPowerAfterIt) {
  struct Case {
    const char* name;
    const char* mode;
    std::vector<const char*> actions;  // sim control lines while the cycles play
    const char* release;   // after the end
    const char* result;    // the end row's text
    int power;             // EUT power after the end
    const char* log;
    bool inputLeds = false;  // "Abrupt": the PWR1 LED lit for tn, then the PWR2 LED
  } cases[] = {
      // The panel's keys count once RUN has taken the unit back to local mode (the run goes on).
      {"EUT failed", "Adjust", {"key RUN", "key F4"}, nullptr, "EUT failed !! ", 2, nullptr},
      {"external EUT failure", "Abrupt", {"fault basis eutfail 1"}, "fault basis eutfail 0", "EUT failed !! ", 1,
       nullptr},
      {"variac regulation error", "Adjust", {"fault basis variac 1"}, "fault basis variac 0", "Generator Malfunction", 0,
       "VAR Run: Variac regulation error"},
      {"phase 13", "Abrupt", {"set basis varerror 13"}, nullptr, "Generator Malfunction", 0, "VAR Run Error 4: 13"},
      {"emergency stop", "Adjust", {"fault basis estop 1"}, "fault basis estop 0", "Emergency stop activ", 0,
       "VAR Run: emergency"},
      {"aborted by RUN", "Abrupt", {"key RUN", "key RUN"}, nullptr, "Test aborted", 1, nullptr, true},
  };
  ASSERT_TRUE(pc.Send("NBR 50"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pc.Send(std::string("VAMD ") + c.mode));
    if (std::string(c.mode) == "Abrupt") {
      ASSERT_TRUE(pc.Send("VATN 2"));
    }
    const size_t before = Protocols().size();
    const size_t busBefore = unit.BusLog().size();
    ASSERT_TRUE(StartAndWaitCycles()) << State();
    if (c.inputLeds) {
      auto leds = [&](const char* p1, const char* p2) {
        return WaitFor(
            [&] {
              const std::string panel = ReadFile(unit.At("sim/panel.utf8.txt"));
              return panel.find(p1) != std::string::npos && panel.find(p2) != std::string::npos;
            },
            seconds(5));
      };
      EXPECT_TRUE(leds(" P1=on ", " P2=off ")) << ReadFile(unit.At("sim/panel.utf8.txt"));
      EXPECT_TRUE(leds(" P1=off ", " P2=on ")) << ReadFile(unit.At("sim/panel.utf8.txt"));
    }
    for (const char* line : c.actions) ASSERT_TRUE(unit.SimCommand(line));
    const std::string page = EndedProtocol(before);
    if (c.release) {
      ASSERT_TRUE(unit.SimCommand(c.release));
    }
    const std::vector<std::string> cells = Cells(page);
    EXPECT_EQ(TagBalance(page), "");
    EXPECT_TRUE(HasRun(cells, {"Test End", "-", "Result :", c.result})) << page;
    EXPECT_NE(page.find(std::string("color=\"red\" size=\"2\">") + c.result), std::string::npos);
    if (std::string(c.result) == "EUT failed !! ") {
      EXPECT_TRUE(HasRun(cells, {"EUT failed !!"})) << page;
    }
    EXPECT_EQ(EutPowerAfterTheRun(), std::to_string(c.power));
    // "Abrupt" hands the switching to the dip module for the run: dip mode 1 before the plan, 0 at the end.
    const std::string bus = unit.BusLog().substr(busBefore);
    const size_t plan = bus.find("> A0 SEND v[0A]");
    ASSERT_NE(plan, std::string::npos);
    const size_t dipOn = bus.rfind("> A0 SEND M[0A]1", plan);
    EXPECT_EQ(dipOn != std::string::npos, std::string(c.mode) == "Abrupt");
    EXPECT_NE(bus.find("> A0 SEND M[0A]0", plan), std::string::npos);
    if (c.log) {
      EXPECT_NE(unit.ErrorLog().find(c.log), std::string::npos) << unit.ErrorLog();
    }
  }
}

// The operator's way: the not-ready screens name what is wrong and propose what would do; corrected there, F6
// starts the run.
TEST_F(VarRun, NotReadyScreensOnThePanelAndARunStartedThere) {
  for (const char* line : {"VNOM 260", "VAL 0", "NBR 1", "GTL"}) ASSERT_TRUE(pc.Send(line)) << line;
  auto shows = [&](const std::string& text) {
    return WaitFor([&] { return ReadFile(unit.At("sim/panel.utf8.txt")).find(text) != std::string::npos; }, seconds(10));
  };
  auto screen = [&] { return ReadFile(unit.At("sim/panel.utf8.txt")); };
  ASSERT_TRUE(shows("choose a test")) << screen();
  ASSERT_TRUE(unit.SimCommand("key F6"));  // the test mode at the cursor: the variation
  ASSERT_TRUE(shows("Variation Main")) << screen();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(shows("Voltage limits (110% PWR1):   253V")) << screen();
  EXPECT_TRUE(shows("PWR1:230V  Nominal:260V  Level:0V")) << screen();
  ASSERT_TRUE(unit.SimCommand("edit 602 230"));
  ASSERT_TRUE(shows("Voltage limits are good.")) << screen();
  EXPECT_TRUE(shows("Please select F6/RUN.")) << screen();
  ASSERT_TRUE(unit.SimCommand("key F6"));
  // Level 0 % of 230 V: the internal variac needs 34 periods each way; ti 25 and td 25 would give 28 %.
  ASSERT_TRUE(shows("Please adjust period (Variac).")) << screen();
  EXPECT_TRUE(shows("Minimum 34per or 28%.")) << screen();
  ASSERT_TRUE(unit.SimCommand("edit 607 40"));
  ASSERT_TRUE(shows("Ti (up)   : 40Per")) << screen();
  EXPECT_TRUE(shows("Minimum 34per or 28%.")) << "td is still short";
  ASSERT_TRUE(unit.SimCommand("edit 604 34"));
  ASSERT_TRUE(shows("Period limits are good.")) << screen();
  EXPECT_TRUE(Protocols().empty()) << "a refused run writes no protocol";

  ASSERT_TRUE(unit.SimCommand("key F6"));
  ASSERT_TRUE(shows("Variation Running")) << screen();
  const std::string page = EndedProtocol(0);
  EXPECT_TRUE(HasRun(Cells(page), {"Test End", "-", "Result :", "Test Completed"})) << page;
  EXPECT_NE(unit.BusLog().find("SEND v[0A]230[0A]0[0A]2[0A]1[0A]34[0A]25[0A]40[0A]1[0A]1[0A]0"), std::string::npos);
}

}  // namespace
