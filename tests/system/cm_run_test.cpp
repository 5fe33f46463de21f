// The common-mode mode against the real controller and the simulated instrument: every test type set up
// from a PC on the remote line of a fresh unit; runs on the internal module and on the external
// short-disturbance unit with its own source, started with "STRT" and stopped with "STOP" or ending on
// their own, and from the panel with RUN; each ending (module error, unit error, source error, EUT failed,
// emergency stop) with EUT power and the source as they must be after it. Each run's protocol is parsed
// and the generators got exactly the parameter messages of the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/system/mode_run.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

constexpr int SOURCE = 20;  // the serial number of the source that feeds the external unit

class CmRun : public ModeRunTest {
 public:
  CmRun() : ModeRunTest("cm") {}

 protected:
  void StartCm() {
    Start();
    // The unit's source on an address of its own beside the two power-input sources.
    ASSERT_TRUE(unit.SimCommand("set vs7 sources 10,11," + std::to_string(SOURCE)));
    for (const char* c : {"REN", "TST cm", "PO1 No", "PO2 No", "PSCM 20"}) Remote(c);
    // The external unit is a pluggable extension: the controller finds it at its first polling.
    ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find(" < 70 FRAME") != std::string::npos; }, seconds(20)))
        << unit.BusLog().substr(0, 4000);
  }
  std::string State() const { return SimState(); }
  std::set<std::string> Kept() const { return Protocols(); }
  // Starts a run and waits until the controller has seen its generator put out the disturbance.
  void StartAndWaitRunning(const std::string& generator) {
    const std::string running = std::string(" < ") + (generator == "cm" ? "B0" : "70") + " FRAME 3 ";
    const size_t before = Count(unit.BusLog(), running);
    Drain();
    Remote("STRT");
    ASSERT_TRUE(WaitFor([&] { return Count(unit.BusLog(), running) > before; }, seconds(20)))
        << State() << unit.ErrorLog();
  }
  bool SourceRuns() const {
    return State().find("vs7 " + std::to_string(SOURCE) + " input=3 running=1") != std::string::npos;
  }
};

TEST_F(CmRun, EveryTestTypeSetUpFromThePc) {
  StartCm();
  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"MO Mains", "0", "MO", "Mains"},
      {"MO2 Short", "0", "MO2", "Short"},
      {"MODU Extern", "0", "MODU", "Extern"},
      {"VEXT 230", "0", "VEXT", "230"},
      {"VEXT 400", "0", "VEXT", "330"},
      {"NBR 500", "0", "NBR", "500"},          // the external unit takes long bursts
      {"REP 100", "0", "REP", "500"},          // never shorter than the burst
      {"MODU Intern", "0", "NBR", "10"},       // the internal module: at most 10 s
      {"REP 5", "0", "REP", "11"},             // and a pause after it
      {"TRIG man", "0", "TRIG", "man"},
      {"EBD 16.7Hz", "0", "EBD", "16.7Hz"},
      {"MO2 Continuous", "0", "MO2", "Continuous"},
      {"VNOM 40", "0", "VNOM", "35.00"},
      {"TTM 2", "0", "TTM", "2"},
      {"MO Freq. Range", "0", "MO", "Freq. Range"},
      {"MO3 Fix", "0", "MO3", "Fix"},
      {"MD 500", "0", "MD", "500"},
      {"ESF 150", "0", "MD", "0"},             // nothing above 150 kHz
      {"ESF 149", "0", "ESF", "149"},
      {"MD 999", "0", "MD", "999"},
      {"VNOM 0.05", "0", "VNOM", "0.10"},
      {"MO3 Sweep", "0", "VNOM", "1.00"},      // the built-in sweep goes down to a tenth
      {"DETI 5", "0", "DETI", "10"},
      {"STSZ 5", "0", "STSZ", "5"},            // no menu shows it, the PC sets it
      {"MO CM-Sweep", "0", "MO", "CM-Sweep"},
      {"SWT1 5", "0", "SWT1", "0"},            // the first point starts the cycle
      {"SWT2 1", "0", "SWT2", "1"},
      {"SFU2 150", "0", "SFU2", "150"},
      {"SFL2 20", "0", "SFL2", "0"},
      {"SWL2 2.5", "0", "SWL2", "2.50"},
      {"SWO3 off", "0", "SWO8", "off"},        // every point above it goes off
      {"SWO6 on", "0", "SWO4", "on"},          // and every point below one on goes on
      {"SWO3 off", "0", "SWO3", "off"},
      {"SWNO 3", "0", "SWNO", "3"},
      {"RAK Logarithmic", "0", "RAK", "Logarithmic"},
      {"RAFK Linear", "0", "RAFK", "Linear"},
      {"RAFK sideways", "3", "RAFK", "Linear"},
      {"POL neg", "1", "MO", "CM-Sweep"},      // not a common-mode parameter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(pc.Send(c.command));
    EXPECT_EQ(pc.LastResult(), c.result);
    EXPECT_EQ(Ask(std::string(c.query) + "?"), c.answer) << c.query;
  }
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(CmRun, FixedFrequencyStoppedAndThenCompletedOnItsOwn) {
  StartCm();
  for (const char* c : {"MO Freq. Range", "MO3 Fix", "ESF 15", "MD 500", "VNOM 12.5", "TTM 60"}) Remote(c);
  std::set<std::string> before = Kept();
  StartAndWaitRunning("cm");
  ASSERT_TRUE(pc.Send("STOP"));
  std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Test setup :", "Voltage : 12.50V", "Frequency : 15500Hz", "Test-time : 60s",
                       "CM (Common Mode)", "Test : Freq. Range", "Mode : Fix", "Module : Intern", "cm.jpg",
                       "Test Results :", "Test Aborted", "Test-Time :", "60s", "Actions", "Time", "Test End :",
                       "Test aborted", "</HTML>"});
  EXPECT_EQ(State().find("cm phase=running"), std::string::npos) << State();

  Drain();
  Remote("TTM 2");
  before = Kept();
  Remote("STRT");
  page = NextProtocol(before);
  ExpectInOrder(page, {"Test-time : 2s", "Test Results :", "Test Completed", "Test End :", "2s", "Test Completed",
                       "</HTML>"});
  EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;
  const std::string points = "[0A]0[0A]10010[0A]1000[0A]10[0A]10010[0A]1000[0A]10[0A]10010[0A]1000[0A]10[0A]10010"
                             "[0A]1000[0A]10[0A]10010[0A]1000[0A]10[0A]10010[0A]1000[0A]10[0A]10010[0A]1000[0A]10"
                             "[0A]10010[0A]1000[0A]0[0A]0[0A]4";
  const std::vector<std::string> expected = {
      "V[0A]2[0A]1[0A]1250[0A]15500[0A]60[0A]1[0A]1[0A]10[0A]1[0A]1" + points,
      "V[0A]2[0A]1[0A]1250[0A]15500[0A]2[0A]1[0A]1[0A]10[0A]1[0A]1" + points,
  };
  EXPECT_EQ(SentMessages(unit.BusLog(), "B0", 'V'), expected);
  EXPECT_EQ(SentMessages(unit.BusLog(), "B0", '1'), (std::vector<std::string>{"1[0A]0", "1[0A]0"}));
  // The basis module's common-mode output: cleared before each start, set at each end.
  std::vector<std::string> output;
  for (const std::string& s : SentMessages(unit.BusLog(), "A0", 'S'))
    if (s.rfind("S[0A]20[0A]", 0) == 0) output.push_back(s);
  EXPECT_EQ(output, (std::vector<std::string>{"S[0A]20[0A]0", "S[0A]20[0A]1", "S[0A]20[0A]0", "S[0A]20[0A]1"}));
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// A unit driven by remote commands alone never built the main page: the sweep still gets its times.
TEST_F(CmRun, SweepFromAFreshUnitCompletes) {
  StartCm();
  for (const char* c : {"MO CM-Sweep", "SWT2 1", "SWL2 2.5", "SWO3 off", "SWNO 2"}) Remote(c);
  const std::set<std::string> before = Kept();
  Remote("STRT");
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"No of Cycles : 2", "Cycle Time : 1s", "Test Time : 2s", "Test : CM-Sweep",
                       "Module : Intern", "Trigger: Auto", "Point1:", "Point2:", "t=0s", "t=1s", "U=10.00V",
                       "U=2.50V", "f=10010Hz", "Test Results :", "Test Completed", "Test End :", "Test Completed"});
  EXPECT_EQ(page.find("Point3:"), std::string::npos);
  EXPECT_EQ(page.find("Mode :"), std::string::npos);
  const std::vector<std::string> sent = SentMessages(unit.BusLog(), "B0", 'V');
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].rfind("V[0A]3[0A]0[0A]1000[0A]10010[0A]2[0A]1[0A]1[0A]1[0A]1[0A]1[0A]0[0A]10010[0A]1000[0A]1"
                          "[0A]10010[0A]250[0A]",
                          0),
            0u)
      << sent[0];
  EXPECT_EQ(sent[0].substr(sent[0].size() - 15), "[0A]2[0A]2[0A]4") << sent[0];
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(CmRun, ExternalUnitWithItsOwnSource) {
  StartCm();
  for (const char* c : {"MO Mains", "MO2 Short", "MODU Extern", "VEXT 230", "EBD 50Hz", "NBR 1", "REP 2",
                        "TRIG auto", "TTM 3"})
    Remote(c);
  const std::set<std::string> before = Kept();
  Remote("STRT");
  ASSERT_TRUE(WaitFor([&] { return SourceRuns(); }, seconds(20))) << State();
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Voltage : 230.00V", "Frequency : 50Hz", "Test-time : 3s", "Duration : 1s all 2s",
                       "Test : Mains", "Mode : Short", "Module : Extern", "Trigger: Auto", "Test Results :",
                       "Test Completed", "Test End :", "Test Completed"});
  EXPECT_EQ(SentMessages(unit.BusLog(), "70", 'V'),
            (std::vector<std::string>{"V[0A]1[0A]230[0A]500[0A]3[0A]10[0A]20[0A]0[0A]0[0A]1[0A]1"}));
  EXPECT_EQ(SentMessages(unit.BusLog(), "70", '1'), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(SentMessages(unit.BusLog(), "70", 'O').empty()) << "the unit learns the source's output";
  EXPECT_EQ(SentMessages(unit.BusLog(), "B0", 'V'), std::vector<std::string>{});
  // The AC output runs with polarity 0, so every source check found it as requested; stopped at the end.
  EXPECT_FALSE(SourceRuns()) << State();
  EXPECT_EQ(unit.ErrorLog().find("CM Run"), std::string::npos) << unit.ErrorLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(CmRun, EachEnding) {
  StartCm();
  Remote("EUT Stop RUN");
  struct Case {
    const char* name;
    std::vector<std::string> setup;     // remote commands
    const char* generator;              // "cm" or "cshort"
    std::vector<std::string> faults;    // the simulator lines that bring the ending about
    std::vector<std::string> releases;  // and those that take it back
    std::vector<std::string> pieces;    // in the protocol, in this order
    const char* log;                    // in the error log
  };
  const std::vector<std::string> mains = {"MO Mains", "MO2 Continuous", "TTM 60"};
  const std::vector<std::string> bursts = {"MO Mains", "MO2 Short", "MODU Extern", "VEXT 230", "NBR 1", "REP 2",
                                           "TTM 60"};
  const Case cases[] = {
      {"module error", mains, "cm", {"set cm stat 8 5 0 0 0"}, {"set cm stat "},
       {"Test Malfunction", "Test End :", "Generator Malfunction"}, "CM Run Error 1 5"},
      {"EUT failed", mains, "cm", {"fault basis eutfail 1"}, {"fault basis eutfail 0"},
       {"Test FAILED", "EUT failed !!", "U = 10.00V", "f = 50Hz", "Test End :", "EUT failed !! "}, nullptr},
      {"emergency stop", mains, "cm", {"fault basis estop 1"}, {"fault basis estop 0"},
       {"Test Results :", "Test End :", "Emergency stop activ"}, "CM Run: emergency"},
      {"source error", bursts, "cshort", {"set vs7 error:20 5"}, {"set vs7 error:20 0"},
       {"Test Malfunction", "Test End :", "Generator Malfunction"}, nullptr},
      {"unit error with its times", bursts, "cshort", {"set cshort recei 230 0 0 5000 9000", "set cshort stat 7 6"},
       {"set cshort stat ", "set cshort recei "}, {"Test Malfunction", "Test End :", "Generator Malfunction"},
       "C-Short Run Error 1 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& line : c.setup) Remote(line);
    const std::set<std::string> before = Kept();
    StartAndWaitRunning(c.generator);
    for (const std::string& line : c.faults) ASSERT_TRUE(unit.SimCommand(line));
    const std::string page = NextProtocol(before);
    for (const std::string& line : c.releases) ASSERT_TRUE(unit.SimCommand(line));
    ExpectInOrder(page, c.pieces);
    if (c.log != nullptr) {
      EXPECT_NE(unit.ErrorLog().find(c.log), std::string::npos) << unit.ErrorLog();
    }
    ASSERT_TRUE(WaitFor([&] { return State().find("phase=running") == std::string::npos; }, seconds(20))) << State();
    EXPECT_FALSE(EutPowerOn()) << State();
    EXPECT_FALSE(SourceRuns()) << State();
  }
  // The unit's own times of the last ending were taken over within the external unit's ranges.
  EXPECT_EQ(Ask("NBR?"), "500");
  EXPECT_EQ(Ask("REP?"), "900");
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(CmRun, FromThePanelWithBothGenerators) {
  StartCm();
  for (const char* c : {"MO Mains", "MO2 Short", "MODU Intern", "NBR 1", "REP 2", "TRIG auto", "TTM 2", "GTL"})
    Remote(c);
  auto line1 = [&] {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(line1()); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 8"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("CM (Common Mode)") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  for (const char* generator : {"Intern", "Extern"}) {
    SCOPED_TRACE(generator);
    if (std::string(generator) == "Extern") {
      ASSERT_TRUE(unit.SimCommand("edit 814 2"));
      ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("Output:") != std::string::npos; }, seconds(20)))
          << unit.Panel();
    }
    const std::set<std::string> before = Kept();
    ASSERT_TRUE(unit.SimCommand("key RUN"));
    ASSERT_TRUE(WaitFor([&] { return line1().find("CM Running") != std::string::npos; }, seconds(20))) << unit.Panel();
    const std::string page = NextProtocol(before);
    ExpectInOrder(page, {std::string("Module : ") + generator, "Test Completed", "Test End :", "Test Completed"});
    // The end's pop-up over the running screen; the operator's keys close it and go back to the main page.
    for (int i = 0; i < 3 && line1().find("CM (Common Mode)") == std::string::npos; ++i) {
      ASSERT_TRUE(unit.SimCommand("key F1"));
      WaitFor([&] { return line1().find("CM (Common Mode)") != std::string::npos; }, seconds(3));
    }
    ASSERT_NE(line1().find("CM (Common Mode)"), std::string::npos) << unit.Panel();
  }
  EXPECT_EQ(SentMessages(unit.BusLog(), "B0", 'V').size(), 1u);
  EXPECT_EQ(SentMessages(unit.BusLog(), "70", 'V').size(), 1u);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The operator changes voltage and frequency of a fixed-frequency run on its running screen.
TEST_F(CmRun, LiveChangesOfAFixedFrequencyRun) {
  StartCm();
  for (const char* c : {"MO Freq. Range", "MO3 Fix", "ESF 10", "MD 5", "VNOM 10", "TTM 60", "GTL"}) Remote(c);
  auto line1 = [&] {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(line1()); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 8"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("CM (Common Mode)") != std::string::npos; }, seconds(20)));
  const std::set<std::string> before = Kept();
  const size_t running = Count(unit.BusLog(), " < B0 FRAME 3 ");
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return Count(unit.BusLog(), " < B0 FRAME 3 ") > running; }, seconds(20))) << State();
  // The running screen as the operator reads it: the values in force, the bar and the seconds run.
  auto screen = [&] { return ReadLines(unit.At("sim/panel.utf8.txt")); };
  ASSERT_TRUE(WaitFor([&] { return screen().size() > 7 && screen()[5].find("s / 60s") != std::string::npos; },
                      seconds(10)))
      << ReadFile(unit.At("sim/panel.utf8.txt"));
  const std::vector<std::string> shown = screen();
  EXPECT_EQ(shown[0].rfind(" CM Running", 0), 0u) << shown[0];
  EXPECT_EQ(shown[2], " Unom :      10.00V  Test :  Freq. Range");
  EXPECT_EQ(shown[3], " Freq.:10kHz  5Hz    Mode :         Fix ");
  EXPECT_EQ(shown[4], "                     Module :    Intern ");
  EXPECT_EQ(shown[5].rfind(" Time:-", 0), 0u) << shown[5];
  EXPECT_EQ(shown[7].rfind(" Status: o.k.", 0), 0u) << shown[7];
  auto messages = [&] { return SentMessages(unit.BusLog(), "B0", 'V').size(); };
  struct Change { const char* line; const char* sent; };
  const Change changes[] = {
      {"edit 810 15", "V[0A]2[0A]1[0A]1500[0A]10005[0A]"},
      {"key PLUS", "V[0A]2[0A]1[0A]1600[0A]10005[0A]"},
      {"edit 809 150", "V[0A]2[0A]1[0A]1600[0A]149005[0A]"},  // 150 kHz and 5 Hz: 149 kHz
      {"edit 802 0", "V[0A]2[0A]1[0A]1600[0A]149000[0A]"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.line);
    const size_t sent = messages();
    ASSERT_TRUE(unit.SimCommand(c.line));
    ASSERT_TRUE(WaitFor([&] { return messages() > sent; }, seconds(10))) << unit.BusLog().substr(0, 3000);
    EXPECT_EQ(SentMessages(unit.BusLog(), "B0", 'V').back().rfind(c.sent, 0), 0u);
  }
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Voltage : 10.00V", "Frequency : 10005Hz", "Test Aborted", "Test End :", "Test aborted"});
  ASSERT_TRUE(WaitFor([&] { return line1().find("CM (Common Mode)") != std::string::npos; }, seconds(20)))
      << "an aborted run returns to the main page\n" << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// With the manual trigger every "IT" from the PC runs one burst; the run ends once the test time has run.
TEST_F(CmRun, ManualTriggerFromThePc) {
  StartCm();
  for (const char* c : {"MO Mains", "MO2 Short", "MODU Intern", "NBR 1", "REP 2", "TRIG man", "TTM 2"}) Remote(c);
  const std::set<std::string> before = Kept();
  Drain();
  Remote("STRT");
  for (int burst = 1; burst <= 2; ++burst) {
    SCOPED_TRACE(burst);
    ASSERT_TRUE(WaitFor([&] { return State().find("cm phase=trigger triggers=" + std::to_string(burst - 1)) !=
                                     std::string::npos; }, seconds(20)))
        << State();
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "R"; }, seconds(10))) << "waiting for the trigger";
    ASSERT_TRUE(pc.Send("IT"));
  }
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Duration : 1s all 2s", "Trigger: Manual", "Test Completed", "Test End :", "Test Completed"});
  EXPECT_EQ(SentMessages(unit.BusLog(), "B0", 'T').size(), 2u);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
