// The ESD mode against the real controller and the simulated ESD module: every parameter set and queried
// from a PC on the remote line (out-of-range values corrected as the rules say), runs started with "STRT"
// and triggered with "IT" that complete, are stopped, see an EUT failure, a module fault or the emergency
// stop, and a run set up and started on the panel; the protocol of each, parsed (parameters, one row per
// discharge, the environment evaluation, the result), the parameter message the module received, the
// TRIG LED and EUT power after each end, and no protocol violation on the bus.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/mode_run.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

struct Row {
  std::string number, voltage, comment;
};

class EsdRun : public ModeRunTest {
 protected:
  EsdRun() : ModeRunTest("esd") {}

  void Start() {
    ModeRunTest::Start();
    // The ESD module is a pluggable one: the polling finds it a few seconds after the start.
    ASSERT_TRUE(WaitFor([&] { return unit.ActionLog().find("SlaveNb: 5") != std::string::npos; }, seconds(30)));
    Send("REN");
    Send("TST esd");
  }
  void Send(const std::string& command, const std::string& result = "0") {
    ASSERT_TRUE(pc.Send(command)) << command;
    EXPECT_EQ(pc.LastResult(), result) << command;
  }
  // The protocol of the run that ends next (every run's protocol is read once).
  std::string Next(seconds limit = seconds(60)) {
    const std::string page = NextProtocol(seen_, limit);
    seen_ = Protocols();
    return page;
  }
  static std::vector<Row> Rows(const std::string& page) {
    static const std::regex row(
        "<TD width=33%>\n\t\t([^\n]*)\n\t\t</TD>\n\t\t<TD width=33%>\n\t\t([^\n]*)\n\t\t</TD>\n\t\t<TD width=34%>\n\t\t([^\n]*)\n");
    std::vector<Row> rows;
    for (std::sregex_iterator i(page.begin(), page.end(), row), end; i != end; ++i)
      rows.push_back({(*i)[1].str(), (*i)[2].str(), (*i)[3].str()});
    return rows;
  }
  int Pulses() {
    static const std::regex pulses("esd nibble=\\d+ pulses=(\\d+)");
    std::smatch m;
    const std::string state = ReadFile(unit.At("sim/state.txt"));
    return std::regex_search(state, m, pulses) ? std::stoi(m[1].str()) : -1;
  }
  std::string Leds() {
    auto lines = ReadLines(unit.At("sim/panel.utf8.txt"));
    for (const auto& l : lines)
      if (l.rfind("LEDs:", 0) == 0) return l;
    return "";
  }
  bool Eut(bool on) {
    return WaitFor(
        [&] {
          const std::string s = ReadFile(unit.At("sim/state.txt"));
          return s.find(on ? "eut power=on" : "eut power=off") != std::string::npos;
        },
        seconds(10));
  }
  // The run waits for its trigger: "IT" then starts the discharges.
  void Trigger() {
    ASSERT_TRUE(WaitFor([&] { return Leds().find("TRG=on") != std::string::npos; }, seconds(15)))
        << ReadFile(unit.At("sim/panel.utf8.txt")) << unit.ErrorLog() << BusTail();
    ASSERT_TRUE(pc.Send("IT"));
  }
  std::string LastV() {
    std::string v;
    for (const auto& line : ReadLines(unit.At("sim/bus.log"))) {
      const size_t at = line.find("> 50 SEND V");
      if (at != std::string::npos) v = line.substr(at + 10);
    }
    return v;
  }
  // The SENDs the ESD module took, in order.
  std::vector<std::string> Sends() {
    std::vector<std::string> sends;
    for (const auto& line : ReadLines(unit.At("sim/bus.log"))) {
      const size_t at = line.find("> 50 SEND ");
      if (at != std::string::npos) sends.push_back(line.substr(at + 10));
    }
    return sends;
  }
  // After every end the TRIG LED is off and the mode's LED lit again (it blinks while a test runs).
  void ExpectLedsAfterEnd() {
    EXPECT_TRUE(WaitFor([&] { return Leds().find("TRG=off") != std::string::npos && Leds().find("ESD=on") != std::string::npos; },
                        seconds(10)))
        << Leds();
  }
  std::string BusTail() {
    auto lines = ReadLines(unit.At("sim/bus.log"));
    std::string tail;
    for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
    return tail;
  }
  std::set<std::string> seen_;
};

TEST_F(EsdRun, EveryParameterSetAndQueried) {
  Start();
  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"VNOM 8000", "0", "VNOM", "8000"},
      {"VNOM 1000", "0", "VNOM", "2000"},
      {"VNOM 20000", "0", "VNOM", "16000"},
      {"POL neg", "0", "POL", "neg"},
      {"POL up", "3", "POL", "neg"},
      {"NBR 50", "0", "NBR", "50"},
      {"NBR 0", "0", "NBR", "1"},
      {"NBR 40000", "0", "NBR", "30000"},
      {"REP 0.5", "0", "REP", "0.500"},
      {"REP 0.01", "0", "REP", "0.050"},
      {"REP 45", "0", "REP", "30.000"},
      {"MO On Discharge only", "0", "MO", "On Discharge only"},
      {"TRIG man", "0", "TRIG", "man"},
      {"TRIG auto", "0", "TRIG", "auto"},
      {"MD Contact", "0", "VNOM", "10000"},       // contact discharge: 10000 V at the most
      {"VNOM 12000", "0", "VNOM", "10000"},
      {"RASP 12000", "0", "RASP", "10000"},
      {"RAST 12000", "0", "RAST", "12000"},       // the ramp start keeps its own range
      {"MD Air", "0", "VNOM", "10000"},
      {"VNOM 15000", "0", "VNOM", "15000"},
      {"MD Firing", "0", "MD", "Firing"},
      {"MD water", "3", "MD", "Firing"},
      {"RAK v", "0", "RAK", "V-charge"},
      {"RAK P", "0", "RAK", "Polarity"},
      {"RAK n", "0", "RAK", "No Ramp"},
      {"RAK x", "3", "RAK", "No Ramp"},
      {"RASE 500", "0", "RASE", "500"},
      {"RASE 10000", "0", "RASE", "9999"},
      {"RACA 3", "0", "RACA", "3"},
      {"RACA 100", "0", "RACA", "99"},
      {"RAST 1000", "0", "RAST", "2000"},
      // codes that are not ESD's
      {"TTM 5", "1", "VNOM", "15000"},
      {"CL on", "1", "VNOM", "15000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Send(c.command, c.result);
    EXPECT_EQ(Ask(std::string(c.query) + "?"), c.answer) << c.query;
  }
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// A completed run, a stopped one and one with an EUT failure, all from the PC; the module gets the
// parameter message of the settings.
TEST_F(EsdRun, RunsFromThePc) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  Start();
  ASSERT_TRUE(unit.SimCommand("set env hum 20"));  // a dry climate: outside the ESD limits
  ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find("< 60 FRAME 22 20 1013") != std::string::npos; }, seconds(30)));
  Send("NBR 3");
  Send("REP 0.2");
  Send("POL neg");
  Send("VNOM 6000");
  Send("STRT");
  Trigger();
  std::string page = Next();
  // Stopped before the start, the parameters, the start, the trigger, stopped at the end.
  EXPECT_EQ(Sends(), (std::vector<std::string>{
                         "0", "V[0A]2[0A]0[0A]0[0A]0[0A]0[0A]0[0A]6000[0A]2[0A]3[0A]1[0A]1[0A]1[0A]200[0A]1[0A]1[0A]",
                         "1", "T", "0"}));
  ExpectLedsAfterEnd();
  for (const char* text : {"Test setup :", "V-charge : 6000V", "Polarity : neg", "Discharge : Air", "Trigger : auto",
                           "Repetition :  0.20s", "Number of Pulses : 3", "Pulse Counter : Every Pulse",
                           "Ramp kind : ", "Test Completed", "Nbr.", "Nominal", "Comments"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  std::vector<Row> rows = Rows(page);
  ASSERT_EQ(rows.size(), 3u) << page;  // a completed run writes no end row
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].number, std::to_string(i + 1));
    EXPECT_EQ(rows[i].voltage, "-6000V");
    EXPECT_EQ(rows[i].comment, "");
  }
  EXPECT_NE(page.find("Relative Humidity &lt; 30%!"), std::string::npos);
  EXPECT_NE(page.find("Not correspond"), std::string::npos);
  EXPECT_EQ(Ask("ST?"), "S");

  // Stopped from the PC after a few discharges; a V-charge ramp of one pulse a step.
  Send("NBR 100");
  Send("POL pos");
  Send("RAK V");
  Send("RAST 3000");
  Send("RASP 5000");
  Send("RASE 1000");
  Send("RACA 1");
  Send("STRT");
  Trigger();
  ASSERT_TRUE(WaitFor([&] { return Pulses() >= 4; }, seconds(20))) << unit.Panel();
  EXPECT_EQ(Ask("ST?"), "B");
  ASSERT_TRUE(pc.Send("STOP"));
  page = Next();
  ExpectLedsAfterEnd();
  EXPECT_EQ(LastV(), "V[0A]2[0A]7[0A]3000[0A]5000[0A]1000[0A]1[0A]3000[0A]1[0A]100[0A]1[0A]1[0A]1[0A]200[0A]1[0A]1[0A]");
  rows = Rows(page);
  ASSERT_GE(rows.size(), 4u) << page;
  EXPECT_EQ(rows[0].voltage, "+3000V");
  EXPECT_EQ(rows[1].voltage, "+4000V");
  EXPECT_EQ(rows[2].voltage, "+5000V");
  EXPECT_EQ(rows[3].voltage, "+5000V");
  EXPECT_EQ(rows.back().comment, "Test aborted");
  EXPECT_EQ(rows.back().number, rows[rows.size() - 2].number);  // the end row names the last discharge
  EXPECT_NE(page.find("Test Aborted"), std::string::npos);
  EXPECT_NE(page.find("Ramp kind : "), std::string::npos);

  // An EUT failure from the external input lets the run go on ("Protocol"), and makes it FAILED.
  Send("RAK N");
  Send("NBR 8");
  Send("STRT");
  Trigger();
  ASSERT_TRUE(WaitFor([&] { return Pulses() >= 2; }, seconds(20)));
  ASSERT_TRUE(unit.SimCommand("fault basis eutfail 1"));
  page = Next();
  ASSERT_TRUE(unit.SimCommand("fault basis eutfail 0"));
  ExpectLedsAfterEnd();
  rows = Rows(page);
  ASSERT_EQ(rows.size(), 8u) << page;
  int failed = 0;
  for (const Row& r : rows) failed += r.comment == "EUT failed !! ";
  EXPECT_GE(failed, 1) << page;
  EXPECT_NE(page.find("Test FAILED"), std::string::npos);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// Firing discharges: only the module's own button triggers them, not "IT"; a fixed interval of 2 s.
TEST_F(EsdRun, FiringOnlyByTheModuleButton) {
  Start();
  Send("MD Firing");
  Send("NBR 2");
  Send("RAK V");
  Send("STRT");
  ASSERT_TRUE(WaitFor([&] { return Leds().find("TRG=on") != std::string::npos; }, seconds(15))) << unit.Panel();
  EXPECT_EQ(LastV(), "V[0A]2[0A]0[0A]0[0A]0[0A]0[0A]0[0A]4000[0A]1[0A]2[0A]1[0A]3[0A]1[0A]2000[0A]1[0A]1[0A]");
  EXPECT_EQ(Ask("ST?"), "R");  // waiting for the trigger
  ASSERT_TRUE(pc.Send("IT"));
  std::this_thread::sleep_for(seconds(1));
  EXPECT_EQ(Pulses(), 0);
  for (int pulse = 1; pulse <= 2; ++pulse) {
    ASSERT_TRUE(unit.SimCommand("set esd button 1"));
    ASSERT_TRUE(WaitFor([&] { return Pulses() >= pulse; }, seconds(10))) << unit.Panel();
  }
  const std::string page = Next();
  EXPECT_EQ(Rows(page).size(), 2u) << page;
  EXPECT_NE(page.find("Discharge : Firing"), std::string::npos);
  EXPECT_EQ(page.find("Repetition :"), std::string::npos);
  EXPECT_NE(page.find("Test Completed"), std::string::npos);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// "On Discharge only": a failed last discharge is not counted, the run goes on until one is made; a
// module that stops answering ends the next run after 21 passes without a status.
TEST_F(EsdRun, CountingDischargesOnlyAndASilentModule) {
  Start();
  Send("NBR 2");
  Send("REP 0.2");
  Send("MO On Discharge only");
  ASSERT_TRUE(unit.SimCommand("set esd results 0,3,4,0"));
  Send("STRT");
  Trigger();
  std::string page = Next();
  std::vector<Row> rows = Rows(page);
  ASSERT_EQ(rows.size(), 4u) << page;
  const char* comments[] = {"", "No Discharge", "Discharge too early", ""};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].comment, comments[i]) << i;
  EXPECT_NE(page.find("Test Completed"), std::string::npos);

  Send("NBR 100");
  Send("STRT");
  Trigger();
  ASSERT_TRUE(WaitFor([&] { return Pulses() >= 1; }, seconds(20)));
  ASSERT_TRUE(unit.SimCommand("fault esd silent"));
  page = Next();
  ASSERT_TRUE(unit.SimCommand("fault esd none"));
  rows = Rows(page);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().comment, "Generator Malfunction");
  EXPECT_NE(unit.ErrorLog().find("ESD Run Error 1"), std::string::npos) << unit.ErrorLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// A module fault and the emergency stop end the run; EUT power is off after the emergency stop.
TEST_F(EsdRun, ModuleFaultAndEmergencyStop) {
  Start();
  Send("NBR 100");
  Send("REP 0.2");
  Send("STRT");
  Trigger();
  ASSERT_TRUE(WaitFor([&] { return Pulses() >= 2; }, seconds(20)));
  ASSERT_TRUE(unit.SimCommand("set esd stat 240"));  // an error bit
  std::string page = Next();
  std::vector<Row> rows = Rows(page);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().comment, "Generator Malfunction");
  EXPECT_NE(page.find("Test Malfunction"), std::string::npos);
  EXPECT_EQ(page.find("Not correspond"), std::string::npos);  // 22 degrees, 40 %: within the ESD limits
  EXPECT_NE(unit.ErrorLog().find("ESD Run Error 2 576"), std::string::npos) << unit.ErrorLog();
  ASSERT_TRUE(unit.SimCommand("set esd stat "));
  ExpectLedsAfterEnd();

  // A module that reports its limitation, or an error, is not started: a not-ready screen, no protocol.
  const size_t runs = Protocols().size();
  // The limitation is only shown; an error stops the module ("0").
  struct NotReady { const char* stat; const char* shown; size_t sends; };
  for (const NotReady& n : {NotReady{"set esd stat 100", "limited to 3", 0}, NotReady{"set esd stat 200", "Emergency stop :", 1}}) {
    ASSERT_TRUE(unit.SimCommand(n.stat));
    const size_t sends = Sends().size();
    Send("STRT");
    ASSERT_TRUE(WaitFor([&] { return unit.Panel().find(n.shown) != std::string::npos; }, seconds(10))) << unit.Panel();
    EXPECT_NE(unit.Panel().find("Gen. not ready"), std::string::npos);
    ASSERT_EQ(Sends().size(), sends + n.sends) << n.stat;
    if (n.sends == 1) {
      EXPECT_EQ(Sends().back(), "0");
    }
  }
  EXPECT_EQ(Protocols().size(), runs);
  ASSERT_TRUE(unit.SimCommand("set esd stat "));

  Send("PON 1");
  ASSERT_TRUE(Eut(true));
  Send("STRT");
  Trigger();
  ASSERT_TRUE(WaitFor([&] { return Pulses() >= 2; }, seconds(20)));
  ASSERT_TRUE(unit.SimCommand("fault basis estop 1"));
  ASSERT_TRUE(Eut(false));
  ASSERT_TRUE(WaitFor([&] { return unit.ErrorLog().find("ESD Run: emergency") != std::string::npos; }, seconds(10)));
  ASSERT_TRUE(unit.SimCommand("fault basis estop 0"));
  page = Next();
  rows = Rows(page);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().comment, "Emergency stop activ");
  ExpectLedsAfterEnd();
  EXPECT_TRUE(Eut(false));  // EUT power stays off after the emergency stop
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The panel: the mode chosen and a manual-trigger run started with RUN, each discharge triggered with the
// TRIG key; the end pop-up, then the first menu again.
TEST_F(EsdRun, RunFromThePanel) {
  Start();
  Send("NBR 2");
  Send("TRIG man");
  Send("GTL");
  auto title = [&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  };
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(title()); }, seconds(10))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("key RUN"));  // the mode under the cursor: ESD
  ASSERT_TRUE(WaitFor([&] { return title().find("ESD Main 1/2") != std::string::npos; }, seconds(10))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  for (int pulse = 1; pulse <= 2; ++pulse) {
    ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("->press TRIG") != std::string::npos; }, seconds(15)))
        << unit.Panel();
    if (pulse == 2) {
      // Once the first discharge is counted on the screen, Mark: the next row is marked.
      ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("    1 of     2") != std::string::npos; }, seconds(10)))
          << unit.Panel();
      ASSERT_TRUE(unit.SimCommand("key F5"));
    }
    ASSERT_TRUE(unit.SimCommand("key TRIG"));
    ASSERT_TRUE(WaitFor([&] { return Pulses() >= pulse; }, seconds(10))) << unit.Panel();
  }
  const std::string page = Next();
  const std::vector<Row> rows = Rows(page);
  ASSERT_EQ(rows.size(), 2u) << page;
  EXPECT_EQ(rows[0].comment, "");
  EXPECT_EQ(rows[1].comment, "Mark ");
  EXPECT_NE(page.find("Trigger : man"), std::string::npos);
  EXPECT_NE(LastV().find("[0A]2[0A]1[0A]1[0A]1000[0A]"), std::string::npos) << LastV();  // man, 1000 ms
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return title().find("ESD Main 1/2") != std::string::npos; }, seconds(10))) << unit.Panel();
  EXPECT_NE(Leds().find("ESD=on"), std::string::npos) << Leds();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
