// EFT/burst runs against the real controller and the simulated instrument: started from the PC with "STRT",
// watched with the run's queries, stopped with "STOP", and one completed on its own; from the panel with
// RUN and a live change of the peak voltage; and each ending the module, the basis module and the operator
// can bring about. Each run's protocol is parsed: set-up, paths, rows and result as set; the module got
// exactly the parameter messages of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/system/mode_run.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The parameter messages the module received, as the bus log shows them.
std::vector<std::string> ParameterMessages(const std::string& busLog) {
  std::vector<std::string> out;
  for (size_t at = busLog.find("90 SEND V[0A]"); at != std::string::npos; at = busLog.find("90 SEND V[0A]", at + 1)) {
    const size_t end = busLog.find_first_of(" \n", at + 13);
    out.push_back(busLog.substr(at + 8, end - at - 8));
  }
  return out;
}

class EftRun : public ModeRunTest {
 public:
  EftRun() : ModeRunTest("eft") {}
};

TEST_F(EftRun, FromThePcStoppedAndThenCompletedOnItsOwn) {
  Start();
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "POL neg", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "ESF 5.0", "EBD 15", "REP 300", "MD off", "CTO EUT-Power", "CL on", "CN off", "CP off",
                        "CLN off", "CLP off", "CNP off", "CLNP on"})
    Remote(c);
  std::set<std::string> before = Protocols();
  Remote("STRT");
  ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "R"; }, seconds(20))) << unit.ControllerOutput();
  EXPECT_EQ(Ask("LC?"), "L");
  EXPECT_EQ(Ask("LS?"), "0");
  EXPECT_EQ(Ask("LN?"), "0");
  EXPECT_EQ(Ask("LV?"), "0");
  EXPECT_EQ(Ask("M?"), "0");
  ASSERT_TRUE(pc.Send("STOP"));
  std::string page = NextProtocol(before);
  ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "S"; }, seconds(10)));
  ExpectInOrder(page, {"Test setup :", "V-peak : 1000V", "Polarity : neg", "Trigger : auto", "Syncro : off",
                       "EFT (Burst)", "Spike Frequency : 5.0kHz", "Burst duration : 15.00ms", "Repetition : 300ms",
                       "Random Spikes : off", "Coupling : EUT-Power", "Ramp kind : No ramp", "Test Results :",
                       "Test Aborted", "Test-Time :", "60s", "Actions", "Syncro Deg.", "1. Coupling EFT to: L<",
                       "Test End :", "Test aborted", "</HTML>"});
  EXPECT_EQ(Count(page, "Coupling EFT to:"), 1u) << "the stop ended the run in its first path";

  // The second run completes its two paths on its own.
  Drain();
  Remote("TTM 2");
  before = Protocols();
  Remote("STRT");
  page = NextProtocol(before);
  ExpectInOrder(page, {"Test Results :", "Test Completed", "1. Coupling EFT to: L<", "Test End :", "2s",
                       "Test Completed", "2. Coupling EFT to: L+N+PE<", "Test End :", "Test Completed", "</HTML>"});
  EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;

  // Exactly the parameter messages of the settings: one per path start.
  const std::vector<std::string> expected = {
      "V[0A]1000[0A]2[0A]2[0A]60[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
      "V[0A]1000[0A]2[0A]2[0A]2[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
      "V[0A]1000[0A]2[0A]8[0A]2[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
  };
  EXPECT_EQ(ParameterMessages(unit.BusLog()), expected);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The LEDs of the panel after a run: the EFT LED on (no longer blinking), TRIG and the coupling LEDs off.
void ExpectLedsAfterRun(const UnitRoot& unit) {
  auto leds = [&] {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.size() >= 9 ? lines[8] : std::string();
  };
  auto settled = [](const std::string& l) { return l.size() == 17 && l[4] == '1' && l[6] == '0' && l.substr(9, 3) == "000"; };
  EXPECT_TRUE(WaitFor([&] { return settled(leds()); }, seconds(10))) << leds() << "\n" << unit.Panel();
}


TEST_F(EftRun, EachEndingFromTheModuleTheBasisAndTheEut) {
  Start();
  for (const char* c : {"REN", "TST eft", "VNOM 2000", "POL pos", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "CIO on", "EUT Stop RUN", "PON 1"})
    Remote(c);
  struct Case {
    const char* name;
    const char* fault;    // the simulator line that brings the ending about
    const char* release;  // and the one that takes it back
    std::vector<std::string> pieces;  // in the protocol, in this order
    bool powerOnAfter;
  } cases[] = {
      {"EUT failed by the external input", "fault basis eutfail 1", "fault basis eutfail 0",
       {"Test FAILED", "1. Coupling EFT to: Impulse-Out", "EUT failed !!", "+2000V", "Test End :", "EUT failed !! ",
        "</HTML>"},
       true},
      {"generator malfunction", "set eft error 4", "set eft error 0",
       {"Test Malfunction", "1. Coupling EFT to: Impulse-Out", "Test End :", "Generator Malfunction", "</HTML>"}, true},
      {"emergency stop", "fault basis estop 1", "fault basis estop 0",
       {"Test Results :", ">-</FONT>", "1. Coupling EFT to: Impulse-Out", "Test End :", "Emergency stop activ",
        "</HTML>"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!EutPowerOn()) Remote("PON 1");
    const std::set<std::string> before = Protocols();
    Drain();
    Remote("STRT");
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "R"; }, seconds(20))) << unit.ControllerOutput();
    ASSERT_TRUE(unit.SimCommand(c.fault));
    const std::string page = NextProtocol(before);
    ASSERT_TRUE(unit.SimCommand(c.release));
    ExpectInOrder(page, c.pieces);
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "S"; }, seconds(20)));
    EXPECT_EQ(EutPowerOn(), c.powerOnAfter) << ReadFile(unit.At("sim/state.txt"));
    ExpectLedsAfterRun(unit);
  }
  EXPECT_NE(unit.ErrorLog().find("EFT Run Error 4 4"), std::string::npos) << unit.ErrorLog();
  EXPECT_NE(unit.ErrorLog().find("EFT Run: emergency"), std::string::npos) << unit.ErrorLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

const std::string GOLDEN = NEB_SOURCE_DIR "/tests/system/eft_run_golden.txt";
const std::string GOLDEN_HEAD =
    "# Golden running and result screens of an EFT run on the simulated panel (eft_run_test.cpp): the\n"
    "# eight lines between bars, bytes outside 0x20 to 0x7E (and '{') as {XX}, the top text and the\n"
    "# running time masked with '~'.\n";

// The panel's eight lines as the golden file keeps them: line 1 after the title (the rotating top text), the
// running screen's time line and the result screen's seconds masked with '~'.
std::vector<std::string> Screen(const UnitRoot& unit, bool running) {
  std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  lines.resize(8);
  for (std::string& l : lines) l.resize(40, ' ');
  lines[0].replace(20, 20, std::string(20, '~'));
  if (running) lines[5].replace(0, 27, std::string(27, '~'));
  else lines[4].replace(22, 5, std::string(5, '~'));
  for (std::string& l : lines) l = PanelEscaped(l);
  return lines;
}

void CompareWithGolden(const std::string& name, const std::vector<std::string>& screen) {
  std::string why;
  EXPECT_TRUE(MatchesGoldenScreen(GOLDEN, GOLDEN_HEAD, name, screen, &why)) << why;
}

// A run from the panel: set up from the PC, then in local mode the EFT mode chosen in the main menu and
// started with RUN; the peak edited on the running screen and lowered with the minus key, each change
// taken over by the module and written as a protocol row; the operator's F4 ends it (with "Stop RUN"), the
// end's pop-up left with F1 for the result screen.
void PanelRun(EftRun* t, UnitRoot& unit, const std::string& language) {
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "POL pos", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "CIO on", "EUT Stop RUN", "GTL"})
    t->Remote(c);
  auto line1 = [&] {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  auto state = [&] { return ReadFile(unit.At("sim/state.txt")); };
  // Back in local mode the main menu shows; its first line chooses the EFT mode.
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(line1()); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 1"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("EFT Main 1/3") != std::string::npos; }, seconds(20))) << unit.Panel();
  const std::set<std::string> before = t->Protocols();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return state().find("eft state=5") != std::string::npos; }, seconds(20)))
      << unit.Panel() << state();
  ASSERT_TRUE(unit.SimCommand("edit 101 1500"));
  ASSERT_TRUE(WaitFor([&] { return state().find("peak=1500") != std::string::npos; }, seconds(10))) << state();
  ASSERT_TRUE(unit.SimCommand("key MINUS"));
  ASSERT_TRUE(WaitFor([&] { return state().find("peak=1485") != std::string::npos; }, seconds(10))) << state();
  // The running screen once it shows the lowered peak and the progress bar.
  std::vector<std::string> running;
  WaitFor([&] {
    running = Screen(unit, true);
    return running[3].find("1485") != std::string::npos && running[7].find("o.k.") != std::string::npos;
  }, seconds(5));
  EXPECT_NE(line1().find("EFT Running"), std::string::npos) << unit.Panel();
  CompareWithGolden(language + " running", running);

  ASSERT_TRUE(unit.SimCommand("key F4"));
  const std::string page = t->NextProtocol(before);
  ExpectInOrder(page, {"V-peak : 1000V", "Test FAILED", "1. Coupling EFT to: Impulse-Out", "Modify VPeak",
                       "+1000V to +1500V", "Modify VPeak", "+1500V to +1485V", "EUT failed !!", "+1485V",
                       "Test End :", "EUT failed !! "});
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return Screen(unit, false)[2].find("Values when FAILED") != std::string::npos; },
                      seconds(20)))
      << "the result screen after the end's pop-up\n" << unit.Panel();
  std::vector<std::string> result;
  WaitFor([&] {
    result = Screen(unit, false);
    return result[4].find("+1485V") != std::string::npos;
  }, seconds(5));
  CompareWithGolden(language + " result", result);
  ExpectLedsAfterRun(unit);
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("EFT Main 1/3") != std::string::npos; }, seconds(20)))
      << "the result screen goes back to the first menu\n" << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
}

TEST_F(EftRun, FromThePanelWithALiveChangeOfThePeak) {
  Start();
  PanelRun(this, unit, "English");
  unit.Stop();
}

TEST_F(EftRun, FromThePanelInGerman) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(SaveGermanAsLanguage(unit));
  Start();
  PanelRun(this, unit, "German");
  unit.Stop();
}

}  // namespace
