// The service, firmware and device menus on the simulated instrument: the greeting of a German unit at
// start-up, the list of connected devices with the simulated modules and again after one is unplugged, the
// remote-mode screen with the remote line's latest commands, the USB firmware upload reached through the
// firmware menu (EUT power off before it, the main menu after it), and the service access by the unit's
// configured number, its character-set screen and its Kill, which ends the controller in order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

// The panel's line n (1 to 8) as the simulator shows it, "" before it shows one.
std::string PanelLine(const UnitRoot& unit, int n) {
  const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
  return static_cast<int>(lines.size()) >= n ? lines[n - 1] : "";
}

bool LineShows(const UnitRoot& unit, int n, const std::string& text) {
  return WaitFor([&] { return PanelLine(unit, n).find(text) != std::string::npos; }, seconds(20));
}

// The text of the bus log after the last line holding marker ("" when none holds it).
std::string BusLogAfterLast(const UnitRoot& unit, const std::string& marker) {
  const std::string bus = unit.BusLog();
  const size_t at = bus.rfind(marker);
  return at == std::string::npos ? "" : bus.substr(at);
}

class ServiceMenusOnThePanel : public ::testing::Test {
 protected:
  UnitRoot unit;

  // The unit with the full instrument, up once the polling has found the pluggable modules and put them
  // on the statistics page (so that their first finding is dealt with before the keys come).
  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] {
      const std::string page = ReadFile(unit.Home() + "/ext/www/stat.html");
      return page.find("EXT-NEB7200 E") != std::string::npos && IsMainMenuTitle(PanelLine(unit, 1));
    }, seconds(60))) << unit.Panel() << unit.ErrorLog();
  }
  void Press(const std::vector<const char*>& keys) {
    for (const char* key : keys) ASSERT_TRUE(unit.PressSoftKey(key)) << key << "\n" << unit.Panel();
  }
  // From the main menu to page 4 of the soft keys, each key once its screen is there.
  void ToPageFour() {
    Press({"F6"});
    ASSERT_TRUE(WaitFor([&] { return !IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(20))) << unit.Panel();
    for (int page = 2; page <= 4; ++page) {
      const std::string keys = PanelLine(unit, 8);
      Press({"F5"});
      ASSERT_TRUE(WaitFor([&] { return PanelLine(unit, 8) != keys; }, seconds(20))) << page << "\n" << unit.Panel();
    }
  }
  void TearDown() override {
    EXPECT_EQ(unit.Violations(), "");
    unit.Stop();
  }
};

TEST_F(ServiceMenusOnThePanel, GreetingAndTheDeviceListBeforeAndAfterAnUnplug) {
  ASSERT_TRUE(SaveGermanAsLanguage(unit));
  Start();
  if (HasFatalFailure()) return;
  // The welcome screen went to the panel in the unit's language, with its loading message.
  const std::string bus = unit.BusLog();
  EXPECT_NE(bus.find("> 40 SEND d[0A]1[0A]3[0A]       Willkommen beim NEB7200          "), std::string::npos);
  EXPECT_NE(bus.find("Lade Erweiterungen..."), std::string::npos);

  // Page 4 of the soft keys, F4: "Connected devices".
  ToPageFour();
  if (HasFatalFailure()) return;
  Press({"F4"});
  ASSERT_TRUE(LineShows(unit, 1, " Connected devices ")) << unit.Panel();
  ASSERT_TRUE(LineShows(unit, 4, "- NEB7200 Base v")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 5, "- NEB7200 Front LCD v")) << unit.Panel();
  const std::string base = "c[0A]0[0A]38[0A]4[0A]- NEB7200 Base v";
  std::string list = BusLogAfterLast(unit, base);
  for (const char* device : {"- NEB7200 Front LCD v", "- EXT-NEB7200 E v1.30 SN: 22", "- EXT-NEB7200 S v",
                             "- EXT-NEB7200 D v1.10 SN: 501", "- EXT-NEB7200 C v", "- EXT-NEB7200 C-SHORT v"})
    EXPECT_NE(list.find(device), std::string::npos) << device << "\n" << list;

  // The ESD module leaves the bus: once the polling has seen it go, "Actualize" lists the others only.
  ASSERT_TRUE(unit.SimCommand("unplug esd"));
  bool gone = WaitFor([&] {
    if (!unit.PressSoftKey("F5")) return false;
    list = BusLogAfterLast(unit, base);
    return list.find("- NEB7200 Front LCD v") != std::string::npos &&
           list.find("- EXT-NEB7200 E v") == std::string::npos;
  }, seconds(40));
  EXPECT_TRUE(gone) << list;
  EXPECT_NE(list.find("- EXT-NEB7200 S v"), std::string::npos) << list;
  EXPECT_TRUE(LineShows(unit, 1, " Connected devices ")) << unit.Panel();
  // F1 leads back to the main menu.
  Press({"F1"});
  EXPECT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(20))) << unit.Panel();

  // A PC takes the unit: the remote-mode screen, with the newest line of the command ring on line 4 and
  // the ones before it below, down to line 8.
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  ASSERT_TRUE(pc.Send("REN"));
  ASSERT_TRUE(LineShows(unit, 1, " Remote Mode ")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 3, " Befehl:             Beschreibung:      ")) << unit.Panel();
  ASSERT_TRUE(pc.Send("XYZ"));
  EXPECT_TRUE(LineShows(unit, 4, ":XYZ          Unknown header")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 5, ":REN          OK")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 8, ":No command   Empty")) << unit.Panel();
}

TEST_F(ServiceMenusOnThePanel, UsbUploadSwitchesEutPowerOffAndEndsInTheMainMenu) {
  Start();
  if (HasFatalFailure()) return;
  // Page 4, F1: the firmware menu; OK on its first line: the USB upload's instructions.
  ToPageFour();
  if (HasFatalFailure()) return;
  Press({"F1"});
  ASSERT_TRUE(LineShows(unit, 1, " Update Firmware to:")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 4, "- New: USB")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 5, "- New: From VSKL Server")) << unit.Panel();
  Press({"F6"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LineShows(unit, 1, " Upload Firmware from USB ")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 3, " Firmware upload menu.")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 6, " and press OK (F6) to continue.")) << unit.Panel();

  // EUT power on from input 1, then OK: off again before the upload, and the main menu after it.
  ASSERT_TRUE(unit.SimCommand("key PWR1"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find("eut power=on") != std::string::npos; },
                      seconds(20))) << ReadFile(unit.At("sim/state.txt")) << unit.ErrorLog();
  Press({"F6"});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find("eut power=off") != std::string::npos; },
                      seconds(20))) << ReadFile(unit.At("sim/state.txt"));
  EXPECT_NE(BusLogAfterLast(unit, "< 40 FRAME 6 ").find("> A0 SEND W[0A]0"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(20))) << unit.Panel();
}

TEST_F(ServiceMenusOnThePanel, ServiceAccessByTheConfiguredNumberThenKill) {
  // The unit's own access number; the settings of an unchanged unit.
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  std::filesystem::create_directories(unit.At("yaffs/home/var"));
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/version"), "1.02\n"));
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/access"), "4711\n"));
  Start();
  if (HasFatalFailure()) return;
  auto openEntry = [&] {
    // Page 4, F3: the service menu; F5: the access number's entry, which shows 0.
    ToPageFour();
    if (HasFatalFailure()) return;
    Press({"F3"});
    ASSERT_TRUE(LineShows(unit, 3, " - Selftest")) << unit.Panel();
    Press({"F5"});
    ASSERT_TRUE(LineShows(unit, 4, " Password : 0")) << unit.Panel();
  };
  // Another number leads back to the main menu.
  openEntry();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(unit.SimCommand("edit 46 1234"));
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(unit, 1)); }, seconds(20))) << unit.Panel();

  openEntry();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(unit.SimCommand("edit 46 4711"));
  ASSERT_TRUE(LineShows(unit, 1, " VSKL Access ")) << unit.Panel();
  ASSERT_TRUE(LineShows(unit, 4, " - Parameters")) << unit.Panel();
  EXPECT_EQ(unit.ActionLog().find("4711"), std::string::npos);
  EXPECT_EQ(unit.ErrorLog().find("4711"), std::string::npos);

  // The character-set screen from its line, an arrow key, and F1 back to the menu.
  ASSERT_TRUE(unit.SimCommand("edit 47 2"));
  ASSERT_TRUE(LineShows(unit, 8, "exit")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 3, "+ 237")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 6, "+ 377")) << unit.Panel();
  Press({"F3", "F1"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LineShows(unit, 4, " - Parameters")) << unit.Panel();
  EXPECT_TRUE(LineShows(unit, 8, "Kill")) << unit.Panel();

  // Kill: the controller ends in order ("Stop" logged, then the logs archived) and is gone.
  ASSERT_TRUE(unit.SimCommand("key F4"));
  EXPECT_TRUE(WaitFor([&] { return !unit.ControllerRunning(); }, seconds(60))) << unit.ActionLog();
  std::string logs = unit.ActionLog();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(unit.Home() + "/ext/savelog", error))
    logs += ReadFile(entry.path().string() + "/action");
  EXPECT_NE(logs.find("Kill from the service access menu"), std::string::npos) << logs;
  EXPECT_NE(logs.find("] Stop\n"), std::string::npos) << logs;
}

}  // namespace
