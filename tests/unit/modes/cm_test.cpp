// The common-mode mode's own tables and rules on the shared mode pieces: the fields the test type, the
// mains form and the generator show, the generator's ranges, the sweep points and times, the remote map,
// the settings file and setup lines, the menus (golden screens in English and German, with the quoted
// texts checked directly) and their keys.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "modes/field/cm/cm.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/menu_screen.h"
#include "texts/texts.h"

namespace {

// Counts the calls of FakeRun, so a test can tell a key that started a run from a key that was
// merely handled. It is a global, so SetUp and each case of the key table put it back to 0.
int RUNS = 0;
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Fixture for the table, rule, menu and key tests. SetUp builds a fresh parameter table with both
// generators present, and the static helpers split an edit into its two halves: Set stores a value
// through the common setter, while CmTestVariable applies the mode's rules. Tests that need a
// state the rules would correct use Set alone; tests of a panel edit use Change.
class Cm : public CoreRoot {
 protected:
  // The base fixture comes first, then the mode table, the faked run call and the modules, and
  // after these the variables and the language. The modules are put in place before CmInitVars, so
  // a test starts with both generators available unless it calls Modules itself.
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    // The real call table is kept before its run entry is replaced, because MENU_CALLS is global
    // and TearDown must hand it back unchanged to later tests.
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    Modules(true, true);
    GeneralInitVars();
    CmInitVars();
    InitLanguage(1);
    ctx = ControllerContext{};
    ctx.testMode = 8;
  }
  // Undoes the two globals this fixture changed, the call table and the slave table, and only then
  // lets the base fixture clean up.
  void TearDown() override {
    MENU_CALLS = saved;
    SlavesInternValues = SlavesIntern{};
    CoreRoot::TearDown();
  }
  // Simulates which units answered: a nonzero slave address means present, 0 means absent. The
  // whole slave table is cleared first, so no unit from an earlier call stays present. It does not
  // touch the parameters, so a test may switch units with values already set.
  static void Modules(bool module, bool cshort) {
    SlavesInternValues = SlavesIntern{};
    SlavesGetSlave(SLAVE_CM)->address = module ? 0xB0 : 0;
    SlavesGetSlave(SLAVE_CSHORT)->address = cshort ? 0x70 : 0;
  }
  // CmGetVariable gives null for ids that are not parameters, such as the live templates. T, Set
  // and Shown use the result without a check, so pass them parameter ids only.
  static Variable* V(int id) { return CmGetVariable(id); }
  static std::string T(int id) { return V(id)->text; }
  // Stores the value without running the mode's rules. The setter keeps the record's range and
  // still succeeds, so a value below the minimum is lifted rather than refused. A failed ASSERT
  // leaves this helper only, not the calling test.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  // A change as the panel makes it: the value, then the rules.
  static int Change(int id, const char* text) {
    // The setter's result is dropped on purpose: the interesting answer is the one from the rules,
    // which tells whether something was corrected.
    VariableSetValue(V(id), text, 0, 0.0f);
    return CmTestVariable(id);
  }
  // Gives one character per id in the order passed, so a position in the expected string belongs
  // to the id at the same position in the list.
  static std::string Shown(std::initializer_list<int> ids) {
    std::string s;
    for (int id : ids) s += V(id)->visible ? '1' : '0';
    return s;
  }
  // Builds the menu through the common entry GetMenuLcd, the path the panel takes, so fields and
  // screen in ctx can both be checked afterwards.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  std::vector<std::string> Labels() const { return MenuLabels(ctx); }
  MenuCalls saved{};
  ControllerContext ctx{};
};

TEST_F(Cm, FreshTable) {
  EXPECT_EQ(T(CM_TEST_TYPE), "Mains");
  EXPECT_EQ(T(CM_MAINS_MODE), "Continuous");
  EXPECT_EQ(T(CM_MAINS_FREQ), "50Hz");
  EXPECT_EQ(T(CM_VOLTAGE), "10.00");
  // Voltages are held as whole hundredths of a volt: the text 10.00 goes with the value 1000.
  EXPECT_EQ(V(CM_VOLTAGE)->intValue, 1000);
  EXPECT_EQ(T(CM_TEST_TIME), "60");
  EXPECT_EQ(T(CM_POINT_TIME), "0");
  // The fields of the eight sweep points have consecutive ids, so point n is the first id plus n -
  // 1. Point 1 starts at 0 s and the other seven at 10 s.
  for (int n = 2; n <= 8; ++n) EXPECT_EQ(T(CM_POINT_TIME + n - 1), "10") << n;
  // Both texts are derived from the points and the cycles. They stay empty until a rule works them
  // out, which SweepTimesFromThePointsNotFromTheirTexts relies on.
  EXPECT_EQ(T(CM_SWEEP_TEST_TIME), "");
  EXPECT_EQ(T(CM_SWEEP_CYCLE_TIME), "");
  EXPECT_EQ(T(CM_FREQ_RAMP), "Logarithmic");
  // The live templates are records of the run, not parameters.
  EXPECT_EQ(CmGetVariable(CM_LIVE_FREQ), nullptr);
  EXPECT_EQ(CmGetVariable(CM_LIVE_VOLTAGE), nullptr);
  ASSERT_NE(CmGetRecord(CM_LIVE_VOLTAGE), nullptr);
  // 864 is the first id past the last record: the settings file ends with 863.
  EXPECT_EQ(CmGetVariable(864), nullptr);
}

// Absent hardware overrules the user's choice. Without the internal module only Mains with Short
// is left, and the generator becomes Extern if C-SHORT is there, otherwise Intern. With the module
// but no C-SHORT, Extern falls back to Intern. The result is 10 where something was replaced and 0
// where the three choices could stay.
TEST_F(Cm, GeneratorsDecideTestTypeAndModule) {
  struct Case { bool module, cshort; const char* type; const char* mode; const char* gen; int result;
                const char* wantType; const char* wantMode; const char* wantGen; };
  const Case cases[] = {
      {false, true, "Freq. Range", "Continuous", "Intern", 10, "Mains", "Short", "Extern"},
      {false, true, "Mains", "Short", "Extern", 0, "Mains", "Short", "Extern"},
      {false, false, "CM-Sweep", "Continuous", "Extern", 10, "Mains", "Short", "Intern"},
      {true, false, "Mains", "Short", "Extern", 10, "Mains", "Short", "Intern"},
      {true, true, "Mains", "Short", "Extern", 0, "Mains", "Short", "Extern"},
  };
  for (const Case& c : cases) {
    CmInitVars();
    Modules(c.module, c.cshort);
    Set(CM_TEST_TYPE, c.type);
    Set(CM_MAINS_MODE, c.mode);
    Set(CM_MODULE, c.gen);
    // The correction must not depend on which field was edited, so the same start values are tried
    // with seven different ids.
    for (int id : {CM_TEST_TYPE, CM_MAINS_MODE, CM_REPETITION, CM_TRIGGER, CM_DURATION, CM_RANGE_MODE, CM_MODULE}) {
      // The start values are set again for each id, because the previous rule call has already
      // corrected them; the next call would find nothing to change and answer 0. CmInitVars leaves
      // the modules as set above.
      CmInitVars();
      Set(CM_TEST_TYPE, c.type);
      Set(CM_MAINS_MODE, c.mode);
      Set(CM_MODULE, c.gen);
      EXPECT_EQ(CmTestVariable(id), c.result) << c.type << " " << id;
      EXPECT_EQ(T(CM_TEST_TYPE), c.wantType) << c.type << " " << id;
      EXPECT_EQ(T(CM_MAINS_MODE), c.wantMode) << c.type << " " << id;
      EXPECT_EQ(T(CM_MODULE), c.wantGen) << c.type << " " << id;
    }
  }
}

TEST_F(Cm, FieldsShownByTestTypeModeAndGenerator) {
  // 802 Hz, 804 rep, 805 trig, 806 dur, 807 freq, 808 range mode, 809 kHz, 810 U, 811 time, 812 decade,
  // 813 step, 814 module, 815 output, 816 serial, 849 cycles, 858 test-time text, 859 cycle-time text.
  const std::initializer_list<int> ids = {802, 804, 805, 806, 807, 808, 809, 810, 811, 812, 813, 814, 815, 816,
                                          849, 858, 859};
  struct Case { const char* type; const char* mode; const char* range; const char* gen; const char* trig;
                const char* shown; };
  // Read a row against the id list: 00001001100000000 has its ones at positions 5, 8 and 9, so
  // Mains with Continuous shows 807, 810 and 811. The manual trigger hides the test time, 811 with
  // Mains and 858 with CM-Sweep. Extern swaps the voltage 810 for the output 815 and the serial
  // number 816.
  const Case cases[] = {
      {"Mains", "Continuous", "Fix", "Intern", "auto", "00001001100000000"},
      {"Mains", "Short", "Fix", "Intern", "auto", "01111001100100000"},
      {"Mains", "Short", "Fix", "Intern", "man", "01111001000100000"},
      {"Mains", "Short", "Fix", "Extern", "auto", "01111000100111000"},
      {"Freq. Range", "Short", "Fix", "Intern", "auto", "10000111100000000"},
      {"Freq. Range", "Short", "Sweep", "Intern", "auto", "00000101011000000"},
      {"CM-Sweep", "Short", "Fix", "Intern", "auto", "00100000000000111"},
      {"CM-Sweep", "Short", "Fix", "Intern", "man", "00100000000000101"},
  };
  for (const Case& c : cases) {
    CmInitVars();
    Set(CM_TEST_TYPE, c.type);
    Set(CM_MAINS_MODE, c.mode);
    Set(CM_RANGE_MODE, c.range);
    Set(CM_MODULE, c.gen);
    Set(CM_TRIGGER, c.trig);
    // One rule call after all the choices are set must settle the visibility of the whole list,
    // whatever an earlier case left.
    CmTestVariable(CM_TEST_TYPE);
    EXPECT_EQ(Shown(ids), c.shown) << c.type << " " << c.mode << " " << c.range << " " << c.gen << " " << c.trig;
  }
  // Any other rule hides the step size again.
  CmTestVariable(CM_DECADE_TIME);
  EXPECT_EQ(V(CM_STEP_SIZE)->visible, 0);
}

TEST_F(Cm, RangesOfTheGenerator) {
  Set(CM_MAINS_MODE, "Short");
  Set(CM_DURATION, "5");
  Set(CM_REPETITION, "5");
  // The internal module needs a pause between bursts, so the repetition must be at least one
  // second longer than the duration: 5 s with a repetition of 5 s becomes 6 s, reported as a
  // correction.
  EXPECT_EQ(CmTestVariable(CM_DURATION), TOP_AUTO_CORRECTION);
  EXPECT_EQ(T(CM_REPETITION), "6");
  // The external unit needs no pause: the same 5 s stay, and it takes longer bursts.
  EXPECT_EQ(Change(CM_MODULE, "Extern"), TOP_NONE);
  EXPECT_EQ(Change(CM_REPETITION, "5"), TOP_NONE);
  EXPECT_EQ(T(CM_REPETITION), "5");
  // The repetition is raised before the duration so that a 500 s burst fits into it and the
  // duration rule has nothing to correct.
  Set(CM_REPETITION, "600");
  EXPECT_EQ(Change(CM_DURATION, "500"), TOP_NONE);
  EXPECT_EQ(T(CM_DURATION), "500");
  // Back to the internal module: the duration goes to its bound silently, the repetition stays above it.
  EXPECT_EQ(Change(CM_MODULE, "Intern"), TOP_NONE);
  EXPECT_EQ(T(CM_DURATION), "10");
  EXPECT_GE(V(CM_REPETITION)->intValue, 11);
  // The new minimum follows from the clipped duration: 10 s plus the pause of 1 s.
  EXPECT_EQ(V(CM_REPETITION)->min, 11);
  // No rule runs here. The minimum of 11 that the module rule left in the record is enough for the
  // setter to lift 3 to 11.
  Set(CM_REPETITION, "3");
  EXPECT_EQ(T(CM_REPETITION), "11");

  // The built-in sweep goes down to a tenth of its voltage: at least 1.00 V.
  struct Voltage { int32_t before; int result; };
  // The values are hundredths of a volt: 0.50 V and 0.05 V both end at 1.00 V, but only the second
  // is reported as a correction.
  for (const Voltage& c : {Voltage{50, TOP_NONE}, Voltage{5, TOP_AUTO_CORRECTION}}) {
    CmInitVars();
    Set(CM_TEST_TYPE, "Freq. Range");
    Set(CM_RANGE_MODE, "Sweep");
    // The minimum is dropped to 0 so that these low voltages can stand in the field before the
    // rule sees them.
    V(CM_VOLTAGE)->min = 0;
    VariableSetIntValue(V(CM_VOLTAGE), c.before);
    EXPECT_EQ(CmTestVariable(CM_RANGE_MODE), c.result) << c.before;
    EXPECT_EQ(T(CM_VOLTAGE), "1.00") << c.before;
  }
  // Leaving the sweep has to lower the minimum again; with the sweep's bound still in the record
  // the setter would lift 0.10 to 1.00.
  Change(CM_RANGE_MODE, "Fix");
  Set(CM_VOLTAGE, "0.10");
  EXPECT_EQ(T(CM_VOLTAGE), "0.10");
}

// A frequency is split into a kHz and a Hz field, and the limit applies to their sum. With 150 kHz
// the Hz part must be 0, so 150 and 500 gives 0, while 149 and 999, that is 149999 Hz, is kept.
// The rule cuts the Hz part whichever of the two fields was edited, for the fixed frequency and
// for the sweep points alike.
TEST_F(Cm, FrequencyTopIs150kHz) {
  struct Case { int khzId, hzId; const char* khz; const char* hz; int changed; int result; const char* wantHz; };
  const Case cases[] = {
      {CM_FIX_KHZ, CM_FIX_HZ, "150", "500", CM_FIX_HZ, TOP_AUTO_CORRECTION, "0"},
      {CM_FIX_KHZ, CM_FIX_HZ, "150", "500", CM_FIX_KHZ, TOP_AUTO_CORRECTION, "0"},
      {CM_FIX_KHZ, CM_FIX_HZ, "149", "999", CM_FIX_HZ, TOP_NONE, "999"},
      {CM_POINT_KHZ + 2, CM_POINT_HZ + 2, "150", "5", CM_POINT_HZ + 2, TOP_AUTO_CORRECTION, "0"},
      {CM_POINT_KHZ + 7, CM_POINT_HZ + 7, "150", "5", CM_POINT_KHZ + 7, TOP_AUTO_CORRECTION, "0"},
      {CM_POINT_KHZ + 7, CM_POINT_HZ + 7, "100", "5", CM_POINT_HZ + 7, TOP_NONE, "5"},
  };
  for (const Case& c : cases) {
    Set(c.khzId, c.khz);
    Set(c.hzId, c.hz);
    EXPECT_EQ(CmTestVariable(c.changed), c.result) << c.changed;
    EXPECT_EQ(T(c.hzId), c.wantHz) << c.changed;
  }
}

// The active points always form a run from point 1. Switching a point on also switches on those
// before it, switching one off also switches off those after it: from 11100000, point 6 on gives
// 11111100 and point 2 off gives 10000000.
TEST_F(Cm, SweepPointsStayContiguous) {
  auto switches = [] {
    std::string s;
    for (int n = 1; n <= 8; ++n) s += T(CM_POINT_SWITCH + n - 1) == "on" ? '1' : '0';
    return s;
  };
  // A point counts as shown only if its time, kHz, Hz and voltage are all visible, so the four
  // fields must follow the switch together.
  auto shown = [] {
    std::string s;
    for (int n = 1; n <= 8; ++n) s += V(CM_POINT_TIME + n - 1)->visible && V(CM_POINT_KHZ + n - 1)->visible &&
                                             V(CM_POINT_HZ + n - 1)->visible && V(CM_POINT_VOLTAGE + n - 1)->visible
                                         ? '1' : '0';
    return s;
  };
  struct Case { const char* before; int point; const char* to; const char* after; };
  const Case cases[] = {
      {"11100000", 6, "on", "11111100"},
      {"11100000", 2, "off", "10000000"},
      {"11111111", 1, "off", "00000000"},
      {"10000000", 8, "on", "11111111"},
      {"11111111", 5, "off", "11110000"},
  };
  for (const Case& c : cases) {
    // The start pattern is written with Set alone, so no rule reshapes it before the switch under
    // test is changed.
    for (int n = 1; n <= 8; ++n) Set(CM_POINT_SWITCH + n - 1, c.before[n - 1] == '1' ? "on" : "off");
    Set(CM_POINT_SWITCH + c.point - 1, c.to);
    // The neighbours that are switched along are not reported as an automatic correction.
    EXPECT_EQ(CmTestVariable(CM_POINT_SWITCH + c.point - 1), TOP_ITEM_EUT) << c.before << " " << c.point;
    EXPECT_EQ(switches(), c.after) << c.before << " " << c.point;
    EXPECT_EQ(shown(), c.after) << c.before << " " << c.point;
  }
}

// The cycle lasts until the time of the last active point, and the test time is the cycle times
// the number of cycles: 50 s by 3 gives 150 s. 3000 s by 10 would be 30000 s, which is too long,
// so with the automatic trigger the cycles drop to 9 and the test time to 27000 s. The texts are
// padded to five characters.
TEST_F(Cm, SweepCycleAndTestTime) {
  struct Case { const char* trig; int lastTime; const char* cycles; const char* switchOff; int result;
                const char* cycleText; const char* testText; const char* cyclesAfter; };
  const Case cases[] = {
      {"auto", 3000, "10", nullptr, TOP_AUTO_CORRECTION, " 3000", "27000", "9"},
      {"man", 3000, "10", nullptr, TOP_ITEM_EUT, " 3000", "27000", "10"},
      {"auto", 50, "3", nullptr, TOP_ITEM_EUT, "   50", "  150", "3"},
      {"auto", 3000, "10", "off", TOP_ITEM_EUT, "    0", "    0", "10"},  // no point on
  };
  for (const Case& c : cases) {
    CmInitVars();
    Set(CM_TRIGGER, c.trig);
    Set(CM_POINT_TIME + 7, std::to_string(c.lastTime).c_str());
    Set(CM_CYCLES, c.cycles);
    // Switching point 1 off takes all the later points with it, so no point is left and both times
    // become 0. The rule call belongs to the same if through the comma.
    if (c.switchOff) Set(CM_POINT_SWITCH, c.switchOff), CmTestVariable(CM_POINT_SWITCH);
    EXPECT_EQ(CmTestVariable(CM_CYCLES), c.result) << c.trig << " " << c.lastTime;
    EXPECT_EQ(T(CM_SWEEP_CYCLE_TIME), c.cycleText) << c.trig << " " << c.lastTime;
    EXPECT_EQ(T(CM_SWEEP_TEST_TIME), c.testText) << c.trig << " " << c.lastTime;
    EXPECT_EQ(T(CM_CYCLES), c.cyclesAfter) << c.trig << " " << c.lastTime;
  }
}

TEST_F(Cm, RemoteMap) {
  struct Case { int32_t code; int id; };
  // The point fields lie in blocks of eight consecutive codes, one code per point: times start at
  // 0x9228 and end at 0x922F, and 0x9237 is the kHz of point 8 because that block starts at
  // 0x9230.
  const Case cases[] = {{0x920D, CM_TEST_TYPE}, {0x920C, CM_FIX_HZ},       {0x9220, CM_MAINS_MODE},
                        {0x9204, CM_DURATION},  {0x920B, CM_MAINS_FREQ},   {0x9224, CM_STEP_SIZE},
                        {0x9222, CM_VS7_SERIAL}, {0x9228, CM_POINT_TIME},   {0x922F, CM_POINT_TIME + 7},
                        {0x9237, CM_POINT_KHZ + 7}, {0x9238, CM_POINT_HZ}, {0x9247, CM_POINT_SWITCH + 7},
                        {0x924F, CM_POINT_VOLTAGE + 7}, {0x9250, CM_CYCLES}, {0x9251, CM_FREQ_RAMP}};
  for (const Case& c : cases) {
    // The request is zeroed for each code, so a record found for an earlier code cannot pass for
    // this one.
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, "1");
    ASSERT_EQ(CmRemote(&r), 1) << std::hex << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << std::hex << c.code;
  }
  for (int32_t code : {0x9202, 0x9227, 0x9252, 0x9302}) {  // inside the range but no record, or outside it
    RemoteRequest r{};
    r.code = code;
    EXPECT_EQ(CmRemote(&r), 0) << std::hex << code;
    EXPECT_EQ(r.record, nullptr);
  }
}

TEST_F(Cm, SettingsFileAndSetupLines) {
  Set(CM_TEST_TYPE, "Mains Freq");  // the common setter's old name of the entry
  EXPECT_EQ(T(CM_TEST_TYPE), "Mains");
  Set(CM_MAINS_MODE, "Short");
  Set(CM_MODULE, "Extern");
  // The rule must run before the duration is set: it opens the range to the external unit's 999 s,
  // whereas under the internal module's limit of 10 s the setter would not keep 500.
  CmTestVariable(CM_MODULE);
  Set(CM_DURATION, "500");
  Set(CM_VOLTAGE, "12.5");
  Set(CM_POINT_SWITCH + 3, "off");
  // The rule for point 4 also switches off points 5 to 8, which the setup lines below show.
  CmTestVariable(CM_POINT_SWITCH + 3);
  // The settings are written to var/cm below the test's home folder, so that folder has to exist
  // first.
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(ModeSettingsWrite(&CM_MODE), 1);
  const std::string file = ReadText(home + "/var/cm");
  // One line for each record from 801 to 863, the live ones included.
  EXPECT_EQ(CountOf(file, "\n"), 63);
  EXPECT_EQ(file.rfind("801 51 1 0 0 0 Mains\n", 0), 0u) << file;
  // A line carries the range as well as the value: 1 and 999 stand before the duration of 500. In
  // the voltage line below, 10 and 3500 are hundredths, 0.10 to 35.00 V.
  EXPECT_NE(file.find("\n806 49 1 1 999 1 500\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\n810 66 0 10 3500 4 12.50\n"), std::string::npos) << file;
  EXPECT_EQ(file.substr(file.size() - 2), "\n\n");  // 862 and 863
  ASSERT_EQ(CmInit(), 1);
  EXPECT_EQ(T(CM_MODULE), "Extern");
  EXPECT_EQ(T(CM_DURATION), "500");  // the range the rules gave comes back with the value
  EXPECT_EQ(V(CM_DURATION)->max, 999);
  EXPECT_EQ(T(CM_VOLTAGE), "12.50");
  // With points 4 to 8 off, the last active point is point 3, and its time of 10 s is the cycle.
  EXPECT_EQ(T(CM_SWEEP_CYCLE_TIME), "   10");

  char lines[4000] = "";
  // The getter passed in decides what can be listed, and CmGetVariable gives null for the live
  // templates, so there are fewer lines than in the settings file. Fields hidden at the moment are
  // still listed: MO3, the range mode, appears although the test type is Mains.
  ASSERT_EQ(RecordsSetupLines(CmGetVariable, CM_TEST_TYPE, lines, sizeof lines), 1);
  const std::string text = lines;
  EXPECT_EQ(CountOf(text, "\n"), 59);
  EXPECT_EQ(text.rfind("MO Mains\nMD 50\nMO2 Short\nREP 10\nTRIG auto\nNBR 500\nEBD 50Hz\nMO3 Fix\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\nSWO4 off\nSWO5 off\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nSWO8 off\nRAK Linear\nRAFK Logarithmic\n"), std::string::npos) << text;
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(Cm, MenusShowTheirQuotedTexts) {
  Show(CM_MENU_MAIN);
  EXPECT_STREQ(ctx.screenName, "CM (Common Mode)");
  // The field indexes used below follow this order: 0 is the voltage, 2 the mains frequency, 3 the
  // serial number, 10 the test type, 11 the mode, 13 the generator, 14 the duration and 16 the
  // derived test time.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Unom :", "Output:", "Freq.:", "VS7 SN  :", "Freq.:", "hz",
                                                "Rep. Mode :", "Step size :", "Test-time :", "Decade Time:", "Test :",
                                                "Mode :", "Mode :", "Module :", "Dur:", "all", "Test-time :",
                                                "No. of Cycles :", "Cycle Time :"}));
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Disturbance voltage : 1 .. 35V         ");
  EXPECT_STREQ(ctx.fields.fields[3].help, "- Please enter VS7 serial number         ");
  // A derived field has nothing to explain, yet its help is a full line of 41 blanks, the same
  // width as the real help texts.
  EXPECT_STREQ(ctx.fields.fields[16].help, std::string(41, ' ').c_str());
  for (int id = 1; id <= 24; ++id) EXPECT_EQ(strlen(CmStringGetHL(id)), 41u) << id;
  // The built-in sweep: the twentieth field shows the lowest voltage of the sweep.
  Set(CM_TEST_TYPE, "Freq. Range");
  Set(CM_RANGE_MODE, "Sweep");
  Show(CM_MENU_MAIN);
  // The main menu has 19 fields otherwise; the built-in sweep adds one at index 19. It shows a
  // tenth of the set voltage, so 10.00 V gives 1.00 V.
  ASSERT_EQ(ctx.fields.count, 20);
  EXPECT_STREQ(ctx.fields.fields[19].help, "Umin :       1.00V");
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Disturbance voltage : 1 .. 35V         ");
  Set(CM_RANGE_MODE, "Fix");
  Show(CM_MENU_MAIN);
  // The help follows the range in force: a fixed frequency allows 0.1 V, the sweep needs at least
  // 1 V.
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Disturbance voltage : 0.1 .. 35V       ");
  Set(CM_TEST_TYPE, "CM-Sweep");
  Show(CM_MENU_MAIN);
  EXPECT_STREQ(ctx.screenName, "CM-Sweep 1/3");
  EXPECT_STREQ(ctx.fields.fields[0].help, "");
  Set(CM_TEST_TYPE, "Mains");
  Set(CM_MAINS_MODE, "Short");
  Set(CM_MODULE, "Extern");
  Show(CM_MENU_MAIN);
  EXPECT_STREQ(ctx.fields.fields[14].help, "- Duration of short disturbance: 1..999s ");
  EXPECT_EQ(ctx.fields.fields[2].valueLine, 3);  // the mains frequency beside the output voltage
  // Without the internal module the test type, the mode and the generator are fixed texts.
  Modules(false, true);
  Show(CM_MENU_MAIN);
  EXPECT_EQ(ctx.fields.fields[10].kind, FIELD_TEXT);
  EXPECT_EQ(ctx.fields.fields[10].valueColumn, 30);
  EXPECT_EQ(ctx.fields.fields[11].valueColumn, 35);
  EXPECT_EQ(ctx.fields.fields[13].kind, FIELD_TEXT);
  // With the internal module alone the test type is a choice again, but the generator stays a
  // fixed text because there is only one to use.
  Modules(true, false);
  Show(CM_MENU_MAIN);
  EXPECT_EQ(ctx.fields.fields[10].kind, FIELD_CHOICE);
  EXPECT_EQ(ctx.fields.fields[13].kind, FIELD_TEXT);

  Show(CM_MENU_POINTS2);
  EXPECT_STREQ(ctx.screenName, "CM-Sweep 3/3");
  // Four points with five fields each. Index 4 closes point 5 and index 19, three points later, is
  // the switch of point 8.
  EXPECT_EQ(ctx.fields.count, 20);
  EXPECT_STREQ(ctx.fields.fields[4].name, "5) ");
  EXPECT_EQ(ctx.fields.fields[19].variable->id, CM_POINT_SWITCH + 7);
  EXPECT_STREQ(ctx.fields.fields[3].help, "- absolute Voltage of Point: 0.10..35.00V");
  Show(CM_MENU_RAMP);
  EXPECT_STREQ(ctx.fields.fields[1].help, " Sweep Freq Ramp linear or logarithmic  ");
  Show(CM_MENU_RUNNING);
  EXPECT_STREQ(ctx.screenName, "CM Running");
  EXPECT_EQ(ctx.fields.count, 13);
  // The messages stand in the order of the menu numbers, so menu m uses entry m - 806 and string
  // id m - 805. Keep the space after \xA9: a hex escape takes in every hex digit that follows, so
  // the E of EUT or the C of CM would become part of it.
  const char* const messages[] = {
      "\xA9 No EXT-NEB7200 C-SHORT and VS7.", "\xA9 EXT-NEB7200 C disconnected.", "\xA9 Please connect VS7.",
      "\xA9 Select: Pwr1 No and Pwr2 No.", "\xA9 EUT Power must be OFF.", "\xA9 VS7 not connected or wrong SN",
      "\xA9 CM Sweep Timing Error: t8<t7", "\xA9 CM Sweep Timing Error: t7<t6", "\xA9 CM Sweep Timing Error: t6<t5",
      "\xA9 CM Sweep Timing Error: t5<t4", "\xA9 CM Sweep Timing Error: t4<t3", "\xA9 CM Sweep Timing Error: t3<t2",
      "\xA9 CM Sweep Timing Error: t2<t1", "\xA9 CM Sweep Error: Only one Point", "\xA9 CM Sweep Error: No Points"};
  for (int menu = CM_MENU_NO_CSHORT; menu <= CM_MENU_NO_POINT; ++menu) {
    Show(menu);
    EXPECT_STREQ(ctx.screenName, "Gen. not ready") << menu;
    EXPECT_STREQ(ctx.fields.fields[0].help, messages[menu - 806]) << menu;
  }
  // 821 is the first number after the last message screen. Both builders are called directly here
  // and answer 2 for a menu that is not one of this mode's.
  ctx.menu = 821;
  EXPECT_EQ(CmGetLcdvars(&ctx), 2);
  EXPECT_EQ(CmGetLcdscreen(&ctx), 2);

  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STREQ(CmStringGetMS(1), "\xA9 Kein EXT-NEB7200 C-SHORT und VS7.");
  EXPECT_STREQ(CmStringGetMS(2), "\xA9 EXT-NEB7200 C ausgesteckt.");
  EXPECT_STREQ(CmStringGetMS(15), messages[14]);
  EXPECT_STREQ(CmStringGetHL(1), "- Stoerspannung : 1 .. 35V               ");
  EXPECT_STREQ(CmStringGetHL(13), "- Stoerwiederholung: 2 ... 9999s         ");
  // An unknown id, or a text kind this mode does not have, gives an empty string and not null, so
  // callers can use the result as it is.
  EXPECT_STREQ(CmStringGet(99, STRING_HL), "");
  EXPECT_STREQ(CmStringGet(1, STRING_ML3), "");
  EXPECT_STREQ(CmStringGet(1, STRING_B), "");
  InitLanguage(LANGUAGE_ITALIAN);
  // Italian shows the English text here, and the same holds for the help line below.
  EXPECT_STREQ(CmStringGetMS(1), messages[0]);
  EXPECT_STREQ(CmStringGetHL(16), "- Time: 10 .. 1000s per decade           ");
  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    // The width of 41 has to hold in each language, so a new translation must be padded to it.
    for (int id = 1; id <= 24; ++id) EXPECT_EQ(strlen(CmStringGetHL(id)), 41u) << language << " " << id;
    EXPECT_STREQ(CmStringGetHL(20), "- Number of Cycles : 1..99               ") << language;
  }
}

// Every menu against its golden screen, in English and German (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(Cm, GoldenScreens) {
  struct Case { int menu; const char* type; const char* mode; const char* gen; };
  const Case cases[] = {
      {801, "Mains", "Continuous", "Intern"}, {801, "Mains", "Short", "Intern"}, {801, "Mains", "Short", "Extern"},
      {801, "Freq. Range", "Fix", "Intern"},  {801, "Freq. Range", "Sweep", "Intern"},
      {801, "CM-Sweep", "Fix", "Intern"},     {802, "Mains", "Fix", "Intern"},   {803, "CM-Sweep", "Fix", "Intern"},
      {804, "CM-Sweep", "Fix", "Intern"},     {805, "CM-Sweep", "Fix", "Intern"}, {806, "Mains", "Short", "Extern"},
      {807, "Mains", "Fix", "Intern"},        {810, "Mains", "Fix", "Intern"},   {812, "CM-Sweep", "Fix", "Intern"},
      {820, "CM-Sweep", "Fix", "Intern"},
  };
  std::ostringstream got;
  got << "# CM menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      CmInitVars();
      Set(CM_TEST_TYPE, c.type);
      // The mode column has two uses. For Mains it is the mains form, where Fix stands for
      // Continuous; for the other test types it is the range mode.
      if (std::string(c.type) == "Mains") Set(CM_MAINS_MODE, c.mode == std::string("Fix") ? "Continuous" : c.mode);
      else Set(CM_RANGE_MODE, c.mode);
      Set(CM_MODULE, c.gen);
      // The screen state is put back for each case, so a block of the golden text does not depend
      // on the menu drawn before it.
      ctx.screen.topMessage = 0;
      ctx.screen.page = 1;
      Show(c.menu);
      // The heading names the case, so a difference from the golden file can be traced to one
      // menu, setting and language.
      got << "menu " << c.menu << " " << c.type << " " << c.mode << " " << c.gen << " language " << language << "\n";
      MenuScreenWrite(got, ctx);
    }
  }
  MenuGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/cm_golden.txt", {"| CM", "| Gen."});
}

TEST_F(Cm, KeysOfEachMenu) {
  struct Case { const char* type; int menu; int page; int key; int menuAfter; int result; int runs; };
  // With CM-Sweep, F6 goes round 801, 803, 804 and back to 801, and F4 opens the ramp menu 805
  // from each of them. The result is 1 for a key that was handled, 0 for a key without a use there
  // and 2 for a menu outside this mode, as with 721. RUN on 802 only returns to 801; it does not
  // start a run.
  const Case cases[] = {
      {"CM-Sweep", 801, 1, KEY_F6, 803, 1, 0},   {"CM-Sweep", 803, 1, KEY_F6, 804, 1, 0},
      {"CM-Sweep", 804, 1, KEY_F6, 801, 1, 0},   {"CM-Sweep", 801, 1, KEY_F4, 805, 1, 0},
      {"CM-Sweep", 803, 1, KEY_F4, 805, 1, 0},   {"CM-Sweep", 804, 1, KEY_F4, 805, 1, 0},
      {"CM-Sweep", 805, 1, KEY_F3, 801, 1, 0},   {"CM-Sweep", 805, 1, KEY_F6, 801, 1, 0},
      {"Freq. Range", 801, 1, KEY_F4, 805, 1, 0}, {"Freq. Range", 801, 1, KEY_F6, 801, 0, 0},
      {"Mains", 801, 1, KEY_F4, 801, 0, 0},      {"Mains", 801, 1, KEY_F6, 801, 0, 0},
      {"Mains", 801, 1, KEY_RUN, 801, 1, 1},     {"Mains", 802, 1, KEY_F1, 801, 1, 0},
      {"Mains", 802, 1, KEY_RUN, 801, 1, 0},     {"Mains", 802, 1, KEY_F5, 802, 0, 0},
      {"Mains", 806, 1, KEY_F1, 801, 1, 0},      {"Mains", 811, 1, KEY_F6, 811, 1, 1},
      {"Mains", 809, 1, KEY_F1, MENU_POWER, 1, 0}, {"Mains", 810, 1, KEY_F1, MENU_POWER, 1, 0},
      {"Mains", 810, 1, KEY_RUN, 810, 1, 1},     {"Mains", 820, 1, KEY_F1, 803, 1, 0},
      {"Mains", 820, 1, KEY_F6, 820, 1, 1},      {"Mains", 812, 1, KEY_F1, 803, 1, 0},
      {"Mains", 812, 1, KEY_F3, 812, 0, 0},      {"Mains", 721, 1, KEY_F1, 721, 2, 0},
  };
  for (const Case& c : cases) {
    CmInitVars();
    Set(CM_TEST_TYPE, c.type);
    // All cases use the range mode Sweep, which is what gives Freq. Range its ramp menu on F4.
    Set(CM_RANGE_MODE, "Sweep");
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(CmMenuAction(&ctx, c.key), c.result) << c.type << " " << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.type << " " << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.type << " " << c.menu << " " << c.key;
  }
  // The soft keys that lead somewhere: Ramp and More with a sweep only.
  struct Keys { const char* type; const char* range; int page; bool ramp; bool more; };
  for (const Keys& k : {Keys{"CM-Sweep", "Fix", 1, true, true}, Keys{"Freq. Range", "Sweep", 1, true, false},
                        Keys{"Mains", "Fix", 1, false, false}, Keys{"CM-Sweep", "Fix", 3, false, true},
                        Keys{"Mains", "Fix", 3, false, false}}) {
    Set(CM_TEST_TYPE, k.type);
    Set(CM_RANGE_MODE, k.range);
    ctx.menu = CM_MENU_MAIN;
    ctx.screen.page = k.page;
    ctx.screen.part = SCREEN_KEYS;
    ASSERT_EQ(CmGetLcdscreen(&ctx), 1);
    const std::string keys = std::string(ctx.screen.lines[6]) + std::string(ctx.screen.lines[7]);
    EXPECT_EQ(keys.find("Ramp") != std::string::npos, k.ramp) << k.type << " " << k.page << keys;
    EXPECT_EQ(keys.find("More") != std::string::npos, k.more) << k.type << " " << k.page << keys;
    EXPECT_EQ(keys.find(k.page == 1 ? "Setup" : "Reset") != std::string::npos, true) << keys;
  }
  // The edits that rebuild.
  struct Edit { const char* type; int id; int rebuild; };
  // A rebuild is needed where an edit changes other fields. The range mode is Sweep for all rows,
  // so the voltage shows the difference: under Freq. Range the lowest sweep voltage depends on it
  // and the result is 1, under Mains nothing does and it is 0.
  for (const Edit& e : {Edit{"Mains", CM_TEST_TYPE, 1}, Edit{"Mains", CM_VOLTAGE_RAMP, 1}, Edit{"Mains", CM_VOLTAGE, 0},
                        Edit{"Freq. Range", CM_VOLTAGE, 1}, Edit{"Mains", CM_CYCLES, 1}, Edit{"Mains", CM_DECADE_TIME, 0}}) {
    Set(CM_TEST_TYPE, e.type);
    Set(CM_RANGE_MODE, "Sweep");
    ctx.menu = CM_MENU_MAIN;
    ctx.fields.changedId = e.id;
    EXPECT_EQ(CmVariableModif(&ctx), e.rebuild) << e.type << " " << e.id;
  }
}

}  // namespace

namespace {

// Adds the state a run needs to the Cm fixture: EUT power off and no power sources selected. From
// there Init fills a run record from the parameters, and the tests check either that record, the
// messages made from it, or the screen that refuses the run.
class CmRunPreparation : public Cm {
 protected:
  void SetUp() override {
    Cm::SetUp();
    POWER = PowerStruct{};
    POWER.sourceType1 = POWER.sourceType2 = POWER_SOURCE_NO;
  }
  // The record is cleared first, so nothing from an earlier case can satisfy a check. The result
  // is 1 when the run may start, otherwise the number of the screen that tells why not.
  int Init() {
    run = CmRunRecord{};
    return CmRunInit(&run, &ctx);
  }
  CmRunRecord run{};
};

// The built-in sweep goes out as a sweep of five points over four decades.
TEST_F(CmRunPreparation, BuiltInSweepMessage) {
  Set(CM_TEST_TYPE, "Freq. Range");
  Set(CM_RANGE_MODE, "Sweep");
  Set(CM_VOLTAGE, "10.00");
  Set(CM_DECADE_TIME, "100");
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(ctx.menu, CM_MENU_RUNNING);
  CmSendRecord m{};
  CmRunModuleMessage(&run, &m);
  EXPECT_EQ(m.command, 'V');
  // 1000 is 10.00 V in hundredths, 15 the start frequency in Hz, and 400 the whole duration: four
  // decades of 100 s each.
  EXPECT_EQ(std::vector<int32_t>(m.a, m.a + CM_SEND_A), (std::vector<int32_t>{3, 2, 1000, 15, 400, 1, 1, 10}));
  // The points take eight slots per quantity, with unused slots at 0: times from 0 to 400 s,
  // frequencies from 15 to 150000 Hz in steps of ten, then voltages. The voltage is 10.00 V at 15
  // Hz, a tenth of it at 150 and 1500 Hz, and 10.00 V again from 15000 Hz.
  EXPECT_EQ(std::vector<int32_t>(m.b, m.b + CM_SEND_B),
            (std::vector<int32_t>{1, 1, 0, 100, 200, 300, 400, 0, 0, 0, 15, 150, 1500, 15000, 150000, 0, 0, 0,
                                  1000, 100, 100, 1000, 1000, 0, 0, 0, 5, 1, 4}));
}

TEST_F(CmRunPreparation, MainsMessagesOfBothGenerators) {
  struct Case { const char* freq; const char* gen; int32_t cmVoltage; int32_t cmFrequency; int32_t cshortFrequency;
                int32_t sourceFrequency; };
  // The same mains frequency goes out in two units: 16.7 Hz is rounded to 17 for the module and
  // the source, but C-SHORT gets tenths, 167. DC is 0 in both. The voltage is in hundredths: 20000
  // is the external 200 V, 1000 the internal 10.00 V.
  const Case cases[] = {
      {"16.7Hz", "Extern", 20000, 17, 167, 17},
      {"60Hz", "Extern", 20000, 60, 600, 60},
      {"DC", "Extern", 20000, 0, 0, 0},
      {"50Hz", "Intern", 1000, 50, 500, 50},
  };
  for (const Case& c : cases) {
    CmInitVars();
    Set(CM_MAINS_MODE, "Short");
    Set(CM_MODULE, c.gen);
    CmTestVariable(CM_MODULE);
    Set(CM_MAINS_FREQ, c.freq);
    Set(CM_EXT_VOLTAGE, "200");
    Set(CM_DURATION, "2");
    Set(CM_REPETITION, "10");
    Set(CM_TRIGGER, "man");
    Set(CM_VS7_SERIAL, "20");
    // The result is not checked, since no VS7 answers in this fixture and Extern therefore ends at
    // the VS7 screen. The run record is filled all the same, and that is what is tested here.
    Init();
    EXPECT_EQ(run.voltage, c.cmVoltage) << c.freq << c.gen;
    EXPECT_EQ(run.frequency, c.cmFrequency) << c.freq << c.gen;
    EXPECT_EQ(run.source.frequency, c.sourceFrequency) << c.freq << c.gen;
    EXPECT_EQ(run.source.address, 20);
    EXPECT_EQ(run.source.mode, VS7_MODE_USER);
    EXPECT_EQ(run.source.voltage, 100);
    CShortSendRecord s{};
    CmRunCShortMessage(&run, &s);
    // C-SHORT takes whole volts, hence the division by 100: 20000 becomes 200. The 20 is the
    // serial number, the 100 the source voltage and the 2 the duration set above.
    EXPECT_EQ(std::vector<int32_t>(s.values, s.values + CSHORT_SEND_VALUES),
              (std::vector<int32_t>{1, c.cmVoltage / 100, c.cshortFrequency, 60, 20, 100, 0, 0, 2, 1}))
        << c.freq << c.gen;
  }
}

TEST_F(CmRunPreparation, NotReadyScreens) {
  struct Case { const char* type; const char* gen; bool module, cshort; int power; int source1; const char* times;
                const char* switches; int result; };
  // The timing rows name the first pair out of order: with times 0 10 5 20, point 3 lies before
  // point 2 and gives 817, while equal times are accepted. The last row has the EUT power on as
  // well, and still the missing points are reported, so the points are checked before the power.
  const Case cases[] = {
      {"Mains", "Intern", true, true, 0, POWER_SOURCE_NO, "", "", 1},
      {"Mains", "Intern", true, true, 1, POWER_SOURCE_NO, "", "", CM_MENU_POWER_ON},
      {"Mains", "Intern", true, true, 0, POWER_SOURCE_VS7, "", "", CM_MENU_SOURCES},
      {"Mains", "Intern", false, true, 0, POWER_SOURCE_NO, "", "", CM_MENU_NO_MODULE},
      {"Mains", "Extern", true, false, 0, POWER_SOURCE_NO, "", "", CM_MENU_NO_CSHORT},
      {"Mains", "Extern", true, true, 0, POWER_SOURCE_NO, "", "", CM_MENU_VS7},  // no source answers here
      {"CM-Sweep", "Intern", true, true, 0, POWER_SOURCE_NO, "0 10 5 20", "11110000", 817},
      {"CM-Sweep", "Intern", true, true, 0, POWER_SOURCE_NO, "0 10 10 20", "11110000", 1},
      {"CM-Sweep", "Intern", true, true, 0, POWER_SOURCE_NO, "0 10 20 5", "11110000", 816},
      {"CM-Sweep", "Intern", true, true, 0, POWER_SOURCE_NO, "0 10 20 30 40 50 60 55", "11111111", 812},
      {"CM-Sweep", "Intern", true, true, 0, POWER_SOURCE_NO, "", "10000000", CM_MENU_ONE_POINT},
      {"CM-Sweep", "Intern", true, true, 1, POWER_SOURCE_NO, "", "00000000", CM_MENU_NO_POINT},
  };
  for (const Case& c : cases) {
    CmInitVars();
    Set(CM_TEST_TYPE, c.type);
    Set(CM_MAINS_MODE, "Short");
    Set(CM_MODULE, c.gen);
    std::istringstream times(c.times);
    int32_t t = 0;
    // Reading stops at the end of the text, so a row without times keeps those of the fresh table.
    for (int n = 1; times >> t; ++n) VariableSetIntValue(V(CM_POINT_TIME + n - 1), t);
    for (int n = 1; c.switches[0] != '\0' && n <= 8; ++n) Set(CM_POINT_SWITCH + n - 1, c.switches[n - 1] == '1' ? "on" : "off");
    // No rule is run after this. CmTestVariable would turn Intern into Extern for the missing
    // module, and the screen for it could not be reached.
    Modules(c.module, c.cshort);
    POWER.activeInput = static_cast<uint8_t>(c.power);
    POWER.sourceType1 = c.source1;
    EXPECT_EQ(Init(), c.result) << c.type << " " << c.gen << " " << c.times << " " << c.switches;
  }
}

// A unit set up by remote commands alone never built the main page: the sweep's times come from the points.
TEST_F(CmRunPreparation, SweepTimesFromThePointsNotFromTheirTexts) {
  Set(CM_TEST_TYPE, "CM-Sweep");
  // Makes sure the text is still empty, so the times checked below can only come from the points
  // themselves.
  ASSERT_EQ(T(CM_SWEEP_TEST_TIME), "");
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(run.testTime, 100);   // 10 cycles of 10 s
  EXPECT_EQ(run.repetition, 10);  // the cycle
  EXPECT_EQ(run.activePoints, 8);
  EXPECT_EQ(run.cycles, 10);
  EXPECT_EQ(run.testType, CM_TYPE_SWEEP);
  EXPECT_EQ(run.subMode, 0);
  EXPECT_STREQ(run.liveVoltageText.text, "10.00");
  // The live texts start with the values of the first point; the frequency is in kHz, so 10.01
  // stands for 10010 Hz.
  EXPECT_STREQ(run.liveFreqText.text, "     10.01");
  CmSendRecord m{};
  CmRunModuleMessage(&run, &m);
  EXPECT_EQ(m.a[4], 100);
  EXPECT_EQ(m.a[7], 10);
}

TEST_F(CmRunPreparation, FrequencyTextsAndErrorCodes) {
  struct Text { int32_t hz; const char* text; };
  // The text is in kHz, right-aligned to ten characters, with trailing zeros dropped: 1050 Hz
  // gives 1.05, 15 Hz gives 0.015, and 150000 Hz gives 150 without a decimal point.
  for (const Text& c : {Text{15500, "      15.5"}, Text{1050, "      1.05"}, Text{15, "     0.015"},
                        Text{150000, "       150"}, Text{123456, "   123.456"}, Text{2010, "      2.01"},
                        Text{7, "     0.007"}, Text{99990, "     99.99"}}) {
    char text[16];
    CmFrequencyText(c.hz, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.hz;
  }
  struct Code { int32_t error; int32_t cm; int32_t cshort; };
  // The two units translate the same error number differently, so their tables must not be shared:
  // 5 is 0x0BFF for the module and 0x14FF for C-SHORT. Error 0 still yields a code, the same pair
  // as error 9.
  for (const Code& c : {Code{1, 0x19FF, 0x1EFF}, Code{2, 0x19FF, 0x1FFF}, Code{3, 0x19FF, 0x20FF}, Code{4, 0x19FF, 0x15FF},
                        Code{5, 0x0BFF, 0x14FF}, Code{6, 0x19FF, 0x1CFF}, Code{7, 0x15FF, 0x1AFF}, Code{8, 0x14FF, 0x1DFF},
                        Code{9, 0x19FF, 0x1AFF}, Code{0, 0x19FF, 0x1AFF}}) {
    EXPECT_EQ(CmModuleErrorCode(c.error), c.cm) << c.error;
    EXPECT_EQ(CShortErrorCode(c.error), c.cshort) << c.error;
  }
}

}  // namespace
