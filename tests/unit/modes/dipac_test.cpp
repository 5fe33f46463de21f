// The AC voltage dip mode's own tables and rules on the shared mode pieces: the rules after a change, the
// duration limit at the mains frequency, the remote map, the settings file and setup lines, the menus
// (golden screens in English and French, with the quoted texts checked directly) and their keys.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "modes/mains/dipac/dipac.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Checks the AC dip mode by calling its rule, limit, remote, settings, text and key functions with
// tables of cases and comparing the records and panel context they leave behind. The functions
// share global state: the dip records, the general settings with the Power2 source, and the
// measured inputs in POWER. The fixture puts known values there before a test and restores POWER
// and the menu calls after it. Setting a record and applying the mode's rules are separate steps,
// so a test sets first and calls DipTestVariable where the rules matter. RUNS counts the run
// starts a key causes.
int RUNS = 0;
// Takes the place of the run behind the start keys: it counts the call and returns 1, so KEY_RUN
// on menu 401 can be expected to give result 1 and one counted run without any dip taking place.
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Gives each test default records, a 50 Hz input and an empty panel context. What it replaces in
// the globals is copied into members first and put back in TearDown.
class DipAc : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    // The copy has to be taken before the run call is replaced below; taken later it would hold
    // FakeRun, and TearDown would leave the fake in place for tests that follow.
    saved = MENU_CALLS;
    savedPower = POWER;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    // Both sets of records are needed: the level rule depends on the Power2 source, which is a
    // general setting, as well as on the dip mode's own output and mode.
    GeneralInitVars();
    DipInitVars();
    InitLanguage(1);
    // 50 Hz makes a period 20 ms, the base of the expected proposals such as 210 ms for a dip from
    // 80 to 260 degrees.
    POWER.input1Frequency = 50;
    ctx = ControllerContext{};
    ctx.testMode = 4;
  }
  void TearDown() override {
    MENU_CALLS = saved;
    POWER = savedPower;
    CoreRoot::TearDown();
  }
  static Variable* V(int id) { return DipGetVariable(id); }
  // Writes the text into the record without the mode's rules. The ASSERT leaves just this helper
  // when the value is refused, so the test itself continues; the message names the id and text to
  // make that visible.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  static void SetPwr2(const char* source) {
    ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_POWER2_SOURCE), source, 0, 0.0f));
  }
  // Goes through the shared GetMenuLcd rather than DipGetLcdvars, so the title in screenName and
  // the screen lines are filled as well as the fields.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  MenuCalls saved{};
  PowerStruct savedPower{};
  ControllerContext ctx{};
};

// Shows how the level is forced to what the output, mode and Power2 source can supply. With
// PFS-SRC it drops to the next lower step: 39 becomes 0, 55 becomes 40, 79 becomes 70 and 85
// becomes 80. PFS, Option 3.2 and a Power2 of No or Main force 0, while Variac and VS7 keep 70 for
// EUT-Power.
TEST_F(DipAc, LevelRulesByOutputModeAndPower2) {
  // The level is the one before the rule, changed is the id handed to DipTestVariable, and after
  // and result are the level and return value expected from it.
  struct Case { const char* pwr2; const char* output; const char* mode; int level; int changed; int after; int result; };
  const Case cases[] = {
      {"Variac", "PFS-SRC", "> 1 Period", 55, DIP_OUTPUT, 40, TOP_AUTO_CORRECTION},
      {"Variac", "PFS-SRC", "> 1 Period", 85, DIP_OUTPUT, 80, TOP_AUTO_CORRECTION},
      {"Variac", "PFS-SRC", "> 1 Period", 39, DIP_LEVEL, 0, TOP_AUTO_CORRECTION},
      {"Variac", "PFS-SRC", "> 1 Period", 79, DIP_LEVEL, 70, TOP_AUTO_CORRECTION},
      {"Variac", "PFS-SRC", "> 1 Period", 70, DIP_LEVEL, 70, 0},
      {"Variac", "PFS", "> 1 Period", 70, DIP_OUTPUT, 0, TOP_AUTO_CORRECTION},
      {"Variac", "PFS", "> 1 Period", 0, DIP_OUTPUT, 0, 0},
      {"Variac", "EUT-Power", "> 1 Period", 70, DIP_LEVEL, 70, 0},
      {"Variac", "EUT-Power", "Option 3.2", 70, DIP_LEVEL, 0, TOP_AUTO_CORRECTION},
      {"No", "EUT-Power", "> 1 Period", 0, DIP_OUTPUT, 0, TOP_AUTO_CORRECTION},  // reported though already 0
      {"Main", "EUT-Power", "> 1 Period", 70, DIP_LEVEL, 0, TOP_AUTO_CORRECTION},
      {"VS7", "EUT-Power", "> 1 Period", 70, DIP_LEVEL, 70, 0},
  };
  for (const Case& c : cases) {
    // Resets the dip records so a level corrected in the previous row can't reach this one. The
    // Power2 source is a general setting and isn't part of this reset, which is why every row sets
    // it.
    DipInitVars();
    SetPwr2(c.pwr2);
    Set(DIP_OUTPUT, c.output);
    Set(DIP_MODE, c.mode);
    // The level is written last and as a number, after output and mode, so that it still has its
    // uncorrected value when the rule below is called.
    VariableSetIntValue(V(DIP_LEVEL), c.level);
    EXPECT_EQ(DipTestVariable(c.changed), c.result) << c.output << " " << c.level;
    EXPECT_EQ(V(DIP_LEVEL)->intValue, c.after) << c.output << " " << c.level;
  }
}

// Follows one set of records through several mode changes, so the order counts: each block starts
// from what the block before left. It checks which records become visible, which unit they carry
// and when a correction is reported.
TEST_F(DipAc, ModeSecondDipTriggerAndRampRules) {
  Set(DIP_MODE, "Option 3.2");
  // The default level is not 0, so Option 3.2 has to correct it and says so. The same call further
  // down returns 0, because by then there is nothing left to correct.
  EXPECT_EQ(DipTestVariable(DIP_MODE), TOP_AUTO_CORRECTION);
  EXPECT_EQ(V(DIP_LEVEL)->intValue, 0);
  EXPECT_EQ(V(DIP_DURATION)->visible, 0);
  // A ramp can't be combined with Option 3.2: the rule puts the kind back to No Ramp, and does so
  // without a message, hence the 0.
  Set(DIP_RAMP_KIND, "Level");
  EXPECT_EQ(DipTestVariable(DIP_RAMP_KIND), 0);
  EXPECT_STREQ(V(DIP_RAMP_KIND)->text, "No Ramp");
  EXPECT_EQ(DipTestVariable(DIP_MODE), 0);  // level already 0

  Set(DIP_MODE, "< 1 Period");
  // With the Duration kind selected, the ramp's start, stop and step are durations too, so they
  // must change between Per and ms together with the duration itself.
  Set(DIP_RAMP_KIND, "Duration");
  EXPECT_EQ(DipTestVariable(DIP_MODE), 0);
  EXPECT_EQ(V(DIP_DURATION)->visible, 1);
  EXPECT_STREQ(VariableGetUnit(V(DIP_DURATION)), "Per");
  EXPECT_EQ(V(DIP_SECOND)->visible, 1);
  for (int id : {DIP_RAMP_START, DIP_RAMP_STOP, DIP_RAMP_STEP}) EXPECT_STREQ(VariableGetUnit(V(id)), "Per") << id;
  Set(DIP_MODE, "> 1 Period");
  DipTestVariable(DIP_MODE);
  EXPECT_STREQ(VariableGetUnit(V(DIP_DURATION)), "ms");
  EXPECT_EQ(V(DIP_SECOND)->visible, 0);
  EXPECT_STREQ(VariableGetUnit(V(DIP_RAMP_STOP)), "ms");

  Set(DIP_SECOND, "on");
  DipTestVariable(DIP_SECOND);
  // Adding the two flags checks both records at once: 2 means both are shown, 0 means both are
  // hidden.
  EXPECT_EQ(V(DIP_BEGIN2)->visible + V(DIP_END2)->visible, 2);
  Set(DIP_SECOND, "off");
  DipTestVariable(DIP_SECOND);
  EXPECT_EQ(V(DIP_BEGIN2)->visible + V(DIP_END2)->visible, 0);
  // With a manual trigger the test time and the repetition have no use and are hidden; going back
  // to auto must bring both back.
  Set(DIP_TRIGGER, "man");
  DipTestVariable(DIP_TRIGGER);
  EXPECT_EQ(V(DIP_TEST_TIME)->visible + V(DIP_REPETITION)->visible, 0);
  Set(DIP_TRIGGER, "auto");
  DipTestVariable(DIP_TRIGGER);
  EXPECT_EQ(V(DIP_TEST_TIME)->visible + V(DIP_REPETITION)->visible, 2);
  // Ids without a rule of their own must return 0 and so cause no message. Id 0 lies below the
  // first record, 401, and has to be accepted as well.
  for (int id : {402, 404, 409, 412, 420, 425, 426, 0}) EXPECT_EQ(DipTestVariable(id), 0) << id;
}

// A duration fits when its part beyond whole periods equals the angle from begin to end. At 50 Hz,
// 80 to 260 degrees is half a period or 10 ms, so 210 ms fits and 200 ms does not. For 200 ms the
// proposals are 210 ms, or a begin of 260, or an end of 80, the last two making the angle zero.
TEST_F(DipAc, DurationLimitAtTheMainsFrequency) {
  struct Case { int f, duration, begin, end, fits, wantDuration, wantBegin, wantEnd; };
  // In the 60 Hz row, 29999 ms is about 1799.94 periods, leaving some 338 degrees: 260 - 338 + 360
  // gives begin 282 and 80 + 338 - 360 gives end 58. With a frequency of 0 or 9999 nothing can be
  // computed, so the inputs come back unchanged and the result is 0.
  const Case cases[] = {
      {50, 210, 80, 260, 1, 210, 80, 260},
      {50, 200, 80, 260, 0, 210, 260, 80},
      {60, 29999, 80, 260, 0, 30008 - 17, 282, 58},  // one period (17 ms) off when above the maximum
      {50, 10, 0, 180, 1, 10, 0, 180},
      {9999, 200, 80, 260, 0, 200, 80, 260},
      {0, 200, 80, 260, 0, 200, 80, 260},
  };
  for (const Case& c : cases) {
    POWER.input1Frequency = c.f;
    VariableSetIntValue(V(DIP_DURATION), c.duration);
    VariableSetIntValue(V(DIP_BEGIN1), c.begin);
    VariableSetIntValue(V(DIP_END1), c.end);
    // Starting at -1, a value no row expects, shows an output that was left unwritten, also in the
    // rows where the duration fits.
    int32_t d = -1, b = -1, e = -1;
    EXPECT_EQ(DipGetDurationLimit(&d, &b, &e), c.fits) << c.f << " " << c.duration;
    EXPECT_EQ(d, c.wantDuration) << c.f << " " << c.duration;
    EXPECT_EQ(b, c.wantBegin) << c.f << " " << c.duration;
    EXPECT_EQ(e, c.wantEnd) << c.f << " " << c.duration;
  }
  // The outputs are optional. The state is still that of the last row, a frequency of 0, so the
  // answer is 0 here too.
  EXPECT_EQ(DipGetDurationLimit(nullptr, nullptr, nullptr), 0);
}

// A remote code selects a record, and for 0x921C to 0x921E the current ramp kind decides which
// variant of start, stop or step it is. The expected unit tells the variants apart, as they share
// one id. A single letter for the ramp kind is rewritten to the full text, in either case of
// letter, while a query with ? passes unchanged.
TEST_F(DipAc, RemoteMap) {
  struct Case { const char* kind; int32_t code; const char* argument; int id; int variantUnit; const char* rewritten; };
  const Case cases[] = {
      {"No Ramp", 0x9218, "d", DIP_RAMP_KIND, UNIT_NONE, "Duration"},
      {"No Ramp", 0x9218, "V", DIP_RAMP_KIND, UNIT_NONE, "Level"},
      {"No Ramp", 0x9218, "b", DIP_RAMP_KIND, UNIT_NONE, "DIP Begin"},
      {"No Ramp", 0x9218, "?", DIP_RAMP_KIND, UNIT_NONE, "?"},
      {"Duration", 0x921D, "500", DIP_RAMP_STOP, UNIT_MS, "500"},
      {"Level", 0x921C, "60", DIP_RAMP_START, UNIT_PERCENT, "60"},
      {"DIP End", 0x921E, "30", DIP_RAMP_STEP, UNIT_DEGREE, "30"},
      {"No Ramp", 0x920E, "90", DIP_BEGIN1, UNIT_DEGREE, "90"},
      {"No Ramp", 0x9211, "?", DIP_END2, UNIT_DEGREE, "?"},
      {"No Ramp", 0x921F, "on", DIP_SECOND, UNIT_NONE, "on"},
      {"No Ramp", 0x9311, "PFS", DIP_OUTPUT, UNIT_NONE, "PFS"},
      {"No Ramp", 0x930C, "on", DIP_PATH_L2L3, UNIT_NONE, "on"},
      {"No Ramp", 0x921A, "7", DIP_RAMP_DIPS, UNIT_NONE, "7"},
  };
  for (const Case& c : cases) {
    // The kind has to be set before the request, since the ramp codes are resolved through it.
    Set(DIP_RAMP_KIND, c.kind);
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, c.argument);
    ASSERT_EQ(DipRemote(&r), 1) << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << c.code;
    EXPECT_EQ(r.record->unit, c.variantUnit) << c.code;
    EXPECT_STREQ(r.argument, c.rewritten) << c.code;
  }
  RemoteRequest other{};
  other.code = 0x9202;  // POL: not a dip parameter
  EXPECT_EQ(DipRemote(&other), 0);
  EXPECT_EQ(other.record, nullptr);
}

// Writes changed settings, resets the records and reads them back. Start, stop and step take one
// line each in the file although they have several variants, so just the variant in use survives a
// save.
TEST_F(DipAc, SettingsFileKeepsTheRampOfTheSavedKind) {
  Set(DIP_LEVEL, "40");
  Set(DIP_MODE, "< 1 Period");
  DipTestVariable(DIP_MODE);
  Set(DIP_RAMP_KIND, "Duration");
  Set(DIP_RAMP_START, "300");
  Set(DIP_RAMP_STOP, "500");
  Set(DIP_RAMP_STEP, "20");
  // The write needs the var directory to exist under the test's own home.
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(ModeSettingsWrite(&DIPAC_MODE), 1);
  const std::string file = ReadText(home + "/var/dipac");
  EXPECT_EQ(CountOf(file, "\n"), 25);
  // Searching backwards from position 0 can match at the start alone, so this tests a prefix. In
  // each line the value comes last, after the range and the unit: 1 to 29999 for the duration,
  // with unit 10 for Per.
  EXPECT_EQ(file.rfind("401 49 1 0 110 9 40\n402 49 1 1 29999 1 60\n403 51 1 0 0 0 < 1 Period\n404 49 1 1 29999 10 210\n", 0),
            0u) << file;
  // Without this reset the old values would still be in the records, and the checks below would
  // pass even if nothing was read.
  DipInitVars();
  ASSERT_EQ(ModeSettingsRead(&DIPAC_MODE), 1);
  EXPECT_STREQ(V(DIP_MODE)->text, "< 1 Period");
  EXPECT_STREQ(VariableGetUnit(V(DIP_DURATION)), "Per");
  EXPECT_STREQ(V(DIP_RAMP_KIND)->text, "Duration");
  EXPECT_EQ(V(DIP_RAMP_START)->intValue, 300);
  EXPECT_EQ(V(DIP_RAMP_STOP)->intValue, 500);
  EXPECT_EQ(V(DIP_RAMP_STEP)->intValue, 20);
  // Only the variant of the saved kind comes back: the others start from their defaults.
  EXPECT_EQ(DipGetVariant(DIP_RAMP_START, DIP_VARIANT_ANGLE)->intValue, 90);
  EXPECT_EQ(DipGetVariant(DIP_RAMP_STOP, DIP_VARIANT_LEVEL)->intValue, 100);

  char lines[4000] = "";
  // The setup lines walk the same 25 records from DIP_LEVEL on, but as a short name and a value.
  // The ramp names are searched with line breaks around them so that whole lines must match.
  ASSERT_EQ(RecordsSetupLines(DipGetVariable, DIP_LEVEL, lines, sizeof lines), 1);
  const std::string text = lines;
  EXPECT_EQ(CountOf(text, "\n"), 25);
  EXPECT_EQ(text.rfind("VNOM 40\nTTM 60\nMO < 1 Period\nNBR 210\nREP 3\nD1B 80\nD2B 100\nD1E 260\nD2E 280\nD2S off\n", 0),
            0u) << text;
  EXPECT_NE(text.find("\nRAK Duration\nRAST 300\nRASP 500\nRASE 20\nRACA 5\n"), std::string::npos) << text;
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(DipAc, MenusShowTheirQuotedTexts) {
  const std::vector<std::pair<int, const char*>> titles = {
      {401, "DIP Main 1/4"}, {402, "DIP Main 2/4"}, {403, "DIP Main 3/4"}, {404, "DIP Main 4/4"}, {405, "DIP Ramp"},
      {406, "DIP Running"},  {407, "DIP Running"},  {408, "Gen. not ready"}, {413, "Gen. not ready"}};
  for (const auto& [menu, title] : titles) {
    Show(menu);
    EXPECT_STREQ(ctx.screenName, title) << menu;
  }
  Show(DIP_MENU_MAIN1);
  EXPECT_EQ(ModeFieldLabels(ctx), (std::vector<std::string>{"DIP Level :", "Test-time :", "Mode:", "Duration:", "Repetition:"}));
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Percentage of power voltage during DIP ");
  EXPECT_STREQ(ctx.fields.fields[3].help, "- Duration of DIP :  1ms .. 29999ms      ");
  // The unit Per is a character longer than ms, and the value starts one column further left in
  // that mode.
  EXPECT_EQ(ctx.fields.fields[3].valueColumn, 33);
  Set(DIP_MODE, "< 1 Period");
  Show(DIP_MENU_MAIN1);
  EXPECT_EQ(ctx.fields.fields[3].valueColumn, 32);
  EXPECT_STREQ(ctx.fields.fields[3].help, "- Number of DIPs after every repetition  ");
  Show(DIP_MENU_MAIN2);
  EXPECT_EQ(ModeFieldLabels(ctx), (std::vector<std::string>{"DIP Begin :", "DIP End   :", "Second DIP:", "DIP Begin :",
                                                            "DIP End   :", "1"}));
  EXPECT_STREQ(ctx.fields.fields[5].help, "First DIP");
  EXPECT_EQ(std::string(ctx.screen.lines[2]), " DIPS Power Synchronisation :           ");

  struct Paths { const char* output; int fields; };
  // The field count is the output itself plus the paths it allows: none for EUT-Power, four for
  // PFS and seven for PFS-SRC. The label checks after the loop rely on PFS-SRC coming last.
  for (const Paths& p : {Paths{"EUT-Power", 1}, Paths{"PFS", 5}, Paths{"PFS-SRC", 8}}) {
    Set(DIP_OUTPUT, p.output);
    Show(DIP_MENU_MAIN4);
    EXPECT_EQ(ctx.fields.count, p.fields) << p.output;
  }
  EXPECT_EQ(ModeFieldLabels(ctx)[7], "\xA9L1L3");
  EXPECT_EQ(ctx.fields.fields[7].variable->id, DIP_PATH_L1L3);

  Set(DIP_RAMP_KIND, "Level");
  Show(DIP_MENU_RAMP);
  EXPECT_EQ(ctx.fields.count, 5);
  EXPECT_EQ(ctx.fields.fields[1].variable->unit, UNIT_PERCENT);
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 from          to                     ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   step          after every    DIPs    ");

  // Menu 411 at 50 Hz: the proposals, then "Ready to run" once the duration fits.
  Set(DIP_MODE, "> 1 Period");
  // 200 ms is ten whole periods at 50 Hz and can't span the default 80 to 260 degrees, so a sixth
  // field with the proposals appears. With 210 ms it goes away again.
  Set(DIP_DURATION, "200");
  Show(DIP_MENU_SYNC);
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 Duration fault with synchro");
  ASSERT_EQ(ctx.fields.count, 6);
  EXPECT_STREQ(ctx.fields.fields[5].help, "\xA9 Set 210ms or begin=260\xA5 or end=80\xA5");
  EXPECT_STREQ(ctx.fields.fields[4].help, " 50Hz");
  Set(DIP_DURATION, "210");
  Show(DIP_MENU_SYNC);
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 Ready to run");
  EXPECT_EQ(ctx.fields.count, 5);
  // 9999 means no usable frequency. It shows as dashes, and the 210 ms that fitted a moment ago
  // counts as a fault.
  POWER.input1Frequency = 9999;
  Show(DIP_MENU_SYNC);
  EXPECT_STREQ(ctx.fields.fields[4].help, " --Hz");
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 Duration fault with synchro");

  struct Period { int f; const char* text; };
  // The period is cut to whole milliseconds, 1000 / 60 giving 16. For 0 and 9999 the frequency is
  // shown in place of a period, as none can be computed.
  for (const Period& p : {Period{60, "(16ms)"}, Period{50, "(20ms)"}, Period{0, "(PWR1 F=0Hz)"}, Period{9999, "(PWR1 F=--Hz)"}}) {
    POWER.input1Frequency = p.f;
    Show(DIP_MENU_SHORT_DURATION);
    EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 Duration < 1 period");
    EXPECT_STREQ(ctx.fields.fields[0].help, p.text) << p.f;
  }
  struct Message { int menu; const char* text; };
  for (const Message& m : {Message{410, "\xA9 Please connect PWR1/PWR2!"}, Message{412, "\xA9 Please select Power2: Variac!"},
                           Message{413, "\xA9 PWR1 selection is NO!"}}) {
    Show(m.menu);
    EXPECT_STREQ(ctx.fields.fields[0].help, m.text) << m.menu;
  }
  Show(DIP_MENU_NO_PATH);
  EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 No coupling path :");
  EXPECT_EQ(ctx.fields.fields[0].variable->id, DIP_OUTPUT);
  EXPECT_EQ(DipGetLcdvars(&ctx), 1);
  // 414 is one past the mode's last menu; 2 is the answer for a menu the mode does not know.
  ctx.menu = 414;
  EXPECT_EQ(DipGetLcdvars(&ctx), 2);

  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STREQ(DipStringGetML3(1), " DIPS Netzsynchronization :             ");
  EXPECT_STREQ(DipStringGetML5(3), " \xA9 von           auf                    ");
  EXPECT_STREQ(DipStringGetMS(2), "\xA9 Nothalt :");
  InitLanguage(LANGUAGE_FRENCH);
  EXPECT_STREQ(DipStringGetML3(1), " DIPS syncro reseau :                   ");
  EXPECT_STREQ(DipStringGetMS(2), "\xA9 Arret d'urgence :");
  // There are 18 help lines, so 19 is out of range, and this mode has no texts in group B. Both
  // must give an empty text, not a null pointer.
  EXPECT_STREQ(DipStringGet(19, STRING_HL), "");
  EXPECT_STREQ(DipStringGet(1, STRING_B), "");
  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    // The fixed length keeps help lines interchangeable between languages: a shorter one would
    // leave the end of the previous line on the panel.
    for (int id = 1; id <= 18; ++id) EXPECT_EQ(strlen(DipStringGetHL(id)), 41u) << language << " " << id;
    EXPECT_STREQ(DipStringGetML3(2), " TRIGGER");
    EXPECT_STREQ(DipStringGetMS(8), "\xA9 Please select Power2: Variac!");
    EXPECT_STREQ(DipStringGetMS(9), "\xA9 PWR1 selection is NO!");
    for (int id = 1; id <= 3; ++id) EXPECT_STREQ(DipStringGetML4(id), "") << language;
    for (const char* line : {DipStringGetML3(1), DipStringGetML5(3), DipStringGetML6(3)}) EXPECT_EQ(strlen(line), 40u) << language;
    // Columns count from 1, hence the index minus one. The blanks are the places of the ramp's
    // values; five columns hold the largest duration, 29999. A translation that runs into them
    // would collide with a number.
    const std::string from = DipStringGetML5(3), step = DipStringGetML6(3);
    for (int column = 9; column <= 13; ++column) EXPECT_EQ(from[column - 1], ' ') << language;
    for (int column = 22; column <= 26; ++column) EXPECT_EQ(from[column - 1], ' ') << language;
    for (int column : {9, 10, 11, 12, 13, 31, 32}) EXPECT_EQ(step[column - 1], ' ') << language;
    EXPECT_LE(strlen(DipStringGetMS(DIP_MS_NO_PATH)), 22u) << language;         // label ahead of column 24
    EXPECT_LE(strlen(DipStringGetMS(DIP_MS_SHORT_DURATION)), 22u) << language;
  }
}

// Every menu against its golden screen, in English and French (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(DipAc, GoldenScreens) {
  struct Case { int menu; const char* mode; const char* output; const char* ramp; int duration; };
  const Case cases[] = {
      {401, "> 1 Period", "EUT-Power", "No Ramp", 210}, {401, "< 1 Period", "EUT-Power", "No Ramp", 5},
      {401, "Option 3.2", "EUT-Power", "No Ramp", 210}, {402, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {402, "< 1 Period", "EUT-Power", "No Ramp", 5},   {403, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {404, "> 1 Period", "EUT-Power", "No Ramp", 210}, {404, "> 1 Period", "PFS", "No Ramp", 210},
      {404, "> 1 Period", "PFS-SRC", "No Ramp", 210},   {405, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {405, "> 1 Period", "EUT-Power", "Level", 210},   {405, "> 1 Period", "EUT-Power", "Duration", 210},
      {405, "> 1 Period", "EUT-Power", "DIP Begin", 210}, {406, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {407, "> 1 Period", "EUT-Power", "No Ramp", 210}, {408, "> 1 Period", "PFS", "No Ramp", 210},
      {409, "> 1 Period", "EUT-Power", "No Ramp", 10},  {410, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {411, "> 1 Period", "EUT-Power", "No Ramp", 200}, {411, "> 1 Period", "EUT-Power", "No Ramp", 210},
      {412, "> 1 Period", "EUT-Power", "No Ramp", 210}, {413, "> 1 Period", "EUT-Power", "No Ramp", 210},
  };
  // Every screen of both languages goes into one text that is compared once, so the order of
  // languages and cases is part of the golden file.
  std::ostringstream got;
  got << "# AC dip menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      DipInitVars();
      Set(DIP_MODE, c.mode);
      // The rules have to run after the mode is set, or units and visibility would still be those
      // of the default mode. The duration follows as a plain number, so that values like 10 and
      // 200 reach the fault screens.
      DipTestVariable(DIP_MODE);
      Set(DIP_OUTPUT, c.output);
      Set(DIP_RAMP_KIND, c.ramp);
      DipTestVariable(DIP_RAMP_KIND);
      VariableSetIntValue(V(DIP_DURATION), c.duration);
      // A message left by the previous screen would otherwise be drawn into this one.
      ctx.screen.topMessage = 0;
      Show(c.menu);
      got << "menu " << c.menu << " " << c.mode << " " << c.output << " " << c.ramp << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/dipac_golden.txt", {"| DIP", "| Gen."}, 300);
}

// F6 goes round the main pages 401 to 404 and back to 401. Option 3.2 skips 402, the page of the
// angles. A key with no function returns 0 and leaves the menu alone, and menu 501 of another mode
// returns 2. On the running and result screens RUN leads back to 401 without starting anything.
TEST_F(DipAc, KeysOfEachMenu) {
  struct Case { const char* mode; int menu; int page; int key; int menuAfter; int result; int runs; };
  const Case cases[] = {
      {"> 1 Period", 401, 1, KEY_F6, 402, 1, 0}, {"> 1 Period", 402, 1, KEY_F6, 403, 1, 0},
      {"> 1 Period", 403, 1, KEY_F6, 404, 1, 0}, {"> 1 Period", 404, 1, KEY_F6, 401, 1, 0},
      {"> 1 Period", 404, 1, KEY_F4, 405, 1, 0}, {"> 1 Period", 402, 1, KEY_F3, 401, 1, 0},
      {"> 1 Period", 405, 1, KEY_F6, 401, 1, 0}, {"> 1 Period", 405, 1, KEY_F3, 401, 1, 0},
      {"> 1 Period", 401, 1, KEY_RUN, 401, 1, 1}, {"Option 3.2", 401, 1, KEY_F6, 403, 1, 0},
      {"Option 3.2", 401, 1, KEY_F4, 401, 0, 0}, {"Option 3.2", 403, 1, KEY_F6, 404, 1, 0},
      {"> 1 Period", 406, 1, KEY_F1, 401, 1, 0}, {"> 1 Period", 407, 1, KEY_RUN, 401, 1, 0},
      {"> 1 Period", 406, 1, KEY_F6, 406, 0, 0}, {"> 1 Period", 408, 1, KEY_F1, 401, 1, 0},
      {"> 1 Period", 411, 1, KEY_F6, 411, 1, 1}, {"> 1 Period", 413, 1, KEY_RUN, 413, 1, 1},
      {"> 1 Period", 410, 1, KEY_F3, 410, 0, 0}, {"> 1 Period", 501, 1, KEY_F1, 501, 2, 0},
  };
  for (const Case& c : cases) {
    Set(DIP_MODE, c.mode);
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(DipMenuAction(&ctx, c.key), c.result) << c.mode << " " << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.mode << " " << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  // The edits that rebuild: a corrected value, the mode, the second dip, the output, the ramp kind, menu 409.
  struct Edit { int menu; int id; int rebuild; int message; };
  const Edit edits[] = {{401, DIP_MODE, 1, 0}, {402, DIP_SECOND, 1, 0}, {404, DIP_OUTPUT, 1, 0},
                        {405, DIP_RAMP_KIND, 1, 0}, {401, DIP_REPETITION, 0, 0}, {409, DIP_DURATION, 1, 0},
                        {401, DIP_LEVEL, 1, TOP_AUTO_CORRECTION}};
  Set(DIP_MODE, "> 1 Period");
  for (const Edit& e : edits) {
    // With Power2 set to No the level rule reports a correction, which gives the expected message.
    // It is done in the last row, since the setting stays for whatever follows.
    if (e.message != 0) SetPwr2("No");
    ctx.menu = e.menu;
    // changedId is how the panel tells the mode which record was edited; DipVariableModif applies
    // that record's rules, returns whether the menu must be rebuilt and leaves a message in
    // topMessage.
    ctx.fields.changedId = e.id;
    ctx.screen.topMessage = 0;
    EXPECT_EQ(DipVariableModif(&ctx), e.rebuild) << e.menu << " " << e.id;
    EXPECT_EQ(ctx.screen.topMessage, e.message) << e.menu << " " << e.id;
  }
}

}  // namespace
