// The magnetic field mode's own tables on the shared mode pieces: the antenna model on the supply's voltage
// and frequency, the rules that follow it, the variac rate, the remote map and setup lines, and the menus
// (golden screens in English and German, with the quoted texts checked directly) and their keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/drivers/power.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "modes/field/mf/mf.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/panel_screen.h"
#include "texts/texts.h"

namespace {

int RUNS = 0;
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

class Mf : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    GeneralInitVars();
    MfInitVars();
    InitLanguage(1);
    Supply(230, 50);
    ctx = ControllerContext{};
    ctx.testMode = 7;
  }
  void TearDown() override {
    MENU_CALLS = saved;
    POWER = PowerStruct{};
    CoreRoot::TearDown();
  }
  // The internal variac's supply.
  static void Supply(int32_t volts, int32_t hertz) {
    POWER.variacInputVoltage = volts;
    POWER.variacInputFrequency = hertz;
  }
  static Variable* V(int id) { return MfGetVariable(id); }
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  MenuCalls saved{};
  ControllerContext ctx{};
};

TEST_F(Mf, TheAntennaModelGivesVoltageRangeAndLimits) {
  struct Case { int antenna, level, hertz, volts; int range, voltage, maximum, minimum; };
  const Case cases[] = {
      {1, 30, 50, 230, 2, 162, 160, 1},    // hyperbolic segment of the 10 A range
      {1, 100, 50, 230, 3, 147, 160, 1},
      {1, 5, 50, 230, 1, 220, 160, 1},
      {1, 100, 60, 230, 3, 157, 160, 1},   // above 55 Hz every constant x 1.07
      {1, 30, 10, 230, 2, 154, 160, 1},    // the lowest column: linear 5333 x 30 / 1000 - 5
      {1, 30, 0, 230, 2, 154, 160, 1},     // no frequency reading: the lowest column
      {2, 110, 50, 230, 3, 231, 110, 1},
      {2, 110, 60, 230, 3, 254, 99, 1},    // more than 110 % of the supply: the maximum it allows
      {3, 500, 50, 230, 4, 91, 1100, 250},
      {4, 120, 50, 230, 4, 120, 250, 1},   // special: the level is the voltage
      {1, 250, 50, 230, 3, 369, 155, 1},
      {1, 100, 50, 100, 3, 147, 67, 1},    // a 100 V supply
      {1, 100, 50, 3, 3, 147, 160, 1},     // no voltage reading counts as 230 V
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "antenna " << c.antenna << " at " << c.level << " A/m, " << c.hertz << " Hz");
    Supply(c.volts, c.hertz);
    int32_t range = 0, voltage = 0, maximum = 0, minimum = 0;
    EXPECT_EQ(MfGetLevelVAC(c.antenna, c.level, c.hertz, &range, &voltage, &maximum, &minimum), 1);
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(voltage, c.voltage);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(minimum, c.minimum);
  }
}

TEST_F(Mf, RulesFollowTheAntennaAndTheSupply) {
  struct Case { const char* antenna; const char* level; int hertz; int32_t level_after, min, max; const char* range; };
  const Case cases[] = {
      {"HX-5300-1", "30", 50, 30, 1, 160, "10A"},
      {"HX-5300-1", "100", 50, 100, 1, 160, "100A"},
      {"HX-5300-3", "30", 50, 250, 250, 1100, "--A"},  // raised to the antenna's minimum
      {"HX-5300-2", "110", 60, 99, 1, 99, "100A"},      // lowered to what the supply gives
      {"special", "200", 50, 200, 1, 250, "--A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.antenna);
    MfInitVars();
    Supply(230, c.hertz);
    Set(MF_ANTENNA, c.antenna);
    MfTestVariable(MF_ANTENNA);
    VariableSetMax(V(MF_LEVEL), 2000);
    Set(MF_LEVEL, c.level);
    EXPECT_EQ(MfTestVariable(MF_LEVEL), 0);
    EXPECT_EQ(V(MF_LEVEL)->intValue, c.level_after);
    EXPECT_EQ(VariableGetMin(V(MF_LEVEL)), c.min);
    EXPECT_EQ(VariableGetMax(V(MF_LEVEL)), c.max);
    EXPECT_STREQ(VariableGetStrValue(V(MF_RANGE)), c.range);
  }
  // From antenna 3 at 250 A/m back to antenna 1: the level the supply allows.
  MfInitVars();
  Supply(230, 50);
  Set(MF_ANTENNA, "HX-5300-3");
  MfTestVariable(MF_ANTENNA);
  Set(MF_ANTENNA, "HX-5300-1");
  MfTestVariable(MF_ANTENNA);
  EXPECT_EQ(V(MF_LEVEL)->intValue, 155);
}

TEST_F(Mf, VariacRate) {
  EXPECT_EQ(MfVariacRate(62), 300);
  EXPECT_EQ(MfVariacRate(15), 100);
  EXPECT_EQ(MfVariacRate(3), 100);
}

TEST_F(Mf, RemoteMapAndSetupLines) {
  const struct { int32_t code; int id; } codes[] = {{0x9201, MF_LEVEL}, {0x9205, MF_TEST_TIME}, {0x920D, MF_ANTENNA}};
  for (const auto& c : codes) {
    RemoteRequest request{};
    request.code = c.code;
    EXPECT_EQ(MfRemote(&request), 1);
    EXPECT_EQ(request.record, V(c.id));
  }
  RemoteRequest other{};
  other.code = 0x9202;
  EXPECT_EQ(MfRemote(&other), 0) << "the range has no remote command, nor has any other code";
  char lines[256] = "";
  RecordsSetupLines(MfGetVariable, MF_LEVEL, lines, sizeof lines);
  EXPECT_STREQ(lines, "VNOM 30\nTTM 60\nMO HX-5300-1\n");
}

TEST_F(Mf, MenusTheirTextsAndKeys) {
  Show(MF_MENU_MAIN);
  std::vector<std::string> screen = PanelScreen(ctx);
  EXPECT_EQ(screen[0].substr(0, 17), " MF - AC Main 1/1");
  EXPECT_EQ(screen[2].substr(1, 16), "MF Level : 30A/m");
  EXPECT_EQ(ctx.fields.fields[0].help, std::string("- RMS value of power magnetic field      "));
  EXPECT_EQ(ctx.fields.fields[1].help, std::string("- Test-time: 1sec .. 29999sec            "));
  EXPECT_EQ(ctx.fields.fields[2].help, std::string("- Select MF-antenna type                 "));
  InitLanguage(2);
  Show(MF_MENU_NOT_READY);
  EXPECT_EQ(std::string(ctx.fields.fields[0].help), std::string("\xA9 Bitte PWR2: Variac auswaehlen"));

  struct Case { int menu; int key; int menuAfter; int result; int runs; };
  const Case cases[] = {
      {701, KEY_RUN, 701, 1, 1}, {701, KEY_F4, 701, 0, 0}, {701, KEY_F6, 701, 0, 0}, {702, KEY_F1, 701, 1, 0},
      {702, KEY_RUN, 701, 1, 0}, {702, KEY_F6, 702, 0, 0}, {703, KEY_F1, 4, 1, 0},   {703, KEY_F6, 703, 1, 1},
      {703, KEY_RUN, 703, 1, 1}, {703, KEY_F2, 703, 0, 0}, {801, KEY_F1, 801, 2, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = 1;
    RUNS = 0;
    EXPECT_EQ(MfMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
}

// Every menu against its golden screen, in English and German (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(Mf, GoldenScreens) {
  std::ostringstream got;
  got << "# MF menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (int menu : {701, 702, 703}) {
      MfInitVars();
      Show(menu);
      got << "menu " << menu << " language " << language << "\n";
      for (const std::string& line : PanelScreen(ctx)) got << "|" << PanelBytes(line) << "|\n";
    }
  }
  const std::string path = NEB_SOURCE_DIR "/tests/unit/modes/mf_golden.txt";
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got.str();
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  // Line 1 carries the clock of the top info: compare it up to the title's end.
  std::istringstream a(got.str()), b(want.str());
  std::string la, lb;
  while (std::getline(b, lb)) {
    ASSERT_TRUE(std::getline(a, la));
    if (la.rfind("| MF", 0) == 0 || la.rfind("| Gen.", 0) == 0) EXPECT_EQ(la.substr(0, 20), lb.substr(0, 20));
    else EXPECT_EQ(la, lb);
  }
}

}  // namespace
