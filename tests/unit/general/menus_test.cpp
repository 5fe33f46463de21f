// General menus: the fields of every settings page against their table (kinds, labels, places, settings and
// help lines in English and German), the test-mode list by the connected modules, the screens' titles and
// soft keys, the keys of each menu, the live refresh of the measured inputs, and the import of the protocol
// header from a USB folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/general.h"
#include "core/variable.h"
#include "general/calls.h"
#include "general/menus.h"
#include "texts/texts.h"
#include "tests/unit/core_root.h"
#include "tests/unit/iface_doubles.h"

namespace {

const char* Text(int id) { return GenStringGetHL(id); }

struct Expected {
  char kind;
  const char* name;  // "" for no label
  int nameColumn, nameLine, valueColumn, valueLine, width;
  int setting;       // 0 for none
  std::string help;  // help line, or the displayed text of a field without a setting
};

class GeneralMenus : public doubles::Fixture {
 protected:
  void SetUp() override {
    doubles::Fixture::SetUp();
    savedGeneral = GENERAL_CALLS;
    for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
    BasisModuleLastState = BasisStatus{};
    POWER = PowerStruct{};
  }
  void TearDown() override {
    GENERAL_CALLS = savedGeneral;
    for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
    doubles::Fixture::TearDown();
  }
  void Plug(std::initializer_list<int> families) {
    for (int family : families) SlaveSetId(family, 0x10 * family);
  }
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  void Set(int id, const char* text) { ASSERT_EQ(VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f), 1) << id; }
  void ExpectFields(const std::vector<Expected>& expected, const std::string& what) {
    ASSERT_EQ(ctx.fields.count, static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Lcdvar& f = ctx.fields.fields[i];
      const Expected& e = expected[i];
      std::string where = what + " slot " + std::to_string(i + 1);
      EXPECT_EQ(f.kind, e.kind) << where;
      if (e.kind == 'Z') continue;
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
  GeneralCalls savedGeneral{};
};

// The pages with fixed fields, in English and in German: labels are the same in every language, the help
// lines follow the display language, menu 32's help lines stay English.
TEST_F(GeneralMenus, SettingsPagesFollowTheirTables) {
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    const std::string rs232 = Text(21);
    struct Page {
      int menu;
      std::vector<Expected> fields;
    };
    const std::string local = Text(25);
    const std::vector<Page> pages = {
        {MENU_REMOTE_CONTROL,
         {{'b', "Baudrate :", 2, 3, 15, 3, 0, 26, rs232}, {'b', "EOS      :", 2, 4, 16, 4, 0, 27, rs232},
          {'b', "Protocol :", 2, 5, 13, 5, 0, 28, rs232}, {'b', "Databit  :", 22, 3, 38, 3, 0, 29, rs232},
          {'b', "Stopbit  :", 22, 4, 38, 4, 0, 30, rs232}, {'b', "Parity   :", 22, 5, 35, 5, 0, 31, rs232}}},
        {MENU_UTILITY,
         {{'b', "Language:", 2, 3, 12, 3, 0, 32, Text(22)}, {'b', "Beep on Trig :", 2, 4, 17, 4, 0, 33, Text(23)},
          {'b', "Beep on FAIL :", 2, 5, 17, 5, 0, 34, Text(24)}, {'m', "System clock :", 2, 6, 17, 6, 0, 0, ""},
          {'n', "-", 28, 6, 30, 6, 0, 0, ""}}},
        {MENU_ETHERNET,
         {{'b', "IP setting  :", 2, 3, 16, 3, 3, 54, Text(29)}, {'a', "Local IP    :", 2, 4, 16, 4, 3, 38, local},
          {'a', ".", 19, 4, 20, 4, 3, 39, local}, {'a', ".", 23, 4, 24, 4, 3, 40, local},
          {'a', ".", 27, 4, 28, 4, 3, 41, local}, {'d', "IP Address  :", 2, 4, 16, 4, 0, 57, ""},
          {'d', "MAC address :", 2, 5, 16, 5, 0, 0, "02:00:00:00:00:01"}}},
        {MENU_PROTOCOL,
         {{'c', "", 0, 0, 3, 4, 38, 59, "- Delete all Protocols"}, {'c', "", 0, 0, 4, 4, 38, 59, "- Move Protocols to USB"}}},
        {MENU_PROTOCOL_SETTINGS,
         {{'b', "- Create Protocols :", 2, 3, 35, 3, 0, 60, "- Turn creation off Protocols on/off     "},
          {'b', "- Autodelete old Protocols :", 2, 4, 35, 4, 0, 61, "- auto free space for new Protocols      "},
          {'b', "- Diskfull during .ssu :", 2, 5, 27, 5, 0, 63, "- protocols when Diskfull during Sequence"},
          {'a', "- Maximum Protocols :", 2, 6, 34, 6, 4, 62, "- maximum saves Protocols                "}}},
        {MENU_PROTOCOL_HEADER,
         {{'a', "Company:", 2, 3, 12, 3, 15, 24, Text(18)}, {'a', "Operator:", 2, 4, 12, 4, 15, 25, Text(19)}}},
    };
    for (const Page& p : pages) {
      Show(p.menu);
      ExpectFields(p.fields, "menu " + std::to_string(p.menu) + " language " + std::to_string(language));
    }
  }
  // The English help lines the settings pages show, as the texts quote them.
  InitLanguage(LANGUAGE_ENGLISH);
  EXPECT_STREQ(Text(21), "- Select parameter for RS-232 interface  ");
  EXPECT_STREQ(Text(18), "- Modify company name                    ");
  EXPECT_STREQ(Text(13), "- Select \"Power Auto\" functionality      ");
  EXPECT_STREQ(Text(29), "- Only manual IP address for this version");
  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STRNE(Text(18), "- Modify company name                    ");
}

TEST_F(GeneralMenus, PowerPageBySources) {
  InitLanguage(LANGUAGE_ENGLISH);
  POWER.input1Voltage = 230;
  POWER.input1Frequency = 50;
  POWER.input2Voltage = 115;
  POWER.input2Frequency = 9999;
  POWER.variacOutputVoltage = 200;
  POWER.variacInputFrequency = 60;
  const Expected meas1 = {'d', "Meas.:", 2, 5, 10, 5, 0, 0, "230V  50Hz"};
  const Expected limit = {'a', "Current Lim.:", 2, 6, 17, 6, 2, 6, Text(8)};
  const Expected pwr1 = {'b', "Power1:", 2, 3, 16, 3, 0, 4, Text(3)};
  const Expected pwr2 = {'b', "Power2:", 22, 3, 34, 3, 0, 5, Text(4)};
  const Expected empty = {'Z', "", 0, 0, 0, 0, 0, 0, ""};
  struct Case {
    const char* source1;
    const char* output1;
    const char* source2;
    const char* output2;
    int variac;
    std::vector<Expected> fields;
  };
  const std::vector<Case> cases = {
      {"Main", "DC", "No", "DC", 1,
       {pwr1, {'d', "", 0, 0, 2, 4, 0, 0, "Input >= 20V."}, meas1, limit, pwr2,
        {'d', "", 0, 0, 22, 4, 0, 0, "Input < 20V."}, {'d', "Meas.:", 22, 5, 30, 5, 0, 0, "115V  --Hz"}, empty}},
      {"No", "DC", "Main", "DC", 1,
       {pwr1, {'d', "", 0, 0, 2, 4, 0, 0, "Input < 20V."}, meas1, limit, pwr2,
        {'d', "", 0, 0, 22, 4, 0, 0, "Input >= 20V."}, {'d', "Meas.:", 22, 5, 30, 5, 0, 0, "115V  --Hz"}, empty}},
      // VS7 in DC on input 1: an editable voltage and the serial number, no current limit.
      {"VS7", "DC", "Variac", "DC", 1,
       {pwr1, {'b', "Output:", 2, 4, 9, 4, 0, 7, Text(5)}, {'a', "Voltage :", 2, 5, 16, 5, 3, 9, Text(6)},
        {'a', "VS7 SN  :", 2, 6, 15, 6, 5, 11, Text(7)}, pwr2, {'b', "Select:", 22, 4, 32, 4, 0, 50, Text(9)},
        {'d', "Meas.:", 22, 5, 30, 5, 0, 0, "200V  60Hz"}, {'a', "Output:", 22, 6, 30, 6, 3, 13, Text(10)}}},
      // The external variac: the input 2 measurement.
      {"Main", "DC", "Variac", "DC", 2,
       {pwr1, {'d', "", 0, 0, 2, 4, 0, 0, "Input >= 20V."}, meas1, limit, pwr2,
        {'b', "Select:", 22, 4, 32, 4, 0, 50, Text(9)}, {'d', "Meas.:", 22, 5, 30, 5, 0, 0, "115V  --Hz"},
        {'a', "Output:", 22, 6, 30, 6, 3, 13, Text(10)}}},
      {"VS7", "230V/50Hz", "VS7", "230V/50Hz", 1,
       {pwr1, {'b', "Output:", 2, 4, 9, 4, 0, 7, Text(5)}, {'d', "Voltage :", 2, 5, 17, 5, 0, 0, "AC"},
        {'a', "VS7 SN  :", 2, 6, 15, 6, 5, 11, Text(7)}, pwr2, {'b', "Output:", 22, 4, 29, 4, 0, 8, Text(5)},
        {'d', "Voltage :", 22, 5, 37, 5, 0, 0, "AC"}, {'a', "VS7 SN  :", 22, 6, 35, 6, 5, 12, Text(7)}}},
      {"Main", "DC", "VS7", "DC", 1,
       {pwr1, {'d', "", 0, 0, 2, 4, 0, 0, "Input >= 20V."}, meas1, limit, pwr2,
        {'b', "Output:", 22, 4, 29, 4, 0, 8, Text(5)}, {'a', "Voltage :", 22, 5, 36, 5, 3, 10, Text(6)},
        {'a', "VS7 SN  :", 22, 6, 35, 6, 5, 12, Text(7)}}},
  };
  for (const Case& c : cases) {
    Set(SETTING_POWER1_SOURCE, c.source1);
    Set(SETTING_POWER2_SOURCE, c.source2);
    Set(SETTING_VS7_OUTPUT1, c.output1);
    Set(SETTING_VS7_OUTPUT2, c.output2);
    POWER.variacSelection = c.variac;
    Show(MENU_POWER);
    ExpectFields(c.fields, std::string(c.source1) + "/" + c.output1 + "/" + c.source2 + "/" + c.output2);
  }
}

TEST_F(GeneralMenus, PowerOnOffAndEutControlBySettingsAndModules) {
  InitLanguage(LANGUAGE_ENGLISH);
  struct Case {
    const char* automatic;
    bool dip;
    int count;
  } cases[] = {{"on", true, 5}, {"on", false, 5}, {"off", true, 3}, {"off", false, 3}};
  for (const Case& c : cases) {
    SlaveSetId(SLAVE_DIP, c.dip ? 0x30 : 0);
    Set(SETTING_POWER_AUTO, c.automatic);
    Show(MENU_POWER_ON_OFF);
    std::string what = std::string(c.automatic) + (c.dip ? " dip" : " no dip");
    EXPECT_EQ(ctx.fields.count, c.count) << what;
    EXPECT_STREQ(ctx.fields.fields[0].name, "Power on  :") << what;
    EXPECT_STREQ(ctx.fields.fields[2].name, "Power auto :") << what;
    EXPECT_EQ(LcdvarIsHide(&ctx.fields.fields[0]), c.dip ? 0 : 1) << what;  // the phase angles need a dip module
    EXPECT_EQ(LcdvarIsHide(&ctx.fields.fields[1]), c.dip ? 0 : 1) << what;
    if (c.count == 5) {
      EXPECT_STREQ(ctx.fields.fields[3].name, "Before test:");
      EXPECT_STREQ(ctx.fields.fields[4].help, Text(15));
    }
  }
  for (int mode = 1; mode <= 8; ++mode) {
    ctx.testMode = mode;
    ctx.menu = MENU_EUT_CONTROL;
    LcdvarInits(&ctx.fields);
    GeneralGetLcdvars(&ctx);
    EXPECT_EQ(ctx.fields.count, mode == 3 ? 5 : 1) << mode;
    EXPECT_STREQ(ctx.fields.fields[0].name, "Action if FAILED:");
    if (mode == 3) {
      EXPECT_STREQ(ctx.fields.fields[4].name, "Ipeak-min :");
      EXPECT_EQ(ctx.fields.fields[4].variable, GeneralGetVariable(SETTING_IPEAK_MIN));
      EXPECT_STREQ(ctx.fields.fields[4].help, "- Limits on surge peak measurements      ");
    }
  }
}

TEST_F(GeneralMenus, TestModeListByConnectedModules) {
  InitLanguage(LANGUAGE_ENGLISH);
  struct Case {
    const char* what;
    std::vector<int> families;
    uint32_t variacs;
    std::vector<int> modes;  // listed, in order; empty with "error" for the no-basis field
    bool error;
  } cases[] = {
      {"no basis", {}, 0, {}, true},
      {"basis only", {SLAVE_BASIS}, 0, {}, false},
      {"everything", {SLAVE_BASIS, SLAVE_EFT, SLAVE_ESD, SLAVE_SURGE, SLAVE_DIP, SLAVE_CM}, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"short-disturbance unit", {SLAVE_BASIS, SLAVE_CSHORT}, 0, {8}, false},
      {"dip without variac", {SLAVE_BASIS, SLAVE_DIP}, 0, {4, 5}, false},
      {"external variac", {SLAVE_BASIS}, 2, {7}, false},
  };
  for (const Case& c : cases) {
    for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
    for (int family : c.families) SlaveSetId(family, 0x10 * family);
    BasisModuleLastState.stateWord = c.variacs;
    ctx.testMode = 8;
    Show(MENU_TEST);
    if (c.error) {
      ASSERT_EQ(ctx.fields.count, 1) << c.what;
      EXPECT_EQ(ctx.fields.fields[0].kind, 'd');
      EXPECT_STREQ(ctx.fields.fields[0].help, "No Basis detected! Please reboot.");
      continue;
    }
    ASSERT_EQ(ctx.fields.count, static_cast<int>(c.modes.size())) << c.what;
    for (size_t i = 0; i < c.modes.size(); ++i) {
      const Lcdvar& f = ctx.fields.fields[i];
      EXPECT_EQ(f.kind, 'c') << c.what;
      EXPECT_EQ(f.valueColumn, c.modes[i]) << c.what;
      EXPECT_EQ(f.valueLine, 3);
      EXPECT_EQ(f.width, 18);
      EXPECT_EQ(f.variable, GeneralGetVariable(SETTING_TEST_MODE));
      EXPECT_STREQ(f.help, GenStringGetMS(c.modes[i] + 1));
    }
    // The cursor starts on the current mode when it is listed.
    int cursor = 1;
    for (size_t i = 0; i < c.modes.size(); ++i)
      if (c.modes[i] == 8) cursor = static_cast<int>(i) + 1;
    EXPECT_EQ(ctx.fields.cursor, cursor) << c.what;
  }
  const char* const names[] = {"-EFT (Burst)", "-ESD", "-Surge (CWG)", "-DIP AC(Interrupt)", "-DIP DC(Interrupt)",
                               "-VAR (Variation)", "-MF (Mag. Field)", "-CM (Common Mode)"};
  for (int mode = 1; mode <= 8; ++mode) EXPECT_STREQ(GenStringGetMS(mode + 1), names[mode - 1]);
}

// Titles, top lines and soft keys of the screens.
TEST_F(GeneralMenus, ScreensTitlesAndSoftKeys) {
  InitLanguage(LANGUAGE_ENGLISH);
  Plug({SLAVE_BASIS, SLAVE_EFT});
  CopyText(DEVICE_FULL_NAME, "NEB7200 LAB");
  CopyText(PACKET_VERSION, "1.47");
  CopyText(SERIALNB, "0017");
  struct Case {
    int menu;
    const char* screenName;
    const char* line1Start;  // the start of line 1 (the title, then the top text)
    const char* line8;       // soft-key labels in line 8, "" to skip
  } cases[] = {
      {MENU_TEST, "Test", " NEB7200 LAB            v1.47  S/N:0017 ", "Setup"},
      {MENU_POWER, "Power", " Power             ", "Setup"},
      {MENU_POWER_ON_OFF, "Power On/Off", " Power On/Off      ", "Setup"},
      {MENU_EUT_CONTROL, "EUT-Control", " EUT-Control       ", "Setup"},
      {MENU_PROTOCOL, "Protocol", " Protocol          ", "Exit"},
      {MENU_REMOTE_CONTROL, "Remote Control", " Remote Control    ", "Setup"},
      {MENU_UTILITY, "Utility", " Utility           ", "Setup"},
      {MENU_ETHERNET, "Ethernet utility", " Ethernet utility  ", "Setup"},
      {MENU_PROTOCOL_SETTINGS, "Protocol Settings", " Protocol Settings ", "Back"},
      {MENU_PROTOCOL_HEADER, "Protocol Header", " Protocol Header   ", "Copy from USB"},
      {MENU_SERVICE_PASSWORD, "VSKL Access", " Service Menu      ", ""},
  };
  for (const Case& c : cases) {
    Show(c.menu);
    EXPECT_STREQ(ctx.screenName, c.screenName) << c.menu;
    EXPECT_EQ(std::string(ctx.screen.lines[0]).rfind(c.line1Start, 0), 0u) << c.menu << ": " << ctx.screen.lines[0];
    EXPECT_NE(std::string(ctx.screen.lines[7]).find(c.line8), std::string::npos) << c.menu << ": " << ctx.screen.lines[7];
    EXPECT_EQ(ctx.screen.topRefresh, c.menu == MENU_TEST ? 0 : 1) << c.menu;
  }
  Show(MENU_TEST);
  EXPECT_NE(std::string(ctx.screen.lines[6]).find("choose a test with"), std::string::npos) << ctx.screen.lines[6];
  EXPECT_NE(std::string(ctx.screen.lines[7]).find("Main"), std::string::npos);
  // The shared pages by soft-key page: page 2 of menu 4.
  Show(MENU_POWER);
  MenuAction(&ctx, KEY_F5);
  for (const char* label : {"Power", "PwrOn", "EUT", "Menu", "Main1"})
    EXPECT_NE(std::string(ctx.screen.lines[7]).find(label), std::string::npos) << label << ": " << ctx.screen.lines[7];
  // A version too long for the title is cut, the title is still drawn.
  CopyText(PACKET_VERSION, "1.47.123456");
  Show(MENU_TEST);
  EXPECT_EQ(std::string(ctx.screen.lines[0]).rfind(" NEB7200 LAB            v1.47.123456  S ", 0), 0u) << ctx.screen.lines[0];
  CopyText(PACKET_VERSION, "1.47");
}

int ProtocolDeletions = 0;
ControllerContext* DeletedWith = nullptr;
int RecordDeletion(ControllerContext* c) {
  ++ProtocolDeletions;
  DeletedWith = c;
  return 1;
}

// The keys of each menu: where they lead, the pop-up after them and what the handler returns.
TEST_F(GeneralMenus, KeysOfEachMenu) {
  Plug({SLAVE_BASIS, SLAVE_EFT, SLAVE_ESD, SLAVE_SURGE, SLAVE_DIP, SLAVE_CM});
  BasisModuleLastState.stateWord = 1;
  GENERAL_CALLS.deleteProtocols = RecordDeletion;
  struct Case {
    int menu;
    int testMode;
    int popup;
    int key;
    int result;
    int menuAfter;
    int popupAfter;
  } cases[] = {
      {MENU_TEST, 1, 0, KEY_F1, 1, MENU_SETUP_EDITOR, 0},
      {MENU_TEST, 1, 0, KEY_F3, 0, MENU_TEST, 0},
      {MENU_TEST, 2, 0, KEY_F6, 1, 201, 0},
      {MENU_TEST, 3, 0, KEY_RUN, 1, 301, 0},
      // The settings pages: the soft-key pages of the test menus around the current mode's first menu.
      {MENU_POWER, 1, 0, KEY_F6, 1, 101, 0},
      {MENU_POWER_ON_OFF, 2, 0, KEY_F3, 1, 201, 0},
      {MENU_EUT_CONTROL, 1, 0, KEY_F4, 1, 104, 0},
      {MENU_REMOTE_CONTROL, 3, 0, KEY_F4, 1, 304, 0},
      {MENU_UTILITY, 5, 0, KEY_F4, 1, 502, 0},
      {MENU_ETHERNET, 6, 0, KEY_F4, 0, MENU_ETHERNET, 0},
      {MENU_UTILITY, 0, 0, KEY_F6, 0, MENU_UTILITY, 0},
      {MENU_ETHERNET, 1, 0, KEY_F2, 1, MENU_TEST, 0},
      // Menu 7 and its question.
      {MENU_PROTOCOL, 1, 0, KEY_F1, 1, MENU_TEST, 0},
      {MENU_PROTOCOL, 1, 0, KEY_F3, 1, MENU_PROTOCOL_HEADER, 0},
      {MENU_PROTOCOL, 1, 0, KEY_F4, 1, MENU_PROTOCOL_HEADER, 0},
      {MENU_PROTOCOL, 1, 0, KEY_F5, 1, MENU_PROTOCOL_SETTINGS, 0},
      {MENU_PROTOCOL, 1, 0, KEY_F6, 1, MENU_PROTOCOL_SETTINGS, 0},
      {MENU_PROTOCOL, 1, 0, KEY_F2, 1, MENU_PROTOCOL, 0},
      {MENU_PROTOCOL, 1, POPUP_DELETE_PROTOCOLS, KEY_F6, 1, MENU_PROTOCOL, 0},
      {MENU_PROTOCOL, 1, POPUP_DELETE_PROTOCOLS, KEY_F3, 0, MENU_PROTOCOL, POPUP_DELETE_PROTOCOLS},
      {MENU_PROTOCOL, 1, POPUP_DELETE_PROTOCOLS, KEY_F1, 1, MENU_PROTOCOL, 0},
      {MENU_PROTOCOL_SETTINGS, 1, 0, KEY_F1, 1, MENU_PROTOCOL, 0},
      {MENU_PROTOCOL_SETTINGS, 1, 0, KEY_F4, 1, MENU_PROTOCOL_SETTINGS, 0},
      {MENU_PROTOCOL_HEADER, 1, 0, KEY_F1, 1, MENU_PROTOCOL, 0},
      {MENU_PROTOCOL_HEADER, 1, POPUP_HEADER_COPY_DONE, KEY_F1, 1, MENU_PROTOCOL_HEADER, 0},
      {MENU_PROTOCOL_HEADER, 1, POPUP_HEADER_COPY_FAILED, KEY_F1, 1, MENU_PROTOCOL_HEADER, 0},
      {MENU_PROTOCOL_HEADER, 1, POPUP_HEADER_COPY_FAILED, KEY_F4, 0, MENU_PROTOCOL_HEADER, POPUP_HEADER_COPY_FAILED},
      // No USB stick here: the import reports the copy as failed.
      {MENU_PROTOCOL_HEADER, 1, 0, KEY_F5, 1, MENU_PROTOCOL_HEADER, POPUP_HEADER_COPY_FAILED},
      {MENU_NONE, 1, 0, KEY_F1, 2, MENU_NONE, 0},
  };
  for (const Case& c : cases) {
    ctx.testMode = c.testMode;
    ctx.menu = c.menu;
    if (c.menu != MENU_NONE) GetMenuLcd(&ctx);
    ctx.testMode = c.testMode;
    ctx.screen.popup = c.popup;
    ProtocolDeletions = 0;
    std::string what = std::to_string(c.menu) + "/" + std::to_string(c.popup) + "/" + std::to_string(c.key);
    EXPECT_EQ(GeneralMenuAction(&ctx, c.key), c.result) << what;
    EXPECT_EQ(ctx.menu, c.menuAfter) << what;
    EXPECT_EQ(ctx.screen.popup, c.popupAfter) << what;
    EXPECT_EQ(ProtocolDeletions, c.popup == POPUP_DELETE_PROTOCOLS && c.key == KEY_F1 ? 1 : 0) << what;
  }
  EXPECT_EQ(DeletedWith, &ctx);
  for (int menu : {30, 34, 101}) {
    ctx.menu = menu;
    EXPECT_EQ(GeneralMenuAction(&ctx, KEY_F1), 2) << menu;
    EXPECT_EQ(GeneralGetLcdvars(&ctx), 2) << menu;
  }
}

// Menu 1 chooses a mode only by a line its list has.
TEST_F(GeneralMenus, TestModeChoiceNeedsAListedLine) {
  Plug({SLAVE_BASIS, SLAVE_EFT, SLAVE_CM});
  ctx.testMode = 1;
  Show(MENU_TEST);
  ASSERT_EQ(ctx.fields.count, 2);
  struct Case {
    int line;
    int mode;  // 0: nothing chosen
  } cases[] = {{1, 1}, {2, 8}, {0, 0}, {3, 0}, {12, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GeneralTestModeOfLine(&ctx, c.line), c.mode) << c.line;
  ctx.fields.cursor = 12;
  EXPECT_EQ(GeneralMenuAction(&ctx, KEY_F6), 0);
  EXPECT_EQ(ctx.menu, MENU_TEST);
  ctx.fields.cursor = 2;
  EXPECT_EQ(GeneralMenuAction(&ctx, KEY_F6), 1);
  EXPECT_EQ(ctx.testMode, 8);
  EXPECT_EQ(GeneralGetVariable(SETTING_TEST_MODE)->intValue, 8);
  EXPECT_EQ(ctx.menu, 801);
  // Without a generator module there is no line: F6 shows the connected devices.
  for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
  Plug({SLAVE_BASIS});
  Show(MENU_TEST);
  EXPECT_EQ(ctx.fields.count, 0);
  EXPECT_EQ(GeneralMenuAction(&ctx, KEY_F6), 1);
  EXPECT_EQ(ctx.menu, MENU_DEVICES);
}

// Every 100 ticks the measured inputs of menu 4 are sent when they changed, and only then.
TEST_F(GeneralMenus, LiveRefreshSendsChangedMeasurements) {
  Set(SETTING_POWER1_SOURCE, "Main");
  Set(SETTING_POWER2_SOURCE, "Main");
  POWER.input1Voltage = 230;
  POWER.input1Frequency = 50;
  POWER.input2Voltage = 0;
  POWER.input2Frequency = 9999;
  Show(MENU_POWER);
  io.panel.clear();
  GeneralActualizeMenu(&ctx);
  EXPECT_TRUE(io.panel.empty());
  POWER.input1Voltage = 231;
  GeneralActualizeMenu(&ctx);
  ASSERT_EQ(io.panel.size(), 2u);  // the value and its label
  EXPECT_NE(io.panel[0].find("231V  50Hz"), std::string::npos) << io.panel[0];
  EXPECT_STREQ(ctx.fields.fields[2].help, "231V  50Hz");
  io.panel.clear();
  POWER.input2Voltage = 12;
  GeneralActualizeMenu(&ctx);
  ASSERT_EQ(io.panel.size(), 2u);
  EXPECT_NE(io.panel[0].find(" 12V  --Hz"), std::string::npos) << io.panel[0];
  // Under a pop-up, and on input 1 fed by the VS7 (slot 3 is its voltage), nothing is sent.
  io.panel.clear();
  POWER.input1Voltage = 100;
  ctx.screen.popup = POPUP_SET_VARIAC;
  GeneralActualizeMenu(&ctx);
  ctx.screen.popup = POPUP_NONE;
  Set(SETTING_POWER1_SOURCE, "VS7");
  Set(SETTING_POWER2_SOURCE, "VS7");
  Show(MENU_POWER);
  // The menu's own check of input 2 takes a second VS7 away (input 2 becomes "No"), so the first refresh
  // may send input 2's reading once; input 1's VS7 voltage (slot 3) is never sent, and then nothing is.
  io.panel.clear();
  GeneralActualizeMenu(&ctx);
  for (const std::string& item : io.panel) EXPECT_EQ(item.find(ctx.fields.fields[2].help), std::string::npos) << item;
  io.panel.clear();
  GeneralActualizeMenu(&ctx);
  EXPECT_TRUE(io.panel.empty());
  ctx.menu = MENU_UTILITY;
  EXPECT_EQ(GeneralActualizeMenu(&ctx), 1);
  EXPECT_TRUE(io.panel.empty());
}

// ---- The header import from a USB folder ----

class HeaderImport : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    GeneralInitVars();
    ASSERT_EQ(system("mkdir -p usb ext/www log"), 0);
    WriteText("usb_state", "1 0\n");
  }
  std::string Setting(int id) { return GeneralGetVariable(id)->text; }
  void SetSetting(int id, const char* text) { VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f); }
};

const char FIVE_LINES[] =
    "Company: \"ACME\"\n"
    "Operator: \"J. Smith\"\n"
    "EUT: \"Motor drive\"\n"
    "Serial: \"SN-42\"\n"
    "Comment: \"first run\"\n";

TEST_F(HeaderImport, FiveLinesAndTheLogo) {
  WriteText("usb/NEB7200info.txt", FIVE_LINES);
  WriteText("usb/companylogo.bmp", "BM logo bytes");
  EXPECT_EQ(GeneralGetInfoFileAndCompanyLogo(), 1);
  EXPECT_EQ(Setting(SETTING_COMPANY), "ACME" + std::string(24, ' '));
  EXPECT_EQ(Setting(SETTING_OPERATOR), "J. Smith" + std::string(20, ' '));
  EXPECT_EQ(Setting(SETTING_EUT_DESCRIPTION), "Motor drive");
  EXPECT_EQ(Setting(SETTING_EUT_SERIAL), "SN-42");
  EXPECT_EQ(Setting(SETTING_COMMENTS), "first run");
  EXPECT_EQ(ReadText("ext/www/logos/companylogo.bmp"), "BM logo bytes");  // the folder is made when missing
  EXPECT_EQ(ReadText("NEB7200info.txt"), FIVE_LINES);                      // the copy stays
}

TEST_F(HeaderImport, MissingOrMalformedFiles) {
  struct Case {
    const char* what;
    const char* usbState;  // nullptr: no state file
    const char* info;      // nullptr: no file
    bool logo;
    int result;
    const char* company;
    const char* eut;
  } cases[] = {
      {"no stick", nullptr, FIVE_LINES, true, 0, "old", "old eut"},
      {"bad stick state", "2 0\n", FIVE_LINES, true, 0, "old", "old eut"},
      {"nothing on the stick", "1 0\n", nullptr, false, 0, "old", "old eut"},
      {"logo alone", "1 0\n", nullptr, true, 1, "old", "old eut"},
      // Lines without double quotes: company and operator kept, the other three emptied.
      {"no quotes", "1 0\n", "ACME\nSmith\nMotor\n42\nnone\n", false, 1, "old", ""},
      {"empty file", "1 0\n", "", false, 1, "old", ""},
      // A first line longer than what is read at once: its value is cut, the next line is still line 2.
      {"long first line", "1 0\n",
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnop\"\n\"op\"\n\"eut\"\n", false, 1,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ab", "eut"},
      // A value without its closing quote ends at the line's end; control bytes become blanks.
      {"open quote", "1 0\n", "\"AC\x01ME\r\n\"op\"\n\"eut\r\n", false, 1, "AC ME", "eut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(system("rm -rf usb/* usb_state NEB7200info.txt ext/www/logos"), 0);
    if (c.usbState != nullptr) WriteText("usb_state", c.usbState);
    if (c.info != nullptr) WriteText("usb/NEB7200info.txt", c.info);
    if (c.logo) WriteText("usb/companylogo.bmp", "BM");
    SetSetting(SETTING_COMPANY, "old");
    SetSetting(SETTING_EUT_DESCRIPTION, "old eut");
    EXPECT_EQ(GeneralGetInfoFileAndCompanyLogo(), c.result);
    std::string company = Setting(SETTING_COMPANY);
    if (std::string(c.company) != "old") {
      ASSERT_GE(company.size(), std::string(c.company).size());
      EXPECT_EQ(company.substr(0, strlen(c.company)), c.company);
      EXPECT_EQ(company.find_first_not_of(' ', strlen(c.company)), std::string::npos) << company;
      EXPECT_GE(company.size(), 28u);
    } else {
      EXPECT_EQ(company, "old");
    }
    EXPECT_EQ(Setting(SETTING_EUT_DESCRIPTION), c.eut);
  }
}

// A copy that fails is reported as failed, even when the stale copy of an earlier import is there.
TEST_F(HeaderImport, FailedCopiesAreReportedAsFailed) {
  WriteText("NEB7200info.txt", "\"stale\"\n");
  WriteText("usb/NEB7200info.txt", FIVE_LINES);
  // The logos' folder cannot be made: a file has its name.
  WriteText("ext/www/logos", "not a folder");
  WriteText("usb/companylogo.bmp", "BM");
  EXPECT_EQ(GeneralGetInfoFileAndCompanyLogo(), 0);
  EXPECT_NE(ReadText("log/error").find("Copy of the company logo failed"), std::string::npos) << ReadText("log/error");
  // The info file itself came over: its values are taken, the stale copy is not.
  EXPECT_EQ(Setting(SETTING_EUT_SERIAL), "SN-42");
  // The info file's copy fails when its destination cannot be written.
  ASSERT_EQ(system("rm -f ext/www/logos usb/companylogo.bmp NEB7200info.txt && mkdir NEB7200info.txt"), 0);
  SetSetting(SETTING_EUT_SERIAL, "kept");
  EXPECT_EQ(GeneralGetInfoFileAndCompanyLogo(), 0);
  EXPECT_EQ(Setting(SETTING_EUT_SERIAL), "kept");
}

TEST(InfoFileValue, OneValuePerLine) {
  struct Case {
    const char* text;
    std::vector<std::string> values;  // "" for a line without a value
  } cases[] = {
      {"\"a\"\n\"b\"\n", {"a", "b"}},
      {"x \"in \"quotes\" y\n", {"in "}},
      {"\"\"\nno quote\n\"c\"", {"", "", "c"}},
      {"\"0123456789012345678901234567890123456789XYZ\"\n\"next\"\n",
       {"01234567890123456789012345678901234567", "next"}},
  };
  for (const Case& c : cases) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs(c.text, f);
    rewind(f);
    char out[41];
    for (const std::string& v : c.values) {
      EXPECT_EQ(GeneralInfoFileGetNextValue(f, out, sizeof out), v.empty() ? 0 : 1) << c.text;
      EXPECT_EQ(std::string(out), v) << c.text;
    }
    EXPECT_EQ(GeneralInfoFileGetNextValue(f, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    fclose(f);
  }
}

}  // namespace
