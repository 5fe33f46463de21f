// Menu machine: soft-key pages, the common pop-up answers, redraw rules, edited values, mode entry,
// variac adjustment and the top line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "texts/texts.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/iface_doubles.h"

namespace {

// Emptied in SetUp, so a vector that is still empty after an action proves that no request went
// out.
std::vector<std::vector<int>> SENT;  // level, steps, variac of each variac request
int RecordVariac(int level, int steps, int variac) {
  SENT.push_back({level, steps, variac});
  return 1;
}
// Replaces the system tick, so that a test can step exactly to the end of a period.
uint32_t TICKS = 0;
uint32_t FakeTicks() { return TICKS; }

// Drives the menu machine with the fixture's fake test mode as the owner of menu 101, and checks
// ctx, the records and the texts sent. A key given to MenuAction is answered by an open pop-up or
// passed to the owner, and without a pop-up the soft-key page decides. LoadMode and GetMenuLcd set
// up a mode, VariableModif finishes an edit that InterfaceGetMessage took in, and GetTopInfo
// chooses the top line. The call tables are global, so the replaced ones are saved before and put
// back after each test.
class MenuTest : public doubles::Fixture {
 protected:
  // The base runs first, so the tables saved here are the ones the fixture left. TearDown goes the
  // other way round and restores them before the base cleans up.
  void SetUp() override {
    doubles::Fixture::SetUp();
    savedMenu = MENU_CALLS;
    MENU_CALLS.variacSend = RecordVariac;
    SENT.clear();
    savedPlatform = PLATFORM_CALLS;
    PLATFORM_CALLS.ticks = FakeTicks;
    POWER = PowerStruct{};
    // The menu machine is under test, not what EUT power shows: its pop-ups and LEDs stay away.
    savedPower = POWER_CALLS;
    POWER_CALLS = PowerCalls{};
    // Nor the pop-ups of the USB export that PRINT starts (its own tests show them).
    MENU_CALLS.copyRunLogToUsb = [](ControllerContext*) { return 0; };
  }
  void TearDown() override {
    POWER_CALLS = savedPower;
    MENU_CALLS = savedMenu;
    PLATFORM_CALLS = savedPlatform;
    doubles::Fixture::TearDown();
  }
  // Looks at the first and last text alone, so io.panel has to be cleared before the action under
  // test.
  bool WholeMenuSent() const { return !io.panel.empty() && io.panel.front() == "e" && io.panel.back() == "f"; }
  MenuCalls savedMenu{};
  PlatformCalls savedPlatform{};
  PowerCalls savedPower{};
};

TEST_F(MenuTest, SoftKeyPages) {
  struct Case { int page; int key; int menu; int popup; int pageAfter; const char* sent; };
  // sent: "none", "keys" (the soft-key lines only), "menu" (the whole menu).
  const Case cases[] = {
      {1, KEY_F1, 2, 0, 1, "menu"},   {1, KEY_F2, 1, 0, 1, "menu"},   {1, KEY_F3, 101, 0, 1, "none"},
      {1, KEY_F4, 101, 0, 1, "none"}, {1, KEY_F6, 102, 0, 1, "menu"}, {1, KEY_F5, 101, 0, 2, "keys"},
      {2, KEY_F1, 4, 0, 1, "menu"},   {2, KEY_F2, 5, 0, 1, "menu"},   {2, KEY_F3, 6, 0, 1, "menu"},
      {2, KEY_F4, 101, 0, 2, "none"}, {3, KEY_F1, 7, 0, 1, "menu"},   {3, KEY_F2, 8, 0, 1, "menu"},
      {3, KEY_F3, 9, 0, 1, "menu"},   {3, KEY_F4, 101, 1, 3, "menu"}, {4, KEY_F1, 21, 0, 1, "menu"},
      {4, KEY_F2, 12, 0, 1, "menu"},  {4, KEY_F3, 16, 0, 1, "menu"},  {4, KEY_F4, 20, 0, 1, "menu"},
      {5, KEY_F5, 101, 0, 1, "keys"}, {5, KEY_MINUS, 101, 0, 5, "none"}, {1, KEY_PLUS, 101, 0, 1, "none"},
  };
  for (const Case& c : cases) {
    ctx.menu = 101;
    GetMenuLcd(&ctx);
    // GetMenuLcd sets page 1, so the page under test has to be set after it.
    ctx.screen.page = c.page;
    io.panel.clear();
    MenuAction(&ctx, c.key);
    std::string what = std::to_string(c.page) + "/" + std::to_string(c.key);
    EXPECT_EQ(ctx.menu, c.menu) << what;
    EXPECT_EQ(ctx.screen.popup, c.popup) << what;
    EXPECT_EQ(ctx.screen.page, c.pageAfter) << what;
    std::string sent = io.panel.empty() ? "none" : WholeMenuSent() ? "menu" : "keys";
    EXPECT_EQ(sent, c.sent) << what;
    if (sent == "keys") {
      EXPECT_EQ(io.panel, (std::vector<std::string>{"d\n1\n7\nkeys 7", "d\n1\n8\npage " + std::to_string(c.pageAfter)}));
    }
  }
  // Page 5 changes the display settings, sends them to the panel only and redraws nothing.
  ctx.screen.page = 5;
  INTERFACE_STR.brightness = 95;
  io.panel.clear();
  io.webSent.clear();
  MenuAction(&ctx, KEY_F1);
  EXPECT_EQ(INTERFACE_STR.brightness, 100);
  EXPECT_EQ(io.panel, std::vector<std::string>{"j\n50\n100"});
  EXPECT_TRUE(io.webSent.empty());
  MenuAction(&ctx, KEY_F4);
  EXPECT_EQ(INTERFACE_STR.contrast, 45);
}

TEST_F(MenuTest, CommonPopupAnswers) {
  struct Case { int popup; int key; int popupAfter; int menuAfter; bool owner; };
  std::vector<Case> cases;
  // F1 confirms these and closes them; F6 is ignored.
  for (int code : {2, 3, 4, 5, 18}) {
    cases.push_back({code, KEY_F1, 0, 101, false});
    cases.push_back({code, KEY_F6, code, 101, false});
  }
  // The other way round: these close on F6, and F2 is ignored.
  for (int code : {1, 11, 26, 29}) {
    cases.push_back({code, KEY_F6, 0, 101, false});
    cases.push_back({code, KEY_F2, code, 101, false});
  }
  // Neither F1 nor RUN closes these.
  for (int code : {12, 15, 16, 17, 39, 51}) {
    cases.push_back({code, KEY_F1, code, 101, false});
    cases.push_back({code, KEY_RUN, code, 101, false});
  }
  // F1 and RUN both close these and lead to menu 4, the power menu.
  for (int code : {13, 14, 19, 20, 21, 22, 23, 24, 25, 28, 34, 42, 43, 44, 45, 52}) {
    cases.push_back({code, KEY_F1, 0, 4, false});
    cases.push_back({code, KEY_RUN, 0, 4, false});
    cases.push_back({code, KEY_F6, code, 101, false});
  }
  // These belong to the owner of the menu: the key is passed on, and the pop-up stays until the
  // owner acts.
  for (int code : {6, 7, 8, 9, 10, 27, 30, 33, 35, 40, 41, 46, 50, 53, 0x1FE, 0x2FF}) cases.push_back({code, KEY_F3, code, 101, true});
  POWER.variacSelection = 1;
  // Entering the power menu copies this measured voltage into the variac output setting, which is
  // checked below as 200.
  POWER.variacOutputVoltage = 200;
  for (const Case& c : cases) {
    ctx.menu = 101;
    ctx.screen.popup = c.popup;
    doubles::MODE->keys.clear();
    io.panel.clear();
    MenuAction(&ctx, c.key);
    std::string what = std::to_string(c.popup) + "/" + std::to_string(c.key);
    EXPECT_EQ(ctx.screen.popup, c.popupAfter) << what;
    EXPECT_EQ(ctx.menu, c.menuAfter) << what;
    EXPECT_EQ(!doubles::MODE->keys.empty(), c.owner) << what;
    // An ignored key must not cause any traffic to the panel. Keys passed to the owner are left
    // out of this check.
    if (!c.owner && c.popupAfter == c.popup) {
      EXPECT_TRUE(io.panel.empty()) << what;
    }
    if (c.popupAfter != c.popup) {
      EXPECT_TRUE(WholeMenuSent()) << what;
    }
    if (c.menuAfter == MENU_POWER) {
      EXPECT_EQ(GeneralGetVariable(SETTING_VARIAC_OUTPUT)->intValue, 200) << what;
    }
  }
}

TEST_F(MenuTest, KeysThatActEverywhere) {
  // EUT power, shut-down and print act whatever is shown: no pop-up answers them (not even one that F1 or
  // RUN would close), the owner never sees them, and nothing is redrawn.
  const std::initializer_list<int> popups = {POPUP_NONE,          POPUP_NO_USB,        POPUP_VS7_STARTING,
                                             POPUP_VS7_NO_ANSWER, POPUP_FACTORY_RESET, POPUP_DELETE_SETUP, 0x1FE};
  for (int popup : popups) {
    for (int key : {KEY_PWR1, KEY_PWR2, KEY_SHUTDOWN, KEY_PRINT}) {
      ctx.menu = 101;
      ctx.screen.popup = popup;
      // A rebuild would set the page back to 1, so starting on page 2 makes one visible even if
      // nothing were sent.
      ctx.screen.page = 2;
      doubles::MODE->keys.clear();
      io.panel.clear();
      io.webSent.clear();
      EXPECT_EQ(MenuAction(&ctx, key), 1);
      const std::string what = std::to_string(popup) + "/" + std::to_string(key);
      EXPECT_EQ(ctx.screen.popup, popup) << what;
      EXPECT_EQ(ctx.menu, 101) << what;
      EXPECT_EQ(ctx.screen.page, 2) << what;
      EXPECT_TRUE(doubles::MODE->keys.empty()) << what;
      EXPECT_TRUE(io.panel.empty()) << what;
      EXPECT_TRUE(io.webSent.empty()) << what;
    }
  }
  // The setup list and the sequence list keep the print key for their own (general) key handler.
  ctx.screen.popup = POPUP_NONE;
  for (int menu : {MENU_SETUP_LIST, MENU_SEQUENCE_LIST}) {
    ctx.menu = menu;
    EXPECT_EQ(MenuAction(&ctx, KEY_PRINT), 1);
    EXPECT_EQ(ctx.menu, menu);
  }
}

TEST_F(MenuTest, ResetPopupRestoresTheDefaults) {
  // Both a general setting and a value of the current mode are moved off their defaults, 16 and 5,
  // because the reset has to restore both groups.
  VariableSetValue(GeneralGetVariable(SETTING_CURRENT_LIMIT), nullptr, 3, 0.0f);
  VariableSetValue(&doubles::MODE->vars[0], nullptr, 70, 0.0f);
  ctx.screen.page = 3;
  MenuAction(&ctx, KEY_F4);
  ASSERT_EQ(ctx.screen.popup, POPUP_LOAD_DEFAULTS);
  MenuAction(&ctx, KEY_F1);
  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 16);
  EXPECT_EQ(doubles::MODE->vars[0].intValue, 5);
}

TEST_F(MenuTest, AnEditedValueChangesItsRecordRunsTheRuleAndIsRedrawn) {
  // From the panel, the rule asks for no rebuild: only the web mirror gets the menu.
  io.panelStatus = {"100 1 3 3 11 9 5 7"};
  io.panelReceive = {"101\n42\n1"};
  ASSERT_EQ(InterfaceGetMessage(&ctx, 1), MESSAGE_EDIT);
  EXPECT_EQ(doubles::MODE->vars[0].intValue, 42);
  io.panel.clear();
  io.webSent.clear();
  // The record already holds the new value here; this call runs the owner's rule for the changed
  // id and then redraws.
  VariableModif(&ctx);
  EXPECT_EQ(doubles::MODE->testCalls, 1);
  EXPECT_EQ(doubles::MODE->lastTested, 101);
  EXPECT_TRUE(io.panel.empty());
  ASSERT_FALSE(io.webSent.empty());
  EXPECT_EQ(io.webSent.front(), "e");
  bool shown = false;
  // Id and value must stand in the same text, otherwise a 42 from elsewhere in the menu would
  // count.
  for (const auto& t : io.webSent) shown = shown || (t.find("\n101\n") != std::string::npos && t.find("\n42") != std::string::npos);
  EXPECT_TRUE(shown);

  // From the web, with a rebuild: both outputs get the rebuilt menu, the cursor is kept.
  doubles::MODE->rebuildOnEdit = 1;
  // Web request 3 carries the edit itself, so no status line has to announce it.
  io.web = {{3, "103\n55\n2"}};
  INTERFACE_STR.source = 0;
  ASSERT_EQ(InterfaceGetMessage(&ctx, 2), MESSAGE_EDIT);
  EXPECT_EQ(doubles::MODE->vars[2].intValue, 55);
  // Set before the rebuild, so that a rebuild which moved the cursor to the first field would fail
  // below.
  ctx.fields.cursor = 2;
  io.panel.clear();
  io.webSent.clear();
  VariableModif(&ctx);
  EXPECT_EQ(doubles::MODE->lastTested, 103);
  EXPECT_TRUE(WholeMenuSent());
  EXPECT_FALSE(io.webSent.empty());
  EXPECT_EQ(ctx.fields.cursor, 2);
}

TEST_F(MenuTest, EnteringAnotherModesMenuEntersThatMode) {
  ctx.testMode = 1;
  ctx.vs7DcAllowed = 1;
  // Menu 401 is the first menu of mode 4, so showing it while mode 1 is active must switch the
  // file word, the permitted VS7 outputs and the LEDs along with the mode.
  ctx.menu = 401;
  GetMenuLcd(&ctx);
  EXPECT_EQ(ctx.testMode, 4);
  EXPECT_STREQ(ctx.fileWord, "dipac");
  EXPECT_EQ(ctx.vs7DcAllowed, 0);
  EXPECT_EQ(ctx.vs7AcAllowed, 1);
  EXPECT_EQ(InterfaceGetLed(LED_DIPS), '1');
  EXPECT_EQ(InterfaceGetLed(LED_EFT), '0');
  ctx.menu = MENU_POWER;  // a general menu keeps the mode
  GetMenuLcd(&ctx);
  EXPECT_EQ(ctx.testMode, 4);
  EXPECT_EQ(ctx.screen.page, 1);
  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
}

TEST_F(MenuTest, LoadModeSetsTheFirstMenuAndCorrectsTheVs7Output) {
  // The first menu is mode x 100 + 1. Modes 4, 6 and 7 rule out the DC output, mode 5 rules out
  // AC, and the others permit both.
  const struct { int mode; int menu; int dc; int ac; } modes[] = {{1, 101, 1, 1}, {2, 201, 1, 1}, {3, 301, 1, 1}, {4, 401, 0, 1},
                                                                {5, 501, 1, 0}, {6, 601, 0, 1}, {7, 701, 0, 1}, {8, 801, 1, 1}};
  for (const auto& m : modes) {
    ctx.testMode = m.mode;
    ctx.flags = 0;
    EXPECT_EQ(LoadMode(&ctx), 1);
    EXPECT_EQ(ctx.menu, m.menu);
    EXPECT_EQ(ctx.vs7DcAllowed, m.dc);
    EXPECT_EQ(ctx.vs7AcAllowed, m.ac);
  }
  // In remote mode the remote menu takes the place of the mode's own, here 201.
  ctx.flags = FLAG_REMOTE;
  ctx.testMode = 2;
  LoadMode(&ctx);
  EXPECT_EQ(ctx.menu, MENU_REMOTE);
  // There is no mode 9: LoadMode returns 0 and leaves the menu as it was.
  ctx.testMode = 9;
  ctx.menu = MENU_POWER_ON_OFF;
  EXPECT_EQ(LoadMode(&ctx), 0);
  EXPECT_EQ(ctx.menu, MENU_POWER_ON_OFF);

  if (!doubles::ListPositionsWork()) GTEST_SKIP() << "needs the choice-list lookup of the parameter record";
  ctx.flags = 0;
  // Power 1 is fed by the VS7 with DC selected, which mode 4 does not permit. Loading the mode
  // replaces it by "230V/50Hz" and says so in the top line.
  VariableSetValue(GeneralGetVariable(SETTING_POWER1_SOURCE), "VS7", 0, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_VS7_OUTPUT1), "DC", 0, 0.0f);
  ctx.testMode = 4;
  ctx.screen.topMessage = TOP_NONE;
  LoadMode(&ctx);
  EXPECT_STREQ(GeneralGetVariable(SETTING_VS7_OUTPUT1)->text, "230V/50Hz");
  EXPECT_EQ(ctx.screen.topMessage, TOP_AUTO_CORRECTION);
  // With both inputs on the VS7, mode 5 has to correct both outputs to DC, including the AC value
  // that mode 4 has just put in.
  VariableSetValue(GeneralGetVariable(SETTING_POWER2_SOURCE), "VS7", 0, 0.0f);
  ctx.testMode = 5;
  LoadMode(&ctx);
  EXPECT_STREQ(GeneralGetVariable(SETTING_VS7_OUTPUT1)->text, "DC");
  EXPECT_STREQ(GeneralGetVariable(SETTING_VS7_OUTPUT2)->text, "DC");
}

TEST_F(MenuTest, VariacAdjustment) {
  if (!doubles::ListPositionsWork()) GTEST_SKIP() << "needs the choice-list lookup of the parameter record";
  struct Case { int u1; int selection; uint32_t connected; int measured; int target; std::vector<int> sent; int selectionAfter; };
  // To get from 200 V to 230 V, selection 1 asks for 18 steps and selection 2 for 39. With an
  // input of 0 V or 12 V, or without a variac, the pop-up closes but no request is sent.
  const Case cases[] = {
      {230, 1, 1, 200, 230, {230, 18, 1}, 1},
      {230, 2, 2, 200, 230, {230, 39, 2}, 2},
      {230, 1, 2, 200, 230, {230, 18, 2}, 2},  // only the external variac is there
      {230, 1, 0, 200, 230, {}, 1},                   // no variac at all
      {0, 1, 1, 200, 230, {}, 1},                     // no input voltage: nothing is sent
      {12, 1, 1, 200, 230, {}, 1},
  };
  for (const Case& c : cases) {
    SENT.clear();
    POWER = PowerStruct{};
    POWER.input1Voltage = c.u1;
    POWER.variacSelection = c.selection;
    POWER.variacOutputVoltage = c.measured;
    POWER.input2Voltage = c.measured;
    // Value 1 reports variac 1 as connected and 2 reports variac 2, so the third row has to move
    // from selection 1 to 2.
    BasisModuleLastState.stateWord = c.connected;
    VariableSetIntValue(GeneralGetVariable(SETTING_VARIAC_SELECT), c.selection);
    VariableSetValue(GeneralGetVariable(SETTING_VARIAC_OUTPUT), nullptr, c.target, 0.0f);
    ctx.screen.popup = POPUP_SET_VARIAC;
    MenuAction(&ctx, KEY_F1);
    EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
    if (c.sent.empty()) {
      EXPECT_TRUE(SENT.empty()) << c.u1;
      // The stored level and selection are checked only where a request was sent.
      continue;
    }
    ASSERT_EQ(SENT.size(), 1u);
    EXPECT_EQ(SENT[0], c.sent);
    EXPECT_EQ(POWER.lastVariacLevel, c.target);
    EXPECT_EQ(POWER.variacSelection, c.selectionAfter);
  }
}

std::vector<std::pair<int, int>> LOADS;  // (mode x 10 + loader, language) of each text loader call
// Each pair of arguments gives a function of its own, so a plain function pointer can tell who was
// called: RecordLoad<5, 2> records 52.
template <int Mode, int Loader>
int RecordLoad(int language) {
  LOADS.push_back({Mode * 10 + Loader, language});
  return 1;
}

TEST_F(MenuTest, InitLanguageLoadsEveryTableInOneLanguage) {
  int (*const init[])(int) = {RecordLoad<1, 1>, RecordLoad<2, 1>, RecordLoad<3, 1>, RecordLoad<4, 1>,
                              RecordLoad<5, 1>, RecordLoad<6, 1>, RecordLoad<7, 1>, RecordLoad<8, 1>};
  // A null entry is a mode without a second loader; it has to be skipped, not called.
  int (*const hl[])(int) = {RecordLoad<1, 2>, nullptr, nullptr, nullptr, RecordLoad<5, 2>, nullptr, nullptr, RecordLoad<8, 2>};
  for (int m = 0; m < TEST_MODE_COUNT; ++m) {
    rows[m].stringInit = init[m];
    rows[m].stringLoadHL = hl[m];
  }
  // Modes load in rising order, and a mode's second loader directly follows its first, as 51 and
  // 52 show.
  const std::vector<int> order = {11, 12, 21, 31, 41, 51, 52, 61, 71, 81, 82};
  // Codes outside the languages, here 0, 6 and -3, fall back to language 1.
  for (auto [code, language] : std::vector<std::pair<int, int>>{{2, 2}, {5, 5}, {1, 1}, {0, 1}, {6, 1}, {-3, 1}}) {
    LOADS.clear();
    EXPECT_EQ(InitLanguage(code), 1);
    // The loop below indexes LOADS, so a wrong number of calls has to end the test here.
    ASSERT_EQ(LOADS.size(), order.size()) << code;
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(LOADS[i].first, order[i]) << code;
      EXPECT_EQ(LOADS[i].second, language) << code;
    }
    EXPECT_STREQ(CtrlStrGetB(4), language == 2 ? "Ja" : language == 5 ? "Si" : "Yes") << code;
    EXPECT_STREQ(GeneralGetMode(7), language == 2 ? "-MF (Magnetfeld)" : language == 5 ? "-MF (Campo magn.)" : "-MF (Mag. Field)") << code;
  }
  // Valid modes are 1 to 8; the numbers on either side give a dash.
  EXPECT_STREQ(GeneralGetMode(0), "-");
  EXPECT_STREQ(GeneralGetMode(9), "-");
}

TEST_F(MenuTest, TopLineMessageLivesOnePeriod) {
  // The period is 300 ticks: a message started at 1000 is still there at 1299 and gone at 1300.
  TICKS = 1000;
  ctx.screen.topTick = 1000;
  ctx.screen.topMessage = TOP_REMOTE_ERROR;
  ctx.flags = FLAG_RUNNING;
  GetTopInfo(&ctx);
  // Adding TOP_SHOWN marks the message as displayed while keeping its code, which code % TOP_SHOWN
  // gives back.
  EXPECT_EQ(ctx.screen.topMessage, TOP_SHOWN + TOP_REMOTE_ERROR);
  EXPECT_STREQ(ctx.screen.topText, "REMOTE ERROR!");
  TICKS = 1299;
  GetTopInfo(&ctx);
  EXPECT_EQ(ctx.screen.topMessage, TOP_SHOWN + TOP_REMOTE_ERROR);
  TICKS = 1300;
  GetTopInfo(&ctx);
  EXPECT_EQ(ctx.screen.topMessage, TOP_NONE);
  // Then the EUT item, again and again while the test runs.
  POWER.eutVoltage = 230;
  // The current is held in tenths of an ampere: 15 is shown as 1.5A.
  POWER.eutCurrent = 15;
  TICKS = 1400;
  GetTopInfo(&ctx);
  std::string eut = ctx.screen.topText;
  TICKS = 2500;
  GetTopInfo(&ctx);
  EXPECT_EQ(ctx.screen.topText, eut);
  EXPECT_EQ(eut, "EUT : 230V  1.5A");
}

TEST_F(MenuTest, TopLineRotationByPowerState) {
  ctx.flags = 0;
  ctx.temperature = 30000;  // out of range: the dashed environment text
  POWER.eutVoltage = 230;
  POWER.eutCurrent = 15;
  POWER.input1Voltage = 231;
  POWER.input1Frequency = 50;
  POWER.input2Voltage = 115;
  // Too large for a frequency, so PWR2 shows dashes in its place.
  POWER.input2Frequency = 9999;
  const int32_t clock[6] = {3, 4, 11, 9, 5, 7};
  for (int i = 0; i < 6; ++i) RTC_VALUES[i] = clock[i];
  const std::string eut = "EUT : 230V  1.5A", pwr1 = "PWR1 : 231V  50Hz", pwr2 = "PWR2 : 115V  --Hz";
  const std::string date = "03-04-2011 09:05", environment = "---\xA5 - ---% RH";
  struct Case { int activeInput; std::vector<std::string> periods; };
  // With no input active, date, environment and USB state take turns. With one active, the EUT
  // values alternate with the other input, PWR2 for input 1 and PWR1 for input 2.
  const Case cases[] = {
      {0, {date, environment, "USB disconnected", date}},
      {1, {eut, pwr2, eut, pwr2}},
      {2, {eut, pwr1, eut, pwr1}},
  };
  for (const Case& c : cases) {
    POWER.activeInput = c.activeInput;
    ctx.screen.topTick = 0;
    ctx.screen.topMessage = TOP_NONE;
    for (size_t p = 0; p < c.periods.size(); ++p) {
      // Twice in each period: the item holds for the whole period.
      for (uint32_t offset : {0u, 299u}) {
        // Period 2 with offset 299 gives tick 899, the last one before the next item.
        TICKS = static_cast<uint32_t>(p) * 300 + offset;
        GetTopInfo(&ctx);
        EXPECT_EQ(ctx.screen.topText, c.periods[p]) << c.activeInput << " period " << p << " +" << offset;
      }
    }
  }
  // The environment values when they are valid, with and without the pressure.
  POWER.activeInput = 0;
  ctx.temperature = 23;
  ctx.humidity = 45;
  // Pressure 0 means there is no reading, and the longer form with "RH" is used. With a pressure
  // the spacing is tightened to make room for it.
  ctx.pressure = 0;
  ctx.screen.topTick = 0;
  TICKS = 300;
  GetTopInfo(&ctx);
  EXPECT_STREQ(ctx.screen.topText, " 23\xA5 -  45% RH");
  ctx.pressure = 1013;
  // The tick is still 300; putting the period's start back to 0 has the environment text built
  // again, now with the pressure.
  ctx.screen.topTick = 0;
  GetTopInfo(&ctx);
  EXPECT_STREQ(ctx.screen.topText, " 23\xA5- 45%-1013hPa");
}

TEST_F(MenuTest, TopLineMessageTexts) {
  // Indexed by code - 8: code 8 is the first entry and code 21 the last.
  const char* texts[] = {"POWER INPUT FAULT", "Not in this mode", "Auto correction",  "Not connected",
                         "REMOTE ERROR!",     "ERROR: load Setup", "Test FAILED",     "Test ABORTED",
                         "EMERGENCY STOP",    "GEN. MALFUNCTION",  "Power Set Done",  "Test Completed",
                         "SLAVE NOT FOUND!",  "POWER INPUT FAULT"};
  POWER.activeInput = 0;
  POWER.eutVoltage = 230;
  for (int code = 7; code <= 22; ++code) {
    TICKS = 0;
    // Start and current tick are equal, so the message is at the beginning of its period and
    // cannot have expired.
    ctx.screen.topTick = 0;
    ctx.screen.topMessage = code;
    GetTopInfo(&ctx);
    // Codes without a text of their own (7, 22) show the EUT item.
    const std::string want = code >= 8 && code <= 21 ? texts[code - 8] : "EUT : 230V  0.0A";
    EXPECT_EQ(ctx.screen.topText, want) << code;
  }
}

}  // namespace
