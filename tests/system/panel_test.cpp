// The operator interface on the simulated front panel: the first screen at start-up with every LED lit,
// then menu 1 with the unit's LEDs, compared with a golden screen, in English and with German as the
// saved display language (the top line's texts; the menus' own texts come with their builders); edited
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

// Menu 1 as the general menus' frame draws it: the title and the top info on line 1 (the top info
// changes with the clock, so only its separator is compared), the bottom edge on line 2, empty below.
const std::string BOTTOM_EDGE = std::string(19, '\xEA') + "\xEB\xEC" + std::string(19, '\xEA');
const std::string BLANK(40, ' ');
const std::vector<std::string> MENU_1 = {" Test              \xE4\xE5", BOTTOM_EDGE, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK,
                                         "10001000000000000"};

bool ShowsMenu1(const UnitRoot& unit) {
  auto lines = ReadLines(unit.At("sim/panel.txt"));
  return lines.size() >= 9 && lines[0].rfind(MENU_1[0], 0) == 0 && lines[8] == MENU_1[8];
}

// The top line's rotation reaches its USB item in the display language: then line 1 is known whole.
void ExpectTopLine(const UnitRoot& unit, const std::string& usbText) {
  std::string item = usbText;
  item.resize(17, ' ');
  const std::string line1 = MENU_1[0] + " " + item + " ";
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
  EXPECT_EQ(lines[0].substr(0, MENU_1[0].size()), MENU_1[0]);
  for (size_t i = 1; i < MENU_1.size(); ++i) EXPECT_EQ(lines[i], MENU_1[i]) << "line " << i + 1;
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
  // The settings folder of a unit whose display language was changed to German.
  std::filesystem::create_directories(unit.At("yaffs/home/var"));
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/version"), "1.02\n"));
  std::string general;
  for (int id = 1; id < 32; ++id) general += "\n";
  general += "32 51 1 0 0 0 Deutsch\n";
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/general"), general));
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ExpectMenu1(unit);
  ExpectTopLine(unit, "USB getrennt");
  unit.Stop();
}

}  // namespace
