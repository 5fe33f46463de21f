// Magnetic field runs against the real controller and the simulated instrument: the parameters from the PC
// with the antenna model's limits, a run started with "STRT" and stopped with "STOP", one completed on its
// own, one from the panel with RUN, and each ending (EUT failed, emergency stop); the variac driven to the
// antenna's voltage, EUT power input 2 on for the field and off after every ending, each protocol parsed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/system/mode_run.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

class MfRun : public ModeRunTest {
 public:
  MfRun() : ModeRunTest("mf") {}
  void SetUp() override {
    Start();
    for (const char* c : {"REN", "PO2 Variac", "VAS Internal", "TST mf", "MO HX-5300-1", "VNOM 30", "TTM 60"})
      Remote(c);
  }
  // Sends a command, checks its result, then asks the query and checks its answer.
  void SetAndAsk(const std::string& command, const std::string& query, const std::string& answer) {
    SCOPED_TRACE(command);
    Remote(command);
    EXPECT_EQ(Ask(query + "?"), answer) << query;
  }
  bool FieldOn() const { return SimState().find("eut power=on input=2") != std::string::npos; }
};

TEST_F(MfRun, ParametersFollowTheAntennaModel) {
  struct Case { const char* command; const char* query; const char* answer; };
  const Case cases[] = {
      {"VNOM 100", "VNOM", "100"},
      {"VNOM 500", "VNOM", "160"},       // above the antenna's maximum
      {"VNOM 0", "VNOM", "1"},
      {"TTM 40000", "TTM", "29999"},
      {"TTM 2", "TTM", "2"},
      {"MO HX-5300-3", "VNOM", "250"},   // the level raised to the antenna's minimum
      {"VNOM 2000", "VNOM", "1100"},
      {"MO special", "MO", "special"},
      {"VNOM 300", "VNOM", "250"},
      {"MO HX-5300-2", "VNOM", "109"},   // the supply gives 230 V at 109 A/m by the law of 250 A/m
      {"MO HX-5300-1", "MO", "HX-5300-1"},
  };
  for (const Case& c : cases) SetAndAsk(c.command, c.query, c.answer);
  ASSERT_TRUE(pc.Send("MO sideways"));
  EXPECT_EQ(pc.LastResult(), "3");
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(MfRun, FromThePcStoppedThenCompletedThenFromThePanel) {
  std::set<std::string> before = Protocols();
  Drain();
  Remote("STRT");
  ASSERT_TRUE(WaitFor([&] { return FieldOn(); }, seconds(20))) << SimState() << unit.ErrorLog();
  EXPECT_EQ(Ask("ST?"), "B") << "the state of a field run is always reported as B";
  EXPECT_NE(unit.BusLog().find("A0 SEND V[0A]1[0A]3[0A]4[0A]162[0A]"), std::string::npos)
      << "the variac set to the antenna's 162 V for 30 A/m\n" << unit.BusLog();
  ASSERT_TRUE(pc.Send("STOP"));
  std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Test setup :", "Level : 30A/m", "Test-time : 60s", "MF (Mag. Field)", "Antenna : HX-5300-1",
                       "Select Range: 10A", "Test Results :", "Test Aborted", "Test-Time :", "Actions", "Time",
                       "Test End :", "Test aborted", "</HTML>"});
  EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;
  ASSERT_TRUE(WaitFor([&] { return !EutPowerOn(); }, seconds(10))) << "the field goes off with the run";

  Drain();
  Remote("TTM 2");
  before = Protocols();
  Remote("STRT");
  page = NextProtocol(before);
  ExpectInOrder(page, {"Test-time : 2s", "Test Completed", "Test End :", "Test Completed"});
  ASSERT_TRUE(WaitFor([&] { return !EutPowerOn(); }, seconds(10)));

  // From the panel: the mode chosen in the main menu, RUN; plus raises the level by 1 A/m, a live change.
  Drain();
  Remote("TTM 60");
  Remote("GTL");
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(0)); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 7"));
  ASSERT_TRUE(WaitFor([&] { return PanelLine(0).find("MF - AC Main 1/1") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  before = Protocols();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return FieldOn(); }, seconds(20))) << SimState() << unit.Panel();
  EXPECT_NE(PanelLine(0).find("MF - AC Running"), std::string::npos) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("key PLUS"));
  ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find("A0 SEND V[0A]1[0A]3[0A]4[0A]168[0A]") != std::string::npos; },
                      seconds(20)))
      << "31 A/m needs 168 V\n" << unit.BusLog();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  page = NextProtocol(before);
  ExpectInOrder(page, {"Level : 30A/m", "Test Aborted", "Modify level", "30A/m to 31A/m", "Test End :", "Test aborted"});
  ASSERT_TRUE(WaitFor([&] { return PanelLine(0).find("MF - AC Main 1/1") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  EXPECT_TRUE(WaitFor([&] { return !EutPowerOn(); }, seconds(10))) << SimState();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(MfRun, EutFailedAndEmergencyStopSwitchTheFieldOff) {
  Remote("EUT Stop RUN");
  struct Case {
    const char* name;
    const char* fault;
    const char* release;
    std::vector<std::string> pieces;
  } cases[] = {
      {"EUT failed", "fault basis eutfail 1", "fault basis eutfail 0",
       {"Test FAILED", "EUT failed !!", "Test End :", "EUT failed !! "}},
      {"emergency stop", "fault basis estop 1", "fault basis estop 0", {">-</FONT>", "Test End :", "Emergency stop activ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drain();
    const std::set<std::string> before = Protocols();
    Remote("STRT");
    ASSERT_TRUE(WaitFor([&] { return FieldOn(); }, seconds(20))) << SimState();
    ASSERT_TRUE(unit.SimCommand(c.fault));
    const std::string page = NextProtocol(before);
    ASSERT_TRUE(unit.SimCommand(c.release));
    ExpectInOrder(page, c.pieces);
    ASSERT_TRUE(WaitFor([&] { return !EutPowerOn(); }, seconds(10))) << SimState();
    ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "S"; }, seconds(20)));
  }
  EXPECT_NE(unit.ErrorLog().find("MF Run: emergency"), std::string::npos) << unit.ErrorLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
