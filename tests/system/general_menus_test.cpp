// The general menus on the simulated front panel: a walk from the main menu through the settings and
// protocol pages and back with the soft keys, each screen compared with its golden copy (English and German)
// and checked for its title and a label; an edited company name kept across a restart on the same root.
// Edits whose side effects show outside the menu: the remote line's speed (the PC must follow it), the
// language (the page redrawn in it at once) and the network settings (the busybox stand-in's record).
// NEB_UPDATE_GOLDEN=1 rewrites the golden file from what the panel shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const std::string GOLDEN = SourcePath("tests/system/general_menus_golden.txt");

// One step of the walk: the keys, the screen it ends on (the start of line 1) and a label the screen shows.
struct Step {
  const char* name;
  std::vector<const char*> keys;
  const char* title;  // nullptr: the main menu
  const char* label;
  bool topText;       // line 1 carries the rotating top text after column 22
  bool golden = true; // compared with its golden copy
};
const std::vector<Step> WALK = {
    // The first main menu may come before the pluggable modules' first polling: not compared.
    {"1", {}, nullptr, "-EFT (Burst)", false, false},
    {"4", {"F6", "F5", "F1"}, " Power             ", "Power1:", true},
    {"5", {"F5", "F2"}, " Power On/Off      ", "Power auto :", true},
    {"6", {"F5", "F3"}, " EUT-Control       ", "Action if FAILED:", true},
    {"8", {"F5", "F5", "F2"}, " Remote Control    ", "Baudrate :", true},
    {"9", {"F5", "F5", "F3"}, " Utility           ", "Beep on Trig :", true},
    {"12", {"F5", "F5", "F5", "F2"}, " Ethernet utility  ", "MAC address :", true},
    {"7", {"F5", "F5", "F1"}, " Protocol          ", "Header", true},
    {"33", {"F3"}, " Protocol Header   ", "Company:", true},
    {"7b", {"F1"}, " Protocol          ", "Settings", true},
    {"32", {"F5"}, " Protocol Settings ", "- Create Protocols :", true},
    {"7c", {"F1"}, " Protocol          ", "Exit", true},
    {"1b", {"F1"}, nullptr, "-EFT (Burst)", false},
};


// The eight display lines, the top text masked where the screen has one.
std::vector<std::string> Screen(const UnitRoot& unit, bool topText) {
  std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  lines.resize(8);
  if (topText && lines[0].size() == 40) lines[0].replace(22, 18, std::string(18, '~'));
  for (auto& l : lines) l = PanelEscaped(l);
  return lines;
}

std::map<std::string, std::vector<std::string>> ReadGolden() {
  std::map<std::string, std::vector<std::string>> golden;
  std::string current;
  for (const std::string& line : ReadLines(GOLDEN)) {
    if (line.rfind("screen ", 0) == 0) current = line.substr(7);
    else if (!current.empty() && line.size() >= 2 && line.front() == '|' && line.back() == '|')
      golden[current].push_back(line.substr(1, line.size() - 2));
  }
  return golden;
}

bool Shows(const UnitRoot& unit, const Step& step) {
  auto lines = ReadLines(unit.At("sim/panel.txt"));
  if (lines.size() < 8) return false;
  bool title = step.title == nullptr ? IsMainMenuTitle(lines[0]) : lines[0].rfind(step.title, 0) == 0;
  if (!title) return false;
  for (size_t i = 2; i < 8; ++i)
    if (lines[i].find(step.label) != std::string::npos) return true;
  return false;
}

void Press(UnitRoot& unit, const std::vector<const char*>& keys) {
  for (const char* key : keys) ASSERT_TRUE(unit.PressSoftKey(key)) << key;
}

// Walks the menus in the unit's language; collects each screen under "<language> <step>".
void Walk(UnitRoot& unit, const std::string& language, std::map<std::string, std::vector<std::string>>* seen) {
  for (const Step& step : WALK) {
    SCOPED_TRACE(language + " " + step.name);
    Press(unit, step.keys);
    ASSERT_TRUE(WaitFor([&] { return Shows(unit, step); }, seconds(20))) << unit.Panel() << unit.ErrorLog();
    // The page is drawn whole once its last label is there; give the field texts the same chance.
    std::vector<std::string> screen;
    WaitFor([&] {
      screen = Screen(unit, step.topText);
      auto golden = ReadGolden();
      auto it = golden.find(language + " " + step.name);
      return it != golden.end() && it->second == screen;
    }, seconds(5));
    if (step.golden) (*seen)[language + " " + step.name] = screen;
  }
}

void CompareWithGolden(const std::map<std::string, std::vector<std::string>>& seen) {
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) {
    std::map<std::string, std::vector<std::string>> all = ReadGolden();
    for (const auto& [name, screen] : seen) all[name] = screen;
    std::string text =
        "# Golden screens of the general menus on the simulated panel, by language and step of the walk in\n"
        "# general_menus_test.cpp: the eight lines between bars, bytes outside 0x20 to 0x7E (and '{') as {XX},\n"
        "# the rotating top text of line 1 masked with '~'.\n";
    for (const auto& [name, screen] : all) {
      text += "screen " + name + "\n";
      for (const auto& l : screen) text += "|" + l + "|\n";
    }
    ASSERT_TRUE(WriteFile(GOLDEN, text));
  }
  auto golden = ReadGolden();
  for (const auto& [name, screen] : seen) {
    ASSERT_EQ(golden.count(name), 1u) << "no golden screen " << name;
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(screen[i], golden[name][i]) << name << " line " << i + 1;
  }
}

void Start(UnitRoot& unit) {
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  // A clock that stands still, so the date and time fields of the utility page are known.
  ASSERT_TRUE(unit.SimCommand("clock 01 02 27 10 20 30 hold"));
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(WaitFor([&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return !lines.empty() && IsMainMenuTitle(lines[0]);
  }, seconds(30))) << unit.Panel() << unit.ControllerOutput();
}

TEST(GeneralMenusOnThePanel, WalkEditAndRestartInEnglish) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  Start(unit);
  std::map<std::string, std::vector<std::string>> seen;
  Walk(unit, "en", &seen);
  CompareWithGolden(seen);
  // The main menu lists the test modes of the instrument (the panel shows the first four).
  ASSERT_EQ(seen.size(), WALK.size() - 1);
  const auto& menu1 = seen["en 1b"];
  EXPECT_NE(menu1[6].find("choose a test with"), std::string::npos) << menu1[6];
  EXPECT_NE(menu1[2].find("-EFT (Burst)"), std::string::npos) << menu1[2];
  EXPECT_NE(menu1[7].find("Setup"), std::string::npos);
  EXPECT_NE(menu1[7].find("Main"), std::string::npos);
  EXPECT_NE(seen["en 33"][7].find("Copy from USB"), std::string::npos);

  // The company name edited on the panel is on the page when it is drawn again, and after a restart.
  Press(unit, {"F6", "F5", "F5", "F1", "F3"});
  const Step header = {"33", {}, " Protocol Header   ", "Company:", true};
  ASSERT_TRUE(WaitFor([&] { return Shows(unit, header); }, seconds(20))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 24 ACME Corp"));
  ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find("< 40 FRAME 24[0A]ACME Corp") != std::string::npos; }, seconds(10)));
  Press(unit, {"F1", "F3"});
  const Step edited = {"33", {}, " Protocol Header   ", "ACME Corp", true};
  EXPECT_TRUE(WaitFor([&] { return Shows(unit, edited); }, seconds(20))) << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();

  Start(unit);
  Press(unit, {"F6", "F5", "F5", "F1", "F3"});
  EXPECT_TRUE(WaitFor([&] { return Shows(unit, edited); }, seconds(20))) << unit.Panel();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST(GeneralMenusOnThePanel, WalkInGerman) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(SaveGermanAsLanguage(unit)) << unit.Path();
  Start(unit);
  std::map<std::string, std::vector<std::string>> seen;
  Walk(unit, "de", &seen);
  CompareWithGolden(seen);
  ASSERT_EQ(seen.size(), WALK.size() - 1);
  EXPECT_NE(seen["de 9"][2].find("Deutsch"), std::string::npos) << seen["de 9"][2];
  // The main menu's message and the help-free labels: the message follows the language, labels do not.
  EXPECT_EQ(seen["de 1b"][6].find("choose a test with"), std::string::npos) << seen["de 1b"][6];
  EXPECT_NE(seen["de 4"][2].find("Power1:"), std::string::npos);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The texts of a group of a language's table (texts/texts_<language>.cpp) that the language gives itself:
// the literals, with PANEL_TEXT's UTF-8 as it is; entries kept English (EN) or without a text are left out.
std::vector<std::string> OwnTexts(const std::string& language, const std::string& group) {
  const std::string source = ReadFile(SourcePath("texts/texts_" + language + ".cpp"));
  std::vector<std::string> texts;
  const size_t start = source.find("constexpr auto " + group + " = ");
  if (start == std::string::npos) return texts;
  const size_t end = source.find("});", start);
  std::istringstream lines(source.substr(start, end - start));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close == open || line.find('\\') != std::string::npos) continue;
    texts.push_back(line.substr(open + 1, close - open - 1));
  }
  return texts;
}

// Starts the unit and opens the page the keys lead to from the main menu.
void OpenPage(UnitRoot& unit, const std::vector<const char*>& keys, const Step& page) {
  Start(unit);
  Press(unit, keys);
  ASSERT_TRUE(WaitFor([&] { return Shows(unit, page); }, seconds(20))) << unit.Panel() << unit.ErrorLog();
}

// The speed edited on the remote page is the line's at once: the PC at the old speed gets no answer, the
// PC at the new one does.
TEST(GeneralEditsOnThePanel, RemoteSpeedMovesTheLine) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  OpenPage(unit, {"F6", "F5", "F5", "F2"}, {"8", {}, " Remote Control    ", "Baudrate :", true});
  if (HasFatalFailure()) return;
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  std::string answer;
  ASSERT_TRUE(pc.Ask("E?", &answer)) << unit.ErrorLog();

  ASSERT_TRUE(unit.SimCommand("edit 26 3"));  // the third speed of the list: 9600
  // The panel shows its own edit; the simulator's cable sees the controller's port change.
  ASSERT_TRUE(WaitFor([&] { return unit.BusLog().find("line settings differ: ttyS1 9600 8N1") != std::string::npos; },
                      seconds(10))) << unit.ErrorLog();
  ASSERT_TRUE(pc.Send("E?"));
  EXPECT_FALSE(pc.ReadAnswer(&answer, nullptr, milliseconds(1000))) << "answered at the old speed: " << answer;

  RemotePc::Settings slow;
  slow.speed = B9600;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc"), slow));
  EXPECT_TRUE(WaitFor([&] { return pc.Send("E?") && pc.ReadAnswer(&answer, nullptr, milliseconds(500)); }, seconds(10)))
      << unit.ErrorLog();
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The language chosen on the utility page redraws it in that language with no further key: the page as a
// German unit draws it, and the rotating top line in the German table's texts.
TEST(GeneralEditsOnThePanel, LanguageRedrawsThePage) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  OpenPage(unit, {"F6", "F5", "F5", "F3"}, {"9", {}, " Utility           ", "Language: English", true});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(unit.SimCommand("edit 32 2"));  // Deutsch

  const std::vector<std::string> german = ReadGolden()["de 9"];
  ASSERT_EQ(german.size(), 8u);
  std::vector<std::string> screen;
  EXPECT_TRUE(WaitFor([&] { return (screen = Screen(unit, true)) == german; }, seconds(10)))
      << unit.Panel();
  const std::vector<std::string> topTexts = OwnTexts("de", "TI");
  ASSERT_FALSE(topTexts.empty());
  std::string top;
  EXPECT_TRUE(WaitFor([&] {
    const auto lines = ReadLines(unit.At("sim/panel.utf8.txt"));
    top = lines.empty() ? "" : lines[0];
    for (const std::string& text : topTexts)
      if (top.find(text) != std::string::npos) return true;
    return false;
  }, seconds(15))) << top;
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

// The address mode and the fixed address edited on the network page are applied through the unit's busybox:
// the stand-in records each, no interface of the machine gets the address.
TEST(GeneralEditsOnThePanel, NetworkSettingsReachTheRecordOnly) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  OpenPage(unit, {"F6", "F5", "F5", "F5", "F2"}, {"12", {}, " Ethernet utility  ", "MAC address :", true});
  if (HasFatalFailure()) return;
  auto count = [&](const std::string& line) {
    int n = 0;
    for (const auto& l : unit.RecordLines()) n += l == line ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return count("ifconfig eth0 192.168.0.140") == 1; }, seconds(10))) << unit.Record();

  struct Case {
    const char* edit;
    const char* recorded;
  } cases[] = {
      {"edit 40 213", "ifconfig eth0 192.168.213.140"},
      {"edit 41 77", "ifconfig eth0 192.168.213.77"},
      {"edit 54 2", "udhcpc -n -q"},                  // DHCP
      {"edit 54 1", "ifconfig eth0 192.168.213.77"},  // back to the fixed address
  };
  for (const Case& c : cases) {
    const int before = count(c.recorded);
    ASSERT_TRUE(unit.SimCommand(c.edit));
    EXPECT_TRUE(WaitFor([&] { return count(c.recorded) == before + 1; }, seconds(10))) << c.edit << "\n" << unit.Record();
  }
  EXPECT_FALSE(SomeInterfaceHas("192.168.213.140"));
  EXPECT_FALSE(SomeInterfaceHas("192.168.213.77"));
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
