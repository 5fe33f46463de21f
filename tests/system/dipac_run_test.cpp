// The AC voltage dip mode against the real controller and the simulated instrument: every parameter set and
// queried from a PC on the remote line, runs started with "STRT" that end on their own, by "STOP", by the
// emergency stop, the dip module's over-temperature and error and an EUT failure, a run started with RUN on
// the panel; for each the messages the dip module received, the protocol, EUT power and the LEDs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

class DipAcRun : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitUntilAnswering(seconds(30))) << unit.ControllerOutput() << unit.ErrorLog();
    Remote("REN");
    Remote("TST dipac");
  }

  void Remote(const std::string& command, const std::string& result = "0") {
    ASSERT_TRUE(pc.Send(command));
    ASSERT_EQ(pc.LastResult(), result) << command;
  }

  // The dip module's SENDs of a run: from the hand-over of EUT power ("W" with the input) before its first
  // test description, line feeds as "|".
  std::vector<std::string> RunSends(size_t from) const {
    std::vector<std::string> all = DipSends(from);
    size_t v = 0;
    while (v < all.size() && all[v].rfind("V|", 0) != 0) ++v;
    if (v > 0 && all[v - 1].rfind("W|", 0) == 0) --v;
    return std::vector<std::string>(all.begin() + static_cast<long>(v), all.end());
  }
  // The dip module's SENDs since the bus log had `from` lines, line feeds as "|".
  std::vector<std::string> DipSends(size_t from = 0) const {
    std::vector<std::string> sends;
    const auto lines = ReadLines(unit.At("sim/bus.log"));
    for (size_t i = from; i < lines.size(); ++i) {
      const size_t at = lines[i].find(" > 30 SEND ");
      if (at == std::string::npos) continue;
      std::string p = lines[i].substr(at + 11);
      for (size_t k; (k = p.find("[0A]")) != std::string::npos;) p.replace(k, 4, "|");
      sends.push_back(p);
    }
    return sends;
  }
  size_t BusLines() const { return ReadLines(unit.At("sim/bus.log")).size(); }
  std::string Protocol() const { return ReadFile(unit.At("yaffs/home/ext/www/protocols/last_protocol.html")); }
  std::string State() const { return ReadFile(unit.At("sim/state.txt")); }

  // Starts a run with "STRT", waits until the dip module runs its dips; the bus log's lines before it.
  size_t StartRun() {
    std::remove(unit.At("yaffs/home/ext/www/protocols/last_protocol.html").c_str());
    const size_t from = BusLines();
    EXPECT_TRUE(pc.Send("STRT"));
    EXPECT_TRUE(WaitFor([&] { return State().find("dips running=1") != std::string::npos; }, seconds(20)))
        << unit.BusLog() << unit.ActionLog();
    return from;
  }
  // Waits until the run's protocol is complete (its result table is in).
  bool RunEnded() {
    return WaitFor([&] { return Protocol().find("Stop time :") != std::string::npos; }, seconds(40));
  }
  static int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
  void ExpectWholePage(const std::string& page) {
    EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;
    EXPECT_EQ(Count(page, "Test Results :"), 1) << page;
    EXPECT_EQ(Count(page, "</HTML>"), 1) << page;
  }
};

TEST_F(DipAcRun, EveryParameterSetAndQueried) {
  Start();
  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"VNOM 40", "0", "VNOM", "40"},
      {"VNOM 150", "0", "VNOM", "110"},
      {"TTM 5", "0", "TTM", "5"},
      {"TTM 0", "0", "TTM", "1"},
      {"NBR 300", "0", "NBR", "300"},
      {"NBR 40000", "0", "NBR", "29999"},
      {"REP 2", "0", "REP", "2"},
      {"REP 0", "0", "REP", "1"},
      {"D1B 90", "0", "D1B", "90"},
      {"D1E 400", "0", "D1E", "360"},
      {"MO < 1 Period", "0", "MO", "< 1 Period"},
      {"D2S on", "0", "D2S", "on"},
      {"D2B 120", "0", "D2B", "120"},
      {"D2E 300", "0", "D2E", "300"},
      {"MO sideways", "3", "MO", "< 1 Period"},
      {"MO Option 3.2", "0", "VNOM", "0"},        // "Option 3.2" is at level 0
      {"RAK V", "0", "RAK", "No Ramp"},           // and has no ramp
      {"MO > 1 Period", "0", "MO", "> 1 Period"},
      {"VNOM 70", "0", "VNOM", "70"},
      {"TRIG man", "0", "TRIG", "man"},
      {"TRIG auto", "0", "TRIG", "auto"},
      {"MD on", "0", "MD", "on"},
      {"CTO PFS-SRC", "0", "VNOM", "70"},
      {"VNOM 55", "0", "VNOM", "40"},             // the PFS source's taps: 0, 40, 70, 80
      {"VNOM 85", "0", "VNOM", "80"},
      {"CTO PFS", "0", "VNOM", "0"},
      {"CL1N on", "0", "CL1N", "on"},
      {"CL2N on", "0", "CL2N", "on"},
      {"CL3N on", "0", "CL3N", "on"},
      {"COAL off", "0", "COAL", "off"},
      {"CL12 on", "0", "CL12", "on"},
      {"CL23 on", "0", "CL23", "on"},
      {"CL13 on", "0", "CL13", "on"},
      {"CTO EUT-Power", "0", "CTO", "EUT-Power"},
      {"RAK d", "0", "RAK", "Duration"},
      {"RAST 300", "0", "RAST", "300"},
      {"RASP 500", "0", "RASP", "500"},
      {"RASE 20", "0", "RASE", "20"},
      {"RACA 7", "0", "RACA", "7"},
      {"RACA 100", "0", "RACA", "99"},
      {"RAK v", "0", "RAST", "50"},               // the level ramp keeps its own values
      {"RAK N", "0", "RAK", "No Ramp"},
      {"RAST 45", "0", "RAST", "45"},             // the angle ramp's
      {"RASE 0", "0", "RASE", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(pc.Send(c.command));
    EXPECT_EQ(pc.LastResult(), c.result);
    std::string got;
    ASSERT_TRUE(pc.Ask(std::string(c.query) + "?", &got)) << "no answer to " << c.query;
    EXPECT_EQ(got, c.answer) << c.query;
  }
  EXPECT_EQ(unit.Violations(), "");
}

// At 50 Hz: a run that ends on its own, then one stopped by "STOP", each with its protocol; the dip module
// got exactly the test description, the start with its pause and the stop.
TEST_F(DipAcRun, StrtRunsToTheEndAndStopAborts) {
  Start();
  Remote("TTM 2");
  Remote("REP 1");
  Remote("PON 1");
  size_t from = StartRun();
  ASSERT_TRUE(RunEnded()) << unit.ActionLog() << unit.BusLog();
  // The dip module takes EUT power on input 1; 210 ms are 21 ticks of the repetition's 100: a pause of 79.
  const auto sends = RunSends(from);
  ASSERT_GE(sends.size(), 5u) << unit.BusLog();
  EXPECT_EQ(std::vector<std::string>(sends.begin(), sends.begin() + 5),
            (std::vector<std::string>{"W|1", "V|2|70|1|2|210|1|1|80|260|2|0|0|2|1|0|0|0|0|0", "1|79", "0", "W|N"}))
      << unit.BusLog();
  const std::string bus = ReadFile(unit.At("sim/bus.log"));
  EXPECT_NE(bus.find("A0 SEND M[0A]1"), std::string::npos);
  EXPECT_NE(bus.find("A0 SEND V[0A]1[0A]3[0A]4[0A]161[0A]150[0A]0"), std::string::npos);  // the variac at 70 % of 230 V
  EXPECT_NE(bus.find("A0 SEND M[0A]0"), std::string::npos);
  std::string page = Protocol();
  ExpectWholePage(page);
  for (const char* text : {"Mode : More than 1 Period", "Syncro Begin : 80", "Duration : 210ms", "DIP AC(Interrupt)",
                           "Level : 70%", "Nominal : 230V", "Trigger : auto", "Repetition : 1s", "Test time : 2s",
                           "Test-Time :", "1. Coupling Dip to: L+N", "Test End :", "Test Completed", "dipac.jpg"})
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  EXPECT_NE(State().find("connection=1 mode=2"), std::string::npos) << State();

  from = StartRun();
  Remote("STOP");
  ASSERT_TRUE(RunEnded()) << unit.ActionLog();
  page = Protocol();
  ExpectWholePage(page);
  EXPECT_NE(page.find("Test aborted"), std::string::npos) << page;
  const auto stopped = RunSends(from);
  ASSERT_GE(stopped.size(), 4u);
  EXPECT_EQ(stopped[2], "1|79");
  EXPECT_EQ(stopped[3], "0");
  EXPECT_EQ(unit.Violations(), "");
}

// The pause of the start message by mains frequency and dip kind: 100 ticks of repetition less the dip's.
TEST_F(DipAcRun, DurationsAtFiftyAndSixtyHertz) {
  Start();
  Remote("TTM 1");
  Remote("REP 1");
  Remote("VNOM 0");
  struct Case { const char* hertz; const char* mode; const char* duration; const char* values; const char* start; };
  const Case cases[] = {
      {"50", "< 1 Period", "5", "V|1|0|1|1|5|1|1|80|260|2|100|280|2|1|0|0|0|0|0", "1|90"},
      {"60", "< 1 Period", "5", "V|1|0|1|1|5|1|1|80|260|2|100|280|2|1|0|0|0|0|0", "1|95"},  // 100 / 60: 1 tick a period
      {"60", "> 1 Period", "25", "V|2|0|1|1|25|1|1|80|260|2|0|0|2|1|0|0|0|0|0", "1|98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hertz) + " " + c.mode);
    ASSERT_TRUE(unit.SimCommand(std::string("set basis in1f ") + c.hertz));
    ASSERT_TRUE(unit.SimCommand(std::string("set basis varinf ") + c.hertz));
    Remote(std::string("MO ") + c.mode);
    Remote(std::string("NBR ") + c.duration);
    const size_t from = StartRun();
    ASSERT_TRUE(RunEnded()) << unit.ActionLog();
    const auto sends = RunSends(from);
    ASSERT_GE(sends.size(), 3u) << unit.BusLog();
    EXPECT_EQ(sends[1], c.values);
    EXPECT_EQ(sends[2], c.start);
    EXPECT_NE(Protocol().find("Test Completed"), std::string::npos);
  }
  EXPECT_EQ(unit.Violations(), "");
}

// Each end of a run while the dips run: its protocol end row, EUT power and the LEDs after it.
TEST_F(DipAcRun, EachEndLeavesItsProtocolAndPower) {
  Start();
  Remote("TTM 3");
  Remote("REP 1");
  struct Case { const char* fault; const char* clear; const char* endRow; bool powerOn; const char* log; };
  const Case cases[] = {
      {"fault basis eutfail 1", "fault basis eutfail 0", "EUT failed !! ", true, "Test FAILED"},
      {"set dip status 9", "set dip status 0", "Generator Malfunction", false, "DIP AC Run Error 1 57"},
      {"set dip state E", "set dip state 0", "Generator Malfunction", false, "DIP AC Run Error 2"},
      {"fault basis estop 1", "fault basis estop 0", "Emergency stop activ", false, "DIP AC Run: emergency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Remote("PON 1");
    StartRun();
    ASSERT_TRUE(unit.SimCommand(c.fault));
    if (std::string(c.fault).find("estop") != std::string::npos) {
      ASSERT_TRUE(WaitFor([&] { return unit.ErrorLog().find(c.log) != std::string::npos; }, seconds(20))) << unit.ErrorLog();
      ASSERT_TRUE(unit.SimCommand(c.clear));
      ASSERT_TRUE(RunEnded()) << unit.ActionLog();
    } else {
      ASSERT_TRUE(RunEnded()) << unit.ActionLog();
      ASSERT_TRUE(unit.SimCommand(c.clear));
    }
    const std::string page = Protocol();
    ExpectWholePage(page);
    EXPECT_NE(page.find(c.endRow), std::string::npos) << page;
    if (std::string(c.log).rfind("DIP", 0) == 0) {
      EXPECT_NE(unit.ErrorLog().find(c.log), std::string::npos) << unit.ErrorLog();
    }
    // EUT power as the basis relays give it once the switching is back with the basis module.
    const std::string relays = c.powerOn ? "connection=1 mode=2" : "connection=0";
    EXPECT_TRUE(WaitFor([&] { return State().find(relays) != std::string::npos; }, seconds(10)))
        << State() << unit.ErrorLog();
    const auto panel = ReadLines(unit.At("sim/panel.txt"));
    ASSERT_GE(panel.size(), 9u);
    EXPECT_EQ(panel[8][6], '0') << "TRIG LED";
    EXPECT_EQ(panel[8][8], '0') << "PWR2 LED";
  }
  EXPECT_EQ(unit.Violations(), "");
}

// From the panel: the mode's menu, RUN starts the test, its end pop-up, F1 back to the first menu.
TEST_F(DipAcRun, RunFromThePanel) {
  Start();
  Remote("TTM 1");
  Remote("REP 1");
  Remote("GTL");
  auto title = [&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  // The test list of the main menu: the third line is the AC dips, F6 opens its first menu.
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(title()); }, seconds(10))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("cursor 3"));
  ASSERT_TRUE(unit.SimCommand("key F6"));
  ASSERT_TRUE(WaitFor([&] { return title().find("DIP Main 1/4") != std::string::npos; }, seconds(10))) << unit.Panel();
  std::remove(unit.At("yaffs/home/ext/www/protocols/last_protocol.html").c_str());
  const size_t from = BusLines();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return title().find("DIP Running") != std::string::npos; }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(RunEnded()) << unit.ActionLog();
  EXPECT_GE(RunSends(from).size(), 3u);
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return title().find("DIP Main 1/4") != std::string::npos; }, seconds(10))) << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
}

}  // namespace
