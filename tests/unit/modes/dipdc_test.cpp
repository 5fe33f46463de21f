// The DC voltage dip mode's own tables and rules on the shared mode pieces, against the simulated instrument
// (whose two VS7 sources answer unless unplugged): the rules after a change, the coupling with the VS7 DC
// voltages of the general settings, the remote map, the settings file and setup lines, the menus (golden
// screens in English and German, with the quoted texts checked directly), their keys and live refresh, and
// the run's pure parts: readiness, ramp, module messages, status and input supervision, result block, bar.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "core/serial.h"
#include "general/rules.h"
#include "modes/mains/dipdc/dipdc.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"
#include "sim/sim.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Checks the DC dip mode against a simulated instrument on a pseudo bus line, since some of its
// rules ask whether the VS7 sources answer. Tables of cases set the records and the measured
// inputs in POWER, call one function of the mode and compare the records, the panel context or the
// run record. The DC records and the VS7 voltages of the general settings follow each other, so
// tests look at both sides. A run is prepared by DipDCRunInit, which fills the run record that the
// ramp, message, supervision and result functions then work on.
int RUNS = 0;
// Counts run starts for the key test and returns 1, so that no run is really carried out.
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Holds the platform's own calls while the sleep is replaced. QuickSleep goes through it for short
// waits, and TearDown restores from it.
PlatformCalls REAL{};
// Replaces waits of 500 ms and more by moving the tick counter on, at 10 ms a tick: 500 ms becomes
// 50 ticks at once. Code that measures time in ticks still sees it pass. Shorter waits are really
// slept.
void QuickSleep(int ms) {
  if (ms >= 500) PlatformTicksAdvance(static_cast<uint32_t>(ms / 10));
  else REAL.sleepMs(ms);
}

// Each test gets its own simulator, bus connection and default records. The set-up builds from the
// bus upwards, because the rules can talk to the sources as soon as they are called.
class DipDC : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    std::string error;
    // A fatal failure here or at the open below keeps the test body from running, so no rule is
    // tried without a bus.
    ASSERT_TRUE(sim.Start(root + "/sim", "full", &error)) << error;
    // Opened without blocking, so a read with no answer waiting returns at once, and without
    // becoming the controlling terminal of the test process.
    FD_TTY = open(sim.BusPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(FD_TTY, 0);
    ComPortSetParameters(FD_TTY, 115200, 8, 1, 0);
    // The copy must come before the replacement. The other way round REAL.sleepMs would be
    // QuickSleep itself, and a short wait would call itself without end.
    REAL = PLATFORM_CALLS;
    PLATFORM_CALLS.sleepMs = QuickSleep;
    TestModeSetTable(TEST_MODE_TABLE);
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    // Clears what is remembered about the modules, so that a test doesn't start with the findings
    // of the one before.
    SlavesInternValues = SlavesIntern{};
    GeneralInitVars();
    // The general settings carry the same mode number as ctx.testMode below. The voltage test
    // changes general settings and expects the DC dip records to follow.
    VariableSetIntValue(GeneralGetVariable(SETTING_TEST_MODE), 5);
    DipDCInitVars();
    InitLanguage(1);
    POWER = PowerStruct{};
    // These inputs match the default records, 100 V nominal and a 70 % level, with 0 Hz for direct
    // voltage. A test that doesn't set its own inputs starts from a consistent state.
    Inputs(POWER_SOURCE_VS7, 100, 0, POWER_SOURCE_VS7, 70, 0);
    ctx = ControllerContext{};
    ctx.testMode = 5;
  }
  void TearDown() override {
    MENU_CALLS = saved;
    PLATFORM_CALLS = REAL;
    if (FD_TTY >= 0) close(FD_TTY);
    FD_TTY = -1;
    // Each test also fails if the simulator noted a breach on the bus, and then prints its log.
    // The count is read before the simulator is stopped.
    EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
    sim.Stop();
    SlavesInternValues = SlavesIntern{};
    POWER = PowerStruct{};
    CoreRoot::TearDown();
  }
  // Sets source, voltage and frequency of both inputs in one go, as the checks look at them
  // together. A frequency of 0 stands for DC and 9999 for a frequency that can't be shown.
  static void Inputs(int source1, int volts1, int hz1, int source2, int volts2, int hz2) {
    POWER.sourceType1 = source1;
    POWER.input1Voltage = volts1;
    POWER.input1Frequency = hz1;
    POWER.sourceType2 = source2;
    POWER.input2Voltage = volts2;
    POWER.input2Frequency = hz2;
  }
  // For the ramp's start, stop and step this gives the variant of the selected ramp kind; tests
  // that need a certain variant ask DipDCGetVariant.
  static Variable* V(int id) { return DipDCGetVariable(id); }
  static Variable* G(int id) { return GeneralGetVariable(id); }
  // Writes the text without the mode's rules, so a test can bring about a combination that the
  // rules would refuse. A refused value ends this helper and not the test.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  std::vector<std::string> Labels() const { return ModeFieldLabels(ctx); }
  nebsim::Sim sim;
  MenuCalls saved{};
  ControllerContext ctx{};
};

// Covers the corrections after an edit. The dip voltage must stay within 10 to 300 V: 300 V at 101
// % is cut to 100 %, and 12 V at 70 % is 8.4 V, so the level rises to 83 %. In PFS the repetition
// must leave room for the duration, and the test time may not be shorter than the repetition.
TEST_F(DipDC, RulesAfterAChange) {
  // The first values are written to the records, changed is the id handed to the rules, and the
  // fields ending in After are what the records must hold then. The results 9 and 10 are the
  // numbers that the edit test below finds as the top message.
  struct Case {
    const char* note;
    const char* mode;
    int nominal, level, duration, repetition, testTime;
    const char* ramp;
    int changed;
    int result;
    const char* modeAfter;
    int levelAfter, repetitionAfter, testTimeAfter;
    const char* rampAfter;
  };
  // A rule can have further effects: 29999 ms in PFS raises the repetition to 31 s, and this in
  // turn lifts a test time of 20 s to 31 s. A change of mode corrects the level or drops the ramp
  // silently with 0, whereas editing the ramp kind itself in PFS reports 9.
  const Case cases[] = {
      {"300 V at 100 % fits", "Volt dips", 300, 100, 200, 3, 60, "No Ramp", DIPDC_LEVEL, 0, "Volt dips", 100, 3, 60, "No Ramp"},
      {"300 V at 101 % in Volt var.", "Volt var.", 300, 101, 200, 3, 60, "No Ramp", DIPDC_LEVEL, 10, "Volt var.", 100, 3, 60, "No Ramp"},
      {"7 V is below the range", "Volt dips", 10, 70, 200, 3, 60, "No Ramp", DIPDC_LEVEL, 10, "Volt dips", 100, 3, 60, "No Ramp"},
      {"an interruption has no minimum", "Short Int.", 10, 70, 200, 3, 60, "No Ramp", DIPDC_LEVEL, 0, "Short Int.", 70, 3, 60, "No Ramp"},
      {"a nominal change ends in the level rule", "Volt dips", 12, 70, 200, 3, 60, "No Ramp", DIPDC_NOMINAL, 10, "Volt dips", 83, 3, 60, "No Ramp"},
      {"PFS 200 ms needs 1 s", "PFS", 100, 70, 200, 1, 60, "No Ramp", DIPDC_DURATION, 1, "PFS", 70, 1, 60, "No Ramp"},
      {"PFS 700 ms needs 2 s", "PFS", 100, 70, 700, 1, 60, "No Ramp", DIPDC_DURATION, 10, "PFS", 70, 2, 60, "No Ramp"},
      {"PFS 29999 ms needs 31 s", "PFS", 100, 70, 29999, 3, 20, "No Ramp", DIPDC_REPETITION, 10, "PFS", 70, 31, 31, "No Ramp"},
      {"test time below the repetition", "Volt dips", 100, 70, 200, 3, 2, "No Ramp", DIPDC_TEST_TIME, 10, "Volt dips", 70, 3, 3, "No Ramp"},
      {"Volt var. to Volt dips clamps silently", "Volt dips", 100, 120, 200, 3, 60, "No Ramp", DIPDC_MODE_ID, 0, "Volt dips", 100, 3, 60, "No Ramp"},
      {"PFS refuses a ramp", "PFS", 100, 70, 200, 3, 60, "Duration", DIPDC_MODE_ID, 0, "PFS", 70, 3, 60, "No Ramp"},
      {"PFS ramp kind itself", "PFS", 100, 70, 200, 3, 60, "Duration", DIPDC_RAMP_KIND, 9, "PFS", 70, 3, 60, "No Ramp"},
      {"Volt var. raises a level below 80", "Volt var.", 100, 50, 200, 3, 60, "No Ramp", DIPDC_MODE_ID, 0, "Volt var.", 80, 3, 60, "No Ramp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    DipDCInitVars();
    Set(DIPDC_MODE_ID, c.mode);
    VariableSetIntValue(V(DIPDC_NOMINAL), c.nominal);
    // The level's range normally ends at 100 in the dip modes. It is widened first so that 101 and
    // 120 are inside it when written and the rule finds them.
    VariableSetMax(V(DIPDC_LEVEL), 200);
    VariableSetIntValue(V(DIPDC_LEVEL), c.level);
    VariableSetIntValue(V(DIPDC_DURATION), c.duration);
    VariableSetIntValue(V(DIPDC_REPETITION), c.repetition);
    // Lets the test time of 2 s, below the repetition of 3 s, be within the record's range before
    // the rule looks at it.
    VariableSetMin(V(DIPDC_TEST_TIME), 1);
    VariableSetIntValue(V(DIPDC_TEST_TIME), c.testTime);
    Set(DIPDC_RAMP_KIND, c.ramp);
    EXPECT_EQ(DipDCTestVariable(c.changed), c.result);
    EXPECT_STREQ(V(DIPDC_MODE_ID)->text, c.modeAfter);
    EXPECT_EQ(V(DIPDC_LEVEL)->intValue, c.levelAfter);
    EXPECT_EQ(V(DIPDC_REPETITION)->intValue, c.repetitionAfter);
    EXPECT_EQ(V(DIPDC_TEST_TIME)->intValue, c.testTimeAfter);
    EXPECT_STREQ(V(DIPDC_RAMP_KIND)->text, c.rampAfter);
  }

  // High-Z only with interruptions; the trigger hides the times; the level ramp takes the mode's range.
  DipDCInitVars();
  // The default mode is Volt dips, which is no interruption, so High-Z is switched off again and
  // reported. After the change to Short Int. the same edit stays.
  Set(DIPDC_HIGH_Z, "on");
  EXPECT_EQ(DipDCTestVariable(DIPDC_HIGH_Z), 10);
  EXPECT_STREQ(V(DIPDC_HIGH_Z)->text, "off");
  Set(DIPDC_MODE_ID, "Short Int.");
  Set(DIPDC_HIGH_Z, "on");
  EXPECT_EQ(DipDCTestVariable(DIPDC_HIGH_Z), 0);
  EXPECT_STREQ(V(DIPDC_HIGH_Z)->text, "on");
  Set(DIPDC_TRIGGER, "man");
  EXPECT_EQ(DipDCTestVariable(DIPDC_TRIGGER), 0);
  // A sum of 0 means that both records are hidden; neither time applies when the dips are
  // triggered by hand.
  EXPECT_EQ(V(DIPDC_TEST_TIME)->visible + V(DIPDC_REPETITION)->visible, 0);
  Set(DIPDC_MODE_ID, "Volt var.");
  // Passing the ramp kind makes the rules fit the level ramp to the mode. Volt var. allows 80 to
  // 120 %, so the start is lifted from 70 to 80 and the step can be at most the whole span, 120 -
  // 80 = 40. The step of 10 already fits and stays.
  DipDCTestVariable(DIPDC_RAMP_KIND);
  const Variable* start = DipDCGetVariant(DIPDC_RAMP_START, DIPDC_VARIANT_LEVEL);
  const Variable* step = DipDCGetVariant(DIPDC_RAMP_STEP, DIPDC_VARIANT_LEVEL);
  EXPECT_EQ(start->intValue, 80);
  EXPECT_EQ(start->max, 120);
  EXPECT_EQ(step->max, 40);
  EXPECT_EQ(step->intValue, 10);
}

// Volt dips and Volt var. switch to a second voltage, so the rule for the mode asks on the bus for
// the VS7 sources. If they don't answer, the mode falls back to Short Int. and the change is
// reported.
TEST_F(DipDC, ModesThatDipToALevelNeedBothSources) {
  for (const char* mode : {"Volt dips", "Volt var."}) {
    Set(DIPDC_MODE_ID, mode);
    EXPECT_EQ(DipDCTestVariable(DIPDC_MODE_ID), 0) << mode;
    EXPECT_STREQ(V(DIPDC_MODE_ID)->text, mode);
  }
  // The simulator removes the sources while the test runs, so the next call has to find out anew
  // and can't go by the answer from the loop above.
  ASSERT_TRUE(sim.Command("unplug vs7"));
  Set(DIPDC_MODE_ID, "Volt dips");
  EXPECT_EQ(DipDCTestVariable(DIPDC_MODE_ID), 10);
  EXPECT_STREQ(V(DIPDC_MODE_ID)->text, "Short Int.");
  // Modes without a level do not ask the sources.
  Set(DIPDC_MODE_ID, "PFS");
  EXPECT_EQ(DipDCTestVariable(DIPDC_MODE_ID), 0);
  EXPECT_STREQ(V(DIPDC_MODE_ID)->text, "PFS");
}

// The nominal voltage is VS7 voltage 1, and the level is voltage 2 as a percentage of it. An edit
// on either side must reach the other, and rounding can change the value that was kept: the tests
// below follow this in both directions.
TEST_F(DipDC, VoltagesKeptInStepWithTheGeneralSettings) {
  EXPECT_EQ(DipDCTestVariable(DIPDC_LEVEL), 0);
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE1)->intValue, 100);
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE2)->intValue, 70);
  // 55 V of 100 V is exactly 55 %, so the setting keeps its value after the conversion to a level
  // and back.
  VariableSetIntValue(G(SETTING_VS7_VOLTAGE2), 55);
  GeneralTestVariable(SETTING_VS7_VOLTAGE2);
  EXPECT_EQ(V(DIPDC_LEVEL)->intValue, 55);
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE2)->intValue, 55);
  // Voltage 2 goes back to 70 V first, because the next expectation is calculated from it.
  VariableSetIntValue(G(SETTING_VS7_VOLTAGE2), 70);
  GeneralTestVariable(SETTING_VS7_VOLTAGE2);
  // 70 V of the new 150 V is 46.7 %, cut to 46 %. This level gives 150 * 0.46 = 69 V, so voltage 2
  // changes by a volt although voltage 1 was edited, and the correction is reported.
  VariableSetIntValue(G(SETTING_VS7_VOLTAGE1), 150);
  EXPECT_EQ(GeneralTestVariable(SETTING_VS7_VOLTAGE1), TOP_AUTO_CORRECTION);
  EXPECT_EQ(V(DIPDC_NOMINAL)->intValue, 150);
  EXPECT_EQ(V(DIPDC_LEVEL)->intValue, 46);
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE2)->intValue, 69);
  // Beyond the level's range: the level stops at 100 % and the setting follows it.
  VariableSetIntValue(G(SETTING_VS7_VOLTAGE1), 100);
  GeneralTestVariable(SETTING_VS7_VOLTAGE1);
  // 155 V of 100 V would be 155 %, more than the level can hold, so both sides end at 100.
  VariableSetIntValue(G(SETTING_VS7_VOLTAGE2), 155);
  EXPECT_EQ(GeneralTestVariable(SETTING_VS7_VOLTAGE2), TOP_AUTO_CORRECTION);
  EXPECT_EQ(V(DIPDC_LEVEL)->intValue, 100);
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE2)->intValue, 100);
  int32_t nominal = 0, level = 0;
  DipDCGetVoltages(&nominal, &level);
  // Compares both results at once by putting them into one number; 100100 needs 100 in each.
  EXPECT_EQ(nominal * 1000 + level, 100 * 1000 + 100);
}

// The function returns whether the dip voltage is allowed, with the nearest allowed voltage and
// its level. 280 V at 120 % would be 336 V: the answer is 300 V, and 300 / 280 is cut to 107 %. 10
// V at 70 % is 7 V, below the 10 V minimum, so 100 % is needed. Short Int. has no minimum and
// accepts 7 V.
TEST_F(DipDC, LevelLimit) {
  struct Case { const char* mode; int nominal, level, ok, voltage, allowed; };
  const Case cases[] = {
      {"Volt var.", 280, 120, 0, 300, 107}, {"Volt dips", 10, 70, 0, 10, 100}, {"Short Int.", 10, 70, 1, 7, 70},
      {"Volt dips", 100, 70, 1, 70, 70},
  };
  for (const Case& c : cases) {
    Set(DIPDC_MODE_ID, c.mode);
    VariableSetIntValue(V(DIPDC_NOMINAL), c.nominal);
    // The range is opened to 120 before the level is written, for the row that needs 120 %.
    VariableSetMax(V(DIPDC_LEVEL), 120);
    VariableSetIntValue(V(DIPDC_LEVEL), c.level);
    int32_t voltage = -1, level = -1;
    EXPECT_EQ(DipDCGetLevelLimit(&voltage, &level), c.ok) << c.nominal << " " << c.level;
    EXPECT_EQ(voltage, c.voltage) << c.nominal << " " << c.level;
    EXPECT_EQ(level, c.allowed) << c.nominal << " " << c.level;
  }
  // Both outputs may be left out. The records still hold the last row, 100 V at 70 %, so the
  // answer is 1.
  EXPECT_EQ(DipDCGetLevelLimit(nullptr, nullptr), 1);
}

// The expected maximum shows which variant of a ramp record was chosen: 100 is the level variant,
// 29999 the duration variant. With No Ramp the level variant is taken. A single letter is
// rewritten to the text of a ramp kind, in upper or lower case, but Dur is longer than a letter
// and stays as sent.
TEST_F(DipDC, RemoteMap) {
  struct Case { const char* ramp; int32_t code; const char* argument; int id; int max; const char* rewritten; };
  const Case cases[] = {
      {"No Ramp", 0x920D, "PFS", DIPDC_MODE_ID, 0, "PFS"},
      {"No Ramp", 0x9201, "120", DIPDC_NOMINAL, 300, "120"},
      {"No Ramp", 0x9227, "50", DIPDC_LEVEL, 100, "50"},
      {"No Ramp", 0x920C, "on", DIPDC_HIGH_Z, 0, "on"},
      {"No Ramp", 0x9205, "10", DIPDC_TEST_TIME, 29999, "10"},
      {"No Ramp", 0x9204, "100", DIPDC_DURATION, 29999, "100"},
      {"No Ramp", 0x9203, "2", DIPDC_REPETITION, 9999, "2"},
      {"No Ramp", 0x9206, "man", DIPDC_TRIGGER, 0, "man"},
      {"No Ramp", 0x9218, "d", DIPDC_RAMP_KIND, 0, "Duration"},
      {"No Ramp", 0x9218, "N", DIPDC_RAMP_KIND, 0, "No ramp"},
      {"No Ramp", 0x9218, "v", DIPDC_RAMP_KIND, 0, "Level"},
      {"No Ramp", 0x9218, "Dur", DIPDC_RAMP_KIND, 0, "Dur"},
      {"No Ramp", 0x921C, "50", DIPDC_RAMP_START, 100, "50"},   // the level variant
      {"Duration", 0x921C, "500", DIPDC_RAMP_START, 29999, "500"},
      {"Duration", 0x921D, "900", DIPDC_RAMP_STOP, 29999, "900"},
      {"Duration", 0x921E, "100", DIPDC_RAMP_STEP, 29999, "100"},
      {"No Ramp", 0x921E, "5", DIPDC_RAMP_STEP, 100, "5"},
      {"No Ramp", 0x921A, "3", DIPDC_RAMP_COUNT, 99, "3"},
  };
  for (const Case& c : cases) {
    // The ramp codes depend on the kind selected at that moment, so it is set before each request.
    Set(DIPDC_RAMP_KIND, c.ramp);
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, c.argument);
    ASSERT_EQ(DipDCRemote(&r), 1) << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << c.code;
    EXPECT_EQ(r.record->max, c.max) << c.code;
    EXPECT_STREQ(r.argument, c.rewritten) << c.code;
  }
  // Codes that belong to other modes must be refused with 0 and leave the request without a
  // record, so the caller doesn't change anything.
  for (int32_t code : {0x9302, 0x9202, 0x9207}) {  // a coupling path, the polarity, the synchronisation
    RemoteRequest other{};
    other.code = code;
    EXPECT_EQ(DipDCRemote(&other), 0) << code;
    EXPECT_EQ(other.record, nullptr);
  }
}

// The DC file holds the level variants of the ramp, 510 to 512, whatever kind is selected. The
// values of a duration ramp are therefore not kept, unlike in the AC mode, which saves the variant
// in use.
TEST_F(DipDC, SettingsFileAndSetupLines) {
  Set(DIPDC_MODE_ID, "PFS");
  Set(DIPDC_NOMINAL, "48");
  Set(DIPDC_RAMP_KIND, "Duration");
  Set(DIPDC_RAMP_START, "400");
  ASSERT_TRUE(VariableSetValue(DipDCGetVariant(DIPDC_RAMP_STOP, DIPDC_VARIANT_LEVEL), "90", 0, 0.0f));
  // Besides var for the settings, the log directory is needed, because the refused line further
  // down is written to the error log there.
  ASSERT_EQ(system(("mkdir -p " + home + "/var " + home + "/log").c_str()), 0);
  ASSERT_EQ(DipDCExit(), 1);
  const std::string file = ReadText(home + "/var/dipdc");
  EXPECT_EQ(file,
            "501 51 1 0 0 0 PFS\n"
            "502 49 1 10 300 4 48\n"
            "503 49 1 0 100 9 70\n"
            "504 51 1 0 0 0 off\n"
            "505 49 1 1 29999 1 60\n"
            "506 49 1 1 29999 2 200\n"
            "507 49 1 1 9999 1 3\n"
            "508 51 1 0 0 0 auto\n"
            "509 51 1 0 0 0 Duration\n"
            "510 49 1 0 100 9 70\n"
            "511 49 1 0 100 9 90\n"
            "512 49 1 1 100 9 10\n"
            "513 49 1 1 99 0 5\n");
  // Resets the records so that the values checked after DipDCInit must have come from the file.
  DipDCInitVars();
  ASSERT_EQ(DipDCInit(), 1);
  EXPECT_STREQ(V(DIPDC_MODE_ID)->text, "PFS");
  EXPECT_EQ(V(DIPDC_NOMINAL)->intValue, 48);
  EXPECT_STREQ(V(DIPDC_RAMP_KIND)->text, "Duration");
  // The 400 set above went to the duration variant and was not in the file, so the default of 200
  // is back.
  EXPECT_EQ(V(DIPDC_RAMP_START)->intValue, 200);  // the duration ramp starts from its defaults
  EXPECT_EQ(DipDCGetVariant(DIPDC_RAMP_STOP, DIPDC_VARIANT_LEVEL)->intValue, 90);

  // A line of another id is refused and logged; the next line is still read for its own id.
  std::string shifted = file;
  shifted.replace(shifted.find("510 49 1 0 100 9 70"), 19, "511 49 1 0 100 9 33");
  shifted.replace(shifted.find("511 49 1 0 100 9 90"), 19, "511 49 1 0 100 9 44");
  WriteText(home + "/var/dipdc", shifted);
  DipDCInit();
  EXPECT_EQ(DipDCGetVariant(DIPDC_RAMP_START, DIPDC_VARIANT_LEVEL)->intValue, 70);
  EXPECT_EQ(DipDCGetVariant(DIPDC_RAMP_STOP, DIPDC_VARIANT_LEVEL)->intValue, 44);
  EXPECT_NE(ReadText(home + "/log/error").find("VariableFromSavedString"), std::string::npos);
  // A short file leaves the rest at the defaults.
  WriteText(home + "/var/dipdc", "501 51 1 0 0 0 Short Int.\n502 49 1 10 300 4 24\n");
  DipDCInit();
  EXPECT_STREQ(V(DIPDC_MODE_ID)->text, "Short Int.");
  EXPECT_EQ(V(DIPDC_NOMINAL)->intValue, 24);
  EXPECT_EQ(V(DIPDC_LEVEL)->intValue, 70);

  DipDCInitVars();
  Set(DIPDC_RAMP_KIND, "Duration");
  char lines[2000] = "";
  // Unlike the file, the setup lines use the records in use: with Duration selected they show 200,
  // 1000 and 200, the start, stop and step of the duration ramp.
  ASSERT_EQ(RecordsSetupLines(DipDCGetVariable, DIPDC_MODE_ID, lines, sizeof lines), 1);
  EXPECT_STREQ(lines,
               "MO Volt dips\nVNOM 100\nLVL 70\nMD off\nTTM 60\nNBR 200\nREP 3\nTRIG auto\nRAK Duration\n"
               "RAST 200\nRASP 1000\nRASE 200\nRACA 5\n");
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(DipDC, MenusShowTheirQuotedTexts) {
  Show(DIPDC_MENU_MAIN);
  EXPECT_STREQ(ctx.screenName, "DIP DC Main 1/1");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Utest :", "DC Level :", "High-Z at 0% :", "Test-time :", "DC Mode:",
                                                "Duration :", "Repetition :", "Trigger Mode:"}));
  const char* help[] = {"- Nominal Test Voltage                   ", "- Percentage of power voltage during DIP ",
                        "- Does not close PWR2 switch while DIP   ", "- Test-time: 1sec .. 29999sec            ",
                        "- Select type of DIP                     ", "- Duration of DIP :  1ms .. 29999ms      ",
                        "- Time between two DIPs                  ", "- Trigger mode:  auto/manual             "};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(ctx.fields.fields[i].help, help[i]) << i;
  // A field that points to its record can be edited. That is the case here because both inputs
  // have a VS7 source whose voltage the mode sets itself.
  EXPECT_EQ(ctx.fields.fields[0].variable, V(DIPDC_NOMINAL));
  EXPECT_EQ(ctx.fields.fields[1].variable, V(DIPDC_LEVEL));
  // Building the menu writes the VS7 DC voltages.
  EXPECT_EQ(G(SETTING_VS7_VOLTAGE2)->intValue, 70);

  // With mains on input 1 the voltage is the measured one; without a source on input 2 the level too.
  Inputs(POWER1_SOURCE_MAIN, 24, 0, POWER2_SOURCE_VARIAC, 17, 0);
  Show(DIPDC_MENU_MAIN);
  EXPECT_EQ(ctx.fields.fields[0].variable, nullptr);
  EXPECT_STREQ(ctx.fields.fields[0].help, " 24V");
  EXPECT_STREQ(ctx.fields.fields[1].help, " 70%");
  Set(DIPDC_TRIGGER, "man");
  DipDCTestVariable(DIPDC_TRIGGER);
  Set(DIPDC_MODE_ID, "PFS");
  Show(DIPDC_MENU_MAIN);
  EXPECT_STREQ(ctx.fields.fields[1].help, "  0%");
  // The hidden fields for test time and repetition keep their places in the list, so the numbers
  // of the other fields stay the same.
  EXPECT_TRUE(LcdvarIsHide(&ctx.fields.fields[3]));
  EXPECT_TRUE(LcdvarIsHide(&ctx.fields.fields[6]));

  Show(DIPDC_MENU_RAMP);
  // PFS allows no ramp, so just the field for the kind is there; with Volt dips and Duration the
  // four values join it.
  EXPECT_EQ(ctx.fields.count, 1);
  EXPECT_STREQ(ctx.fields.fields[0].help, PANEL_TEXT("- Select a ramp type with ↑/↓            "));
  Set(DIPDC_MODE_ID, "Volt dips");
  Set(DIPDC_RAMP_KIND, "Duration");
  Show(DIPDC_MENU_RAMP);
  EXPECT_EQ(ctx.fields.count, 5);
  EXPECT_EQ(ctx.fields.fields[1].variable, DipDCGetVariant(DIPDC_RAMP_START, DIPDC_VARIANT_DURATION));
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 from         to                      ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   step         after every     DIPs    ");
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Increment/decrement after x DIPs       ");

  // The not-ready screens: messages, measurements, proposals.
  struct NotReady { int menu; const char* label; const char* value; };
  // These values give the not-ready screens something to show: an AC frequency on input 1, a
  // frequency without a valid reading on input 2, shown as dashes, and below it a level of 120 %
  // of 280 V that goes beyond the 300 V limit.
  Inputs(POWER1_SOURCE_MAIN, 24, 50, POWER2_SOURCE_VARIAC, 12, 9999);
  Set(DIPDC_MODE_ID, "Volt var.");
  VariableSetMax(V(DIPDC_LEVEL), 120);
  VariableSetIntValue(V(DIPDC_NOMINAL), 280);
  VariableSetIntValue(V(DIPDC_LEVEL), 120);
  const NotReady notReady[] = {
      {505, "\xA9 PWR1 is not a valid DC supply:", " 24V  50Hz"},
      {506, "\xA9 PWR2 is not a valid DC supply:", " 12V  --Hz"},
      {507, "\xA9 Level is too high", "Maximum: 300V - 107%"},
      {508, "\xA9 PWR1 is not correct :", " 24V  50Hz"},
      {510, "\xA9 No VS7 on Power 2!", ""},
      {511, "\xA9 Not 0V on Power 1 :", " 24V  50Hz"},
      {512, "\xA9 Not 0V on Power 2 :", " 12V  --Hz"},
      {513, "\xA9 No Voltage on Power 1 :", " 24V  50Hz"},
      {514, "\xA9 No Voltage on Power 2 :", " 12V  --Hz"},
      {515, "\xA9 No VS7 on Power 1!", ""},
  };
  for (const NotReady& n : notReady) {
    // The fields are cleared and built directly for each menu, so a text from the previous row
    // can't satisfy the check. 510 and 515 must have an empty second field, as there is no value
    // to show.
    ctx.fields = Lcdvars{};
    ctx.menu = n.menu;
    ASSERT_EQ(DipDCGetLcdvars(&ctx), 1) << n.menu;
    EXPECT_STREQ(ctx.fields.fields[0].help, n.label) << n.menu;
    EXPECT_STREQ(ctx.fields.fields[1].help, n.value) << n.menu;
  }
  for (int menu = 505; menu <= 515; ++menu) {
    Show(menu);
    EXPECT_STREQ(ctx.screenName, "Gen. not ready") << menu;
  }
  Show(511);
  EXPECT_STREQ(ctx.fields.fields[2].help, "\xA9 Please select \"Power1: Main\"");
  // 500 and 516 lie just outside the mode's menus and 601 belongs to another one. Both the
  // building of fields and the keys must answer 2 for them.
  for (int menu : {500, 516, 601}) {
    ctx.menu = menu;
    EXPECT_EQ(DipDCGetLcdvars(&ctx), 2) << menu;
    EXPECT_EQ(DipDCMenuAction(&ctx, KEY_F1), 2) << menu;
  }

  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    // There is a help line for each of the 13 records, and equal lengths make sure that a new line
    // covers the one before.
    for (int id = 1; id <= 13; ++id) EXPECT_EQ(strlen(DipDCStringGetHL(id)), 41u) << language << " " << id;
    const std::string from = DipDCStringGetML5(1), step = DipDCStringGetML6(1);
    ASSERT_EQ(from.size(), 40u) << language;
    ASSERT_EQ(step.size(), 40u) << language;
    // Columns count from 1. Blanks are kept for the ramp's values in every language: five columns
    // for numbers up to 29999, and two in the step line for the number of dips, which goes up to
    // 99.
    for (int column = 9; column <= 13; ++column) EXPECT_EQ(from[column - 1], ' ') << language;
    for (int column = 21; column <= 25; ++column) EXPECT_EQ(from[column - 1], ' ') << language;
    for (int column = 9; column <= 13; ++column) EXPECT_EQ(step[column - 1], ' ') << language;
    for (int column = 30; column <= 31; ++column) EXPECT_EQ(step[column - 1], ' ') << language;
  }
  struct Quoted { int language; int group; int id; const char* text; };
  // The last rows test the edges: a help line past the thirteenth and groups without texts give an
  // empty text, and the unknown language 9 falls back to English.
  const Quoted quoted[] = {
      {LANGUAGE_GERMAN, STRING_ML5, 1, " \xA9 von          auf                     "},
      {LANGUAGE_FRENCH, STRING_ML5, 1, " \xA9  de           a                      "},
      {LANGUAGE_SPANISH, STRING_ML5, 1, " \xA9  de           a                      "},
      {LANGUAGE_ITALIAN, STRING_ML5, 1, " \xA9  da           a                      "},
      {LANGUAGE_GERMAN, STRING_ML6, 1, " Schritt        nach jeweils    DIPs    "},
      {LANGUAGE_FRENCH, STRING_ML6, 1, "  Pas de         toutes les     DIPs    "},
      {LANGUAGE_ITALIAN, STRING_ML6, 1, "   step          dopo ogni      DIPs    "},
      {LANGUAGE_SPANISH, STRING_ML6, 1, "  paso           cada          DIPs     "},
      {LANGUAGE_GERMAN, STRING_MS, 1, "\xA9 Nothalt :"},
      {LANGUAGE_FRENCH, STRING_MS, 1, "\xA9 Arret d'urgence :"},
      {LANGUAGE_GERMAN, STRING_MS, 2, "\xA9 PWR1 ist keine gueltige DC-Versorg:"},
      {LANGUAGE_SPANISH, STRING_HL, 1, "- Tension nominal de ensayo              "},
      {LANGUAGE_ENGLISH, STRING_MS, 4, "\xA9 Please select \"Power2: No\""},
      {LANGUAGE_ENGLISH, STRING_ML3, 1, ""},
      {LANGUAGE_ENGLISH, STRING_HL, 14, ""},
      {LANGUAGE_ENGLISH, STRING_B, 1, ""},
      {9, STRING_MS, 5, "\xA9 Level is too high"},
  };
  for (const Quoted& q : quoted) {
    InitLanguage(q.language);
    EXPECT_STREQ(DipDCStringGet(q.id, q.group), q.text) << q.language << " " << q.group << " " << q.id;
  }
}

// Every menu against its golden screen, in English and German (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(DipDC, GoldenScreens) {
  struct Case { int menu; const char* mode; const char* ramp; int source1; int source2; };
  // The sources matter as much as the mode here, because they decide whether menu 501 shows
  // records or measured values and which advice a not-ready screen gives.
  const Case cases[] = {
      {501, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {501, "Short Int.", "No Ramp", POWER1_SOURCE_MAIN, POWER_SOURCE_NO},
      {501, "Volt var.", "No Ramp", POWER_SOURCE_VS7, POWER2_SOURCE_VARIAC},
      {502, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {502, "Volt dips", "Duration", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {503, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {504, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {505, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {506, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {507, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {508, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {509, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER_SOURCE_VS7},
      {510, "Volt dips", "No Ramp", POWER_SOURCE_VS7, POWER2_SOURCE_VARIAC},
      {511, "Short Int.", "No Ramp", POWER_SOURCE_NO, POWER_SOURCE_NO},
      {512, "Short Int.", "No Ramp", POWER1_SOURCE_MAIN, POWER_SOURCE_NO},
      {513, "Short Int.", "No Ramp", POWER1_SOURCE_MAIN, POWER_SOURCE_NO},
      {514, "Short Int.", "No Ramp", POWER1_SOURCE_MAIN, POWER2_SOURCE_MAIN},
      {515, "Volt dips", "No Ramp", POWER1_SOURCE_MAIN, POWER_SOURCE_VS7},
  };
  std::ostringstream got;
  got << "# DC-dip menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      DipDCInitVars();
      Set(DIPDC_MODE_ID, c.mode);
      Set(DIPDC_RAMP_KIND, c.ramp);
      // The same readings for all rows keep the golden file stable; 9999 makes the second input's
      // frequency appear as dashes.
      Inputs(c.source1, 24, 0, c.source2, 17, 9999);
      ctx.screen.topMessage = 0;
      ctx.fields = Lcdvars{};
      Show(c.menu);
      got << "menu " << c.menu << " " << c.mode << " " << c.ramp << " sources " << c.source1 << c.source2
          << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/dipdc_golden.txt", {"| DIP DC", "| Gen."}, 300);
}

// The running screen in its states and the result screen of each end, in English and German.
TEST_F(DipDC, RunningAndResultScreens) {
  // The seconds go to the ramp and to the screen, so each row shows the duration that the ramp has
  // reached by then.
  struct Case { const char* note; int state; int32_t endCode; int32_t seconds; const char* trigger; int remote; };
  const Case cases[] = {
      {"running", DIPDC_STATE_RUNNING, 4, 30, "auto", 0},
      {"after an EUT failure", DIPDC_STATE_RUNNING, 0x6FE, 45, "auto", 0},
      {"waiting for TRIG", DIPDC_STATE_WAIT_TRIG, 4, 12, "man", 0},
      {"ending", DIPDC_STATE_END, 5, 60, "auto", 0},
      {"in remote mode", DIPDC_STATE_RUNNING, 4, 30, "auto", 1},
  };
  // Both VS7 outputs must be on DC, or DipDCRunInit would not report ready. This is done once,
  // since DipDCInitVars in the loops doesn't touch the general settings.
  for (int output : {SETTING_VS7_OUTPUT1, SETTING_VS7_OUTPUT2}) ASSERT_TRUE(VariableSetValue(G(output), "DC", 0, 0.0f));
  std::ostringstream got;
  got << "# DC-dip running and result screens; bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      DipDCInitVars();
      Set(DIPDC_TRIGGER, c.trigger);
      Set(DIPDC_RAMP_KIND, "Duration");
      Inputs(POWER_SOURCE_VS7, 100, 0, POWER_SOURCE_VS7, 70, 0);
      DipDCRunRecord r{};
      ASSERT_EQ(DipDCRunInit(&r, &ctx), 1) << c.note;
      // The row with a manual trigger would come out of the init with a repetition of 1. Setting 3
      // for all rows gives 5 * 3 = 15 s a step, so 30 s shows 600 ms and 60 s shows 1000 ms.
      r.repetition = 3;
      DipDCRunRampIncrement(&r, c.seconds);
      ctx.flags = c.remote ? FLAG_REMOTE : 0;
      ctx.screen.topMessage = 0;
      DipDCRunSendInterface(&ctx, &r, 0, 4, DIPDC_STATE_RUNNING);  // the first call builds the menu
      DipDCRunSendInterface(&ctx, &r, c.seconds, c.endCode, c.state);
      got << "running " << c.note << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
    for (int32_t end : {4, 5, 0x1B, 0x6FE, 0x16FF, 0x0C}) {
      DipDCInitVars();
      DipDCRunRecord r{};
      DipDCRunInit(&r, &ctx);
      ctx.flags = 0;
      // The end has to be copied into the result block first, as the result screen is built from
      // that block and not from the running values.
      DipDCRunCopyResult(&r, end, 17);
      DipDCRunGetResults(&r, &ctx);
      EXPECT_EQ(ctx.menu, DIPDC_MENU_RESULT);
      got << "result " << std::hex << end << std::dec << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/dipdc_run_golden.txt", {"| DIP DC"}, 150);
  const std::string text = got.str();
  // These texts are looked up directly, so a golden file written anew from a wrong screen can't
  // hide a changed wording. {A6} is the escaped form of the arrow byte.
  for (const char* quoted : {"o.k.     ", "FAILED   ", "man TRIG ", "ABORTED  ", "->press TRIG ", "-End Process-",
                             "      Last pulse", "  Values when ABORTED", " Values when EMERGENCY",
                             "  Values when FAILED", "Values when MALFUNCTION", "  200ms{A6}", "  600ms{A6}", " 1000ms{A6}"})
    EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
}

// Covers three ways into the menus: a key, an edited record and new measurements while the menu is
// shown.
TEST_F(DipDC, KeysEditsAndLiveRefresh) {
  struct Case { int menu; int page; int key; int menuAfter; int result; int runs; };
  // F4 opens the ramp page and F3 or F6 leaves it. On the not-ready screens F6 and RUN try a start
  // again, while on the running and result screens F1 and RUN just lead back to 501.
  const Case cases[] = {
      {501, 1, KEY_F4, 502, 1, 0}, {501, 1, KEY_F3, 501, 0, 0}, {501, 1, KEY_F6, 501, 0, 0},
      {501, 1, KEY_RUN, 501, 1, 1}, {502, 1, KEY_F3, 501, 1, 0}, {502, 1, KEY_F6, 501, 1, 0},
      {502, 1, KEY_RUN, 502, 1, 1}, {503, 1, KEY_F1, 501, 1, 0}, {503, 1, KEY_RUN, 501, 1, 0},
      {503, 1, KEY_F4, 503, 0, 0}, {504, 1, KEY_F1, 501, 1, 0}, {504, 1, KEY_F6, 504, 0, 0},
      {507, 1, KEY_F1, 501, 1, 0}, {507, 1, KEY_F6, 507, 1, 1}, {515, 1, KEY_RUN, 515, 1, 1},
      {510, 1, KEY_F3, 510, 0, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(DipDCMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  struct Edit { int id; const char* value; int rebuild; int message; };
  // The rows build on each other: PFS from the first row is why the Duration ramp is refused with
  // 9, and why 2800 ms needs more than the 3 s repetition and gives 10. High-Z off changes nothing
  // that is shown, so no rebuild is asked for.
  const Edit edits[] = {{DIPDC_MODE_ID, "PFS", 1, 0}, {DIPDC_TRIGGER, "man", 1, 0}, {DIPDC_RAMP_KIND, "Duration", 1, 9},
                        {DIPDC_HIGH_Z, "off", 0, 0}, {DIPDC_DURATION, "2800", 1, 10}};
  for (const Edit& e : edits) {
    Set(e.id, e.value);
    ctx.menu = DIPDC_MENU_MAIN;
    ctx.fields.changedId = e.id;
    ctx.screen.topMessage = 0;
    EXPECT_EQ(DipDCVariableModif(&ctx), e.rebuild) << e.id;
    EXPECT_EQ(ctx.screen.topMessage, e.message) << e.id;
  }

  // Menu 501 follows the measured voltages of the inputs without a source of their own.
  DipDCInitVars();
  Set(DIPDC_MODE_ID, "Volt dips");
  Inputs(POWER1_SOURCE_MAIN, 24, 0, POWER2_SOURCE_VARIAC, 17, 0);
  Show(DIPDC_MENU_MAIN);
  // The inputs change after the menu was built. The refresh must take both new values: 25 V, and
  // 20 / 25 = 80 % for the level.
  Inputs(POWER1_SOURCE_MAIN, 25, 0, POWER2_SOURCE_VARIAC, 20, 0);
  ctx.menu = DIPDC_MENU_MAIN;
  EXPECT_EQ(DipDCActualizeMenu(&ctx), 1);
  EXPECT_STREQ(ctx.fields.fields[0].help, " 25V");
  EXPECT_STREQ(ctx.fields.fields[1].help, " 80%");
}

// When several checks would fail, the first decides: 12 V mains with 50 Hz gives 505 for the
// frequency and not 513 for the low voltage. 1 means ready; the other values are the menus that
// explain the failure.
TEST_F(DipDC, ReadinessInItsOrder) {
  struct Case {
    const char* note;
    const char* mode;
    int source1, volts1, hz1, source2, volts2, hz2;
    const char* output1;
    int nominal;
    int want;
  };
  // Input 1 may be up to 20 % low at 100 V, so 80 V is accepted and 79 V is not. In the last row
  // 70 % of 12 V is 8.4 V, below the 10 V minimum. A VS7 set to an AC output counts as a wrong
  // frequency even with 0 Hz measured.
  const Case cases[] = {
      {"24 V mains, nothing on input 2", "Short Int.", POWER1_SOURCE_MAIN, 24, 0, POWER_SOURCE_NO, 0, 0, "DC", 100, 1},
      {"12 V mains", "Short Int.", POWER1_SOURCE_MAIN, 12, 0, POWER_SOURCE_NO, 0, 0, "DC", 100, 513},
      {"frequency first", "Short Int.", POWER1_SOURCE_MAIN, 12, 50, POWER_SOURCE_NO, 0, 0, "DC", 100, 505},
      {"input 2 frequency", "Short Int.", POWER1_SOURCE_MAIN, 24, 0, POWER_SOURCE_NO, 0, 9999, "DC", 100, 506},
      {"voltage without a source", "Short Int.", POWER_SOURCE_NO, 30, 0, POWER_SOURCE_NO, 0, 0, "DC", 100, 511},
      {"input 2 without a source", "Short Int.", POWER1_SOURCE_MAIN, 24, 0, POWER_SOURCE_NO, 30, 0, "DC", 100, 512},
      {"input 2 mains dead", "Short Int.", POWER1_SOURCE_MAIN, 24, 0, POWER2_SOURCE_MAIN, 0, 0, "DC", 100, 514},
      {"dips need VS7 on input 1", "Volt dips", POWER1_SOURCE_MAIN, 24, 0, POWER_SOURCE_VS7, 0, 0, "DC", 100, 515},
      {"and on input 2", "Volt dips", POWER_SOURCE_VS7, 100, 0, POWER2_SOURCE_VARIAC, 70, 0, "DC", 100, 510},
      {"VS7 with a 50 Hz output", "Short Int.", POWER_SOURCE_VS7, 100, 0, POWER_SOURCE_NO, 0, 0, "230V/50Hz", 100, 505},
      {"79 V of 100 V", "Volt dips", POWER_SOURCE_VS7, 79, 0, POWER_SOURCE_VS7, 70, 0, "DC", 100, 508},
      {"80 V of 100 V", "Volt dips", POWER_SOURCE_VS7, 80, 0, POWER_SOURCE_VS7, 56, 0, "DC", 100, 1},
      {"dip voltage below 10 V", "Volt dips", POWER_SOURCE_VS7, 12, 0, POWER_SOURCE_VS7, 8, 0, "DC", 12, 507},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    DipDCInitVars();
    Set(DIPDC_MODE_ID, c.mode);
    // The nominal voltage is written without applying the rules; they would raise the level for 12
    // V, and the check for 507 would find nothing.
    VariableSetIntValue(V(DIPDC_NOMINAL), c.nominal);
    ASSERT_TRUE(VariableSetValue(G(SETTING_VS7_OUTPUT1), c.output1, 0, 0.0f));
    ASSERT_TRUE(VariableSetValue(G(SETTING_VS7_OUTPUT2), "DC", 0, 0.0f));
    Inputs(c.source1, c.volts1, c.hz1, c.source2, c.volts2, c.hz2);
    DipDCRunRecord r{};
    EXPECT_EQ(DipDCRunInit(&r, &ctx), c.want);
    // The init sets the running menu whether or not the run is ready; the return value alone tells
    // the caller which menu to show.
    EXPECT_EQ(ctx.menu, DIPDC_MENU_RUNNING);
  }
  // The record of a ready "Short Int." run on 24 V mains: the measured voltage, no level.
  DipDCRunRecord r{};
  DipDCInitVars();
  Set(DIPDC_MODE_ID, "Short Int.");
  Inputs(POWER1_SOURCE_MAIN, 24, 0, POWER_SOURCE_NO, 0, 0);
  ASSERT_EQ(DipDCRunInit(&r, &ctx), 1);
  // On mains the test voltage is the measured 24 V and not the nominal 100 V, and an interruption
  // has level 0.
  EXPECT_EQ(r.utest, 24);
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(r.testTime * 100 + r.repetition, 60 * 100 + 3);
  Set(DIPDC_TRIGGER, "man");
  // With 0 V at the input the test voltage is still kept at 1. A manual trigger has no times of
  // its own, so the test time becomes the maximum, 29999, and the repetition 1.
  Inputs(POWER1_SOURCE_MAIN, 0, 0, POWER_SOURCE_NO, 0, 0);
  DipDCRunInit(&r, &ctx);
  EXPECT_EQ(r.utest, 1);
  EXPECT_EQ(r.testTime, 29999);
  EXPECT_EQ(r.repetition, 1);
}

// A step lasts as long as its dips: 5 dips at a repetition of 3 s make 15 s. From 200 ms in steps
// of 200 ms, second 15 gives 400 and second 60 the stop value 1000. The arrow stays until the five
// dips at the stop are over, at second 75.
TEST_F(DipDC, DurationRamp) {
  Set(DIPDC_RAMP_KIND, "Duration");
  DipDCRunRecord r{};
  // The ramp functions are called without the init here, so the repetition they count with must be
  // set by hand.
  r.repetition = 3;
  DipDCRunRamp(&r);
  ASSERT_EQ(r.ramp.kind, RAMP_DIP_DURATION);
  EXPECT_EQ(r.duration, 200);
  struct Step { int seconds; int duration; char arrow; };
  const Step steps[] = {{0, 200, '\xA6'}, {14, 200, '\xA6'}, {15, 400, '\xA6'}, {60, 1000, '\xA6'}, {75, 1000, ' '},
                        {300, 1000, ' '}};
  for (const Step& s : steps) {
    DipDCRunRampIncrement(&r, s.seconds);
    EXPECT_EQ(r.duration, s.duration) << s.seconds;
    EXPECT_EQ(r.durationArrow, s.arrow) << s.seconds;
  }
  // A falling ramp, and a ramp whose start equals its stop (none).
  Set(DIPDC_RAMP_START, "1000");
  Set(DIPDC_RAMP_STOP, "500");
  DipDCRunRamp(&r);
  DipDCRunRampIncrement(&r, 15);
  EXPECT_EQ(r.duration, 800);
  EXPECT_EQ(r.durationArrow, '\xA7');
  DipDCRunRampIncrement(&r, 60);
  EXPECT_EQ(r.duration, 500);
  Set(DIPDC_RAMP_STOP, "1000");
  DipDCRunRamp(&r);
  EXPECT_EQ(r.ramp.kind, RAMP_NONE);
  int32_t m[DIP_SEND_VALUES];
  DipDCRunValues(&r, m);
  // Without a ramp the module is sent 0 as the ramp kind, even though the records still say
  // Duration.
  EXPECT_EQ(m[14], 0);
}

// Checks the numbers sent to the dip module, in the same layout as in the AC mode, then the length
// of a dip in ticks and the switch bits for PFS.
TEST_F(DipDC, ModuleMessages) {
  DipDCRunRecord r{};
  Set(DIPDC_RAMP_KIND, "Duration");
  Set(DIPDC_HIGH_Z, "on");
  VariableSetIntValue(V(DIPDC_REPETITION), 3);
  Inputs(POWER_SOURCE_VS7, 100, 0, POWER_SOURCE_VS7, 70, 0);
  DipDCRunInit(&r, &ctx);
  int32_t m[DIP_SEND_VALUES];
  ASSERT_EQ(DipDCRunValues(&r, m), 1);
  // The level is at index 1, then test time, duration and repetition at 3 to 5. The last five
  // values are the ramp: its kind, then start 200, stop 1000, step 200 and 5 dips a step.
  const std::vector<int32_t> want = {3, 70, 1, 60, 200, 3, 1, 0, 0, 1, 0, 0, 1, 1, 2, 200, 1000, 200, 5};
  EXPECT_EQ(std::vector<int32_t>(m, m + DIP_SEND_VALUES), want);
  EXPECT_EQ(DipDCRunDipTicks(&r), 20);  // the ramp's start
  r.mode = DIPDC_PFS;
  r.level = 0;
  r.trigger = DIPDC_TRIGGER_MAN;
  DipDCRunValues(&r, m);
  // One number checks three values by their digits: level 0, the PFS output as 2 and the manual
  // trigger as 2.
  EXPECT_EQ(m[1] * 100 + m[2] * 10 + m[13], 0 + 20 + 2);
  r.ramp.kind = RAMP_NONE;
  r.duration = 1500;
  // A tick is 10 ms, so 1500 ms are 150 ticks.
  EXPECT_EQ(DipDCRunDipTicks(&r), 150);
  struct Pfs { int state, during, end; };
  // During a dip the bits 0x0E are added to the bit of the state, 0x80 for 2 and 0x40 for 1; at
  // the end that bit alone remains. Other states, such as 7, are treated like 0.
  for (const Pfs p : {Pfs{2, 0x8E, 0x80}, Pfs{1, 0x4E, 0x40}, Pfs{0, 0x0E, 0x00}, Pfs{7, 0x0E, 0x00}}) {
    EXPECT_EQ(DipDCPfsOutput(p.state, 0), p.during) << p.state;
    EXPECT_EQ(DipDCPfsOutput(p.state, 1), p.end) << p.state;
  }
}

// While a run lasts, an input may differ from its voltage by 20 %, but by at least 10 V. The first
// end code, 0x16FF, belongs to input 1 and 0x17FF to input 2.
TEST_F(DipDC, SupervisionAndResults) {
  struct Window { int mode; int utest, level, input1, input2; int32_t end; };
  // At 100 V the limits are 80 and 120 V. At 24 V, 20 % would be 4.8 V, so 10 V apply and 14 V is
  // the lowest allowed. The 40 V of a 40 % level likewise allow 50 V but not 51 V. For an
  // interruption input 2 isn't checked, hence the 99 V that pass.
  const Window windows[] = {
      {DIPDC_VOLT_DIPS, 100, 70, 89, 70, 0},     {DIPDC_VOLT_DIPS, 100, 70, 79, 70, 0x16FF},
      {DIPDC_VOLT_DIPS, 100, 70, 121, 70, 0x16FF}, {DIPDC_SHORT_INT, 24, 0, 13, 0, 0x16FF},
      {DIPDC_SHORT_INT, 24, 0, 14, 99, 0},       {DIPDC_VOLT_DIPS, 100, 70, 100, 55, 0x17FF},
      {DIPDC_VOLT_DIPS, 100, 40, 100, 50, 0},    {DIPDC_VOLT_DIPS, 100, 40, 100, 51, 0x17FF},
  };
  for (const Window& w : windows) {
    DipDCRunRecord r{};
    r.mode = w.mode;
    r.utest = w.utest;
    r.level = w.level;
    EXPECT_EQ(DipDCInputCheck(&r, w.input1, w.input2), w.end) << w.input1 << " " << w.input2;
  }

  DipDCRunRecord r{};
  // The block starts with an end code of 4, which a failure may replace.
  r.result.endCode = 4;
  r.level = 70;
  r.duration = 200;
  EXPECT_EQ(DipDCRunCopyResult(&r, 0x6FE, 12), 1);
  // The running duration changes between the calls, so the block shows whether it was copied
  // again. A normal end after the failure must leave 200 there, while a second failure brings in
  // 400.
  r.duration = 400;
  EXPECT_EQ(DipDCRunCopyResult(&r, 5, 20), 0);  // the failure's values stay
  EXPECT_EQ(r.result.duration, 200);
  EXPECT_EQ(DipDCRunCopyResult(&r, 0x6FE, 30), 1);
  // Checks the second failure's time and duration in one number, 30 s and 400 ms.
  EXPECT_EQ(r.result.seconds * 1000 + r.result.duration, 30 * 1000 + 400);

}

}  // namespace
