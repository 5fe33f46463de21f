// EFT/burst runs against the real controller and the simulated instrument: started from the PC with "STRT",
// watched with the run's queries, stopped with "STOP", and one completed on its own; from the panel with
// RUN and a live change of the peak voltage; and each ending the module, the basis module and the operator
// can bring about. Each run's protocol is parsed: set-up, paths, rows and result as set; the module got
// exactly the parameter messages of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"
#include "tests/system/run_protocols.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class EftRun : public RunTestUnit {
 protected:
  // The protocol of the run that ends next: waits until it is kept under a name no earlier run took.
  std::string NextProtocol(const std::set<std::string>& before, seconds limit = seconds(60)) {
    const std::string page = nebtest::NextProtocol(ProtocolFolder(), "eft_", before, limit);
    EXPECT_NE(page, "") << unit.ControllerOutput() << unit.ErrorLog();
    return page;
  }
};

TEST_F(EftRun, FromThePcStoppedAndThenCompletedOnItsOwn) {
  Start();
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "POL neg", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "ESF 5.0", "EBD 15", "REP 300", "MD off", "CTO EUT-Power", "CL on", "CN off", "CP off",
                        "CLN off", "CLP off", "CNP off", "CLNP on"})
    Remote(c);
  std::set<std::string> before = Protocols(ProtocolFolder(), "eft_");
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
  before = Protocols(ProtocolFolder(), "eft_");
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
  EXPECT_EQ(SentMessages(unit.BusLog(), "90", 'V'), expected);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The LEDs of the panel after a run: the EFT LED on (no longer blinking), TRIG and the coupling LEDs off.
void ExpectLedsAfterRun(const UnitRoot& unit) {
  const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  ASSERT_GE(lines.size(), 9u) << unit.Panel();
  const std::string& leds = lines[8];
  ASSERT_EQ(leds.size(), 17u) << leds;
  EXPECT_EQ(leds[4], '1') << leds;
  EXPECT_EQ(leds[6], '0') << leds;
  EXPECT_EQ(leds.substr(9, 3), "000") << leds;
}

bool EutPowerOn(const UnitRoot& unit) { return ReadFile(unit.At("sim/state.txt")).find("eut power=on") != std::string::npos; }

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
    if (!EutPowerOn(unit)) Remote("PON 1");
    const std::set<std::string> before = Protocols(ProtocolFolder(), "eft_");
    Drain();
    Remote("STRT");
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "R"; }, seconds(20))) << unit.ControllerOutput();
    ASSERT_TRUE(unit.SimCommand(c.fault));
    const std::string page = NextProtocol(before);
    ASSERT_TRUE(unit.SimCommand(c.release));
    ExpectInOrder(page, c.pieces);
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "S"; }, seconds(20)));
    EXPECT_EQ(EutPowerOn(unit), c.powerOnAfter) << ReadFile(unit.At("sim/state.txt"));
    ExpectLedsAfterRun(unit);
  }
  EXPECT_NE(unit.ErrorLog().find("EFT Run Error 4 4"), std::string::npos) << unit.ErrorLog();
  EXPECT_NE(unit.ErrorLog().find("EFT Run: emergency"), std::string::npos) << unit.ErrorLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(EftRun, FromThePanelWithALiveChangeOfThePeak) {
  Start();
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "POL pos", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "CIO on", "GTL"})
    Remote(c);
  auto line1 = [&] {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  // Back in local mode the main menu shows; its first line chooses the EFT mode.
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(line1()); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 1"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("EFT Main 1/3") != std::string::npos; }, seconds(20))) << unit.Panel();
  const std::set<std::string> before = Protocols(ProtocolFolder(), "eft_");
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find("eft state=5") != std::string::npos; },
                      seconds(20)))
      << unit.Panel() << ReadFile(unit.At("sim/state.txt"));
  EXPECT_NE(line1().find("EFT Running"), std::string::npos) << unit.Panel();
  // The operator edits the peak on the running screen, then lowers it with the minus key.
  ASSERT_TRUE(unit.SimCommand("edit 101 1500"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find("peak=1500") != std::string::npos; },
                      seconds(10)))
      << ReadFile(unit.At("sim/state.txt"));
  ASSERT_TRUE(unit.SimCommand("key MINUS"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find("peak=1485") != std::string::npos; },
                      seconds(10)))
      << ReadFile(unit.At("sim/state.txt"));
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"V-peak : 1000V", "Test Aborted", "1. Coupling EFT to: Impulse-Out", "Modify VPeak",
                       "+1000V to +1500V", "Modify VPeak", "+1500V to +1485V", "Test End :", "Test aborted"});
  ASSERT_TRUE(WaitFor([&] { return line1().find("EFT Main 1/3") != std::string::npos; }, seconds(20)))
      << "an aborted run returns to the first menu\n" << unit.Panel();
  ExpectLedsAfterRun(unit);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
