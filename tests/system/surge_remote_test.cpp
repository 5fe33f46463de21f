// The surge mode against the real controller and the simulated instrument, from a PC on the remote line:
// every surge parameter set and queried (out-of-range values corrected as the rules say, the codes that are
// no surge commands refused), a run started with "STRT", watched with the run's queries and stopped with
// "STOP", and one completed on its own with few pulses; and from the panel, a run started with RUN and the
// peak edited on the running screen. Each run's protocol is parsed (set-up, paths, one row per pulse with
// its peaks, the changes, the result) and the module got exactly the parameter messages of the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/mode_run.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The text of every cell of the protocol's result rows (after the column titles), tags and blanks around
// it removed: a path title is one cell, a pulse row six.
std::vector<std::string> RowCells(const std::string& page) {
  std::vector<std::string> cells;
  size_t at = page.find(">Comments<");
  while (at != std::string::npos) {
    const size_t open = page.find("<TD", at);
    if (open == std::string::npos) break;
    const size_t start = page.find('>', open) + 1;
    const size_t close = page.find("</TD>", start);
    std::string text;
    bool inTag = false;
    for (char ch : page.substr(start, close - start)) {
      if (ch == '<') inTag = true;
      else if (ch == '>') inTag = false;
      else if (!inTag) text += ch;
    }
    const size_t b = text.find_first_not_of(" \t\n");
    cells.push_back(b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(" \t\n") - b + 1));
    at = close;
  }
  return cells;
}

// The surge module's messages other than status and measurement, as the bus log shows them.
std::vector<std::string> SurgeSends(const std::string& busLog) {
  std::vector<std::string> out;
  for (size_t at = busLog.find("> 80 SEND "); at != std::string::npos; at = busLog.find("> 80 SEND ", at + 1)) {
    const size_t end = busLog.find('\n', at);
    out.push_back(busLog.substr(at + 10, end - at - 10));
  }
  return out;
}

class SurgeFromThePc : public ModeRunTest {
 public:
  SurgeFromThePc() : ModeRunTest("surge") {}

  void StartSurge() {
    Start();
    Remote("REN");
    Remote("TST surge");
  }
};

TEST_F(SurgeFromThePc, EveryParameterSetAndQueried) {
  StartSurge();
  EXPECT_EQ(Ask("TST?"), "surge");
  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"VNOM 2000", "0", "VNOM", "2000"},
      {"VNOM 100", "0", "VNOM", "250"},  // below the minimum: the minimum
      {"VNOM 5000", "0", "VNOM", "4100"},
      {"POL neg", "0", "POL", "neg"},
      {"POL 0", "0", "POL", "pos"},      // a digit picks the list entry
      {"POL sideways", "3", "POL", "pos"},
      {"NBR 5", "0", "NBR", "5"},
      {"NBR 40000", "0", "NBR", "30000"},
      {"NBR 0", "0", "NBR", "1"},
      {"REP 10", "0", "REP", "10"},
      {"REP 1", "0", "REP", "3"},
      {"REP 200", "0", "REP", "99"},
      {"TRIG man", "0", "TRIG", "man"},
      {"TRIG auto", "0", "TRIG", "auto"},
      {"SYM Power", "0", "SYM", "Power"},
      {"SYA 45", "0", "SYA", "45"},
      {"SYA 400", "0", "SYA", "360"},
      // A field waveform: its range in A/m, and only the impulse output.
      {"MO HX-1", "0", "VNOM", "1400"},
      {"VNOM 50", "0", "VNOM", "85"},
      {"CTO EUT-Power", "0", "CTO", "Impulse-Out"},
      {"MO HX-2", "0", "VNOM", "85"},
      {"MO CWG", "0", "VNOM", "250"},
      {"CTO EUT-Power", "0", "CTO", "EUT-Power"},
      {"CLN off", "0", "CLN", "off"},
      {"CLP off", "0", "CLP", "off"},
      {"CNP on", "0", "CNP", "on"},
      {"CL off", "1", "CLN", "off"},     // the "2*V-peak" switch is set by setups only
      {"C3P on", "0", "CTO", "CDN-3phase"},
      {"CLN off", "0", "CLN", "off"},    // with the three-phase output: path L1-N
      {"CL12 off", "0", "CL12", "off"},
      {"CL23 off", "0", "CL23", "off"},
      {"CL3N off", "0", "CL3N", "off"},
      {"CL2P off", "0", "CL2P", "off"},
      {"CL1N on", "1", "CLN", "off"},
      {"CNP3 on", "1", "CNP", "on"},
      {"C3P off", "0", "CTO", "Impulse-Out"},
      {"CIO off", "0", "CLN", "off"},    // EUT-Power again: its own L-N path
      {"CIO on", "0", "CTO", "Impulse-Out"},
      // ramps: the kind by its short word, the start, stop and step of the kind chosen
      {"RAK v", "0", "RAK", "V-Peak"},
      {"RAST 1500", "0", "RAST", "1500"},
      {"RASP 5000", "0", "RASP", "4100"},
      {"RASE 0", "0", "RASE", "1"},
      {"RACA 3", "0", "RACA", "3"},
      {"RAK P", "0", "RAK", "Polarity"},
      {"RAK s", "0", "RAK", "Synchro Deg"},  // with power synchronisation
      {"RAST 90", "0", "RAST", "90"},
      {"RASP 300", "0", "RASP", "300"},
      {"SYM Extern", "0", "RAK", "No Ramp"},  // an angle ramp needs power or output synchronisation
      {"RAK s", "0", "RAK", "No Ramp"},
      {"RAK x", "3", "RAK", "No Ramp"},
      {"RAK v", "0", "RAST", "1500"},         // the peak ramp kept its values
      // codes that are not surge's
      {"TTM 5", "1", "NBR", "1"},
      {"ESF 5", "1", "NBR", "1"},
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
  unit.Stop();
}

TEST_F(SurgeFromThePc, StoppedAndThenCompletedOnItsOwn) {
  StartSurge();
  for (const char* c : {"VNOM 900", "POL neg", "NBR 20", "REP 3", "TRIG auto", "SYM Off", "RAK n", "CTO EUT-Power",
                        "CLN on", "CLP off", "CNP off"})
    Remote(c);
  std::set<std::string> before = Protocols();
  const size_t mark = unit.BusLog().size();
  Remote("STRT");
  // Watched while it runs: the pulse number, the peak in force (signed), the angle, the measured peaks.
  ASSERT_TRUE(WaitFor([&] { return Ask("LN?") == "2"; }, seconds(30))) << unit.ControllerOutput();
  EXPECT_EQ(Ask("LV?"), "-900");
  EXPECT_EQ(Ask("LS?"), "0");
  EXPECT_EQ(Ask("VPK?"), "-900");
  EXPECT_EQ(Ask("IPK?"), "-450");
  EXPECT_EQ(Ask("ST?"), "B");  // "R" only while it waits for a manual trigger
  ASSERT_TRUE(pc.Send("STOP"));
  std::string page = NextProtocol(before);
  ExpectInOrder(page, {"Test setup :", "V-peak : 900V", "Polarity : neg", "Trigger : auto", "Syncro : off",
                       "Surge (CWG)", "Repetition : 3s", "Number of Pulses : 20", "Coupling : EUT-Power",
                       "Test Results :", "Test Aborted", "Comments", "</HTML>"});
  EXPECT_EQ(RowCells(page), (std::vector<std::string>{"1. Coupling Surge to: L-N", "1", "-900V", "0", "-900V", "-450A",
                                                      "", "2", "-900V", "0", "-900V", "-450A", "Test aborted"}));

  // The second run completes its two pulses on its own.
  Drain();
  Remote("NBR 2");
  Remote("POL pos");
  Remote("VNOM 1000");
  before = Protocols();
  Remote("STRT");
  page = NextProtocol(before);
  ExpectInOrder(page, {"V-peak : 1000V", "Polarity : pos", "Number of Pulses : 2", "Test Completed", "</HTML>"});
  EXPECT_EQ(RowCells(page), (std::vector<std::string>{"1. Coupling Surge to: L-N", "1", "+1000V", "0", "+1000V",
                                                      "+500A", "", "2", "+1000V", "0", "+1000V", "+500A", ""}));
  EXPECT_EQ(Ask("VPK?"), "1000");
  EXPECT_EQ(Ask("IPK?"), "500");

  // Exactly the messages of the settings: per run stop, then stop, parameters and start of the path, an
  // acknowledgement per pulse (the first run was stopped after its first), and stop.
  EXPECT_EQ(SurgeSends(unit.BusLog().substr(mark)),
            (std::vector<std::string>{
                "0", "0", "V[0A]900[0A]2[0A]2[0A]3[0A]20[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0", "1[0A]0", "c", "0",
                "0", "0", "V[0A]1000[0A]1[0A]2[0A]3[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0", "1[0A]0", "c",
                "c", "0"}));
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(SurgeFromThePc, FromThePanelWithALiveChangeOfThePeak) {
  StartSurge();
  for (const char* c : {"VNOM 800", "POL pos", "NBR 3", "REP 3", "TRIG auto", "SYM Off", "RAK n", "CIO on", "GTL"})
    Remote(c);
  auto line1 = [&] { return PanelLine(0); };
  auto panel = [&](size_t line) { return PanelLine(line - 1); };
  // Back in local mode the main menu shows; its third line chooses the surge mode.
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(line1()); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 1 3"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("Surge Main 1/3") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  const std::set<std::string> before = Protocols();
  const size_t mark = unit.BusLog().size();
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  // Once the first pulse is acknowledged the peak is edited on the running screen: the module gets it at
  // once, the rows take it after the next pulse.
  ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find("> 80 SEND c", mark) != std::string::npos; }, seconds(20)))
      << unit.Panel();
  EXPECT_NE(line1().find("Surge Running"), std::string::npos) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 302 1000"));
  const std::string page = NextProtocol(before);
  EXPECT_EQ(RowCells(page),
            (std::vector<std::string>{"1. Coupling Surge to: Impulse-Out", "1", "+800V", "0", "+800V", "+400A", "",
                                      "2", "+800V", "0", "+1000V", "+500A", "",
                                      "2 for next pulse (3)", "Modify Peak +800V to +1000V", "", "", "", "",
                                      "3", "+1000V", "0", "+1000V", "+500A", ""}));
  ExpectInOrder(page, {"Test Completed", "</HTML>"});
  EXPECT_EQ(SurgeSends(unit.BusLog().substr(mark)),
            (std::vector<std::string>{"0", "0", "V[0A]800[0A]1[0A]1[0A]3[0A]3[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0",
                                      "1[0A]0", "c", "V[0A]1000[0A]1[0A]1[0A]3[0A]3[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0",
                                      "c", "c", "0"}));
  // The end pop-up, then the result screen with the last pulse, then the first menu.
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return panel(3).find("Last pulse") != std::string::npos; }, seconds(20))) << unit.Panel();
  EXPECT_TRUE(WaitFor([&] { return panel(5).find("+1000V") != std::string::npos; }, seconds(5))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return line1().find("Surge Main 1/3") != std::string::npos; }, seconds(20)))
      << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
