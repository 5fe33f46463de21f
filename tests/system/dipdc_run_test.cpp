// DC voltage dip runs against the real controller and the simulated instrument: with a VS7 source on each
// input, started from the PC with "STRT", stopped with "STOP", and one completed on its own; a short
// interruption and a PFS run without sources; a run from the panel with RUN; and the ends that switch EUT
// power off and stop the sources. Each run's protocol is parsed; the dip module, the basis module and the
// coupling I/O module got the messages the settings make.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/mode_run.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class DipDCRun : public ModeRunTest {
 protected:
  DipDCRun() : ModeRunTest("dipdc") {}

  void RemoteAll(const std::vector<std::string>& commands) {
    for (const std::string& command : commands) Remote(command);
  }
  void Sim(const std::string& line) { ASSERT_TRUE(unit.SimCommand(line)) << line; }
  // Both inputs from VS7 sources in DC: 100 V nominal, dips to 70 %.
  void SetUpWithSources(const char* testTime) {
    RemoteAll({"REN", "TST dipdc", "PO1 VS7", "PS1O DC", "PO2 VS7", "PS2O DC", "MO Volt dips", "VNOM 100", "LVL 70",
               "REP 2", std::string("TTM ") + testTime, "NBR 200", "TRIG auto", "RAK n", "MD off"});
  }
  // The dip module runs the test; what the PC got meanwhile (the sources start before the run answers the
  // line again) is dropped.
  bool DipsRunning() {
    const bool running = WaitFor([&] { return SimState().find("dips running=1") != std::string::npos; }, seconds(60));
    Drain();
    return running;
  }
  size_t SourceStops(size_t mark) const { return BusSince(mark, "source 10 STOP") + BusSince(mark, "source 11 STOP"); }
  // Starts a run and returns its protocol once kept; what happens meanwhile is the caller's.
  std::string RunUntilKept(const std::function<void()>& meanwhile, seconds limit = seconds(60)) {
    const auto before = Protocols();
    EXPECT_TRUE(pc.Send("STRT"));
    if (meanwhile) meanwhile();
    std::string page = NextProtocol(before, limit);
    EXPECT_FALSE(page.empty()) << unit.ControllerOutput() << unit.ErrorLog();
    return page;
  }
  size_t BusSince(size_t mark, const std::string& piece) const { return Count(unit.BusLog().substr(mark), piece); }
};

TEST_F(DipDCRun, WithSourcesStoppedFromThePcThenCompletedOnItsOwn) {
  Start();
  SetUpWithSources("6");
  size_t mark = unit.BusLog().size();
  std::string page = RunUntilKept([&] {
    ASSERT_TRUE(DipsRunning()) << unit.ErrorLog() << ReadFile(unit.At("sim/panel.utf8.txt"));
    mark = unit.BusLog().size();
    EXPECT_EQ(Ask("ST?"), "B");
    EXPECT_EQ(Ask("LV?"), "70");
    ASSERT_TRUE(pc.Send("STOP"));
  });
  ExpectInOrder(page, {"Test setup :", "DC Mode : DIPs", "Nominal : 100V", "Level : 70%", "High-Z at 0%: Off",
                             "DIP DC(Interrupt)", "Duration : 200ms", "Repetition : 2s", "Test Time : 6s",
                             "Trigger : auto", "dipdc.jpg", "Test Results :", "Test-Time :", "6s", "Actions", "Time",
                             "Nominal", "Level", "Duration", "Test End :", "Test aborted", "</HTML>"});
  EXPECT_EQ(Count(page, "Test Results :"), 1u);
  EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;
  // An abort keeps EUT power on input 1 and the sources running.
  EXPECT_EQ(SourceStops(mark), 0u) << unit.BusLog().substr(mark);
  EXPECT_NE(SimState().find("input=1"), std::string::npos) << SimState();

  mark = unit.BusLog().size();
  page = RunUntilKept(nullptr);
  ExpectInOrder(page, {"Test Results :", "Test End :", "6s", "Test Completed", "</HTML>"});
  EXPECT_NE(SimState().find("dips running=0 dips=3 kind=3 level=70 pause=180 output=1 duration=200"), std::string::npos) << SimState();
  const std::string values = "30 SEND V[0A]3[0A]70[0A]1[0A]6[0A]200[0A]2[0A]1[0A]0[0A]0[0A]1[0A]0[0A]0[0A]2[0A]1[0A]0"
                             "[0A]0[0A]0[0A]0[0A]0";
  EXPECT_EQ(BusSince(mark, values), 2u) << unit.BusLog().substr(mark);  // the test, then again for the level
  EXPECT_EQ(BusSince(mark, "30 SEND 1[0A]180"), 1u);
  EXPECT_EQ(BusSince(mark, "A0 SEND M[0A]1"), 1u);
  EXPECT_EQ(BusSince(mark, "A0 SEND M[0A]0"), 1u);
  EXPECT_EQ(BusSince(mark, "ecm aaa#060000"), 1u);
  EXPECT_EQ(BusSince(mark, "ecm aaa#060040"), 1u);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The manual trigger: each "IT" makes one dip, taken only while the run waits for it; the duration ramp steps
// after every dip.
TEST_F(DipDCRun, ManualTriggerWithADurationRamp) {
  Start();
  SetUpWithSources("6");
  RemoteAll({"TRIG man", "RAK d", "RAST 200", "RASP 400", "RASE 200", "RACA 1"});
  const size_t mark = unit.BusLog().size();
  const std::string page = RunUntilKept([&] {
    ASSERT_TRUE(DipsRunning()) << unit.ErrorLog();
    EXPECT_NE(SimState().find("dips=0"), std::string::npos) << SimState();
    ASSERT_TRUE(pc.Send("IT"));
    ASSERT_TRUE(WaitFor([&] { return SimState().find("dips=1 ") != std::string::npos; }, seconds(10))) << SimState();
    // Triggers during the dip's period are not taken; once it is over, the next one is.
    ASSERT_TRUE(WaitFor([&] { return pc.Send("IT") && SimState().find("dips=1 ") == std::string::npos; }, seconds(10)))
        << SimState();
    ASSERT_TRUE(pc.Send("STOP"));
  });
  // Every dip the module made had its trigger; the second one ramped to the stop.
  const std::string state = SimState();
  const size_t at = state.find("dips running=0 dips=");
  ASSERT_NE(at, std::string::npos) << state;
  const int dips = std::atoi(state.c_str() + at + 20);
  EXPECT_GE(dips, 2) << state;
  EXPECT_EQ(BusSince(mark, "30 SEND T"), static_cast<size_t>(dips));
  EXPECT_NE(state.find("output=1 duration=400"), std::string::npos) << state;
  // With the manual trigger the repetition is its minimum and the test time its maximum.
  ExpectInOrder(page, {"Repetition : 1s", "Test Time : 29999s", "Trigger : man", "Ramp kind : Duration",
                             "Ramp start : 200", "Ramp stop : 400", "Ramp step : 200", "Step DIPs: 1", "Test End :",
                             "Test aborted", "</HTML>"});
  EXPECT_EQ(BusSince(mark, "30 SEND V[0A]3[0A]70[0A]1[0A]29999[0A]200[0A]1[0A]1[0A]0[0A]0[0A]1[0A]0[0A]0[0A]2[0A]2"
                           "[0A]2[0A]200[0A]400[0A]200[0A]1"), 2u) << unit.BusLog().substr(mark);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// Each end that is neither a completion nor an abort switches EUT power off and stops both sources.
TEST_F(DipDCRun, EndsThatStopTheSources) {
  Start();
  SetUpWithSources("30");
  struct Case { const char* fault; const char* clear; const char* row; const char* log; };
  const Case cases[] = {
      {"set dip status 2", "set dip status 0", "Generator Malfunction", "DIP DC Run Error 1 50"},
      {"fault basis estop 1", "fault basis estop 0", "Emergency stop activ", "DIP DC Run: emergency"},
      {"unplug vs7", "plug vs7", "Generator Malfunction", "DIP DC Run Error 10: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    size_t mark = 0;
    const std::string page = RunUntilKept([&] {
      ASSERT_TRUE(DipsRunning()) << unit.ErrorLog();
      mark = unit.BusLog().size();
      Sim(c.fault);
    });
    ExpectInOrder(page, {"Test End :", c.row, "</HTML>"});
    Sim(c.clear);
    EXPECT_NE(unit.ErrorLog().find(c.log), std::string::npos) << unit.ErrorLog();
    ASSERT_TRUE(WaitFor([&] { return SimState().find("eut power=off") != std::string::npos; }, seconds(20))) << SimState();
    if (std::string(c.fault) != "unplug vs7") {
      EXPECT_GE(BusSince(mark, "source 10 STOP"), 1u) << unit.BusLog().substr(mark);
      EXPECT_GE(BusSince(mark, "source 11 STOP"), 1u);
    }
  }

  // An EUT failure with the action "Protocol": the test goes on to its end and ends as failed.
  RemoteAll({"TTM 4"});
  size_t mark = 0;
  const std::string page = RunUntilKept([&] {
    ASSERT_TRUE(DipsRunning()) << unit.ErrorLog();
    mark = unit.BusLog().size();
    Sim("fault basis eutfail 1");
  });
  Sim("fault basis eutfail 0");
  EXPECT_GE(BusSince(mark, "source 10 STOP"), 1u) << unit.BusLog().substr(mark);
  EXPECT_GE(BusSince(mark, "source 11 STOP"), 1u);
  ExpectInOrder(page, {"EUT failed !!", "100V", "70%", "200ms", "Test End :", "EUT failed !! ", "</HTML>"});
  EXPECT_EQ(Count(page, "EUT failed !!<"), 1u) << page;
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// Without sources: a short interruption on 24 V DC mains, then the power-fail switch output.
TEST_F(DipDCRun, ShortInterruptionAndPfsWithoutSources) {
  Start();
  for (const char* line : {"set basis in1v 24", "set basis in1f 0", "set basis in2v 0", "set basis in2f 0"}) Sim(line);
  RemoteAll({"REN", "TST dipdc", "PO1 Main", "PO2 No", "MO Short Int.", "REP 1", "TTM 4", "NBR 200", "TRIG auto",
          "RAK n"});
  size_t mark = unit.BusLog().size();
  std::string page = RunUntilKept(nullptr);
  ExpectInOrder(page, {"DC Mode : Short Interrupts", "Nominal : 24V", "Level : 0%", "Test End :",
                             "Test Completed", "</HTML>"});
  EXPECT_EQ(BusSince(mark, "30 SEND V[0A]3[0A]0[0A]1[0A]4[0A]200[0A]1[0A]"), 1u) << unit.BusLog().substr(mark);
  EXPECT_EQ(BusSince(mark, "30 SEND 1[0A]80"), 1u);
  EXPECT_NE(SimState().find("dips running=0 dips=4 kind=3 level=0 pause=80 output=1"), std::string::npos) << SimState();

  RemoteAll({"MO PFS", "TTM 3"});
  mark = unit.BusLog().size();
  page = RunUntilKept(nullptr);
  ExpectInOrder(page, {"DC Mode : default", "Level : 0%", "Test Completed", "</HTML>"});
  EXPECT_EQ(BusSince(mark, "30 SEND V[0A]3[0A]0[0A]2[0A]3[0A]"), 1u) << unit.BusLog().substr(mark);
  EXPECT_GE(BusSince(mark, "ecm aaa#06000E"), 1u);
  EXPECT_GE(BusSince(mark, "ecm aaa#06008E"), 1u) << "the outputs follow a dip";
  // No EUT-power outputs; after the stop the switch is at rest.
  EXPECT_EQ(BusSince(mark, "ecm aaa#060040"), 0u);
  const std::string log = unit.BusLog().substr(mark);
  EXPECT_EQ(log.compare(log.rfind("ecm aaa#"), 14, "ecm aaa#060000"), 0) << log;
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(DipDCRun, FromThePanelWithRun) {
  Start();
  SetUpWithSources("4");
  Sim("key RUN");  // back to local mode: the list of tests, then the current mode's main menu
  ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("choose a test") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  Sim("key F6");
  ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("DIP DC Main 1/1") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  const auto before = Protocols();
  Sim("key RUN");
  ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("DIP DC Running") != std::string::npos; }, seconds(30)))
      << unit.Panel();
  const std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Nominal : 100V", "Test End :", "Test Completed", "</HTML>"});
  Sim("key F1");
  ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("DIP DC Main 1/1") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
