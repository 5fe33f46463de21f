// The operator interface on the simulated front panel: the first screen at start-up with every LED lit,
// then menu 1 with the unit's LEDs, compared with a golden screen, in English and with German as the
// saved display language (the main menu's message and the top line's texts of the power page); edited
// values announced by the panel fetched at once; the bus carries no violation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

// Menu 1 of the full instrument: its title (the unit's name, package version and serial number) over a full
// rule, the first test mode of the list on line 3 (the lines below it follow the pluggable modules' polling),
// the soft keys "Setup" and "Main" around the message, and the unit's LEDs.
const std::string RULE(40, '\xEA');
const std::vector<std::string> MENU_1 = {" NEB7200 LAB            v1.47  S/N:0017 ", RULE,
                                         " -EFT (Burst)                           ", "10001000000000000"};
const std::string POWER_TITLE = " Power             \xE4\xE5";

bool ShowsMenu1(const UnitRoot& unit) {
  auto lines = ReadLines(unit.At("sim/panel.txt"));
  return lines.size() >= 9 && lines[0] == MENU_1[0] && lines[8] == MENU_1[3];
}

// Menu 1's top line is its title alone; on the power page (F6, then the second soft-key page and F1) the
// top line's rotation reaches its USB item in the display language: then line 1 is known whole.
void ExpectTopLine(UnitRoot& unit, const std::string& usbText) {
  for (const char* key : {"key F6", "key F5", "key F1"}) ASSERT_TRUE(unit.SimCommand(key));
  std::string item = usbText;
  item.resize(17, ' ');
  const std::string line1 = POWER_TITLE + " " + item + " ";
  ASSERT_EQ(line1.size(), 40u);
  EXPECT_TRUE(WaitFor([&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return !lines.empty() && lines[0] == line1;
  }, seconds(20))) << unit.Panel();
}

void ExpectMenu1(const UnitRoot& unit) {
  ASSERT_TRUE(WaitFor([&] { return ShowsMenu1(unit); }, seconds(30)))
      << unit.Panel() << "\n" << unit.ErrorLog() << "\n" << unit.ControllerOutput();
  auto lines = ReadLines(unit.At("sim/panel.txt"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], MENU_1[0]);
  EXPECT_EQ(lines[1], MENU_1[1]);
  EXPECT_EQ(lines[2], MENU_1[2]);
  EXPECT_EQ(lines[6].substr(0, 6), "\xE3\xE3\xE3\xE3\xE3\xE6") << "line 7";
  EXPECT_EQ(lines[7].substr(0, 6), "Setup\xE4") << "line 8";
  EXPECT_EQ(lines[7].substr(34), "\xE5Main ") << "line 8";
  EXPECT_EQ(lines[8], MENU_1[3]);
  // The first screen came before: display settings, then the screen with every LED on and the beeper pulsed.
  auto bus = ReadLines(unit.At("sim/bus.log"));
  int settings = FindLine(bus, "> 40 SEND j[0A]50[0A]100");
  int allLeds = FindLine(bus, "> 40 SEND k[0A]11111111111114111");
  int unitLeds = FindLine(bus, "> 40 SEND k[0A]10001000000000000");
  EXPECT_GE(settings, 0) << unit.BusLog();
  EXPECT_GT(allLeds, settings);
  EXPECT_GT(unitLeds, allLeds);
  EXPECT_EQ(unit.Violations(), "");
}

TEST(Panel, StartUpShowsTheFirstScreenThenMenu1) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ExpectMenu1(unit);
  ExpectTopLine(unit, "USB disconnected");
  unit.Stop();
}

// An edited value announced by the panel (key + 100 in its status) is fetched with RECEI right after
// that status, in the same poll.
TEST(Panel, AnnouncedEditedValuesAreFetchedAtOnce) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(WaitFor([&] { return ShowsMenu1(unit); }, seconds(30))) << unit.Panel();
  ASSERT_TRUE(unit.SimCommand("edit 24 ACME"));
  std::vector<std::string> bus;
  int fetch = -1;
  ASSERT_TRUE(WaitFor([&] {
    bus = ReadLines(unit.At("sim/bus.log"));
    fetch = FindLine(bus, "> 40 RECEI");
    return fetch >= 0 && static_cast<size_t>(fetch) + 1 < bus.size();
  }, seconds(10))) << unit.BusLog();
  // The exchange before it: the status request and its reply with the announcing key value.
  ASSERT_GE(fetch, 2);
  EXPECT_NE(bus[static_cast<size_t>(fetch) - 2].find("> 40 STAT"), std::string::npos) << unit.BusLog();
  EXPECT_NE(bus[static_cast<size_t>(fetch) - 1].find("< 40 FRAME 100 "), std::string::npos) << unit.BusLog();
  EXPECT_NE(bus[static_cast<size_t>(fetch) + 1].find("< 40 FRAME 24[0A]ACME[0A]"), std::string::npos) << unit.BusLog();
  // Fetched once: the next status no longer announces it.
  EXPECT_TRUE(WaitFor([&] {
    bus = ReadLines(unit.At("sim/bus.log"));
    for (size_t i = static_cast<size_t>(fetch) + 2; i < bus.size(); ++i)
      if (bus[i].find("< 40 FRAME 0 ") != std::string::npos) return true;
    return false;
  }, seconds(10))) << unit.BusLog();
  int fetches = 0;
  for (const auto& l : bus) fetches += l.find("> 40 RECEI") != std::string::npos ? 1 : 0;
  EXPECT_EQ(fetches, 1) << unit.BusLog();
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST(Panel, MenuInGermanFromTheSavedLanguage) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(SaveGermanAsLanguage(unit)) << unit.Path();
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ExpectMenu1(unit);
  ExpectTopLine(unit, "USB getrennt");
  unit.Stop();
}

}  // namespace
