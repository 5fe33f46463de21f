// The AC voltage dip run's own steps that need no module: the readiness checks in their order, the coupling
// paths, the test description with the angles shifted to the phase of a path, the ticks of a dip behind the
// start message's pause, the ramp's steps, and the dip module's status characters with the end codes they set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/drivers/power.h"
#include "core/general.h"
#include "modes/mains/common/dip_module.h"
#include "modes/mains/common/run_screens.h"
#include "modes/mains/dipac/dipac.h"
#include "modes/modes.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"

namespace {

class DipAcRunSteps : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    savedPower = POWER;
    GeneralInitVars();
    DipInitVars();
    POWER.input1Voltage = 230;
    POWER.input1Frequency = 50;
    POWER.variacInputFrequency = 50;
  }
  void TearDown() override {
    POWER = savedPower;
    CoreRoot::TearDown();
  }
  static void Set(int id, const char* text) {
    ASSERT_TRUE(VariableSetValue(DipGetVariable(id), text, 0, 0.0f)) << id << " " << text;
    DipTestVariable(id);
  }
  static void SetGeneral(int id, const char* text) {
    ASSERT_TRUE(VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f)) << id << " " << text;
  }
  int Init() {
    record = DipRunRecord{};
    return DipRunInit(&record, &ctx);
  }
  std::vector<uint32_t> Paths() const {
    return std::vector<uint32_t>(record.coupling.codes, record.coupling.codes + record.coupling.count);
  }
  PowerStruct savedPower{};
  ControllerContext ctx{};
  DipRunRecord record{};
};

// The checks stop at the first that fails (so nothing divides by a missing frequency); no path wins over all.
TEST_F(DipAcRunSteps, ReadinessInItsOrder) {
  struct Case { const char* pwr1; int volts; int hertz; const char* pwr2; const char* level; const char* output;
                const char* duration; int menu; };
  const Case cases[] = {
      {"Main", 230, 50, "Variac", "70", "EUT-Power", "210", 1},
      {"No", 30, 50, "Variac", "70", "EUT-Power", "210", DIP_MENU_PWR1_NO},
      {"No", 20, 50, "Variac", "70", "EUT-Power", "210", 1},
      {"Main", 230, 0, "Variac", "70", "EUT-Power", "10", DIP_MENU_NO_FREQUENCY},  // 1000 / f never reached
      {"Main", 230, 9999, "Variac", "70", "EUT-Power", "210", DIP_MENU_NO_FREQUENCY},
      {"Main", 230, 50, "VS7", "70", "EUT-Power", "210", DIP_MENU_NEED_VARIAC},
      {"Main", 230, 50, "VS7", "0", "EUT-Power", "210", 1},
      {"Main", 230, 50, "Variac", "70", "EUT-Power", "10", DIP_MENU_SHORT_DURATION},
      {"Main", 230, 50, "Variac", "70", "EUT-Power", "200", DIP_MENU_SYNC},
      {"No", 30, 50, "Variac", "0", "PFS", "210", DIP_MENU_NO_PATH},  // the path check overrides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pwr1) + " " + c.output + " " + c.duration + " " + std::to_string(c.hertz));
    DipInitVars();
    SetGeneral(SETTING_POWER1_SOURCE, c.pwr1);
    SetGeneral(SETTING_POWER2_SOURCE, c.pwr2);
    POWER.input1Voltage = c.volts;
    POWER.input1Frequency = c.hertz;
    Set(DIP_OUTPUT, c.output);
    if (std::string(c.output) == "PFS") Set(DIP_PATH_L123, "off");
    VariableSetIntValue(DipGetVariable(DIP_LEVEL), atoi(c.level));
    Set(DIP_DURATION, c.duration);
    EXPECT_EQ(Init(), c.menu);
    EXPECT_EQ(ctx.menu, DIP_MENU_RUNNING);
  }
  // Without a frequency at the variac's input.
  DipInitVars();
  POWER.input1Frequency = 50;
  POWER.variacInputFrequency = 9999;
  SetGeneral(SETTING_POWER1_SOURCE, "Main");
  SetGeneral(SETTING_POWER2_SOURCE, "Variac");
  EXPECT_EQ(Init(), DIP_MENU_NO_FREQUENCY);
}

TEST_F(DipAcRunSteps, CouplingPathsByOutput) {
  for (int id : {DIP_PATH_L1, DIP_PATH_L123, DIP_PATH_L2L3}) Set(id, "on");
  Set(DIP_OUTPUT, "PFS-SRC");
  Init();
  EXPECT_EQ(Paths(), (std::vector<uint32_t>{0x10, 0x70, 0x60}));
  EXPECT_EQ(record.coupling.mode, COUPLING_MODE_PFS_SRC);
  Set(DIP_OUTPUT, "PFS");
  Init();
  EXPECT_EQ(Paths(), (std::vector<uint32_t>{0x10, 0x70}));
  Set(DIP_OUTPUT, "EUT-Power");
  Init();
  EXPECT_EQ(Paths(), (std::vector<uint32_t>{0x3}));  // L+N
  for (int id = DIP_PATH_L1; id <= DIP_PATH_L1L3; ++id) Set(id, "on");
  Set(DIP_OUTPUT, "PFS-SRC");
  Init();
  EXPECT_EQ(Paths(), (std::vector<uint32_t>{0x10, 0x20, 0x40, 0x70, 0x30, 0x50, 0x60}));
}

TEST_F(DipAcRunSteps, TestDescriptionAndStartPause) {
  struct Case { const char* mode; const char* output; uint32_t path; int begin, end; int hertz; const char* duration;
                std::vector<int32_t> values; int32_t dipTicks; };
  const Case cases[] = {
      {"> 1 Period", "EUT-Power", 0x3, 80, 260, 50, "210",
       {2, 70, 1, 60, 210, 3, 1, 80, 260, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0}, 21},
      {"< 1 Period", "PFS", 0x20, 300, 350, 50, "5",   // L2: +120, above 360 less 360
       {1, 0, 2, 60, 5, 3, 1, 60, 110, 2, 220, 40, 2, 1, 0, 0, 0, 0, 0}, 10},
      {"< 1 Period", "PFS", 0x10, 360, 350, 60, "5",   // 360 stays 360; 100 / 60 is one tick a period
       {1, 0, 2, 60, 5, 3, 1, 360, 350, 2, 100, 280, 2, 1, 0, 0, 0, 0, 0}, 5},
      {"Option 3.2", "EUT-Power", 0x3, 80, 260, 50, "210",
       {4, 0, 1, 60, 3100, 3, 0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.output);
    DipInitVars();
    POWER.input1Frequency = c.hertz;
    Set(DIP_MODE, c.mode);
    Set(DIP_OUTPUT, c.output);
    Set(DIP_DURATION, c.duration);
    VariableSetIntValue(DipGetVariable(DIP_BEGIN1), c.begin);
    VariableSetIntValue(DipGetVariable(DIP_END1), c.end);
    for (int id = DIP_PATH_L1; id <= DIP_PATH_L1L3; ++id) Set(id, "off");
    if (c.path == 0x20) Set(DIP_PATH_L2, "on");
    if (c.path == 0x10) Set(DIP_PATH_L1, "on");
    Init();
    ASSERT_EQ(CouplingGetId(&record.coupling), c.path);
    int32_t v[DIP_SEND_VALUES];
    DipRunValues(&record, v);
    EXPECT_EQ(std::vector<int32_t>(v, v + DIP_SEND_VALUES), c.values);
    EXPECT_EQ(DipRunDipTicks(&record), c.dipTicks);
  }
  // A duration ramp: the ramp's values in the description, its start behind the pause.
  DipInitVars();
  Set(DIP_RAMP_KIND, "Duration");
  Set(DIP_RAMP_START, "300");
  Init();
  int32_t v[DIP_SEND_VALUES];
  DipRunValues(&record, v);
  EXPECT_EQ(std::vector<int32_t>(v + 14, v + 19), (std::vector<int32_t>{2, 300, 400, 10, 5}));
  EXPECT_EQ(record.duration, 300);
  EXPECT_EQ(DipRunDipTicks(&record), 30);
  // A level ramp is dropped with a PFS output: the set level without a ramp.
  Set(DIP_RAMP_KIND, "Level");
  Set(DIP_OUTPUT, "PFS-SRC");
  Init();
  EXPECT_EQ(record.ramp.kind, RAMP_NONE);
}

// A level ramp 50 -> 100 % in steps of 10 with 5 dips a step and 3 s repetition: the seconds count 2 s late.
TEST_F(DipAcRunSteps, RampStepsAndMarkers) {
  Set(DIP_RAMP_KIND, "Level");
  Init();
  ASSERT_EQ(record.ramp.kind, RAMP_LEVEL);
  struct Step { int seconds; int level; char marker; };
  const Step steps[] = {{0, 50, '\xA6'}, {16, 50, '\xA6'}, {17, 60, '\xA6'}, {32, 70, '\xA6'}, {47, 80, '\xA6'},
                        {62, 90, '\xA6'}, {77, 100, '\xA6'}, {92, 100, ' '}, {500, 100, ' '}};
  for (const Step& s : steps) {
    DipRunRampIncrement(&record, s.seconds);
    EXPECT_EQ(record.level, s.level) << s.seconds;
    EXPECT_EQ(record.markers[DIP_MARK_LEVEL], s.marker) << s.seconds;
  }
  // A falling begin ramp: 180 -> 90 in steps of 45 every 5 dips of 3 s.
  Set(DIP_RAMP_KIND, "DIP Begin");
  Set(DIP_RAMP_START, "180");
  Set(DIP_RAMP_STOP, "90");
  Init();
  DipRunRampIncrement(&record, 15);
  EXPECT_EQ(record.begin1, 135);
  EXPECT_EQ(record.markers[DIP_MARK_BEGIN], '\xA7');
  DipRunRampIncrement(&record, 45);
  EXPECT_EQ(record.begin1, 90);
  EXPECT_EQ(record.markers[DIP_MARK_BEGIN], ' ');
}

TEST_F(DipAcRunSteps, StatusCharactersAndTheResultBlock) {
  struct Case { char status; int sensor; int32_t code; };
  const Case cases[] = {{'0', 1, 0},      {'1', 1, 0x0BFF}, {'2', 1, 0x16FF}, {'4', 1, 0x16FF}, {'7', 1, 0x16FF},
                        {'3', 1, 0x17FF}, {'5', 1, 0x15FF}, {'6', 1, 0x14FF}, {'8', 1, 0x22FF}, {'9', 1, 0x23FF},
                        {'8', 0, 0},      {'9', 0, 0},      {'A', 1, 0x0EFF}};
  for (const Case& c : cases) EXPECT_EQ(DipModuleStatusEndCode(c.status, c.sensor), c.code) << c.status;
  // The block keeps the first event; an EUT failure replaces it, and is kept over a later end.
  MainsResult block = {0x04, 70, 0, 210, 80, 260};
  EXPECT_EQ(MainsCopyResult(&block, {0x05, 70, 12, 210, 80, 260}), 1);
  EXPECT_EQ(MainsCopyResult(&block, {0x04, 70, 20, 210, 80, 260}), 0);
  EXPECT_EQ(MainsCopyResult(&block, {0x6FE, 60, 25, 210, 80, 260}), 1);
  EXPECT_EQ(MainsCopyResult(&block, {0x04, 70, 30, 210, 80, 260}), 0);
  EXPECT_EQ(block.endCode, 0x6FE);
  EXPECT_EQ(block.seconds, 25);
}

}  // namespace
