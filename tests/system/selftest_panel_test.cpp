// The self test on the simulated instrument, entered from the service menus as a technician does: the
// item list and index page of each kind, the LED, key and power items with a fault each (the beeper
// answered NO, a dead key, a relay that does not switch), the coupling I/O module silent and then
// answering, the EFT generator passing and in error, and the surge generator passing;
// every report page well formed and shown by headless Chromium; the operator's settings and own setup
// files the same afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"
#include "tests/unit/execution/tag_balance.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

constexpr const char* LED_QUESTIONS[] = {
    " Led On/STBY working?", " Led DIPS working?", " Led SURGE working?", " Led ESD working?", " Led EFT working?",
    " Led POWER1 working?", " Led TRIG working?", " Led VAR working?", " Led POWER2 working?", " Led N working?",
    " Led PE working?", " Led L working?", " Led HVOUT working?", " BEEP working?", " Led LINE working?",
    " Led MF working? (not blinking!)", " Led CM working? (not blinking!)"};
constexpr const char* KEYS[] = {"F1",  "F2", "F3", "F4",     "F5",   "F6",   "RUN",   "TRIG",  "N",
                                "PE",  "L",  "IMPOUT", "PWR1", "PWR2", "PRINT", "MINUS", "PLUS"};
constexpr const char* KEY_PROMPTS[] = {"F1", "F2", "F3", "F4", "F5", "F6", "RUN", "TRIG", "N",
                                       "PE", "L",  "IMP OUT", "PWR1", "PWR2", "PRINT", "MINUS", "PLUS"};

std::string PanelLine(const UnitRoot& unit, int n) {
  const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  return static_cast<int>(lines.size()) >= n ? lines[n - 1] : "";
}

// The rows of a report page, each as "name|verdict|comment".
std::vector<std::string> Rows(const std::string& page) {
  std::vector<std::string> rows;
  size_t at = 0;
  while ((at = page.find("\t<tr>\n", at)) != std::string::npos) {
    std::string row;
    size_t cell = at;
    for (int c = 0; c < 3; ++c) {
      cell = page.find("<td valign=\"top\">", cell);
      if (cell == std::string::npos) return rows;
      cell += 17;
      const size_t end = page.find("</td>", cell);
      row += (c ? "|" : "") + page.substr(cell, end - cell);
    }
    rows.push_back(row);
    at = cell;
  }
  return rows;
}

class SelfTestOnThePanel : public ::testing::Test {
 protected:
  UnitRoot unit;

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] {
      const std::string page = ReadFile(unit.Home() + "/ext/www/stat.html");
      return page.find("EXT-NEB7200 E") != std::string::npos && IsMainMenuTitle(PanelLine(unit, 1));
    }, seconds(60))) << unit.Panel() << unit.ErrorLog();
  }
  // The item list shown whole (its update ended), so that a cursor move is not undone by it.
  bool ListShown() {
    return WaitFor([&] {
      const std::string bus = unit.BusLog();
      const size_t at = bus.rfind(" SelfTest  ");
      return at != std::string::npos && bus.find("> 40 SEND f", at) != std::string::npos;
    }, seconds(20));
  }
  bool Shows(int n, const std::string& text, int timeout = 20) {
    return WaitFor([&] { return PanelLine(unit, n).find(text) != std::string::npos; }, seconds(timeout));
  }
  void Press(const char* key) { ASSERT_TRUE(unit.PressSoftKey(key)) << key << "\n" << unit.Panel(); }
  // Main menu, soft-key page 4, the service menu.
  void ToServiceMenu() {
    Press("F6");
    ASSERT_TRUE(WaitFor([&] { return !IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(20))) << unit.Panel();
    for (int page = 2; page <= 4; ++page) {
      const std::string keys = PanelLine(unit, 8);
      Press("F5");
      ASSERT_TRUE(WaitFor([&] { return PanelLine(unit, 8) != keys; }, seconds(20))) << unit.Panel();
    }
    Press("F3");
    ASSERT_TRUE(Shows(3, " - Selftest")) << unit.Panel();
  }
  // The service menu's self-test line.
  void EnterStandard() {
    ToServiceMenu();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(unit.SimCommand("edit 58 1"));
    ASSERT_TRUE(Shows(1, " SelfTest")) << unit.Panel();
    ASSERT_TRUE(ListShown()) << unit.Panel();
  }
  // The item at list position n, started; its title shown.
  void StartItem(int n, const std::string& title) {
    ASSERT_TRUE(unit.SimCommand("cursor " + std::to_string(n)));
    Press("F6");
    ASSERT_TRUE(Shows(1, title)) << unit.Panel();
  }
  // The end screen of an item, then back to the list.
  void EndsCompleted(const std::string& text = "") {
    ASSERT_TRUE(Shows(4, " Test Completed", 120)) << unit.Panel() << unit.ErrorLog();
    if (!text.empty()) {
      EXPECT_TRUE(Shows(6, text)) << unit.Panel();
    }
    Press("F6");
    ASSERT_TRUE(Shows(1, " SelfTest")) << unit.Panel();
    ASSERT_TRUE(ListShown()) << unit.Panel();
  }
  std::string Page(const std::string& name) { return ReadFile(unit.Home() + "/ext/www/" + name); }
  void WellFormed(const std::string& name) {
    const std::string page = Page(name);
    EXPECT_EQ(TagBalance(page), "") << name << "\n" << page;
    const std::string dom = BrowserDom(unit.At("chromium"), unit.HttpPort(), "/" + name);
    EXPECT_NE(dom.find("</body>"), std::string::npos) << name << "\n" << dom;
  }
  void TearDown() override {
    EXPECT_EQ(unit.Violations(), "");
    unit.Stop();
  }
};

TEST_F(SelfTestOnThePanel, PanelItemsOfTheStandardKindEachWithAFault) {
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(unit.SimCommand("set panel dead PWR1"));
  ASSERT_TRUE(unit.SimCommand("fault basis relay2 1"));
  EnterStandard();
  if (HasFatalFailure()) return;
  // Five items, and an index without the coupling I/O module.
  for (const char* item : {"- LEDS", "- BUTTONS", "- POWER", "- EXT-NEB7200 S", "- EXT-NEB7200 F"})
    EXPECT_NE(unit.BusLog().find(item), std::string::npos) << item;
  EXPECT_EQ(unit.BusLog().find("- ECM"), std::string::npos);
  const std::string index = Page("selftest.html");
  EXPECT_NE(index.find("<a href=\"tests/leds.html\">Leds</a>"), std::string::npos) << index;
  EXPECT_EQ(index.find("ecm.html"), std::string::npos) << index;

  // LEDs: every one confirmed but the beeper.
  StartItem(1, "Tests: LEDs");
  if (HasFatalFailure()) return;
  for (int led = 0; led < 17; ++led) {
    ASSERT_TRUE(Shows(4, LED_QUESTIONS[led])) << led << "\n" << unit.Panel();
    Press(led == 13 ? "F5" : "F6");
  }
  EndsCompleted();
  if (HasFatalFailure()) return;
  std::vector<std::string> rows = Rows(Page("tests/leds.html"));
  ASSERT_EQ(rows.size(), 17u) << Page("tests/leds.html");
  EXPECT_EQ(rows[0], " Led On/STBY| OK |");
  EXPECT_EQ(rows[13], " BEEP| FAILED |");
  EXPECT_EQ(rows[16], " Led CM| OK |");

  // Keys: PWR1 is dead, so the technician gives up on it; the key field takes a retry.
  StartItem(2, "Tests: Buttons");
  if (HasFatalFailure()) return;
  for (int k = 0; k < 17; ++k) {
    ASSERT_TRUE(Shows(4, std::string(" Press Button ") + KEY_PROMPTS[k] + " ")) << k << "\n" << unit.Panel();
    ASSERT_TRUE(unit.SimCommand(std::string("key ") + KEYS[k]));
    if (std::string(KEYS[k]) == "PWR1") {
      EXPECT_FALSE(Shows(4, " Press Button PWR2", 2));
      Press("F5");
    }
  }
  ASSERT_TRUE(Shows(3, "Enter 0123.456789 in the field: ")) << unit.Panel();
  auto enter = [&](const std::string& text) {
    const auto fetches = [&] {
      size_t n = 0, at = 0;
      const std::string bus = unit.BusLog();
      while ((at = bus.find("> 40 RECEI", at)) != std::string::npos) ++n, ++at;
      return n;
    };
    const size_t before = fetches();
    ASSERT_TRUE(unit.SimCommand("edit 900 " + text));
    ASSERT_TRUE(WaitFor([&] { return fetches() > before; }, seconds(20)));
    Press("F6");
  };
  enter("0123,456789");
  ASSERT_TRUE(Shows(7, "Entered Value is not correct")) << unit.Panel();
  Press("F6");
  ASSERT_TRUE(Shows(3, "Enter 0123.456789")) << unit.Panel();
  enter("0123.456789");
  EndsCompleted();
  if (HasFatalFailure()) return;
  rows = Rows(Page("tests/buttons.html"));
  ASSERT_EQ(rows.size(), 18u) << Page("tests/buttons.html");
  EXPECT_EQ(rows[0], "F1   | OK |");
  EXPECT_EQ(rows[12], "PWR1| NOT WORKING |");
  EXPECT_EQ(rows[13], "PWR2| OK |");
  EXPECT_EQ(rows[17], "KEY FIELD| OK |");

  // Power: input 1 switches, the relay of input 2 does not.
  StartItem(3, "Tests: Power");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Shows(3, "Test of Power 1 & Power 2!")) << unit.Panel();
  Press("F6");
  ASSERT_TRUE(Shows(3, "Power 1 OK!")) << unit.Panel() << unit.ErrorLog();
  ASSERT_TRUE(Shows(8, "PWR2")) << unit.Panel();
  Press("F6");
  ASSERT_TRUE(Shows(5, "Power 2 error!")) << unit.Panel();
  EXPECT_TRUE(Shows(6, "parameter in Power menu is:  ")) << unit.Panel();
  Press("F6");
  EndsCompleted();
  if (HasFatalFailure()) return;
  rows = Rows(Page("tests/power.html"));
  ASSERT_EQ(rows.size(), 2u) << Page("tests/power.html");
  EXPECT_EQ(rows[0], "Power 1 | OK! |");
  EXPECT_EQ(rows[1].rfind("Power 2 | ERROR! |parameter in Power menu is:  ", 0), 0u) << rows[1];
  EXPECT_NE(ReadFile(unit.At("sim/state.txt")).find("eut power=off"), std::string::npos);

  // A remote PC meanwhile: "ID?" is not answered with the identity, "STRT" starts nothing.
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  std::string answer;
  ASSERT_TRUE(pc.Ask("ID?", &answer));
  EXPECT_EQ(answer, "Sorry but not here");
  ASSERT_TRUE(pc.Send("REN"));
  ASSERT_TRUE(pc.Send("STRT"));
  EXPECT_FALSE(Shows(1, "EFT", 2)) << unit.Panel();

  for (const char* page : {"selftest.html", "tests/leds.html", "tests/buttons.html", "tests/power.html"})
    WellFormed(page);
  // Back in local mode (the answer to a query after it shows it was taken), F1 leaves the self test.
  ASSERT_TRUE(pc.Send("GTL"));
  ASSERT_TRUE(pc.Ask("ID?", &answer));
  Press("F1");
  EXPECT_TRUE(Shows(3, " - Selftest")) << unit.Panel();
}

// The settings files and the operator's own setups whose names the generator items once used.
std::map<std::string, std::string> OperatorFiles(const UnitRoot& unit) {
  std::map<std::string, std::string> files;
  for (const char* name : {"var/general", "var/eft", "var/surge", "ext/config/eftTMP.sup", "ext/config/surgeTMP.sup",
                           "ext/config/surgeTMP2.sup"})
    files[name] = ReadFile(unit.Home() + "/" + name);
  return files;
}

TEST_F(SelfTestOnThePanel, ExtendedKindGeneratorsAndCouplingModuleLeaveTheOperatorsSettings) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  std::filesystem::create_directories(unit.At("yaffs/home/var"));
  std::filesystem::create_directories(unit.At("yaffs/home/ext/config"));
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/version"), "1.02\n"));
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/access"), "4711\n"));
  for (const char* name : {"eftTMP", "surgeTMP", "surgeTMP2"})
    ASSERT_TRUE(WriteFile(unit.At(std::string("yaffs/home/ext/config/") + name + ".sup"),
                          "NEB7200\n1.00\nTST eft\nVNOM 2500\nLRN END\n"));
  Start();
  if (HasFatalFailure()) return;
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  auto stopAndStart = [&] {
    ASSERT_TRUE(pc.Send("KILL"));
    ASSERT_TRUE(WaitFor([&] { return !unit.ControllerRunning(); }, seconds(60))) << unit.ActionLog();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(60))) << unit.Panel();
  };
  // The extended kind, from the service access menu: six items, the index links the coupling I/O module.
  auto enterExtended = [&] {
    ToServiceMenu();
    if (HasFatalFailure()) return;
    Press("F5");
    ASSERT_TRUE(Shows(4, " Password : 0")) << unit.Panel();
    ASSERT_TRUE(unit.SimCommand("edit 46 4711"));
    ASSERT_TRUE(Shows(4, " - Parameters")) << unit.Panel();
    ASSERT_TRUE(unit.SimCommand("edit 47 4"));
    ASSERT_TRUE(Shows(1, " SelfTest")) << unit.Panel();
    ASSERT_TRUE(ListShown());
  };
  auto leave = [&] {
    Press("F1");
    ASSERT_TRUE(Shows(4, " - Parameters")) << unit.Panel();
    ASSERT_TRUE(pc.Send("KILL"));
    ASSERT_TRUE(WaitFor([&] { return !unit.ControllerRunning(); }, seconds(60))) << unit.ActionLog();
  };
  // The settings as the operator left them: the way into the self test and straight out, by a unit that
  // read its settings files, then an orderly stop.
  stopAndStart();
  if (HasFatalFailure()) return;
  enterExtended();
  if (HasFatalFailure()) return;
  leave();
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> before = OperatorFiles(unit);
  ASSERT_NE(before.at("var/eft"), "");
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(60))) << unit.Panel();
  enterExtended();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return Page("selftest.html").find("<a href=\"tests/ecm.html\">ECM</a>") != std::string::npos; },
                      seconds(10))) << Page("selftest.html");

  // The coupling I/O module: without the C-Short a retry is offered; with it the output reads back.
  ASSERT_TRUE(unit.SimCommand("set ecm modules 02,03,06,07"));
  StartItem(6, "Tests: ECM");
  if (HasFatalFailure()) return;
  Press("F6");
  ASSERT_TRUE(Shows(7, "C-Short not Connected!")) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("set ecm modules 02,03,06,07,20"));
  Press("F6");
  ASSERT_TRUE(Shows(6, "Press START to start the Test")) << unit.Panel();
  Press("F6");
  EndsCompleted(" Test Passed!");
  if (HasFatalFailure()) return;
  EXPECT_NE(unit.BusLog().find("aaa#2000AA"), std::string::npos);
  std::vector<std::string> rows = Rows(Page("tests/ecm.html"));
  ASSERT_EQ(rows.size(), 1u) << Page("tests/ecm.html");
  EXPECT_EQ(rows[0], " | OK |");

  // EFT: four paths, the third with the module's own check failing, the fourth stopped by the operator.
  StartItem(5, "Tests: EFT");
  if (HasFatalFailure()) return;
  const char* paths[] = {"Impulse Out", "EUT L", "EUT N", "EUT PE"};
  const auto starts = [&] {
    size_t n = 0, at = 0;
    const std::string bus = unit.BusLog();
    while ((at = bus.find("> 90 SEND 1[0A]", at)) != std::string::npos) ++n, ++at;
    return n;
  };
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(Shows(3, std::string("Test of EFT with coupling to ") + paths[row], 120))
        << row << "\n" << unit.Panel() << unit.ErrorLog();
    ASSERT_TRUE(unit.SimCommand(row == 2 ? "set eft selftest 10" : "set eft selftest 0"));
    const size_t started = starts();
    Press("F6");
    if (row == 3) {
      ASSERT_TRUE(WaitFor([&] { return starts() > started; }, seconds(30))) << unit.Panel();
      ASSERT_TRUE(unit.SimCommand("key RUN"));
    }
  }
  EndsCompleted(" 2 errors");
  if (HasFatalFailure()) return;
  rows = Rows(Page("tests/eft.html"));
  ASSERT_EQ(rows.size(), 4u) << Page("tests/eft.html");
  EXPECT_EQ(rows[0], "Coupling on Impulse Out| &nbsp &nbsp OK &nbsp &nbsp|Passed");
  EXPECT_EQ(rows[1], "Coupling on EUT L| &nbsp &nbsp OK &nbsp &nbsp|Passed");
  EXPECT_EQ(rows[2], "Coupling on EUT N| &nbsp &nbsp FAILED &nbsp &nbsp|No burst detection!");
  EXPECT_EQ(rows[3], "Coupling on EUT PE| &nbsp &nbsp FAILED &nbsp &nbsp|Test Aborted");

  // Surge: both phases of every path run; the simulated EUT's pulses measure 2 ohms, so every path passes.
  StartItem(4, "Tests: Surge");
  if (HasFatalFailure()) return;
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(Shows(3, "Open Circuit Test of ", 60)) << row << "\n" << unit.Panel();
    Press("F6");
    ASSERT_TRUE(Shows(3, "Short Circuit Test of ", 60)) << row << "\n" << unit.Panel();
    Press("F6");
  }
  EndsCompleted(" 0 errors");
  if (HasFatalFailure()) return;
  rows = Rows(Page("tests/surge.html"));
  ASSERT_EQ(rows.size(), 4u) << Page("tests/surge.html");
  EXPECT_EQ(rows[1], "Coupling on EUT L->N| &nbsp &nbsp OK &nbsp &nbsp|V=4000 I=2000 Ri=2.000000 <br> V=-4000 I=-2000 Ri=2.000000\n");

  for (const char* page : {"selftest.html", "tests/ecm.html", "tests/eft.html", "tests/surge.html"}) WellFormed(page);

  // Out of the self test and stopped in order: the operator's files as they were, no temporary setup left.
  leave();
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> after = OperatorFiles(unit);
  for (const auto& [name, text] : before) EXPECT_EQ(after.at(name), text) << name;
  for (const auto& entry : std::filesystem::directory_iterator(unit.Home() + "/ext/config"))
    EXPECT_EQ(entry.path().extension(), ".sup") << entry.path();
}

}  // namespace
