// The general rules and the edit side effects of the general settings: a table of rule cases with their
// corrections and top-line codes, the DC-dip coupling of the VS7 voltages, the line settings seen on the
// remote port, the network applets in the stand-in's record, the trace address, and the menu, pop-up,
// language, access and rename side effects of an edit.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <utility>
#include <vector>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "controller/connect.h"
#include "core/general.h"
#include "core/serial.h"
#include "core/test_mode.h"
#include "modes/modes.h"
#include "general/rules.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "remote/link.h"
#include "tests/unit/core_root.h"
#include "texts/texts.h"

namespace {

using Settings = std::vector<std::pair<int, const char*>>;

// The mode parameters the rules read and write: the AC-dip level and the DC-dip nominal voltage and level.
Variable DIP_LEVEL, DC_NOMINAL, DC_LEVEL;
// Ids in call order, appended by CmRule and emptied by Reset, so a test can check both which
// settings reached the mode's rule and how often.
std::vector<int> CM_RULES;
std::vector<std::string> SENT;
int REMOTE_INITS = 0;

// Knows only id 401 and gives null for every other id, so a rule that asks this row for another
// parameter gets nothing to change.
Variable* DipVariable(int id) { return id == 401 ? &DIP_LEVEL : nullptr; }
// The DC-dip coupling as the mode defines it: nominal and level in, the VS7 voltages out.
int DcSetVoltages(const int32_t* nominal, const int32_t* voltage2) {
  // Either pointer may be null, which leaves that value as it was. The nominal must be stored
  // before the level, because the next line divides by the stored nominal.
  if (nominal != nullptr) VariableSetValue(&DC_NOMINAL, nullptr, *nominal, 0.0f);
  // The voltage becomes a whole percentage of the nominal, multiplied first so that the integer
  // division loses as little as possible. 100 V of 300 V gives 10000 / 300 = 33, and
  // DcSetVs7Voltages turns that back into 300 * 33 / 100 = 99 V. This is why the rule table
  // expects 99 and a correction for that case.
  if (voltage2 != nullptr) VariableSetValue(&DC_LEVEL, nullptr, *voltage2 * 100 / DC_NOMINAL.intValue, 0.0f);
  return 1;
}
// Writes both VS7 voltages from the stored nominal. A null level means the current DC_LEVEL, which
// DcSetVoltages may just have changed.
int DcSetVs7Voltages(const int32_t* level) {
  const int l = level != nullptr ? *level : DC_LEVEL.intValue;
  VariableSetValue(GeneralGetVariable(SETTING_VS7_VOLTAGE1), nullptr, DC_NOMINAL.intValue, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_VS7_VOLTAGE2), nullptr, DC_NOMINAL.intValue * l / 100, 0.0f);
  return 1;
}
int CmRule(int id) {
  CM_RULES.push_back(id);
  return 0;
}
// Keeps a copy of the text, so a test can still read it after the sender's buffer has gone.
int Send(const char* text) {
  SENT.emplace_back(text);
  return 1;
}

class GeneralRules : public CoreRoot {
 protected:
  // Copies of the real rows, so that swapping a function leaves TEST_MODE_TABLE untouched. The
  // table in use points into this fixture until TearDown sets the real one again.
  TestModeOperations rows[TEST_MODE_COUNT];
  const TestModeOperations* table[TEST_MODE_COUNT];
  InterfaceCalls savedInterface{};
  MenuCalls savedMenu{};
  GeneralCalls savedGeneral{};
  RemoteInternStruct savedRemote{};
  ControllerContext ctx{};

  void SetUp() override {
    CoreRoot::SetUp();
    // The three tables are saved before ControllerConnectLayers and the overrides below, so that
    // TearDown brings back the state from before the test.
    savedInterface = INTERFACE_CALLS;
    savedMenu = MENU_CALLS;
    savedGeneral = GENERAL_CALLS;
    ControllerConnectLayers();
    for (int i = 0; i < TEST_MODE_COUNT; ++i) {
      rows[i] = *TEST_MODE_TABLE[i];
      table[i] = &rows[i];
    }
    // A row's index is one less than the mode's number: the AC dips, chosen as "4" in setting 1,
    // use row 3, and the DC dips, chosen as "5", use row 4.
    rows[3].getVariable = DipVariable;
    rows[4].setDcVoltages = DcSetVoltages;
    rows[4].setVs7Voltages = DcSetVs7Voltages;
    rows[7].testVariable = CmRule;
    TestModeSetTable(table);
    INTERFACE_CALLS.panelSend = Send;
    INTERFACE_CALLS.webSend = [](const char*) { return 1; };
    INTERFACE_CALLS.remoteInit = [] { return ++REMOTE_INITS; };
    savedRemote = REMOTE_INTERN;
    Reset();
  }
  // Default settings, mode parameters and power record, and a context on the power menu in EFT.
  void Reset() {
    // Comes first, so that each case starts from default settings and not from the corrections of
    // the case before.
    GeneralInitVars();
    VariableMake(401, &DIP_LEVEL, VARIABLE_INT, "70", 0, 110, 1, UNIT_PERCENT, nullptr);
    VariableMake(502, &DC_NOMINAL, VARIABLE_INT, "100", 10, 300, 1, UNIT_V, nullptr);
    VariableMake(503, &DC_LEVEL, VARIABLE_INT, "70", 0, 100, 1, UNIT_PERCENT, nullptr);
    CM_RULES.clear();
    SENT.clear();
    REMOTE_INITS = 0;
    POWER = PowerStruct{};
    POWER.variacSelection = 1;
    BasisModuleLastState = BasisStatus{};
    BasisModuleLastState.stateWord = 3;  // both variacs
    InitLanguage(1);
    ctx.menu = MENU_POWER;
    ctx.testMode = 1;
    // With both DC and AC allowed, no VS7 output is corrected because of the mode; a test that
    // wants such a correction clears one of the two.
    ctx.vs7DcAllowed = 1;
    ctx.vs7AcAllowed = 1;
    // Drops the applet calls recorded so far, so that a test's own TakeCalls shows only what it
    // caused itself.
    TakeCalls();
  }
  // The real mode table goes back in before the fixture, and the rows that the replaced table
  // points to, are destroyed.
  void TearDown() override {
    REMOTE_INTERN = savedRemote;
    INTERFACE_CALLS = savedInterface;
    MENU_CALLS = savedMenu;
    GENERAL_CALLS = savedGeneral;
    TestModeSetTable(TEST_MODE_TABLE);
    CoreRoot::TearDown();
  }

  // Applies the settings in the order given. A failed assertion ends only this helper and the
  // calling test runs on, so the id is in the message to tell which setting was refused.
  static void Set(const Settings& settings) {
    for (const auto& [id, text] : settings) ASSERT_EQ(VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f), 1) << id;
  }
  static std::string Text(int id) { return GeneralGetVariable(id)->text; }
  // An edit of a general menu: the record takes the text, then the menu machine calls the edit hook.
  int Edit(int id, const char* text) {
    // With a null text the record keeps its value and only the edit hook runs.
    if (text != nullptr) Set({{id, text}});
    // GeneralVariableModif gets nothing but the context, so this id is how it learns which setting
    // was edited.
    ctx.fields.changedId = id;
    return GeneralVariableModif(&ctx);
  }
};

TEST_F(GeneralRules, EachRuleCorrectsAndReports) {
  struct Case {
    const char* name;
    Settings before;
    int id;
    int expected;
    Settings after;
    // The state word for the case: 1 is the internal variac alone, 2 the external one alone, 3
    // both and 0 none.
    uint32_t variacs = 3;
    int variacInput = 0;  // the power record's input voltages (variac input, input 1)
    int input1 = 0;
    int dipLevel = 70;  // the AC-dip level afterwards
  };
  // Only the settings listed as the outcome are compared. The variac limit is 110 % of its input:
  // 230 V allows 253 V, and an external variac on 110 V at input 1 allows 121 V. Equal VS7
  // addresses move the other one up, past 7: 11 and 11 become 11 and 12, 6 and 6 become 6 and 8.
  // At 32700 there is no room above, so the other goes down to 32699. A 7 just entered becomes 8,
  // or 9 if the other address is 8.
  const Case cases[] = {
      {"input 1 VS7, input 2 VS7 in AC", {{4, "VS7"}, {5, "VS7"}, {8, "230V/50Hz"}}, 4, TOP_AUTO_CORRECTION, {{4, "No"}}},
      {"input 1 VS7, input 2 VS7 in DC", {{5, "VS7"}, {8, "DC"}, {4, "VS7"}}, 4, TOP_NONE, {{4, "VS7"}, {7, "DC"}}},
      {"output 1 changed applies rule 4", {{4, "VS7"}, {5, "Main"}}, 7, TOP_AUTO_CORRECTION, {{4, "No"}}},
      {"input 2 VS7 with input 1 Main", {{4, "Main"}, {5, "VS7"}}, 5, TOP_AUTO_CORRECTION, {{5, "No"}}},
      {"input 2 VS7, input 1 VS7 in DC", {{4, "VS7"}, {7, "DC"}, {5, "VS7"}}, 5, TOP_NONE, {{5, "VS7"}, {8, "DC"}}},
      {"input 2 VS7, input 1 VS7 in AC", {{4, "VS7"}, {7, "230V/50Hz"}, {5, "VS7"}}, 8, TOP_AUTO_CORRECTION, {{5, "No"}}},
      {"variac, only the external one", {{5, "Variac"}, {50, "Internal"}}, 5, TOP_NOT_CONNECTED, {{50, "External"}}, 2},
      {"variac, only the internal one", {{5, "Variac"}, {50, "External"}}, 50, TOP_NOT_CONNECTED, {{50, "Internal"}}, 1},
      {"variac, none connected", {{5, "Variac"}}, 5, TOP_NOT_CONNECTED, {{5, "No"}}, 0},
      {"variac, both connected", {{5, "Variac"}, {50, "External"}}, 50, TOP_NONE, {{50, "External"}, {5, "Variac"}}},
      {"AC dips, input 2 Main", {{1, "4"}, {5, "Main"}}, 5, TOP_NONE, {{5, "Main"}}, 3, 0, 0, 0},
      {"EFT, input 2 Main keeps the dip level", {{5, "Main"}}, 5, TOP_NONE, {{5, "Main"}}},
      {"menu check, AC dips, no input 2", {{1, "4"}, {5, "No"}}, SETTING_CHECK_POWER2, TOP_NONE, {}, 3, 0, 0, 0},
      {"menu check leaves the variac choice", {{5, "Variac"}, {50, "Internal"}}, SETTING_CHECK_POWER2, TOP_NONE,
       {{50, "Internal"}}, 2},
      {"VS7 address equal", {{12, "11"}, {11, "11"}}, 11, TOP_AUTO_CORRECTION, {{11, "11"}, {12, "12"}}},
      {"VS7 addresses both 6", {{12, "6"}, {11, "6"}}, 11, TOP_AUTO_CORRECTION, {{11, "6"}, {12, "8"}}},
      {"VS7 address 7, other 8", {{11, "8"}, {12, "7"}}, 12, TOP_AUTO_CORRECTION, {{12, "9"}, {11, "8"}}},
      {"VS7 address 7, other 10", {{11, "10"}, {12, "7"}}, 12, TOP_AUTO_CORRECTION, {{12, "8"}, {11, "10"}}},
      {"VS7 addresses both 7", {{11, "7"}, {12, "7"}}, 12, TOP_AUTO_CORRECTION, {{12, "8"}, {11, "7"}}},
      {"VS7 addresses both at the top", {{11, "32700"}, {12, "32700"}}, 12, TOP_AUTO_CORRECTION, {{12, "32700"}, {11, "32699"}}},
      {"VS7 addresses apart", {{11, "10"}, {12, "11"}}, 12, TOP_NONE, {{12, "11"}, {11, "10"}}},
      {"variac output above 110 %", {{13, "300"}}, 13, TOP_AUTO_CORRECTION, {{13, "253"}}, 3, 230},
      {"variac output within 110 %", {{13, "240"}}, 13, TOP_NONE, {{13, "240"}}, 3, 230},
      {"external variac limit from input 1", {{50, "External"}, {13, "300"}}, 13, TOP_AUTO_CORRECTION, {{13, "121"}}, 3, 230, 110},
      {"variac output, no input voltage", {{13, "5"}}, 13, TOP_AUTO_CORRECTION, {{13, "5"}}},
      {"DC dips, nominal 100, input 2 55 V", {{1, "5"}, {10, "55"}}, 10, TOP_ITEM_EUT, {{10, "55"}, {9, "100"}}},
      {"DC dips, input 2 above the nominal", {{1, "5"}, {10, "155"}}, 10, TOP_AUTO_CORRECTION, {{10, "100"}}},
      {"DC dips, nominal 200, input 2 kept", {{1, "5"}, {10, "70"}, {9, "200"}}, 9, TOP_ITEM_EUT, {{9, "200"}, {10, "70"}}},
      {"DC dips, level rounded down", {{1, "5"}, {10, "100"}, {9, "300"}}, 9, TOP_AUTO_CORRECTION, {{9, "300"}, {10, "99"}}},
      {"DC dips, nominal 50 and level 100", {{1, "5"}, {10, "50"}, {9, "50"}}, 9, TOP_ITEM_EUT, {{9, "50"}, {10, "50"}}},
      {"VS7 voltage outside DC dips", {{9, "250"}, {10, "20"}}, 9, TOP_ITEM_EUT, {{9, "250"}, {10, "20"}}},
      {"IP mode DHCP", {{54, "DHCP"}}, 54, TOP_ITEM_EUT, {}},
      {"no rule", {{24, "ACME"}}, 24, TOP_NONE, {{24, "ACME"}}},
  };
  for (const Case& c : cases) {
    Reset();
    // The case's hardware state has to follow Reset, which would otherwise set both variacs and
    // zero voltages again.
    BasisModuleLastState.stateWord = c.variacs;
    POWER.variacInputVoltage = c.variacInput;
    POWER.input1Voltage = c.input1;
    Set(c.before);
    // Set changes the setting but not the power record, so the selection is carried over by hand.
    // Without this the "External" cases would run with the internal variac that Reset selects.
    POWER.variacSelection = VariableGetPositionInList(GeneralGetVariable(50), nullptr);
    EXPECT_EQ(GeneralTestVariable(c.id), c.expected) << c.name;
    for (const auto& [id, text] : c.after) EXPECT_EQ(Text(id), text) << c.name << ": setting " << id;
    // Checked in every case, so a rule that touches the AC-dip level by accident fails too. It is
    // expected to drop from 70 to 0 only in the AC-dip cases.
    EXPECT_EQ(DIP_LEVEL.intValue, c.dipLevel) << c.name;
  }
}

TEST_F(GeneralRules, DcDipLevelFollowsTheVs7Voltages) {
  Set({{1, "5"}, {10, "55"}});
  GeneralTestVariable(10);
  EXPECT_EQ(DC_LEVEL.intValue, 55);
  EXPECT_EQ(DC_NOMINAL.intValue, 100);
  Set({{9, "200"}});
  GeneralTestVariable(9);
  EXPECT_EQ(DC_NOMINAL.intValue, 200);
  EXPECT_EQ(DC_LEVEL.intValue, 27);  // 55 V of 200 V
  // The level was cut to 27 %, and 200 * 27 / 100 is 54, so input 2 ends one volt below the 55 V
  // entered.
  EXPECT_EQ(Text(10), "54");
}

TEST_F(GeneralRules, ChangedLineSettingsReachThePort) {
  nebtest::Pty pty;
  ASSERT_TRUE(pty.Ok());
  // Puts the real function in place of the fixture's counter, so that the settings travel all the
  // way to the terminal.
  INTERFACE_CALLS.remoteInit = RemoteInit;
  const int saved = FD_REMOTE_TTY;
  FD_REMOTE_TTY = pty.slave;
  for (int id : {26, 27, 28, 29, 30, 31}) {
    // Cleared for each id, so that 9600 afterwards proves that this very setting started the port
    // again, not an earlier one.
    REMOTE_INTERN.baud = 0;
    Set({{26, "9600"}, {27, "LF"}});
    EXPECT_EQ(GeneralTestVariable(id), TOP_NONE);
    EXPECT_EQ(REMOTE_INTERN.baud, 9600) << id;
  }
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  ASSERT_EQ(RemoteSend("1"), 1);
  char got[8] = {};
  ASSERT_EQ(read(pty.master, got, sizeof got), 3);
  // The explicit length of 3 keeps the closing null byte in the comparison; a plain string literal
  // would end before it.
  EXPECT_EQ(std::string(got, 3), std::string("1\n\0", 3));  // the new terminator
  FD_REMOTE_TTY = saved;
}

TEST_F(GeneralRules, NetworkSettingsRunTheApplets) {
  Set({{38, "10"}, {39, "0"}, {40, "0"}, {41, "5"}});
  // Each of the four numbers is a setting of its own, and a change of any one applies the whole
  // address, hence four identical calls below.
  for (int id = 38; id <= 41; ++id) EXPECT_EQ(GeneralTestVariable(id), TOP_NONE);
  std::string four;
  for (int i = 0; i < 4; ++i) four += "[ifconfig][eth0][10.0.0.5]\n";
  EXPECT_EQ(TakeCalls(), four);

  // DHCP: the obtained address shows instead of the four numbers, and the operator sees the wait first.
  Lcdvar& field = ctx.fields.fields[5];
  LcdvarMake(&field, GeneralGetVariable(SETTING_DHCP_ADDRESS), FIELD_EDIT, "", 0, 0, 16, 4, 22);
  // Fields count from 0, so 6 is the smallest count that takes in the address field placed at
  // index 5.
  ctx.fields.count = 6;
  EXPECT_EQ(Edit(54, "DHCP"), 1);
  EXPECT_EQ(TakeCalls(), "[udhcpc][-n][-q]\n");
  EXPECT_EQ(ctx.screen.topMessage, TOP_ITEM_EUT);
  for (int id = 38; id <= 41; ++id) EXPECT_EQ(GeneralGetVariable(id)->visible, 0);
  EXPECT_EQ(GeneralGetVariable(57)->visible, 1);
  ASSERT_EQ(SENT.size(), 1u);
  EXPECT_NE(SENT[0].find("Connecting to Server..."), std::string::npos) << SENT[0];
  EXPECT_EQ(Text(57), "No IP recieved");
  EXPECT_EQ(CM_RULES, std::vector<int>{54});

  EXPECT_EQ(Edit(54, "Manual"), 1);
  EXPECT_EQ(TakeCalls(), "[ifconfig][eth0][10.0.0.5]\n");
  EXPECT_EQ(GeneralGetVariable(38)->visible, 1);
  EXPECT_EQ(GeneralGetVariable(57)->visible, 0);
}

TEST_F(GeneralRules, DebugSlaveDigitsAreTheHexTraceAddress) {
  // The digits are taken as hexadecimal although they look decimal: "90" has to give 0x90, which
  // is 144, and "10" gives 16.
  for (auto [text, address] : {std::pair{"90", 0x90}, std::pair{"2", 0x02}, std::pair{"10", 0x10}}) {
    Set({{49, text}});
    EXPECT_EQ(GeneralTestVariable(49), TOP_NONE);
    EXPECT_EQ(SlavesGetDebugId(), address) << text;
  }
}

TEST_F(GeneralRules, Vs7OutputFollowsTheModeAndWarnsOfDc) {
  // The warning goes by the output after the correction. With only DC allowed, a chosen 115V/60Hz
  // becomes DC and brings up the jumper pop-up; with only AC allowed, a chosen DC becomes
  // 230V/50Hz and brings up none.
  struct Case {
    const char* name;
    int dc, ac;
    const char* output;
    const char* after;
    int top, popup;
  } cases[] = {
      {"AC mode, DC chosen", 0, 1, "DC", "230V/50Hz", TOP_AUTO_CORRECTION, POPUP_NONE},
      {"DC-dip mode, AC chosen", 1, 0, "115V/60Hz", "DC", TOP_AUTO_CORRECTION, POPUP_VS7_DC_JUMPERS},
      {"any mode, DC chosen", 1, 1, "DC", "DC", TOP_NONE, POPUP_VS7_DC_JUMPERS},
      {"any mode, AC chosen", 1, 1, "115V/400Hz", "115V/400Hz", TOP_NONE, POPUP_NONE},
  };
  for (const Case& c : cases)
    for (int id : {7, 8}) {
      // A fresh screen for each edit, so that a message or pop-up left by the one before cannot
      // pass for this one's.
      ctx.screen = Lcdscreen{};
      ctx.vs7DcAllowed = c.dc;
      ctx.vs7AcAllowed = c.ac;
      EXPECT_EQ(Edit(id, c.output), 1) << c.name;
      EXPECT_EQ(Text(id), c.after) << c.name;
      EXPECT_EQ(ctx.screen.topMessage, c.top) << c.name;
      EXPECT_EQ(ctx.screen.popup, c.popup) << c.name;
    }
}

TEST_F(GeneralRules, EditsOpenTheirMenusAndPopups) {
  // Static because the hooks are plain function pointers, and a lambda that captures locals cannot
  // become one. They are zeroed by hand below, since statics outlive a repeated run of the test.
  static int selfTests[2];
  static int debug, moves, lists;
  selfTests[0] = selfTests[1] = debug = moves = lists = 0;
  GENERAL_CALLS.testFctsProcess = [](ControllerContext*, int kind) { return ++selfTests[kind]; };
  GENERAL_CALLS.debugProcess = [](ControllerContext*) { return ++debug; };
  GENERAL_CALLS.moveProtocolsToUsb = [](ControllerContext*) { return ++moves; };
  // Counts only calls with fresh at 0, so a list opened in the other way would fail the check at
  // the end.
  GENERAL_CALLS.runLogList = [](ControllerContext*, int fresh) { return fresh == 0 ? ++lists : 0; };
  struct Case {
    int menu, id;
    const char* value;
    int result, menuAfter, popup;
  } cases[] = {
      {MENU_POWER, 13, "100", 1, MENU_POWER, POPUP_SET_VARIAC},
      {MENU_SERVICE_ACCESS, 47, "1", 1, MENU_SERVICE_VALUES, POPUP_NONE},
      {MENU_SERVICE_ACCESS, 47, "2", 1, MENU_SERVICE_ACCESS, POPUP_NONE},
      {MENU_SERVICE_ACCESS, 47, "3", 1, MENU_SERVICE_ACCESS, POPUP_FACTORY_RESET},
      {MENU_SERVICE_ACCESS, 47, "4", 1, MENU_SERVICE_ACCESS, POPUP_NONE},
      {MENU_SERVICE, 58, "1", 1, MENU_SERVICE, POPUP_NONE},
      {MENU_SERVICE, 58, "2", 1, MENU_SERVICE, POPUP_FACTORY_RESET},
      {MENU_PROTOCOL, 59, "1", 1, MENU_PROTOCOL, POPUP_DELETE_PROTOCOLS},
      {MENU_PROTOCOL, 59, "2", 1, MENU_PROTOCOL, POPUP_NONE},
      {MENU_FIRMWARE, 55, "1", 1, MENU_UPLOAD_USB, POPUP_NONE},
      {MENU_FIRMWARE, 55, "2", 1, MENU_UPLOAD_FTP, POPUP_NONE},
      {MENU_FIRMWARE, 55, "3", 1, MENU_FIRMWARE_RESTORE, POPUP_NONE},
      {MENU_PROTOCOL_SETTINGS, 62, "20", 0, MENU_PROTOCOL_SETTINGS, POPUP_NONE},
      {MENU_POWER, 16, "on", 1, MENU_POWER, POPUP_NONE},
      {MENU_EUT_CONTROL, 20, "500", 0, MENU_EUT_CONTROL, POPUP_NONE},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen = Lcdscreen{};
    // With 230 V at the input the variac limit is 253 V, so the 100 V of the first case stands. At
    // the zero left by Reset it would be above the limit.
    POWER.variacInputVoltage = 230;
    EXPECT_EQ(Edit(c.id, c.value), c.result) << c.id << " " << c.value;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.id << " " << c.value;
    EXPECT_EQ(ctx.screen.popup, c.popup) << c.id << " " << c.value;
  }
  // The counts cover the whole loop: each hook has to run for exactly one of the cases, so a stray
  // call from any other edit shows here.
  EXPECT_EQ(selfTests[0], 1);
  EXPECT_EQ(selfTests[1], 1);
  EXPECT_EQ(debug, 1);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(lists, 1);
}

TEST_F(GeneralRules, TheTestModeListEntersOnlyAListedMode) {
  // The list shows EFT on line 1 and the DC dips on line 2.
  LcdvarMake(&ctx.fields.fields[0], GeneralGetVariable(1), FIELD_LIST_LINE, "", 0, 0, 1, 3, 18);
  LcdvarMake(&ctx.fields.fields[1], GeneralGetVariable(1), FIELD_LIST_LINE, "", 0, 0, 5, 3, 18);
  ctx.fields.count = 2;
  ctx.menu = MENU_TEST;
  // The text is a line number and not a mode: 2 picks the second line, whose mode 5 then replaces
  // the 2 in the setting.
  EXPECT_EQ(Edit(1, "2"), 1);
  EXPECT_EQ(Text(1), "5");
  EXPECT_EQ(ctx.testMode, 5);
  EXPECT_EQ(ctx.menu, 501);
  EXPECT_EQ(ctx.vs7AcAllowed, 0);
  // A line number from outside beyond the list: the mode stays, and so does the setting.
  EXPECT_EQ(Edit(1, "8"), 1);
  EXPECT_EQ(ctx.testMode, 5);
  EXPECT_EQ(Text(1), "5");
  EXPECT_EQ(ctx.menu, 501);
}

TEST_F(GeneralRules, LanguageEditLoadsItsTexts) {
  // Reset loaded language 1, so this is the starting point. The context's language and the loaded
  // texts are separate state, and the edits below have to change both.
  EXPECT_STREQ(CtrlStrGet(4, 1), "Yes");
  EXPECT_EQ(Edit(32, "Deutsch"), 1);
  EXPECT_EQ(ctx.language, 2);
  EXPECT_STREQ(CtrlStrGet(4, 1), "Ja");
  EXPECT_EQ(Edit(32, "English"), 1);
  EXPECT_EQ(ctx.language, 1);
  EXPECT_STREQ(CtrlStrGet(4, 1), "Yes");
}

TEST_F(GeneralRules, ServiceAccessNumberIsCheckedNeverKept) {
  FakeSeam seam;
  // The test moves this clock by hand, so the lock can run out without any waiting.
  SEAM.now = 1000;
  mkdir("var", 0777);
  // Read before var/access is written, so this is the factory value to which a damaged file has to
  // fall back.
  const int right = GeneralServiceAccessNumber();
  EXPECT_GE(right, 0);
  EXPECT_LE(right, 9999);
  auto enter = [&](int number) {
    // Set again for every entry, because the edit always leaves the password menu, for a right
    // number as for a wrong one.
    ctx.menu = MENU_SERVICE_PASSWORD;
    EXPECT_EQ(Edit(46, std::to_string(number).c_str()), 1);
    EXPECT_EQ(Text(46), "0");  // never shown again nor saved
    return ctx.menu;
  };
  EXPECT_EQ(enter(right), MENU_SERVICE_ACCESS);
  // Adding one and wrapping at 10000 gives a number that is surely wrong yet still in range: 9999
  // becomes 0.
  EXPECT_EQ(enter((right + 1) % 10000), MENU_TEST);
  EXPECT_EQ(enter(right), MENU_SERVICE_ACCESS);  // a right entry clears the count
  // Needs the full number of tries although a wrong entry was made before, as the right one in
  // between cleared the count. The lock does not show here: each wrong entry leads to the test
  // menu as usual.
  for (int i = 0; i < SERVICE_ACCESS_TRIES; ++i) EXPECT_EQ(enter((right + 1) % 10000), MENU_TEST);
  EXPECT_EQ(enter(right), MENU_TEST) << "refused while locked";
  // Exactly the lock time later the right number has to work again, so the last tick counts as
  // expired.
  SEAM.now += SERVICE_ACCESS_LOCK_TICKS;
  EXPECT_EQ(enter(right), MENU_SERVICE_ACCESS);
  // The unit's own number replaces the factory value; a damaged one does not.
  WriteText("var/access", "4711\n");
  EXPECT_EQ(GeneralServiceAccessNumber(), 4711);
  EXPECT_EQ(enter(4711), MENU_SERVICE_ACCESS);
  WriteText("var/access", "47a1\n");
  // The file is refused as a whole: neither the leading 47 nor the digits without the letter may
  // become the number.
  EXPECT_EQ(GeneralServiceAccessNumber(), right);
  EXPECT_EQ(ReadText("log/action").find("4711"), std::string::npos);
  EXPECT_EQ(ReadText("log/error").find("4711"), std::string::npos);
}

TEST_F(GeneralRules, ListPagesRenameTheFileOnTheirLine) {
  static std::vector<std::string> renames;
  renames.clear();
  GENERAL_CALLS.listCount = [](int) { return 12; };
  // Names each entry after its number, so the old name in a recorded rename tells which file was
  // picked.
  GENERAL_CALLS.listEntry = [](int, int number, char* name, size_t size) {
    snprintf(name, size, "file%d", number);
    return 1;
  };
  GENERAL_CALLS.rename = [](int l, const char* from, const char* to) {
    renames.push_back(std::to_string(l) + ":" + from + ">" + to);
    return 1;
  };
  struct Case {
    int pageId, page, lineId;
    const char* name;
    std::string expected;
  } cases[] = {
      {SCRATCH_SETUP_PAGE, 3, SCRATCH_SETUP_LINE2, "new", "0:file10>new"},
      {SCRATCH_SETUP_PAGE, 9, SCRATCH_SETUP_LINE1, "a", "0:file1>a"},
      {SCRATCH_SETUP_PAGE, 3, SCRATCH_SETUP_LINE4, "b", "0:file12>b"},
      {SCRATCH_SEQUENCE_PAGE, 2, SCRATCH_SEQUENCE_LINE3, "c", "1:file7>c"},
      {SCRATCH_SEQUENCE_PAGE, 1, SCRATCH_SEQUENCE_LINE4, "two\nlines", "1:file4>two lines"},
  };
  for (const Case& c : cases) {
    renames.clear();
    VariableSetValue(GeneralGetScratchVariable(c.pageId, 0), nullptr, c.page, 0.0f);
    VariableSetValue(GeneralGetScratchVariable(c.lineId, 0), c.name, 0, 0.0f);
    // Edit cannot be used here: it writes through GeneralGetVariable, while the page and line
    // fields are scratch variables.
    ctx.fields.changedId = c.lineId;
    EXPECT_EQ(GeneralVariableModif(&ctx), 1);
    ASSERT_EQ(renames.size(), 1u) << c.expected;
    EXPECT_EQ(renames[0], c.expected);
  }
  // A line beyond the list names no file.
  GENERAL_CALLS.listCount = [](int) { return 9; };
  renames.clear();
  VariableSetValue(GeneralGetScratchVariable(SCRATCH_SETUP_PAGE, 0), nullptr, 3, 0.0f);
  ctx.fields.changedId = SCRATCH_SETUP_LINE2;
  GeneralVariableModif(&ctx);
  ASSERT_EQ(renames.size(), 1u);
  // The old name is empty, though the rename call is still made. The new name is what the first
  // case left in this line's variable.
  EXPECT_EQ(renames[0], "0:>new");
  // The result 0 stands for no file, here for a first argument of 0 although twelve files exist.
  EXPECT_EQ(GeneralListFileNumber(0, 1, 12), 0);
}

}  // namespace
