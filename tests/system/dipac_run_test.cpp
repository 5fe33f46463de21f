// The AC voltage dip mode against the real controller and the simulated instrument: every parameter set and
// queried from a PC on the remote line, runs started with "STRT" that end on their own, by "STOP", by the
// emergency stop, the dip module's over-temperature and error and an EUT failure, a run started with RUN on
// the panel; for each the messages the dip module received, the protocol, EUT power and the LEDs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

class DipAcRun : public ::testing::Test {
 public:
  UnitRoot unit;
  RemotePc pc;

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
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
    EXPECT_TRUE(WaitFor([&] { return State().find("dips running=1") != std::string::npos; }, seconds(30)))
        << unit.BusLog() << unit.ActionLog();
    return from;
  }
  // Waits until the run's protocol is complete (its result table is in).
  bool RunEnded() {
    return WaitFor([&] { return Protocol().find("Stop time :") != std::string::npos; }, seconds(60));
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
      {"60", "Option 3.2", "25", "V|4|0|1|1|3100|1|0|0|0|2|0|0|2|1|0|0|0|0|0", "1|100"},  // 3.1 s at level 0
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
  Remote("TTM 6");  // long enough for each fault to come while the dips run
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

// "PFS-SRC" with three paths: each path's test description with the angles at its phase, its PFS outputs and
// taps on the coupling I/O module, its heading in the protocol; an EUT failure on the second path with
// "Stop RUN" ends that path and the third still runs. Then the emergency stop on the first path skips the rest.
TEST_F(DipAcRun, PfsPathsEachWithItsHeadingAndTaps) {
  Start();
  for (const char* c : {"TTM 2", "REP 1", "CTO PFS-SRC", "VNOM 0", "CL1N on", "COAL on", "CL23 on", "EUT Stop RUN"})
    Remote(c);
  const size_t from = StartRun();
  ASSERT_TRUE(WaitFor([&] { return Protocol().find("2. Coupling Dip to") != std::string::npos; }, seconds(30)));
  ASSERT_TRUE(unit.SimCommand("fault basis eutfail 1"));
  ASSERT_TRUE(WaitFor([&] { return Protocol().find("3. Coupling Dip to") != std::string::npos; }, seconds(30)))
      << unit.ErrorLog();
  ASSERT_TRUE(unit.SimCommand("fault basis eutfail 0"));
  ASSERT_TRUE(RunEnded()) << unit.ActionLog();
  std::vector<std::string> values;
  for (const std::string& s : DipSends(from))
    if (s.rfind("V|", 0) == 0) values.push_back(s);
  EXPECT_EQ(values, (std::vector<std::string>{"V|2|0|2|2|210|1|1|80|260|2|0|0|2|1|0|0|0|0|0",
                                              "V|2|0|2|2|210|1|1|80|260|2|0|0|2|1|0|0|0|0|0",
                                              "V|2|0|2|2|210|1|1|170|350|2|90|90|2|1|0|0|0|0|0"}));  // L2L3: +90
  std::vector<std::string> ecm;
  const auto lines = ReadLines(unit.At("sim/bus.log"));
  for (size_t i = from; i < lines.size(); ++i) {
    const size_t at = lines[i].find("ecm aaa#");
    if (at != std::string::npos) ecm.push_back(lines[i].substr(at + 8, 6));
  }
  // Each path: its PFS pattern, the taps off, the tap of level 0 and its group, then with 0x40; at the end the
  // outputs back and the taps off.
  EXPECT_EQ(ecm, (std::vector<std::string>{"06000E", "070000", "070021", "070061", "060038", "070000", "070021",
                                           "070061", "060023", "070000", "070022", "070062", "060040", "070000"}));
  const std::string page = Protocol();
  ExpectWholePage(page);
  const size_t one = page.find("1. Coupling Dip to: L1<"), two = page.find("2. Coupling Dip to: L1+L2+L3<"),
               three = page.find("3. Coupling Dip to: L2+L3<");
  ASSERT_NE(one, std::string::npos) << page;
  ASSERT_NE(two, std::string::npos) << page;
  ASSERT_NE(three, std::string::npos) << page;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_NE(page.find("EUT failed !!", two), std::string::npos);
  EXPECT_LT(page.find("EUT failed !!", two), three);
  EXPECT_EQ(Count(page, "Test End :"), 3);
  EXPECT_NE(page.find("Test FAILED"), std::string::npos);  // the result of the whole test

  // The emergency stop on the first path skips the other two.
  const size_t second = StartRun();
  ASSERT_TRUE(unit.SimCommand("fault basis estop 1"));
  ASSERT_TRUE(WaitFor([&] { return unit.ErrorLog().find("DIP AC Run: emergency") != std::string::npos; }, seconds(20)));
  ASSERT_TRUE(unit.SimCommand("fault basis estop 0"));
  ASSERT_TRUE(RunEnded()) << unit.ActionLog();
  int described = 0;
  for (const std::string& s : DipSends(second)) described += s.rfind("V|", 0) == 0;
  EXPECT_EQ(described, 1);
  EXPECT_EQ(Protocol().find("2. Coupling Dip to"), std::string::npos);
  EXPECT_NE(Protocol().find("Emergency stop activ"), std::string::npos);
  EXPECT_EQ(unit.Violations(), "");
}

// Manual trigger: the run waits for TRIG with the TRIG LED on; "IT" from the PC triggers one dip; the queries
// during the run answer from it ("ST" always "B", "LV" the level).
TEST_F(DipAcRun, ManualTriggerFromThePc) {
  Start();
  Remote("TRIG man");
  const size_t from = StartRun();
  auto trigLed = [&] {
    const auto panel = ReadLines(unit.At("sim/panel.txt"));
    return panel.size() >= 9 && panel[8].size() > 6 ? panel[8][6] : '?';
  };
  ASSERT_TRUE(WaitFor([&] { return trigLed() == '1'; }, seconds(10))) << unit.Panel();
  std::string answer;
  ASSERT_TRUE(pc.Ask("ST?", &answer));
  EXPECT_EQ(answer, "B");
  ASSERT_TRUE(pc.Ask("LV?", &answer));
  EXPECT_EQ(answer, "70");
  ASSERT_TRUE(pc.Send("IT"));
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& s : DipSends(from))
      if (s == "T") return true;
    return false;
  }, seconds(10))) << unit.BusLog();
  // One repetition (1 s, the minimum with "man") later it waits again.
  ASSERT_TRUE(WaitFor([&] { return trigLed() == '1'; }, seconds(10))) << unit.Panel();
  Remote("STOP");
  ASSERT_TRUE(RunEnded()) << unit.ActionLog();
  const auto sends = RunSends(from);
  ASSERT_GE(sends.size(), 2u);
  EXPECT_EQ(sends[1], "V|2|70|1|29999|210|1|1|80|260|2|0|0|2|2|0|0|0|0|0");  // the longest test time, 1 s
  EXPECT_NE(State().find("dips=1"), std::string::npos) << State();
  EXPECT_EQ(trigLed(), '0');
  EXPECT_EQ(unit.Violations(), "");
}

const std::string GOLDEN = NEB_SOURCE_DIR "/tests/system/dipac_run_golden.txt";
const std::string GOLDEN_HEAD =
    "# Golden running and result screens of an AC dip run on the simulated panel (dipac_run_test.cpp): the\n"
    "# eight lines between bars, bytes outside 0x20 to 0x7E (and '{') as {XX}, the top text, the running\n"
    "# time and measured values and the result's seconds masked with '~'.\n";

// The panel's eight lines as the golden file keeps them: line 1 after the title (the rotating top text), the
// running screen's time line and measured values and the result screen's seconds masked with '~'.
std::vector<std::string> Screen(const UnitRoot& unit, bool running) {
  std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  lines.resize(8);
  for (std::string& l : lines) l.resize(40, ' ');
  lines[0].replace(20, 20, std::string(20, '~'));
  if (running) {
    lines[5].replace(0, 27, std::string(27, '~'));
    lines[2].replace(12, 7, std::string(7, '~'));                                 // the EUT current
    for (int l : {3, 4}) lines[l].replace(7, 12, std::string(12, '~'));           // the inputs' voltage and frequency
  } else {
    lines[4].replace(23, 6, std::string(6, '~'));
  }
  for (std::string& l : lines) l = PanelEscaped(l);
  return lines;
}

void CompareWithGolden(const std::string& name, const std::vector<std::string>& screen) {
  std::string why;
  EXPECT_TRUE(MatchesGoldenScreen(GOLDEN, GOLDEN_HEAD, name, screen, &why)) << why;
}

// From the panel: the mode chosen in the main menu, RUN starts the test, the running screen; F4 (with
// "Stop RUN") ends it, the end's pop-up left with F1 for the result screen, F1 again to the first menu.
void PanelRun(DipAcRun* t, UnitRoot& unit, const std::string& language) {
  for (const char* c : {"TTM 60", "REP 1", "VNOM 70", "EUT Stop RUN", "GTL"}) t->Remote(c);
  auto title = [&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  // The test list of the main menu: its line of the AC dips (the list as last sent to the panel) chooses the
  // mode.
  // The list is whole once the extensions found by polling are in it (the full unit's ESD module among them).
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(title()) && unit.BusLog().find("[0A]-ESD") != std::string::npos; },
                      seconds(30)))
      << unit.Panel();
  int line = 0, dipLine = 0;
  for (const std::string& l : ReadLines(unit.At("sim/bus.log"))) {
    const size_t at = l.find("> 40 SEND c[0A]1[0A]18[0A]3[0A]-");
    if (at == std::string::npos) continue;
    ++line;
    if (l.find("-EFT", at) != std::string::npos) line = 1;  // a new list starts with the first mode
    if (l.find("-DIP AC", at) != std::string::npos) dipLine = line;
  }
  ASSERT_TRUE(unit.SimCommand("edit 1 " + std::to_string(dipLine)));
  ASSERT_TRUE(WaitFor([&] { return title().find("DIP Main 1/4") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  std::remove(unit.At("yaffs/home/ext/www/protocols/last_protocol.html").c_str());
  const size_t from = t->BusLines();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return t->State().find("dips running=1") != std::string::npos; }, seconds(20)))
      << unit.Panel() << t->State();
  std::vector<std::string> running;
  WaitFor([&] {
    running = Screen(unit, true);
    return running[7].find("o.k.") != std::string::npos && running[2].find("70%") != std::string::npos;
  }, seconds(10));
  EXPECT_NE(title().find("DIP Running"), std::string::npos) << unit.Panel();
  CompareWithGolden(language + " running", running);

  ASSERT_TRUE(unit.SimCommand("key F4"));
  ASSERT_TRUE(t->RunEnded()) << unit.ActionLog();
  const std::string page = t->Protocol();
  EXPECT_NE(page.find("EUT failed !!"), std::string::npos) << page;
  EXPECT_NE(page.find("Test FAILED"), std::string::npos) << page;
  EXPECT_GE(t->RunSends(from).size(), 4u);
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return Screen(unit, false)[2].find("Values when FAILED") != std::string::npos; },
                      seconds(20)))
      << "the result screen after the end's pop-up\n" << unit.Panel();
  CompareWithGolden(language + " result", Screen(unit, false));
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return title().find("DIP Main 1/4") != std::string::npos; }, seconds(10))) << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
}

TEST_F(DipAcRun, FromThePanelInEnglish) {
  Start();
  PanelRun(this, unit, "English");
}

TEST_F(DipAcRun, FromThePanelInGerman) {
  ASSERT_TRUE(SaveGermanAsLanguage(unit));
  Start();
  PanelRun(this, unit, "German");
}

}  // namespace
