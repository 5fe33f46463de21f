// Service, firmware and device menus: every screen against its golden copy (the welcome screen in the five
// languages), the texts they show checked as quoted, the device list by what is connected, the keys of each
// menu with the self-update's pop-ups, the server state of the update menu, the remote-mode screen's ring
// lines, the character-set test screen and the statistics print of the service values.
// NEB_UPDATE_GOLDEN=1 rewrites the golden file from what the builders draw.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/stop.h"
#include "core/variable.h"
#include "core/web_exchange.h"
#include "general/calls.h"
#include "general/menus.h"
#include "general/service_menus.h"
#include "panel/wait.h"
#include "texts/texts.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"
#include "tests/unit/iface_doubles.h"
#include "tests/unit/panel_screen.h"

namespace {

const std::string GOLDEN = NEB_SOURCE_DIR "/tests/unit/general/service_menus_golden.txt";

// The remote line's description ring as the remote-mode screen reads it.
std::string RING[15];
int RING_INDEX = 0;
int RingLine(int n, char* dst) {
  CopyText(dst, 40, RING[((RING_INDEX - n) % 15 + 15) % 15].c_str());
  return 1;
}

int SELF_UPDATES = 0;
int FailedSelfUpdate(ControllerContext*) {
  ++SELF_UPDATES;
  return 0;
}

// A unit root for the test, its home the working folder (the ping's file, the statistics page, the USB
// stick's state and the logs land there); the one before comes back at the end.
class HomeInUnitRoot {
 public:
  HomeInUnitRoot() : dir_("neb-service") {
    EXPECT_TRUE(dir_.Ok()) << dir_.Error();
    const std::string root = dir_.Path();
    EXPECT_EQ(system(("mkdir -p " + root + "/var/tmp " + root + "/yaffs/home/ext/www " + root + "/yaffs/home/log").c_str()), 0);
    const char* before = getenv("NEB_UNIT_ROOT");
    oldRoot_ = before != nullptr ? before : "";
    setenv("NEB_UNIT_ROOT", root.c_str(), 1);
    EXPECT_EQ(PlatformInit(), 1);
    char cwd[1024];
    oldCwd_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    EXPECT_EQ(chdir((root + "/yaffs/home").c_str()), 0);
  }
  ~HomeInUnitRoot() {
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    if (oldRoot_.empty()) unsetenv("NEB_UNIT_ROOT");
    else setenv("NEB_UNIT_ROOT", oldRoot_.c_str(), 1);
    EXPECT_TRUE(dir_.Remove()) << dir_.Path();
  }

 private:
  nebtest::ScratchDir dir_;
  std::string oldCwd_, oldRoot_;
};

class ServiceMenus : public doubles::Fixture {
 protected:
  void SetUp() override {
    doubles::Fixture::SetUp();
    home = std::make_unique<HomeInUnitRoot>();
    savedGeneral = GENERAL_CALLS;
    savedSteps = OPERATOR_WAIT_STEPS;
    OPERATOR_WAIT_STEPS = OperatorWaitSteps{nullptr, nullptr};
    GENERAL_CALLS.copyProgram = FailedSelfUpdate;
    SELF_UPDATES = 0;
    INTERFACE_CALLS.remoteDescription = RingLine;
    for (int i = 0; i < 15; ++i) RING[i] = "ring line " + std::to_string(i);
    RING_INDEX = 0;
    SlavesInternValues = SlavesIntern{};
    BasisModuleLastState = BasisStatus{};
    POWER = PowerStruct{};
    ServerIntern.clientSpoken = 0;
    CopyText(PACKET_VERSION, "1.47");
    CopyText(PACKET_VERSION_OLD, "1.45");
  }
  void TearDown() override {
    GENERAL_CALLS = savedGeneral;
    OPERATOR_WAIT_STEPS = savedSteps;
    SlavesInternValues = SlavesIntern{};
    ServerIntern.clientSpoken = 0;
    CopyText(PACKET_VERSION_OLD, "");
    home.reset();
    doubles::Fixture::TearDown();
  }
  static void Plug(int family, const char* version, int serial, const char* info = "") {
    SlaveRecord* r = SlavesGetSlave(family);
    r->address = family * 0x10;
    CopyText(r->version, version);
    r->serial = serial;
    CopyText(r->info, info);
  }
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  // The screen as the panel draws it, line 1's top text masked.
  std::vector<std::string> Screen() const {
    std::vector<std::string> lines = PanelScreen(ctx);
    if (static_cast<unsigned char>(lines[0][19]) == 0xE4) lines[0].replace(22, 18, std::string(18, '~'));
    return lines;
  }
  std::unique_ptr<HomeInUnitRoot> home;
  GeneralCalls savedGeneral{};
  OperatorWaitSteps savedSteps{};
};

// Every menu in English, the welcome screen and the upload instructions in every language.
TEST_F(ServiceMenus, GoldenScreens) {
  Plug(SLAVE_BASIS, "2.10", 1017);
  Plug(SLAVE_FRONT, "1.30", 2001);
  Plug(SLAVE_EFT, "3.02", 3003, "EFT-NEB7200 4kV");
  Plug(SLAVE_ESD, "1.11", 5005);
  BasisModuleLastState.stateWord = 1;
  RING_INDEX = 2;
  struct Case {
    int menu;
    std::vector<int> languages;
  };
  const std::vector<int> all = {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_FRENCH, LANGUAGE_ITALIAN, LANGUAGE_SPANISH};
  const Case cases[] = {
      {MENU_WELCOME, all},   {MENU_UPLOAD_USB, all},          {MENU_REMOTE, all},
      {MENU_UPGRADE, {1}},   {MENU_SERVICE_PASSWORD, {1}},    {MENU_SERVICE_ACCESS, {1}},
      {MENU_SERVICE_VALUES, {1}}, {MENU_SERVICE, {1}},        {MENU_DEVICES, {1}},
      {MENU_FIRMWARE, {1}},  {MENU_FIRMWARE_RESTORE, {1}},    {MENU_UPLOAD_FTP, {1}},
  };
  std::ostringstream got;
  got << "# Service, firmware and device menus as the panel draws them (lines, then labels and values; list\n"
         "# lines one below the other); bytes outside 0x20..0x7E as {XX}, line 1's top text as '~'.\n";
  for (const Case& c : cases) {
    for (int language : c.languages) {
      InitLanguage(language);
      ctx.screenName[0] = '\0';
      Show(c.menu);
      got << "menu " << c.menu << " language " << language << "\n";
      for (const std::string& line : Screen()) got << "|" << PanelBytes(line) << "|\n";
    }
  }
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) std::ofstream(GOLDEN) << got.str();
  std::ifstream in(GOLDEN);
  std::stringstream want;
  want << in.rdbuf();
  std::istringstream a(got.str()), b(want.str());
  std::string la, lb, where;
  while (std::getline(b, lb)) {
    if (lb.rfind("menu ", 0) == 0) where = lb;
    ASSERT_TRUE(std::getline(a, la)) << "golden file longer than what is drawn, at " << where;
    EXPECT_EQ(la, lb) << where;
  }
  EXPECT_FALSE(std::getline(a, la)) << "drawn but not in the golden file: " << la;
}

// The texts of the screens, fields and keys as the unit's texts quote them (English).
TEST_F(ServiceMenus, TextsAsQuoted) {
  InitLanguage(LANGUAGE_ENGLISH);
  struct Line {
    int menu;
    int line;
    std::string text;
  };
  const Line lines[] = {
      {MENU_WELCOME, 1, " NEB7200                                "},
      {MENU_WELCOME, 3, "          Welcome to NEB7200            "},
      {MENU_WELCOME, 4, "       Modular Vurezavar Tester         "},
      {MENU_WELCOME, 5, "           from VESKAR LABS             "},
      {MENU_WELCOME, 8, "         Loading extensions...          "},
      {MENU_REMOTE, 3, " Command:            Description:       "},
      {MENU_REMOTE, 7, std::string(40, ' ')},
      {MENU_REMOTE, 8, std::string(40, ' ')},
      {MENU_UPLOAD_USB, 1, " Upload Firmware from USB               "},
      {MENU_UPLOAD_USB, 3, " Firmware upload menu.                  "},
      {MENU_UPLOAD_USB, 4, " Follow instructions in user manual.    "},
      {MENU_UPLOAD_USB, 5, " Insert USB key with new firmware       "},
      {MENU_UPLOAD_USB, 6, " and press OK (F6) to continue.         "},
      {MENU_FIRMWARE_RESTORE, 3, " Restore Firmware to old Packet Version "},
      {MENU_FIRMWARE_RESTORE, 4, "   Current Packet: v1.47"},
      {MENU_FIRMWARE_RESTORE, 5, "   Old Packet    : v1.45"},
      {MENU_FIRMWARE_RESTORE, 6, " Press OK (F6) to continue.             "},
      {MENU_UPLOAD_FTP, 1, " Upload Firmware from FTP Server        "},
      {MENU_UPLOAD_FTP, 3, " Update Firmware from VSKL Ftp Server.  "},
      {MENU_UPLOAD_FTP, 4, " Make sure your Corvantix is connected  "},
      {MENU_UPLOAD_FTP, 5, " to the Internet                        "},
      {MENU_UPLOAD_FTP, 6, ""},
      {MENU_FIRMWARE, 1, " Update Firmware to:                    "},
  };
  for (const Line& l : lines) {
    Show(l.menu);
    EXPECT_EQ(std::string(ctx.screen.lines[l.line - 1]), l.text) << "menu " << l.menu << " line " << l.line;
  }
  // The screen names; the welcome screen keeps the one it had.
  struct Name {
    int menu;
    const char* name;
    const char* softKeys;  // the labels of line 8, in order, blank-separated
  } names[] = {
      {MENU_UPGRADE, "Upgrade Firmware", "Exit Main"},
      {MENU_SERVICE_PASSWORD, "VSKL Access", "Exit"},
      {MENU_SERVICE_ACCESS, "VSKL Access", "Exit Kill Firm."},
      {MENU_SERVICE_VALUES, "VSKL Parameters", "\xA8" "Back Stat: Reset Print"},
      {MENU_SERVICE, "Service Menu", "Exit VSKLAccess"},
      {MENU_REMOTE, "Remote Mode", ""},
      {MENU_UPLOAD_USB, "Upload Firmware from USB", "\xA8" "Back OK"},
      {MENU_DEVICES, "Connected devices", "Exit Actualize"},
      {MENU_FIRMWARE, "Update Firmware to:", "\xA8" "Back OK"},
      {MENU_FIRMWARE_RESTORE, "Restore to old Firmware", "\xA8" "Back OK"},
      {MENU_UPLOAD_FTP, "Upload Firmware from FTP Server", "\xA8" "Back OK"},
  };
  for (const Name& n : names) {
    Show(n.menu);
    EXPECT_STREQ(ctx.screenName, n.name) << n.menu;
    // The labels with the tab glyphs and blanks between them taken out.
    std::string labels, word;
    for (unsigned char c : std::string(ctx.screen.lines[7]) + " ") {
      if (c == ' ' || c == 0xE4 || c == 0xE5) {
        if (!word.empty()) labels += (labels.empty() ? "" : " ") + word;
        word.clear();
      } else {
        word += static_cast<char>(c);
      }
    }
    // "Stat: Reset" is one label over two keys.
    EXPECT_EQ(labels, n.softKeys) << n.menu;
  }
  Show(MENU_UPGRADE);
  EXPECT_EQ(ctx.screen.topRefresh, 1);
  CopyText(ctx.screenName, "Test");
  Show(MENU_WELCOME);
  EXPECT_STREQ(ctx.screenName, "Test");
  EXPECT_EQ(ctx.screen.topRefresh, 0);
  EXPECT_EQ(ctx.fields.count, 0);
}

// The fields of the menus with fixed fields.
TEST_F(ServiceMenus, FieldsOfEachMenu) {
  InitLanguage(LANGUAGE_ENGLISH);
  struct Field {
    char kind;
    const char* name;
    int nameColumn, nameLine, valueColumn, valueLine, width, setting;
    std::string help;
  };
  const std::string server = GenStringGetHL(26), access = GenStringGetHL(27);
  EXPECT_EQ(server, "- Modify server address                  ");
  EXPECT_EQ(access, "- Protected: service access              ");
  struct Menu {
    int menu;
    std::vector<Field> fields;
  } menus[] = {
      {MENU_UPGRADE,
       {{'a', "Server IP   :", 2, 4, 16, 4, 3, 42, server}, {'a', ".", 19, 4, 20, 4, 3, 43, server},
        {'a', ".", 23, 4, 24, 4, 3, 44, server}, {'a', ".", 27, 4, 28, 4, 3, 45, server},
        {'d', "Server State:", 2, 5, 16, 5, 0, 0, "Disconnected"}}},
      {MENU_SERVICE_PASSWORD, {{'a', "Password :", 2, 4, 13, 4, 10, 46, access}}},
      {MENU_SERVICE_ACCESS,
       {{'c', "", 0, 0, 3, 4, 38, 47, "- Parameters"}, {'c', "", 0, 0, 4, 4, 38, 47, "- Debug char (nur fur JX)"},
        {'c', "", 0, 0, 5, 4, 38, 47, "- Reset to factory default"}, {'c', "", 0, 0, 6, 4, 38, 47, "- Tests"}}},
      {MENU_SERVICE_VALUES,
       {{'a', "Modules     :", 2, 3, 15, 3, 3, 48, access}, {'a', "Debug Slave :", 2, 4, 15, 4, 3, 49, access}}},
      {MENU_SERVICE,
       {{'c', "", 0, 0, 3, 3, 38, 58, "- Selftest"}, {'c', "", 0, 0, 4, 3, 38, 58, "- Reset to factory default"}}},
      {MENU_FIRMWARE,
       {{'c', "", 0, 0, 3, 4, 38, 55, "- New: USB"}, {'c', "", 0, 0, 4, 4, 38, 55, "- New: From VSKL Server"},
        {'c', "", 0, 0, 5, 4, 38, 55, "- Old: Packet v1.45"}}},
      {MENU_UPLOAD_USB, {}},
      {MENU_FIRMWARE_RESTORE, {}},
      {MENU_UPLOAD_FTP, {}},
  };
  for (const Menu& m : menus) {
    Show(m.menu);
    ASSERT_EQ(ctx.fields.count, static_cast<int>(m.fields.size())) << m.menu;
    for (size_t i = 0; i < m.fields.size(); ++i) {
      const Lcdvar& f = ctx.fields.fields[i];
      const Field& e = m.fields[i];
      const std::string where = std::to_string(m.menu) + " slot " + std::to_string(i + 1);
      EXPECT_EQ(f.kind, e.kind) << where;
      EXPECT_STREQ(f.name, e.name) << where;
      EXPECT_EQ(f.nameColumn, e.nameColumn) << where;
      EXPECT_EQ(f.nameLine, e.nameLine) << where;
      EXPECT_EQ(f.valueColumn, e.valueColumn) << where;
      EXPECT_EQ(f.valueLine, e.valueLine) << where;
      EXPECT_EQ(f.width, e.width) << where;
      EXPECT_EQ(f.variable, e.setting != 0 ? GeneralGetVariable(e.setting) : nullptr) << where;
      EXPECT_EQ(std::string(f.help), e.help) << where;
    }
  }
  // The access number's entry shows 0 each time the menu is opened.
  VariableSetValue(GeneralGetVariable(SETTING_PASSWORD), nullptr, 1234, 0.0f);
  Show(MENU_SERVICE_PASSWORD);
  EXPECT_EQ(GeneralGetVariable(SETTING_PASSWORD)->intValue, 0);
  EXPECT_STREQ(GeneralGetVariable(SETTING_PASSWORD)->text, "0");
  // A long kept version is cut at the field's size.
  CopyText(PACKET_VERSION_OLD, "1.45.0123456789");
  CopyText(PACKET_VERSION, "1.47.0123456789");
  Show(MENU_FIRMWARE);
  EXPECT_STREQ(ctx.fields.fields[2].help, "- Old: Packet v1.45.0123456789");
  Show(MENU_FIRMWARE_RESTORE);
  EXPECT_STREQ(ctx.screen.lines[3], "   Current Packet: v1.47.0123456789");
}

// Menu 18: ring lines at the ring index and the four before it, wrapping below 0.
TEST_F(ServiceMenus, RemoteModeShowsTheNewestRingLinesFirst) {
  RING_INDEX = 2;
  Show(MENU_REMOTE);
  ASSERT_EQ(ctx.fields.count, 5);
  const int expected[] = {2, 1, 0, 14, 13};
  for (int k = 0; k < 5; ++k) {
    const Lcdvar& f = ctx.fields.fields[k];
    EXPECT_EQ(f.kind, 'd');
    EXPECT_STREQ(f.name, "1");
    EXPECT_EQ(f.nameColumn, 0);
    EXPECT_EQ(f.valueColumn, 2);
    EXPECT_EQ(f.valueLine, 4 + k);
    EXPECT_EQ(std::string(f.help), "ring line " + std::to_string(expected[k])) << k;
  }
}

// Menu 20 by what is connected, in the fixed order; F5 lists anew.
TEST_F(ServiceMenus, DeviceListByWhatIsConnected) {
  InitLanguage(LANGUAGE_ENGLISH);
  Plug(SLAVE_BASIS, "2.10", 1017);
  Show(MENU_DEVICES);
  ASSERT_EQ(ctx.fields.count, 1);
  EXPECT_STREQ(ctx.fields.fields[0].help, "- NEB7200 Base v2.10 SN: 1017");
  EXPECT_EQ(ctx.fields.fields[0].kind, 'c');
  EXPECT_EQ(ctx.fields.fields[0].variable, nullptr);
  EXPECT_EQ(ctx.fields.fields[0].width, 38);
  EXPECT_EQ(ctx.fields.fields[0].valueLine, 4);
  // A USB stick plugged in meanwhile shows after F5.
  doubles::WriteFile("usb_state", "1 0\n");
  EXPECT_EQ(GeneralMenuAction(&ctx, KEY_F5), 1);
  GetMenuLcd(&ctx);
  ASSERT_EQ(ctx.fields.count, 2);
  EXPECT_STREQ(ctx.fields.fields[1].help, "- USB key ");
  EXPECT_EQ(ctx.fields.fields[1].valueColumn, 1);

  // Everything: every line in its place.
  Plug(SLAVE_FRONT, "1.30", 2001);
  Plug(SLAVE_EFT, "3.02", 3003, "EFT-NEB7200 4kV");
  Plug(SLAVE_ESD, "1.11", 5005);
  Plug(SLAVE_SURGE, "1.20", 8008);
  Plug(SLAVE_DIP, "1.40", 3333);
  Plug(SLAVE_CM, "1.50", 1111);
  Plug(SLAVE_CSHORT, "1.60", 7007);
  BasisModuleLastState.stateWord = 3;
  POWER.vs7Input1.answerState = 1;
  POWER.vs7Input2.answerState = 1;
  ServerIntern.clientSpoken = 1;
  Show(MENU_DEVICES);
  const std::vector<std::string> all = {
      "- NEB7200 Base v2.10 SN: 1017", "- NEB7200 Front LCD v1.30 SN: 2001", "- EFT-NEB7200 4kV v3.02 SN: 3003",
      "- EXT-NEB7200 E v1.11 SN: 5005", "- EXT-NEB7200 S v1.20 SN: 8008", "- EXT-NEB7200 D v1.40 SN: 3333",
      "- EXT-NEB7200 V ", "- EXT-NEB7200 C v1.50 SN: 1111", "- EXT-NEB7200 C-SHORT v1.60 SN: 7007",
      "- External Variac ", "- VS7 on Power1 ", "- VS7 on Power2 ", "- USB key ", "- Talvor (Computer)"};
  ASSERT_EQ(ctx.fields.count, static_cast<int>(all.size()));
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(std::string(ctx.fields.fields[i].help), all[i]) << i;
    EXPECT_EQ(ctx.fields.fields[i].valueColumn, static_cast<int>(i));
  }
  ASSERT_EQ(unlink("usb_state"), 0);

  // Without the stick, variacs, sources and web client, and with one module away: only the modules left.
  SlaveSetId(SLAVE_ESD, 0);
  BasisModuleLastState.stateWord = 0;
  POWER = PowerStruct{};
  ServerIntern.clientSpoken = 0;
  Show(MENU_DEVICES);
  ASSERT_EQ(ctx.fields.count, 7);
  EXPECT_STREQ(ctx.fields.fields[3].help, "- EXT-NEB7200 S v1.20 SN: 8008");
  // The longest info and version a module can report are cut at the field's size.
  Plug(SLAVE_EFT, "123456789", -2000000000, "12345678901234567890123456789");
  Show(MENU_DEVICES);
  EXPECT_STREQ(ctx.fields.fields[2].help, "- 12345678901234567890123456789 v123456789 ");
}

// The keys of every menu: where they lead, the pop-up after them, the result.
TEST_F(ServiceMenus, KeysOfEachMenu) {
  const int ask = POPUP_UPDATE | (1 << 8), failed = POPUP_UPDATE | (3 << 8);
  // Not compared: without a basis module here, switching EUT power off reports the power status fault.
  const int ANY = -1;
  struct Case {
    int menu, popup, cursor, key, result, menuAfter, popupAfter, selfUpdates;
  } cases[] = {
      {MENU_UPGRADE, 0, 1, KEY_F1, 1, MENU_TEST, 0, 0},
      {MENU_UPGRADE, 0, 1, KEY_F6, 1, MENU_UPGRADE, ask, 0},
      {MENU_UPGRADE, 0, 1, KEY_F3, 0, MENU_UPGRADE, 0, 0},
      {MENU_UPGRADE, ask, 1, KEY_F6, 1, MENU_UPGRADE, 0, 0},
      {MENU_UPGRADE, ask, 1, KEY_F2, 0, MENU_UPGRADE, ask, 0},
      // The update that returns has failed: "Bad transfer" until F1.
      {MENU_UPGRADE, ask, 1, KEY_F1, 1, MENU_UPGRADE, failed, 1},
      {MENU_UPGRADE, failed, 1, KEY_F6, 0, MENU_UPGRADE, failed, 0},
      {MENU_UPGRADE, failed, 1, KEY_F1, 1, MENU_UPGRADE, 0, 0},
      {MENU_SERVICE_PASSWORD, 0, 1, KEY_F1, 1, MENU_SERVICE, 0, 0},
      {MENU_SERVICE_PASSWORD, 0, 1, KEY_F6, 0, MENU_SERVICE_PASSWORD, 0, 0},
      {MENU_SERVICE_ACCESS, 0, 1, KEY_F1, 1, MENU_SERVICE, 0, 0},
      {MENU_SERVICE_ACCESS, 0, 1, KEY_F6, 1, MENU_UPGRADE, 0, 0},
      {MENU_SERVICE_ACCESS, 0, 1, KEY_F5, 0, MENU_SERVICE_ACCESS, 0, 0},
      {MENU_SERVICE_VALUES, 0, 1, KEY_F1, 1, MENU_SERVICE_ACCESS, 0, 0},
      {MENU_SERVICE_VALUES, 0, 1, KEY_F4, 0, MENU_SERVICE_VALUES, 0, 0},
      {MENU_SERVICE, 0, 1, KEY_F1, 1, MENU_TEST, 0, 0},
      {MENU_SERVICE, 0, 1, KEY_F5, 1, MENU_SERVICE_PASSWORD, 0, 0},
      {MENU_SERVICE, 0, 1, KEY_F6, 1, MENU_SERVICE_PASSWORD, 0, 0},
      {MENU_SERVICE, 0, 1, KEY_F2, 0, MENU_SERVICE, 0, 0},
      {MENU_WELCOME, 0, 1, KEY_F1, 0, MENU_WELCOME, 0, 0},
      {MENU_WELCOME, 0, 1, KEY_F6, 0, MENU_WELCOME, 0, 0},
      {MENU_REMOTE, 0, 1, KEY_F1, 1, MENU_TEST, 0, 0},
      {MENU_REMOTE, 0, 1, KEY_F6, 0, MENU_REMOTE, 0, 0},
      {MENU_UPLOAD_USB, 0, 1, KEY_F1, 1, MENU_FIRMWARE, 0, 0},
      // The uploads (EUT power off first: the system tests see it on the bus) end in the main menu.
      {MENU_UPLOAD_USB, 0, 1, KEY_F6, 1, MENU_TEST, ANY, 0},
      {MENU_UPLOAD_USB, 0, 1, KEY_F3, 0, MENU_UPLOAD_USB, 0, 0},
      {MENU_DEVICES, 0, 1, KEY_F1, 1, MENU_TEST, 0, 0},
      {MENU_DEVICES, 0, 1, KEY_F5, 1, MENU_DEVICES, 0, 0},
      {MENU_DEVICES, 0, 1, KEY_F6, 1, MENU_DEVICES, 0, 0},
      {MENU_DEVICES, 0, 1, KEY_F2, 0, MENU_DEVICES, 0, 0},
      {MENU_FIRMWARE, 0, 1, KEY_F1, 1, MENU_TEST, 0, 0},
      {MENU_FIRMWARE, 0, 1, KEY_F6, 1, MENU_UPLOAD_USB, 0, 0},
      {MENU_FIRMWARE, 0, 2, KEY_F6, 1, MENU_UPLOAD_FTP, 0, 0},
      {MENU_FIRMWARE, 0, 3, KEY_F6, 1, MENU_FIRMWARE_RESTORE, 0, 0},
      {MENU_FIRMWARE, 0, 4, KEY_F6, 1, MENU_FIRMWARE, 0, 0},
      {MENU_FIRMWARE, 0, 1, KEY_F4, 0, MENU_FIRMWARE, 0, 0},
      {MENU_FIRMWARE_RESTORE, 0, 1, KEY_F1, 1, MENU_FIRMWARE, 0, 0},
      {MENU_FIRMWARE_RESTORE, 0, 1, KEY_F6, 1, MENU_TEST, ANY, 0},
      {MENU_UPLOAD_FTP, 0, 1, KEY_F1, 1, MENU_FIRMWARE, 0, 0},
      {MENU_UPLOAD_FTP, 0, 1, KEY_F6, 1, MENU_TEST, ANY, 0},
      {MENU_UPLOAD_FTP, 0, 1, KEY_F5, 0, MENU_UPLOAD_FTP, 0, 0},
  };
  for (const Case& c : cases) {
    Show(c.menu);
    ctx.screen.popup = c.popup;
    ctx.fields.cursor = c.cursor;
    SELF_UPDATES = 0;
    io.panel.clear();
    const std::string what = std::to_string(c.menu) + "/" + std::to_string(c.popup) + "/" +
                             std::to_string(c.cursor) + "/" + std::to_string(c.key);
    EXPECT_EQ(GeneralMenuAction(&ctx, c.key), c.result) << what;
    EXPECT_EQ(ctx.menu, c.menuAfter) << what;
    if (c.popupAfter != ANY) {
      EXPECT_EQ(ctx.screen.popup, c.popupAfter) << what;
    }
    EXPECT_EQ(SELF_UPDATES, c.selfUpdates) << what;
    // While the update runs, both outputs show that it is loading.
    if (c.selfUpdates == 1) {
      bool loading = false;
      for (const std::string& item : io.panel) loading |= item.find("Loading new Firmware...") != std::string::npos;
      EXPECT_TRUE(loading) << what;
    }
  }
  // Through the menu machine: the question, the answer, the report and its close as the panel sees them.
  Show(MENU_UPGRADE);
  MenuAction(&ctx, KEY_F6);
  EXPECT_NE(std::string(ctx.screen.lines[7]).find("to upgrade firmware?"), std::string::npos) << ctx.screen.lines[7];
  MenuAction(&ctx, KEY_F1);
  EXPECT_NE(std::string(ctx.screen.lines[6]).find("Bad transfer"), std::string::npos) << ctx.screen.lines[6];
  MenuAction(&ctx, KEY_F1);
  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
  EXPECT_EQ(ctx.menu, MENU_UPGRADE);
  EXPECT_STREQ(ctx.fields.fields[0].name, "Server IP   :");
}

// Menu 14's Kill ends the controller as the remote "KILL" does: the stop is requested, the screen stays.
TEST_F(ServiceMenus, KillRequestsTheOrderlyStop) {
  Show(MENU_SERVICE_ACCESS);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int before = StopRequested();
    const int result = GeneralMenuAction(&ctx, KEY_F4);
    _exit(before == 0 && StopRequested() == 1 && result == 0 && ctx.menu == MENU_SERVICE_ACCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(StopRequested(), 0);
}

// Every 100 ticks the update menu shows whether its server answers a ping, sent only when it changed.
TEST_F(ServiceMenus, ServerStateFollowsThePing) {
  InitLanguage(LANGUAGE_ENGLISH);
  auto setServer = [](int a, int b, int c, int d) {
    const int parts[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) VariableSetValue(GeneralGetVariable(SETTING_SERVER_IP + i), nullptr, parts[i], 0.0f);
  };
  // Refreshes until the state is sent or the deadline passes; the items sent.
  auto refresh = [&](std::chrono::milliseconds limit) {
    io.panel.clear();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (io.panel.empty() && std::chrono::steady_clock::now() < end) {
      GeneralActualizeMenu(&ctx);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return io.panel;
  };
  Show(MENU_UPGRADE);
  setServer(127, 0, 0, 1);
  std::vector<std::string> sent = refresh(std::chrono::milliseconds(5000));
  ASSERT_EQ(sent.size(), 2u);  // the value and its label
  EXPECT_EQ(sent[0], "d\n16\n5\nConnected   ");
  EXPECT_STREQ(ctx.fields.fields[4].help, "Connected   ");
  // The same answer again: nothing is sent.
  EXPECT_TRUE(refresh(std::chrono::milliseconds(2500)).empty());
  // A server outside the loopback network gets no ping here: "Disconnected".
  setServer(192, 0, 2, 1);
  sent = refresh(std::chrono::milliseconds(5000));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "d\n16\n5\nDisconnected");
  // Another menu: no ping, nothing sent.
  setServer(127, 0, 0, 1);
  Show(MENU_DEVICES);
  EXPECT_TRUE(refresh(std::chrono::milliseconds(1500)).empty());
}

// The character-set test screen: the code page lines, the cursor moved by the arrow keys within lines 3 to
// 6 and columns 1 to 40 (erased and drawn again on every arrow key), F1 back with the message record empty.
TEST_F(ServiceMenus, CharacterSetScreenMovesItsCursorUntilF1) {
  Show(MENU_SERVICE_ACCESS);
  auto status = [](int key) { return std::to_string(key) + " 1 3 3 11 9 5 7"; };
  io.panelStatus = {status(KEY_F2), status(KEY_F4), status(KEY_F3), status(KEY_RUN), status(KEY_F3),
                    status(KEY_F3), status(KEY_F3)};
  for (int i = 0; i < 41; ++i) io.panelStatus.push_back(status(KEY_F5));
  io.panelStatus.push_back(status(KEY_F1));
  io.panel.clear();
  DebugProcess(&ctx);

  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
  ASSERT_EQ(ctx.fields.count, 1);
  const Lcdvar& cursor = ctx.fields.fields[0];
  EXPECT_EQ(cursor.kind, 'p');
  EXPECT_STREQ(cursor.name, "cursor");
  EXPECT_EQ(cursor.valueLine, 6);
  EXPECT_EQ(cursor.valueColumn, 40);
  for (int line = 0; line < 4; ++line) {
    std::string expected;
    for (int group = 0; group < 4; ++group) {
      for (int i = 0; i < 8; ++i) expected += static_cast<char>(0x80 + 32 * line + 8 * group + i);
      expected += '+';
    }
    static constexpr const char* OCTAL[] = {"237", "277", "337", "377"};
    expected += std::string(" ") + OCTAL[line];
    EXPECT_EQ(std::string(ctx.screen.lines[2 + line]), expected) << line + 3;
  }
  EXPECT_EQ(PanelBytes(ctx.screen.lines[7]), "exit {E4}{E5}  {A6}  {E4}{E5}  {A7}  {E4}{E5}  {A8}  {E4}{E5}  {A9}  {E4}      ");
  // The cursor items in order: drawn at the start, then erased and drawn for each arrow key, the ones at
  // an edge too (F2 on line 3, F4 at column 1, F3 on line 6, F5 at column 40).
  std::vector<std::string> cursorItems;
  for (const std::string& item : io.panel)
    if (item.rfind("p\n", 0) == 0) cursorItems.push_back(item);
  ASSERT_EQ(cursorItems.size(), 1u + 2u * (6 + 41));
  EXPECT_EQ(cursorItems[0], "p\n1\n3\n1\n1");
  EXPECT_EQ(cursorItems[1], "p\n1\n3\n1\n0");
  EXPECT_EQ(cursorItems[2], "p\n1\n3\n1\n1");  // F2 on line 3 stays there
  EXPECT_EQ(cursorItems[4], "p\n1\n3\n1\n1");  // F4 at column 1 stays there
  EXPECT_EQ(cursorItems[6], "p\n1\n4\n1\n1");
  EXPECT_EQ(cursorItems[10], "p\n1\n6\n1\n1");
  EXPECT_EQ(cursorItems[12], "p\n1\n6\n1\n1");  // F3 on line 6 stays there
  EXPECT_EQ(cursorItems.back(), "p\n40\n6\n1\n1");
  EXPECT_EQ(cursorItems[cursorItems.size() - 3], "p\n40\n6\n1\n1");
  EXPECT_EQ(INTERFACE_STR.key, 0);
  EXPECT_EQ(INTERFACE_STR.kind, MESSAGE_NONE);
  EXPECT_EQ(INTERFACE_STR.source, 0);
  EXPECT_EQ(INTERFACE_STR.fieldIndex, 0);
  EXPECT_STREQ(INTERFACE_STR.buffer, "");
}

// The emergency stop keeps being watched on the character-set screen: when it is pressed, the screen ends.
TEST_F(ServiceMenus, CharacterSetScreenEndsOnTheEmergencyStop) {
  static int watches;
  watches = 0;
  OPERATOR_WAIT_STEPS.emergencyStop = [](ControllerContext*) { return ++watches < 3 ? 1 : 0; };
  DebugProcess(&ctx);
  EXPECT_EQ(watches, 3);
  EXPECT_EQ(INTERFACE_STR.key, 0);
}

// Menu 15's "Print": the statistics page from the slaves report, the web page told to reload it, the
// panel left as it is.
TEST_F(ServiceMenus, PrintWritesTheStatisticsPage) {
  doubles::WriteFile("slaves", "=============================\nModule <EFT> & co\n_____________________________\n");
  Show(MENU_SERVICE_VALUES);
  io.panel.clear();
  io.webSent.clear();
  EXPECT_EQ(MenuAction(&ctx, KEY_F6), 1);
  EXPECT_TRUE(io.panel.empty());
  ASSERT_EQ(io.webSent.size(), 1u);
  EXPECT_EQ(io.webSent[0], "q\n2");
  std::ifstream in("ext/www/stat.html");
  std::stringstream page;
  page << in.rdbuf();
  const std::string html = page.str();
  EXPECT_NE(html.find("value=\"Download diagnostic\""), std::string::npos) << html;
  EXPECT_NE(html.find("Configuration NEB7200"), std::string::npos) << html;
  EXPECT_NE(html.find("<HR width=\"100%\" size=\"3\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<HR width=\"100%\" size=\"1\">"), std::string::npos) << html;
  EXPECT_NE(html.find("Module &lt;EFT&gt; &amp; co"), std::string::npos) << html;
  EXPECT_EQ(html.find("<EFT>"), std::string::npos) << html;
  EXPECT_NE(html.find("</BODY>"), std::string::npos) << html;
}

}  // namespace
