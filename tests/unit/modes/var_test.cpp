// The voltage variation mode's own tables and rules on the shared mode pieces: the tn rule and the visibility of
// the mode, the voltage limit and the minimum transition time against the measured supply, the remote map, the
// settings file and setup lines, the menus (golden screens in English and French, with the quoted texts checked
// directly), their keys, edits and the live refresh of the measured nominal.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "execution/run.h"
#include "modes/mains/var/var.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Counts the calls of FakeRun; SetUp and the key test set it back to 0, so a value of 1 means that
// exactly this key press started a run.
int RUNS = 0;
// Takes the place of MENU_CALLS.run, so a run key can be tested without a run. It leaves the
// context alone, which is why the menu stays the same after a run key in the key test.
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Fixture around process-wide state: the menu calls, the measured supply and the last basis module
// state are globals, so each test works on them directly and the saved copies put them back. The
// helpers change a parameter, the supply or the menu in one step, and the tests then read the
// globals or the fields of ctx.
class Var : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    // The copies must be taken before Supply writes to POWER; otherwise TearDown would put the
    // test's own supply back as the original one.
    savedPower = POWER;
    savedBasis = BasisModuleLastState;
    Supply(230, 50, 50);
    GeneralInitVars();
    VarInitVars();
    InitLanguage(LANGUAGE_ENGLISH);
    ctx = ControllerContext{};
    ctx.testMode = 6;
  }
  // Undoes SetUp in reverse: the globals first, the base fixture last.
  void TearDown() override {
    MENU_CALLS = saved;
    POWER = savedPower;
    BasisModuleLastState = savedBasis;
    CoreRoot::TearDown();
  }
  // The voltage goes to both input 1 and the variac input, but the two frequencies are separate,
  // so a test can show which of them a rule reads.
  static void Supply(int u1, int f1, int variacF) {
    POWER.input1Voltage = u1;
    POWER.input1Frequency = f1;
    POWER.variacInputVoltage = u1;
    POWER.variacInputFrequency = variacF;
  }
  static Variable* V(int id) { return VarGetVariable(id); }
  // A failed ASSERT leaves only this helper, not the test that called it; the printed id and text
  // then tell which value was refused.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  // Storing the text is not enough: the check that follows applies what depends on the mode, which
  // is the visibility of the nominal and td and the tn rule. With a tn too small for "Abrupt" this
  // call therefore changes tn as well.
  static void Mode(const char* mode) {
    Set(VAR_MODE_ID, mode);
    VarTestVariable(VAR_MODE_ID);
  }
  // Rebuilds ctx.fields and the screen name from the current parameters and supply, so a test
  // calls it again after each change it wants to see on the screen.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  // Refers into ctx, so the next Show changes what an earlier reference points at. The index
  // counts from 0 in the order in which the menu adds its fields.
  const Lcdvar& Field(int index) const { return ctx.fields.fields[index]; }
  MenuCalls saved{};
  PowerStruct savedPower{};
  BasisStatus savedBasis{};
  ControllerContext ctx{};
};

// In "Abrupt" the least tn depends on the level: 3 below 50 % and 2 from 50 % up. A smaller tn is
// raised to that value and reported, so level 40 with tn 2 gives 3 and TOP_AUTO_CORRECTION, while
// level 49 with tn 3 stays as it is. "Adjust" accepts tn 1 even at level 40.
TEST_F(Var, TnRuleAndTheModeShowingItsParameters) {
  struct Case { const char* mode; int level; int tn; int tnAfter; int message; };
  const Case cases[] = {
      {"Abrupt", 40, 2, 3, TOP_AUTO_CORRECTION}, {"Abrupt", 40, 1, 3, TOP_AUTO_CORRECTION},
      {"Abrupt", 60, 2, 2, TOP_NONE},            {"Abrupt", 60, 1, 2, TOP_AUTO_CORRECTION},
      {"Abrupt", 50, 2, 2, TOP_NONE},            {"Abrupt", 49, 3, 3, TOP_NONE},
      {"Adjust", 40, 1, 1, TOP_NONE},
  };
  for (const Case& c : cases) {
    Set(VAR_MODE_ID, c.mode);
    // Level and tn are written without their checks, so the combination reaches VarTestVariable
    // uncorrected.
    VariableSetIntValue(V(VAR_LEVEL), c.level);
    VariableSetIntValue(V(VAR_TN), c.tn);
    EXPECT_EQ(VarTestVariable(VAR_TN), c.message) << c.mode << " " << c.level << " " << c.tn;
    EXPECT_EQ(V(VAR_TN)->intValue, c.tnAfter) << c.mode << " " << c.level << " " << c.tn;
  }
  // The level and the mode run the tn rule too.
  Set(VAR_MODE_ID, "Adjust");
  VariableSetIntValue(V(VAR_TN), 1);
  // Level 30 with tn 1 is allowed in "Adjust" and gives no message. The change to "Abrupt" below
  // makes the same pair invalid, and tn becomes 3 because 30 is under 50.
  VariableSetIntValue(V(VAR_LEVEL), 30);
  EXPECT_EQ(VarTestVariable(VAR_LEVEL), TOP_NONE);
  Set(VAR_MODE_ID, "Abrupt");
  EXPECT_EQ(VarTestVariable(VAR_MODE_ID), TOP_AUTO_CORRECTION);
  EXPECT_EQ(V(VAR_TN)->intValue, 3);
  EXPECT_EQ(V(VAR_NOMINAL)->visible, 0);
  EXPECT_EQ(V(VAR_TD)->visible, 0);
  // Puts the invalid tn back, to show that a check of the level alone also finds and corrects it.
  VariableSetIntValue(V(VAR_TN), 1);
  EXPECT_EQ(VarTestVariable(VAR_LEVEL), TOP_AUTO_CORRECTION);
  Mode("Adjust");
  EXPECT_EQ(V(VAR_NOMINAL)->visible, 1);
  EXPECT_EQ(V(VAR_TD)->visible, 1);
  EXPECT_EQ(VarTestVariable(VAR_CYCLES), TOP_NONE);
}

// The maximum is 110 % of input 1, so 230 V gives 253 V. Both the nominal and the level voltage
// must stay within it: nominal 260 fails although its level voltage is only 260 x 70 / 100 = 182
// V, and nominal 240 at 106 % fails with 254 V, rounded down from 254.4. A value equal to the
// maximum passes.
TEST_F(Var, VoltageLimitAgainstInput1) {
  struct Case { const char* mode; int u1; int nominal; int level; int ok; int volts; int nominalOut; int maximum; };
  const Case cases[] = {
      {"Adjust", 230, 260, 70, 0, 182, 260, 253},  // the nominal above 110 % of input 1
      {"Adjust", 230, 230, 110, 1, 253, 230, 253}, // the level voltage at the maximum
      {"Adjust", 230, 240, 106, 0, 254, 240, 253},
      {"Abrupt", 230, 400, 110, 1, 253, 230, 253}, // "Abrupt": the measured voltage is the nominal
      {"Abrupt", 0, 230, 70, 1, 0, 0, 0},
      {"Adjust", 0, 230, 70, 0, 161, 230, 0},
  };
  for (const Case& c : cases) {
    Mode(c.mode);
    // In "Abrupt" the entered nominal of 400 is ignored and the 230 V measured here count. With 0
    // V the nominal, the level voltage and the maximum are all 0, which still passes; in "Adjust"
    // the entered 230 V then exceed a maximum of 0.
    Supply(c.u1, 50, 50);
    VariableSetIntValue(V(VAR_NOMINAL), c.nominal);
    VariableSetIntValue(V(VAR_LEVEL), c.level);
    int32_t level = 0, volts = 0, nominal = 0, maximum = 0;
    // The four outputs are filled on a refusal too, because the voltage menu shows them to explain
    // it.
    EXPECT_EQ(VarGetMaxLevel(&level, &volts, &nominal, &maximum), c.ok) << c.mode << " " << c.nominal;
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(volts, c.volts) << c.mode << " " << c.nominal;
    EXPECT_EQ(nominal, c.nominalOut) << c.mode << " " << c.nominal;
    EXPECT_EQ(maximum, c.maximum) << c.mode << " " << c.nominal;
  }
  // Each output may be left out. The answer is 0 because the last row above leaves "Adjust" with
  // no voltage on input 1.
  EXPECT_EQ(VarGetMaxLevel(nullptr, nullptr, nullptr, nullptr), 0);
}

// The fewest periods are (100 - level) x nominal x frequency x k / 100000, rounded down; level 0
// at 230 V and 50 Hz with k = 3 gives 34.5, so 34. td and ti must reach that number, except that
// td does not count in "Abrupt". The proposal is the lowest level that the failed time can reach:
// for 30 periods, 100 - 3000000 / 34500 = 100 - 86 = 14 %.
TEST_F(Var, MinimumTransitionTime) {
  struct Case {
    const char* mode; const char* variac; int u1; int f1; int variacF; int nominal; int level; int td; int ti;
    int ok; int periods; int proposal;
  };
  // A frequency of 9999 is not used as a number: the limit comes out as 0 periods and the times
  // pass. In the low voltage row 38400 periods mean k = 1600, and 100 x 400 x 60 x 1600 =
  // 3840000000 is more than a signed 32-bit integer holds.
  const Case cases[] = {
      // internal variac, 230 V 50 Hz: k = 3, 30 x 230 x 50 x 3 / 100000 = 10
      {"Adjust", "Internal", 230, 50, 50, 230, 70, 25, 25, 1, 10, 0},
      {"Adjust", "Internal", 230, 50, 50, 230, 0, 25, 25, 0, 34, 28},      // 100 - 25 x 100000 / 34500
      {"Adjust", "Internal", 230, 50, 50, 230, 0, 40, 30, 0, 34, 14},      // ti failed: from ti
      {"Adjust", "Internal", 230, 50, 50, 230, 0, 30, 40, 0, 34, 14},      // td failed: from td
      {"Abrupt", "Internal", 230, 50, 50, 230, 0, 25, 40, 1, 34, 0},       // td does not count in "Abrupt"
      {"Abrupt", "Internal", 230, 50, 50, 230, 0, 40, 30, 0, 34, 14},      // the proposal from ti
      // the frequency is the variac input's with the internal variac, input 1's with the external one
      {"Adjust", "Internal", 230, 50, 9999, 230, 0, 25, 25, 1, 0, 0},
      {"Adjust", "External", 230, 50, 9999, 230, 0, 25, 25, 0, 69, 64},    // k = 6: 100 x 230 x 50 x 6 / 100000
      {"Adjust", "External", 230, 9999, 50, 230, 0, 25, 25, 1, 0, 0},
      // a low input 1 voltage makes k large: the product passes 32 bits without harm
      {"Adjust", "External", 1, 60, 60, 400, 0, 999, 999, 0, 38400, 98},
      // no voltage on input 1: failed, nothing proposed
      {"Adjust", "Internal", 0, 50, 50, 230, 70, 999, 999, 0, 0, 0},
      {"Abrupt", "External", -5, 50, 50, 230, 70, 999, 999, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Mode(c.mode);
    // This setting decides both k and the frequency that is read, so it must be set before the
    // limit is asked for.
    ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_VARIAC_SELECT), c.variac, 0, 0.0f));
    Supply(c.u1, c.f1, c.variacF);
    VariableSetIntValue(V(VAR_NOMINAL), c.nominal);
    VariableSetIntValue(V(VAR_LEVEL), c.level);
    VariableSetIntValue(V(VAR_TD), c.td);
    VariableSetIntValue(V(VAR_TI), c.ti);
    // Starting at -1 shows that the function writes both outputs even where 0 is expected, as in
    // the rows without a voltage.
    int32_t periods = -1, proposal = -1;
    const std::string what = std::string(c.mode) + " " + c.variac + " " + std::to_string(c.u1) + " level " +
                             std::to_string(c.level) + " td " + std::to_string(c.td) + " ti " + std::to_string(c.ti);
    EXPECT_EQ(VarGetMinTime(&periods, &proposal), c.ok) << what;
    EXPECT_EQ(periods, c.periods) << what;
    EXPECT_EQ(proposal, c.proposal) << what;
  }
}

// The map only finds the variable that belongs to a code and puts it into the request; the
// argument must come through unchanged, and no value is set here.
TEST_F(Var, RemoteMap) {
  const std::pair<int32_t, int> codes[] = {{0x9212, VAR_TN},    {0x9201, VAR_NOMINAL}, {0x9213, VAR_MODE_ID},
                                           {0x9214, VAR_TD},    {0x9215, VAR_TS},      {0x9216, VAR_LEVEL},
                                           {0x9217, VAR_TI},    {0x9204, VAR_CYCLES}};
  for (const auto& [code, id] : codes) {
    RemoteRequest r{};
    r.code = code;
    CopyText(r.argument, "12");
    ASSERT_EQ(VarRemote(&r), 1) << code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, id) << code;
    EXPECT_STREQ(r.argument, "12");
  }
  // A code outside the map gives 0 and leaves the record null.
  for (int32_t code : {0x9202, 0x9302, 0x9218, 0}) {  // POL, CL, RAK: not the mode's
    RemoteRequest other{};
    other.code = code;
    EXPECT_EQ(VarRemote(&other), 0) << code;
    EXPECT_EQ(other.record, nullptr);
  }
}

// Saves changed values, goes back to the defaults and loads again, so that the values checked
// after VarInit can come only from the file.
TEST_F(Var, SettingsFileAndSetupLines) {
  Mode("Adjust");
  Set(VAR_NOMINAL, "220");
  Set(VAR_TS, "300");
  Set(VAR_CYCLES, "12");
  // The directory is made under the test's own home before VarExit writes the file into it.
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(VarExit(), 1);
  // One line for each variable in id order, with the value in the last column: 220, Adjust, 300
  // and 12 are the values set above, the others are the defaults. A change of the format or of a
  // limit shows up here as a different text.
  const std::string file = ReadText(home + "/var/var");
  EXPECT_EQ(file, "601 49 1 1 99 1 5\n"
                  "602 49 1 0 400 4 220\n"
                  "603 51 1 0 0 0 Adjust\n"
                  "604 49 1 25 999 10 25\n"
                  "605 49 1 1 999 10 300\n"
                  "606 49 1 0 110 9 70\n"
                  "607 49 1 25 999 10 25\n"
                  "608 49 1 1 9999 0 12\n");
  // The defaults bring back "Abrupt", which hides the nominal; this is what makes the visible flag
  // after the load meaningful.
  VarInitVars();
  EXPECT_EQ(V(VAR_NOMINAL)->visible, 0);
  ASSERT_EQ(VarInit(), 1);
  EXPECT_STREQ(V(VAR_MODE_ID)->text, "Adjust");
  EXPECT_EQ(V(VAR_NOMINAL)->intValue, 220);
  EXPECT_EQ(V(VAR_NOMINAL)->visible, 1);  // the visible flag comes back with the value
  EXPECT_EQ(V(VAR_CYCLES)->intValue, 12);
  // A missing file leaves the defaults and is no failure.
  ASSERT_EQ(unlink((home + "/var/var").c_str()), 0);
  EXPECT_EQ(VarInit(), 1);
  EXPECT_STREQ(V(VAR_MODE_ID)->text, "Abrupt");
  EXPECT_EQ(V(VAR_TS)->intValue, 250);

  char lines[1000] = "";
  // Starts at VAR_TN and writes a name and a value for each variable of the mode. The nominal and
  // td are listed although the mode is "Abrupt", so hiding them on the menu does not keep them out
  // of the setup lines.
  ASSERT_EQ(RecordsSetupLines(VarGetVariable, VAR_TN, lines, sizeof lines), 1);
  EXPECT_STREQ(lines, "VATN 5\nVNOM 230\nVAMD Abrupt\nVATD 25\nVATS 250\nVAL 70\nVATI 25\nNBR 1\n");
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(Var, MenusShowTheirQuotedTexts) {
  Show(VAR_MENU_MAIN);
  EXPECT_STREQ(ctx.screenName, "Variation Main");
  ASSERT_EQ(ctx.fields.count, 10);
  const char* labels[] = {"tn=", "Nominal:", "\xA7 td mode:", "td=", "ts=", "/Level:", "\xA1ti\xA0=", "Cycles:",
                          "Nominal:", "\xA0"};
  // Index of the help text for each of the first eight fields: tn and ts share text 4, td and ti
  // share text 3. The last two fields are not parameters, and their help carries the text shown,
  // such as "230V".
  const int helps[] = {4, 1, 2, 3, 4, 5, 3, 6};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(Field(i).name, labels[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(Field(i).help, VarStringGetHL(helps[i])) << i;
  EXPECT_STREQ(Field(1).help, "- Please select nominal voltage for test ");
  EXPECT_STREQ(Field(2).help, "- Transition mode                        ");
  EXPECT_STREQ(Field(3).help, "- Transition time to this level          ");
  EXPECT_STREQ(Field(0).help, "- Duration at this level                 ");
  EXPECT_STREQ(Field(5).help, "- Level in % of nominal (power voltage)  ");
  EXPECT_STREQ(Field(7).help, "- Number of variation cycles             ");
  EXPECT_STREQ(Field(8).help, "230V");
  EXPECT_STREQ(Field(9).help, "\xF6\xA3");
  // Fields 1 and 8 have the same label, and only one of them is visible: the entered nominal in
  // "Adjust", the measured one in "Abrupt".
  EXPECT_TRUE(LcdvarIsHide(&Field(1)));  // "Abrupt": the measured voltage in the nominal's place
  EXPECT_FALSE(LcdvarIsHide(&Field(8)));
  EXPECT_TRUE(LcdvarIsHide(&Field(3)));
  Mode("Adjust");
  Show(VAR_MENU_MAIN);
  EXPECT_FALSE(LcdvarIsHide(&Field(1)));
  EXPECT_FALSE(LcdvarIsHide(&Field(3)));
  EXPECT_TRUE(LcdvarIsHide(&Field(8)));
  EXPECT_STREQ(Field(9).name, "\xF9");
  EXPECT_STREQ(Field(9).help, " \xF9");

  Show(VAR_MENU_RUNNING);
  EXPECT_STREQ(ctx.screenName, "Variation Running");
  ASSERT_EQ(ctx.fields.count, 11);
  EXPECT_STREQ(Field(0).name, "var_mess_stat");
  EXPECT_EQ(Field(1).kind, FIELD_BAR);
  EXPECT_EQ(Field(6).kind, FIELD_BAR);
  EXPECT_EQ(Field(6).width, 15);
  EXPECT_STREQ(Field(4).help, " \xF9");

  Show(VAR_MENU_NO_VARIAC);
  EXPECT_STREQ(ctx.screenName, "Gen. not ready");
  ASSERT_EQ(ctx.fields.count, 3);
  EXPECT_STREQ(Field(0).help, "\xA9 Please select \"Power2: Variac\"");
  EXPECT_STREQ(Field(1).help, "\xA9 Please connect variac.");
  EXPECT_STREQ(Field(2).help, "\xA9 Please verify power input.");

  // Needs the "Adjust" set above, since "Abrupt" would ignore the entered 260. The limit is 253 V,
  // and although the level voltage is only 182 V, the nominal breaks it, so the menu offers both
  // values for correction.
  VariableSetIntValue(V(VAR_NOMINAL), 260);
  Show(VAR_MENU_VOLTAGE);
  ASSERT_EQ(ctx.fields.count, 4);
  EXPECT_STREQ(Field(0).name, "\xA9 Voltage limits (110% PWR1):");
  EXPECT_STREQ(Field(0).help, "253V");
  EXPECT_STREQ(Field(1).help, "\xA9 PWR1:230V  Nominal:260V  Level:182V");
  EXPECT_EQ(Field(2).variable->id, VAR_NOMINAL);
  EXPECT_EQ(Field(3).variable->id, VAR_LEVEL);
  VariableSetIntValue(V(VAR_NOMINAL), 240);  // the operator's correction
  // With 240 V the nominal is below 253 V and the level voltage is 168 V, so the same menu is now
  // built with two lines that lead on to the run.
  Show(VAR_MENU_VOLTAGE);
  ASSERT_EQ(ctx.fields.count, 2);
  EXPECT_STREQ(Field(0).help, "\xA9 Voltage limits are good.");
  EXPECT_STREQ(Field(1).help, "\xA9 Please select F6/RUN.");

  // Level 0 at 230 V needs 34 periods: td = 40 passes and ti = 30 fails, which gives the 14 % in
  // the message.
  VariableSetIntValue(V(VAR_LEVEL), 0);
  VariableSetIntValue(V(VAR_NOMINAL), 230);
  VariableSetIntValue(V(VAR_TI), 30);
  VariableSetIntValue(V(VAR_TD), 40);
  Show(VAR_MENU_TIME);
  ASSERT_EQ(ctx.fields.count, 5);
  EXPECT_STREQ(Field(0).help, "\xA9 Please adjust period (Variac).");
  EXPECT_STREQ(Field(1).help, "\xA9 Minimum 34per or 14%.");
  EXPECT_STREQ(Field(2).name, "Ti (up)   :");
  EXPECT_STREQ(Field(3).name, "Td (down) :");
  EXPECT_STREQ(Field(4).name, "Level :");
  Supply(0, 50, 50);
  Show(VAR_MENU_TIME);
  EXPECT_STREQ(Field(1).help, "");  // nothing to propose without an input 1 voltage
  Supply(230, 50, 50);
  // At 70 % only 10 periods are needed, so the same td and ti now pass and the edit fields
  // disappear.
  VariableSetIntValue(V(VAR_LEVEL), 70);
  Show(VAR_MENU_TIME);
  ASSERT_EQ(ctx.fields.count, 2);
  EXPECT_STREQ(Field(0).help, "\xA9 Period limits are good.");

  EXPECT_STREQ(VarStringGetMS(VAR_MS_EMERGENCY), "\xA9 Emergency stop :");
  // An id without a text gives an empty string and not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ(VarStringGet(12, STRING_MS), "");
  EXPECT_STREQ(VarStringGet(3, STRING_ML3), "");
  EXPECT_STREQ(VarStringGet(1, STRING_B), "");
  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    // Translations must keep the exact byte length, trailing blanks included, because the help
    // lines are padded to one width.
    for (int id = 1; id <= 6; ++id) EXPECT_EQ(strlen(VarStringGetHL(id)), 41u) << language << " " << id;
    EXPECT_LE(strlen(VarStringGetMS(VAR_MS_VOLTAGE_LIMITS)), 30u) << language;  // a field label
    // These texts are printf formats. The numbers are passed in a fixed order, so a translation
    // that swapped PWR1 and the nominal would show each voltage under the wrong label.
    EXPECT_EQ(std::string(VarStringGetMS(VAR_MS_VOLTAGES)).find("PWR1:%dV  Nominal:%dV"), 2u) << language;
    for (int group = STRING_ML3; group <= STRING_ML6; ++group) {
      // Group STRING_ML3 is checked from text 2 on, the other groups from text 1.
      for (int id = group == STRING_ML3 ? 2 : 1; id <= 2; ++id) {
        EXPECT_EQ(strlen(VarStringGet(id, group)), 40u) << group << " " << id;
      }
    }
  }
  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_NE(std::string(VarStringGetMS(VAR_MS_SELECT_VARIAC)).find("\"PWR2: Variac\""), std::string::npos);
  InitLanguage(LANGUAGE_SPANISH);
  EXPECT_NE(std::string(VarStringGetMS(VAR_MS_VOLTAGES)).find("Nivel: %dV"), std::string::npos);
}

// Every menu against its golden screen, in English and French (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(Var, GoldenScreens) {
  // One row is one drawn screen. Rows for 604 and 605 come in pairs, one outside and one inside
  // the limits: nominal 260 against 240, and level 0 with ti 30 (34 periods needed) against level
  // 70 (10 needed).
  struct Case { int menu; const char* mode; int nominal; int level; int ti; int page; };
  const Case cases[] = {
      {601, "Abrupt", 230, 70, 25, 1}, {601, "Adjust", 230, 70, 25, 1}, {601, "Abrupt", 230, 70, 25, 3},
      {601, "Abrupt", 230, 70, 25, 5}, {602, "Abrupt", 230, 70, 25, 1}, {602, "Adjust", 230, 70, 25, 1},
      {603, "Abrupt", 230, 70, 25, 1}, {604, "Adjust", 260, 70, 25, 1}, {604, "Adjust", 240, 70, 25, 1},
      {605, "Adjust", 230, 0, 30, 1},  {605, "Adjust", 230, 70, 25, 1},
  };
  std::ostringstream got;
  got << "# Variation menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      // Each row starts from the defaults, so no value is carried over from the row before.
      VarInitVars();
      Mode(c.mode);
      VariableSetIntValue(V(VAR_NOMINAL), c.nominal);
      VariableSetIntValue(V(VAR_LEVEL), c.level);
      VariableSetIntValue(V(VAR_TI), c.ti);
      ctx.screen.topMessage = 0;
      Show(c.menu);
      // Show comes first because it builds the fields; only the soft keys are then drawn again for
      // the other page.
      if (c.page != 1) {  // the soft-key page of the main menu
        ctx.screen.page = c.page;
        GetScreen(&ctx, SCREEN_KEYS);
      }
      got << "menu " << c.menu << " " << c.mode << " nominal " << c.nominal << " level " << c.level << " ti " << c.ti
          << " page " << c.page << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  // All screens are compared as one text, so a row that is added or moved changes the golden file
  // for both languages.
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/var_golden.txt", {"| Variation", "| Gen."}, 100);
}

// The result is 1 for a key that did something, 0 for a key without an effect on that page, and 2
// for a menu that is not the mode's own. F1 and F2 leave the main menu from different pages, so
// the page is part of each row. On the running screen 602 the RUN key goes back to 601 and starts
// nothing.
TEST_F(Var, KeysEditsAndTheLiveNominal) {
  struct Case { int menu; int page; int key; int menuAfter; int result; int runs; };
  const Case cases[] = {
      {601, 1, KEY_F6, 601, 0, 0}, {601, 1, KEY_F4, 601, 0, 0}, {601, 1, KEY_F3, 601, 0, 0},
      {601, 1, KEY_F2, MENU_TEST, 1, 0}, {601, 2, KEY_F1, MENU_POWER, 1, 0}, {601, 1, KEY_RUN, 601, 1, 1},
      {601, 1, KEY_F5, 601, 1, 0}, {602, 1, KEY_F1, 601, 1, 0}, {602, 1, KEY_RUN, 601, 1, 0},
      {602, 1, KEY_F4, 602, 0, 0}, {603, 1, KEY_F1, MENU_POWER, 1, 0}, {603, 1, KEY_F6, 603, 1, 1},
      {603, 1, KEY_RUN, 603, 1, 1}, {603, 1, KEY_F2, 603, 0, 0}, {604, 1, KEY_F1, 601, 1, 0},
      {604, 1, KEY_F6, 604, 1, 1}, {605, 1, KEY_RUN, 605, 1, 1}, {605, 1, KEY_F1, 601, 1, 0},
      {701, 1, KEY_F1, 701, 2, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(VarMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  // The edits that rebuild: the mode, a correction, anything on 604 and 605.
  struct Edit { int menu; int id; int tn; int rebuild; int message; };
  // Runs with the default "Abrupt" and level 70, where the least tn is 2: the edit to 1 is
  // corrected, and the menu must be rebuilt to show the new value. An edit of ts changes nothing
  // else on 601 and needs no rebuild.
  const Edit edits[] = {{601, VAR_MODE_ID, 5, 1, 0}, {601, VAR_TS, 5, 0, 0}, {601, VAR_TN, 1, 1, TOP_AUTO_CORRECTION},
                        {604, VAR_NOMINAL, 5, 1, 0}, {605, VAR_TI, 5, 1, 0}};
  for (const Edit& e : edits) {
    VariableSetIntValue(V(VAR_TN), e.tn);
    ctx.menu = e.menu;
    // VarVariableModif learns from this id which field was edited.
    ctx.fields.changedId = e.id;
    ctx.screen.topMessage = 0;
    EXPECT_EQ(VarVariableModif(&ctx), e.rebuild) << e.menu << " " << e.id;
    EXPECT_EQ(ctx.screen.topMessage, e.message) << e.menu << " " << e.id;
  }

  // The measured nominal follows input 1 on the main menu in "Abrupt".
  Show(VAR_MENU_MAIN);
  POWER.input1Voltage = 224;
  // The refresh changes the text of the field in place, without a new Show.
  VarActualizeMenu(&ctx);
  EXPECT_STREQ(Field(8).help, "224V");
  Mode("Adjust");
  // In "Adjust" the measured nominal is hidden and its text is not refreshed, so it stays at 224V
  // instead of 7V.
  POWER.input1Voltage = 7;
  VarActualizeMenu(&ctx);
  EXPECT_STREQ(Field(8).help, "224V");
}

// The run record from the parameters and the measured supply: the nominal the variac can give, the cycle's
// timing in ticks, the readiness, and the "v" message that carries the plan.
TEST_F(Var, RunRecordReadinessAndThePlan) {
  // variacConnected comes last and is true by default, so only the row without a variac names it.
  struct Case {
    const char* name; const char* mode; int variac; const char* source2; int u1; int f1; int varU; int varF;
    int nominal, level, tn, td, ts, ti;
    int ready; int nominalOut, frequency, tnTicks, endOfTd, endOfTs, cycleLength;
    bool variacConnected = true;
  };
  // One tick is 10 ms. tn counts 100 ticks a unit; td, ts and ti are periods, so 25 at 50 Hz are
  // 25 x 100 / 50 = 50 ticks. The 60 Hz row adds up as 100, + 50 = 150, + 100 = 250, + 150 = 400.
  // The internal variac gives at most 110 % of its input: 200 V lowers nominal 240 to 220. With
  // the external one at level 105, nominal 225 falls to the input's 220 V, but 222 is kept.
  const Case cases[] = {
      {"abrupt", "Abrupt", 1, "Variac", 230, 50, 230, 50, 230, 70, 5, 25, 250, 25,
       1, 230, 50, 500, 500, 1000, 1050},
      {"adjust, internal variac below input 1", "Adjust", 1, "Variac", 230, 50, 200, 50, 240, 70, 5, 25, 250,
       25, 1, 220, 50, 500, 550, 1050, 1100},
      {"adjust, external, above 100 %", "Adjust", 2, "Variac", 220, 50, 0, 9999, 225, 105, 5, 25, 250, 25,
       1, 220, 50, 500, 550, 1050, 1100},
      {"adjust, external, within 2 V", "Adjust", 2, "Variac", 220, 50, 0, 9999, 222, 105, 5, 25, 250, 25,
       1, 222, 50, 500, 550, 1050, 1100},
      {"60 Hz", "Adjust", 1, "Variac", 230, 60, 230, 60, 230, 70, 1, 30, 60, 90, 1, 230, 60, 100, 150, 250, 400},
      {"no variac input frequency", "Abrupt", 1, "Variac", 230, 50, 230, 9999, 230, 70, 5, 25, 250, 25,
       VAR_MENU_NO_VARIAC, 230, 50, 500, 500, 1000, 1050},
      {"input 2 not the variac", "Abrupt", 1, "No", 230, 50, 230, 50, 230, 70, 5, 25, 250, 25,
       VAR_MENU_NO_VARIAC, 230, 50, 500, 500, 1000, 1050},
      {"no variac connected", "Adjust", 1, "Variac", 230, 50, 230, 50, 230, 70, 5, 25, 250, 25,
       VAR_MENU_NO_VARIAC, 230, 50, 500, 550, 1050, 1100, false},
      {"nominal above 110 %", "Adjust", 1, "Variac", 230, 50, 230, 50, 260, 70, 5, 25, 250, 25,
       VAR_MENU_VOLTAGE, 253, 50, 500, 550, 1050, 1100},
      {"transitions too fast", "Adjust", 1, "Variac", 230, 50, 230, 50, 230, 0, 5, 25, 250, 25,
       VAR_MENU_TIME, 230, 50, 500, 550, 1050, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarInitVars();
    Mode(c.mode);
    POWER.variacSelection = c.variac;
    ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_POWER2_SOURCE), c.source2, 0, 0.0f));
    BasisModuleLastState.stateWord = c.variacConnected ? 1u : 0u;
    POWER.input1Voltage = c.u1;
    POWER.input1Frequency = c.f1;
    POWER.variacInputVoltage = c.varU;
    POWER.variacInputFrequency = c.varF;
    // Set to a value other than 0, so that the zeros checked below prove that VarRunInit clears
    // both angles.
    POWER.onAngle = POWER.offAngle = 45;
    ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_VARIAC_SELECT), c.variac == 1 ? "Internal" : "External", 0,
                                 0.0f));
    VariableSetIntValue(V(VAR_NOMINAL), c.nominal);
    VariableSetIntValue(V(VAR_LEVEL), c.level);
    VariableSetIntValue(V(VAR_TN), c.tn);
    VariableSetIntValue(V(VAR_TD), c.td);
    VariableSetIntValue(V(VAR_TS), c.ts);
    VariableSetIntValue(V(VAR_TI), c.ti);
    VarRunRecord r{};
    // Returns 1 when the run can start, otherwise the number of the menu that explains the
    // obstacle. The record is filled in either case, and ctx.menu becomes the running menu even on
    // a refusal, so only the result tells the caller that the run must not start.
    EXPECT_EQ(VarRunInit(&r, &ctx), c.ready);
    EXPECT_EQ(ctx.menu, VAR_MENU_RUNNING);
    EXPECT_EQ(r.nominal, c.nominalOut);
    EXPECT_EQ(r.frequency, c.frequency);
    EXPECT_EQ(r.tnTicks, c.tnTicks);
    EXPECT_EQ(r.endOfTd, c.endOfTd);
    EXPECT_EQ(r.endOfTs, c.endOfTs);
    EXPECT_EQ(r.cycleLength, c.cycleLength);
    // "Abrupt" has no transition down to the level: td is 0 in the record whatever was entered,
    // which is why the end of td falls on the end of tn.
    EXPECT_EQ(r.td, std::string(c.mode) == "Abrupt" ? 0 : c.td);
    EXPECT_EQ(r.cycle, 1);
    EXPECT_EQ(POWER.onAngle, 0);
    EXPECT_EQ(POWER.offAngle, 0);
    const BasisSendRecord m = VarRunVariationMessage(&r);
    EXPECT_EQ(m.command, 'v');
    EXPECT_EQ(m.value, 0);
    const std::vector<int32_t> values(m.values, m.values + 9);
    // The plan carries the nominal as lowered for the variac, not the entered one, while tn, ts
    // and ti go out as entered and not in ticks. The order of the nine values is part of the
    // message.
    EXPECT_EQ(values, (std::vector<int32_t>{c.nominalOut, c.level, VarTransitionMode(), c.tn, r.td, c.ts, c.ti, 1,
                                            c.variac}));
  }
  // The phases the basis module reports: those of a run that goes on, and the end code of each error.
  const std::pair<int32_t, int32_t> phases[] = {{0, 0},       {1, 0},      {3, 0},       {6, 0},      {7, 0xFFF},
                                                {9, 0xFFF},   {10, 0x1FF}, {12, 0x1FF},  {13, 0x15FF}, {14, 0x5FF},
                                                {15, 0x5FF},  {16, 0xFFF}, {-2, 0xFFF}};
  // Code 0 lets the run go on. Several phases share an end code, and the negative phase -2 ends
  // the run with 0xFFF just as phase 7 does.
  for (const auto& [phase, code] : phases) EXPECT_EQ(VarRunPhaseEndCode(phase), code) << phase;
}

// The running screen in the course of a cycle and at its end, and the end pop-ups that follow, in English and
// French (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(Var, RunningScreenAndEndPopupsGolden) {
  struct Case { const char* mode; int32_t elapsed; int running; int32_t endCode; int eutVolts; };
  // With the default times tn lasts 500 ticks. In "Abrupt" ts follows at once, so tick 800 is 300
  // of 500 ticks into it, and the 161 V are 70 % of 230 V.
  const Case cases[] = {
      {"Abrupt", 250, 1, RUN_END_COMPLETED, 230},   // half of tn
      {"Abrupt", 800, 1, RUN_END_COMPLETED, 161},   // 60 % of ts
      {"Adjust", 300, 1, RUN_END_EUT_FAILED_INPUT, 230},
      {"Adjust", 300, 0, RUN_END_ABORTED, 230},     // ended: the whole cycle
  };
  std::ostringstream got;
  got << "# Variation running screen and end pop-ups (lines, then labels and values); bytes outside 0x20..0x7E as "
         "{XX}\n";
  // The source, the connected variac and its selection together make VarRunInit report ready;
  // without them the ASSERT in the loop would stop the test.
  ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_POWER2_SOURCE), "Variac", 0, 0.0f));
  BasisModuleLastState.stateWord = 1;  // the internal variac connected
  POWER.variacSelection = 1;
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      VarInitVars();
      Mode(c.mode);
      VariableSetIntValue(V(VAR_CYCLES), 3);
      VarRunRecord r{};
      ASSERT_EQ(VarRunInit(&r, &ctx), 1);
      r.run.endCode = c.endCode;
      r.run.failure = RUN_END_COMPLETED;
      r.run.running = 1;
      // The pop-up loop of the previous language leaves its last code here, which has to be
      // cleared before the running screen is drawn again.
      ctx.screen.popup = POPUP_NONE;
      // Called with 1 on the fresh record, then with 0 once the ticks, the cycle and the voltage
      // have moved on. The bar checked below can only come from the second call.
      VarRunSendInterface(&ctx, &r, 1);
      r.elapsedTicks = c.elapsed;
      r.cycle = 2;
      r.run.running = c.running;
      POWER.eutVoltage = c.eutVolts;
      VarRunSendInterface(&ctx, &r, 0);
      got << "running " << c.mode << " elapsed " << c.elapsed << " running " << c.running << " end " << c.endCode
          << " language " << language << "\n";
      ModeScreenWrite(got, ctx, true);
      // The first bar shows how much of tn has passed: 300 x 100 / 500 = 60 %. It stays at 100
      // once tn is over, and a finished run shows 100 even though its elapsed time is still 300.
      EXPECT_EQ(Field(1).extra, c.running ? (c.elapsed >= 500 ? 100 : c.elapsed * 100 / 500) : 100);
    }
    for (int32_t code : {RUN_END_COMPLETED, RUN_END_EUT_FAILED_INPUT, RUN_END_VARIAC}) {
      ctx.screen.popup = code;
      GetScreen(&ctx, SCREEN_POPUP);
      // The fields of the running screen are still in ctx and would otherwise be written under
      // each pop-up.
      ctx.fields.count = 0;  // the pop-up's lines alone
      got << "pop-up " << code << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ctx.screen.popup = POPUP_NONE;
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/var_run_golden.txt", {"| Variation", "| Gen."}, 50);
}

}  // namespace
