// The surge mode's own tables and rules on the shared mode pieces: the rules after a change, the field
// waveforms' conversion, the repetition limit, the remote map, the settings file and setup lines, the
// words of the last pulse's peaks, the menus (golden screens in English and German, with the quoted texts
// checked directly) and their keys; and the run's parts that follow from the parameters alone: its set-up
// and readiness, the module messages, the ramp steps, the measurement against the EUT limits, the result
// block and the protocol rows while protocols are off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "execution/run.h"
#include "core/mode_records.h"
#include "modes/impulse/surge/run.h"
#include "modes/impulse/surge/surge.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Counts the calls of FakeRun. SetUp clears it, and the key test clears it again before each row,
// so a row's expected count is 0 or 1 and not a running total.
int RUNS = 0;
// Takes the place of the real run behind MENU_CALLS.run, so a key that starts a run can be tested
// without any generator. It returns 1, which matches the result expected of the run keys.
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Fixture for the surge tests: each test begins with the default parameters, English texts, a
// fresh controller context and a run call that only counts. Parameters live in global records
// reached through V, so what a test sets stays in force until SurgeInitVars is called again.
class Surge : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    // The mode table has to be in place for lookups that go through it, such as the lastPulsePeaks
    // hook checked in the peak test.
    TestModeSetTable(TEST_MODE_TABLE);
    // Keep the global call table before FakeRun is written into it; TearDown puts this copy back.
    // With the two lines swapped, the fake would be what gets restored and would leak into later
    // tests.
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    GeneralInitVars();
    SurgeInitVars();
    InitLanguage(LANGUAGE_ENGLISH);
    ctx = ControllerContext{};
    ctx.testMode = 3;
  }
  // Undoes SetUp in reverse order: the call table first, then the base fixture.
  void TearDown() override {
    MENU_CALLS = saved;
    CoreRoot::TearDown();
  }
  // Looks the record up afresh on each call. For the ramp start, stop and step, the id leads to a
  // different record while the ramp kind is Synchro Deg, so a pointer kept across a change of ramp
  // kind can refer to the wrong variant.
  static Variable* V(int id) { return SurgeGetVariable(id); }
  // Stores a value without running the mode's rules, which lets a test build combinations that an
  // edit would refuse. The ASSERT leaves only this helper, so after a refused value the calling
  // test still goes on.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  // Sets a parameter as an edit does: the value, then the rules.
  static int Change(int id, const char* text) {
    // EXPECT and not ASSERT, because the function must return a value; the rules run even after a
    // refused text. The result is 0 when the rules accept the change, or the number of a top-line
    // message.
    EXPECT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text;
    return SurgeTestVariable(id);
  }
  // Builds the given menu into ctx, replacing its fields and screen lines. Labels and Ids read
  // what the latest call left there.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  // Collects the field names in the order the menu created them, so a comparison checks the order
  // as well as the wording.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < ctx.fields.count; ++i) labels.push_back(ctx.fields.fields[i].name);
    return labels;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    // A field without a record counts as 0, which keeps the positions in the list equal to the
    // field positions.
    for (int i = 0; i < ctx.fields.count; ++i)
      ids.push_back(ctx.fields.fields[i].variable ? ctx.fields.fields[i].variable->id : 0);
    return ids;
  }
  MenuCalls saved{};
  ControllerContext ctx{};
};

TEST_F(Surge, DefaultsAsTheTableGivesThem) {
  // One expected record: text, range, visibility and unit. The list-type parameters have no
  // numeric range and carry 0 for both ends.
  struct Case { int id; const char* text; int min, max, visible, unit; };
  const Case cases[] = {
      {SURGE_WAVEFORM, "CWG", 0, 0, 1, UNIT_NONE},     {SURGE_PEAK, "1000", 250, 4100, 1, UNIT_V},
      {SURGE_POLARITY, "pos", 0, 0, 1, UNIT_NONE},     {SURGE_PULSES, "10", 1, 30000, 1, UNIT_NONE},
      {SURGE_REPETITION, "5", 3, 99, 1, UNIT_S},       {SURGE_TRIGGER, "auto", 0, 0, 1, UNIT_NONE},
      {SURGE_SYNC, "Off", 0, 0, 1, UNIT_NONE},         {SURGE_SYNC_ANGLE, "90", 0, 360, 0, UNIT_DEGREE},
      {SURGE_OUTPUT, "Impulse-Out", 0, 0, 1, UNIT_NONE}, {SURGE_DOUBLE_PEAK, "on", 0, 0, 1, UNIT_NONE},
      {SURGE_PATH3_NPE, "on", 0, 0, 1, UNIT_NONE},     {SURGE_RAMP_KIND, "No Ramp", 0, 0, 1, UNIT_NONE},
      {SURGE_RAMP_START, "1000", 250, 4100, 1, UNIT_V}, {SURGE_RAMP_STOP, "2000", 250, 4100, 1, UNIT_V},
      {SURGE_RAMP_STEP, "100", 1, 4100, 1, UNIT_V},    {SURGE_RAMP_PULSES, "5", 1, 99, 1, UNIT_NONE},
  };
  for (const Case& c : cases) {
    const Variable* v = V(c.id);
    // Stops the test on a missing record, since the lines below dereference it.
    ASSERT_NE(v, nullptr) << c.id;
    EXPECT_STREQ(v->text, c.text) << c.id;
    EXPECT_EQ(v->min, c.min) << c.id;
    EXPECT_EQ(v->max, c.max) << c.id;
    EXPECT_EQ(v->visible, c.visible) << c.id;
    EXPECT_EQ(v->unit, c.unit) << c.id;
  }
  // Walks the ids from the first EUT-Power path to the last three-phase path, so it depends on
  // these constants being consecutive numbers.
  for (int id = SURGE_PATH_LN; id <= SURGE_PATH3_NPE; ++id) EXPECT_STREQ(V(id)->text, "on") << id;
  // The mode's records run from 301 to 328; 300 and 329 are the first ids outside at either end.
  EXPECT_EQ(V(300), nullptr);
  EXPECT_EQ(V(329), nullptr);
  // The angle variant of the ramp values only with an angle ramp.
  Set(SURGE_RAMP_KIND, "Synchro Deg");
  // Set ran no rules, so the switch to the angle variant comes from the lookup alone: the same ids
  // now give 0, 360 and 90 where they gave 1000, 2000 and 100.
  EXPECT_STREQ(V(SURGE_RAMP_START)->text, "0");
  EXPECT_STREQ(V(SURGE_RAMP_STOP)->text, "360");
  EXPECT_STREQ(V(SURGE_RAMP_STEP)->text, "90");
  EXPECT_EQ(V(SURGE_RAMP_STEP)->max, 360);
  // A polarity ramp uses the peak variant again, and its values were not touched while the angle
  // variant was selected.
  Set(SURGE_RAMP_KIND, "Polarity");
  EXPECT_STREQ(V(SURGE_RAMP_START)->text, "1000");
}

TEST_F(Surge, WaveformSetsThePeakRangeAndTheOutput) {
  // 2000 lies above the HX-2 maximum and EUT-Power is not allowed with a field waveform, so the
  // one change of waveform below has to correct both. The peak is cut to 1100 and the output goes
  // back to Impulse-Out.
  Set(SURGE_PEAK, "2000");
  Set(SURGE_OUTPUT, "EUT-Power");
  EXPECT_EQ(Change(SURGE_WAVEFORM, "HX-2"), 0);
  EXPECT_EQ(V(SURGE_PEAK)->intValue, 1100);
  EXPECT_STREQ(V(SURGE_PEAK)->text, "1100");
  EXPECT_EQ(V(SURGE_PEAK)->min, 70);
  EXPECT_EQ(V(SURGE_PEAK)->unit, UNIT_A_PER_M);
  EXPECT_STREQ(V(SURGE_OUTPUT)->text, "Impulse-Out");
  EXPECT_EQ(Change(SURGE_WAVEFORM, "CWG"), 0);
  EXPECT_EQ(V(SURGE_PEAK)->min, 250);
  EXPECT_EQ(V(SURGE_PEAK)->max, 4100);
  EXPECT_EQ(V(SURGE_PEAK)->unit, UNIT_V);
  // Going back to CWG widens the range but does not bring back the earlier 2000: 1100 lies within
  // 250 to 4100, so it stays.
  EXPECT_EQ(V(SURGE_PEAK)->intValue, 1100);
  // 250 is valid for CWG and for HX-1, so this change of waveform must leave the number alone and
  // move only the range.
  Set(SURGE_PEAK, "250");
  EXPECT_EQ(Change(SURGE_WAVEFORM, "HX-1"), 0);
  EXPECT_EQ(V(SURGE_PEAK)->intValue, 250);
  EXPECT_EQ(V(SURGE_PEAK)->max, 1400);

  // With a V-Peak ramp its peak values follow too, the step keeping its minimum of 1.
  EXPECT_EQ(Change(SURGE_WAVEFORM, "CWG"), 0);
  // The ramp values are corrected one by one: start 1000 already fits HX-1 and stays, stop 3000 is
  // cut to 1400, and step 2000 is cut to 1400 as well. Only the step keeps 1 as its lower end,
  // where start gets 85.
  Set(SURGE_RAMP_KIND, "V-Peak");
  Set(SURGE_RAMP_STOP, "3000");
  Set(SURGE_RAMP_STEP, "2000");
  EXPECT_EQ(Change(SURGE_WAVEFORM, "HX-1"), 0);
  EXPECT_EQ(V(SURGE_RAMP_START)->intValue, 1000);
  EXPECT_EQ(V(SURGE_RAMP_STOP)->intValue, 1400);
  EXPECT_EQ(V(SURGE_RAMP_STEP)->intValue, 1400);
  EXPECT_EQ(V(SURGE_RAMP_STEP)->min, 1);
  EXPECT_EQ(V(SURGE_RAMP_START)->min, 85);
  EXPECT_EQ(V(SURGE_RAMP_STOP)->unit, UNIT_A_PER_M);
}

TEST_F(Surge, RulesOfOutputTriggerAndSynchronisation) {
  // One edit made under a given waveform: the message the rules return and the text the record
  // holds afterwards. With a field waveform even choosing Impulse-Out again is answered with
  // TOP_NOT_IN_MODE, although the value does not change.
  struct Case { int waveform; int id; const char* value; int result; const char* after; };
  const Case cases[] = {
      {SURGE_HX1, SURGE_OUTPUT, "EUT-Power", TOP_NOT_IN_MODE, "Impulse-Out"},
      {SURGE_HX2, SURGE_OUTPUT, "Impulse-Out", TOP_NOT_IN_MODE, "Impulse-Out"},
      {SURGE_CWG, SURGE_OUTPUT, "CDN-3phase", 0, "CDN-3phase"},
      {SURGE_CWG, SURGE_TRIGGER, "man", 0, "man"},
      {SURGE_CWG, SURGE_PEAK, "1200", 0, "1200"},
  };
  for (const Case& c : cases) {
    SurgeInitVars();
    // Sets the waveform by its list position and without the rules, so the rule under test is
    // first applied by the Change that follows.
    VariableSetIntValue(V(SURGE_WAVEFORM), c.waveform);
    EXPECT_EQ(Change(c.id, c.value), c.result) << c.id << " " << c.value;
    EXPECT_STREQ(V(c.id)->text, c.after) << c.id << " " << c.value;
  }
  // Manual triggering hides the repetition, as no interval is then chosen by the user; going back
  // to auto shows it again.
  Change(SURGE_TRIGGER, "man");
  EXPECT_EQ(V(SURGE_REPETITION)->visible, 0);
  Change(SURGE_TRIGGER, "auto");
  EXPECT_EQ(V(SURGE_REPETITION)->visible, 1);

  // An angle ramp needs power or output synchronisation; so does the angle.
  struct Sync { const char* sync; int angleShown; int rampResult; const char* rampAfter; };
  const Sync syncs[] = {{"Off", 0, TOP_NOT_IN_MODE, "No Ramp"}, {"Extern", 0, TOP_NOT_IN_MODE, "No Ramp"},
                        {"Power", 1, 0, "Synchro Deg"}, {"Output", 1, 0, "Synchro Deg"}};
  // The last row leaves Output synchronisation with an accepted angle ramp, and the checks after
  // the loop start from that state. Reordering the rows would change what they test.
  for (const Sync& s : syncs) {
    SurgeInitVars();
    EXPECT_EQ(Change(SURGE_SYNC, s.sync), 0) << s.sync;
    EXPECT_EQ(V(SURGE_SYNC_ANGLE)->visible, s.angleShown) << s.sync;
    EXPECT_EQ(Change(SURGE_RAMP_KIND, "Synchro Deg"), s.rampResult) << s.sync;
    EXPECT_STREQ(V(SURGE_RAMP_KIND)->text, s.rampAfter) << s.sync;
  }
  // Leaving power synchronisation takes an angle ramp back.
  EXPECT_EQ(Change(SURGE_SYNC, "Extern"), TOP_NOT_IN_MODE);
  // The change of synchronisation itself was kept; it is the ramp that gave way. A V-Peak ramp
  // does not depend on the source and is accepted straight after.
  EXPECT_STREQ(V(SURGE_RAMP_KIND)->text, "No Ramp");
  EXPECT_EQ(Change(SURGE_RAMP_KIND, "V-Peak"), 0);
}

TEST_F(Surge, FieldWaveformConversion) {
  // Each row holds two separate conversions: value to voltage is a setting turned into generator
  // volts, measured to field is the way back.
  struct Case { int waveform; int32_t value, voltage, measured, field; };
  const Case cases[] = {
      {SURGE_CWG, 2500, 2500, 1980, 1980},
      {SURGE_HX1, 360, 1000, 2000, 720},
      {SURGE_HX1, 1400, 3888, 9000, 3240},
      {SURGE_HX2, 1100, 4400, 2000, 500},
  };
  // HX-1 gives 360 A/m for 1000 V, HX-2 gives 1 A/m for 4 V, and CWG passes volts through. The
  // division drops the fraction: 1400 A/m * 1000 / 360 is 3888.9 and becomes 3888. The way back
  // for HX-1 is 2000 V * 360 / 1000 = 720 A/m.
  for (const Case& c : cases) {
    VariableSetIntValue(V(SURGE_WAVEFORM), c.waveform);
    EXPECT_EQ(SurgeValue2Voltage(c.value), c.voltage) << c.waveform;
    EXPECT_EQ(SurgeVoltage2Value(c.measured), c.field) << c.waveform;
  }
}

TEST_F(Surge, RepetitionLimit) {
  // The two outputs answer different questions: minRepetition is the shortest interval allowed for
  // the given peak, and maxPeak is the highest peak allowed at the interval that is set.
  struct Case { int waveform; int32_t peak; int repetition; int result, minRepetition, maxPeak; };
  const Case cases[] = {
      {SURGE_CWG, 1000, 3, 1, 3, 1000}, {SURGE_CWG, 1001, 3, 0, 4, 1000}, {SURGE_CWG, 3000, 4, 1, 4, 3000},
      {SURGE_CWG, 3001, 4, 0, 5, 3000}, {SURGE_CWG, 3001, 5, 1, 5, 5000}, {SURGE_CWG, 4100, 99, 1, 5, 5000},
      // The field waveforms: thresholds and the reported maximum in A/m.
      {SURGE_HX1, 360, 3, 1, 3, 360},   {SURGE_HX1, 361, 3, 0, 4, 360},   {SURGE_HX1, 1081, 4, 0, 5, 1080},
      {SURGE_HX2, 251, 4, 1, 4, 750},   {SURGE_HX2, 751, 5, 1, 5, 1250},
  };
  // Up to 1000 V needs 3 s, up to 3000 V needs 4 s, and more needs 5 s. So 1001 V at 3 s fails
  // with minimum 4 and maximum 1000. For HX-1 the same steps lie at 360 and 1080 A/m, for HX-2 at
  // 250 and 750 A/m.
  for (const Case& c : cases) {
    VariableSetIntValue(V(SURGE_WAVEFORM), c.waveform);
    VariableSetIntValue(V(SURGE_REPETITION), c.repetition);
    // Start from -1, which is not a possible result, so an output left unwritten would be noticed.
    int32_t maxPeak = -1, minRepetition = -1;
    EXPECT_EQ(SurgeGetRepetitionLimit(&maxPeak, &minRepetition, c.peak), c.result) << c.waveform << " " << c.peak;
    EXPECT_EQ(minRepetition, c.minRepetition) << c.waveform << " " << c.peak;
    EXPECT_EQ(maxPeak, c.maxPeak) << c.waveform << " " << c.peak;
  }
  // Without a peak: the setting, or the larger end of a V-Peak ramp whatever the setting holds.
  VariableSetIntValue(V(SURGE_WAVEFORM), SURGE_CWG);
  VariableSetIntValue(V(SURGE_REPETITION), 3);
  Set(SURGE_PEAK, "1500");
  // A peak of 0 means the function takes the peak from the parameters, and both output pointers
  // may be null. Here 1500 V at 3 s is refused.
  EXPECT_EQ(SurgeGetRepetitionLimit(nullptr, nullptr, 0), 0);
  Set(SURGE_PEAK, "900");
  EXPECT_EQ(SurgeGetRepetitionLimit(nullptr, nullptr, 0), 1);
  // The setting still holds 900 V, which would pass at 4 s. The ramp runs from its default start
  // 1000 to 3500, and 3500 V is what counts, so 4 s is refused and 5 s accepted.
  Set(SURGE_RAMP_KIND, "V-Peak");
  Set(SURGE_RAMP_STOP, "3500");
  VariableSetIntValue(V(SURGE_REPETITION), 4);
  EXPECT_EQ(SurgeGetRepetitionLimit(nullptr, nullptr, 0), 0);
  VariableSetIntValue(V(SURGE_REPETITION), 5);
  EXPECT_EQ(SurgeGetRepetitionLimit(nullptr, nullptr, 0), 1);
}

TEST_F(Surge, RemoteMap) {
  // One remote request and the record it should reach. The output set beforehand matters because
  // the path codes 0x9305 to 0x9307 mean other records under CDN-3phase than under EUT-Power;
  // rewritten is the argument after translation.
  struct Case { const char* output; int32_t code; const char* argument; int id; const char* rewritten; };
  const Case cases[] = {
      {"Impulse-Out", 0x9201, "2000", SURGE_PEAK, "2000"},
      {"Impulse-Out", 0x9204, "?", SURGE_PULSES, "?"},
      {"Impulse-Out", 0x920D, "HX-1", SURGE_WAVEFORM, "HX-1"},
      {"Impulse-Out", 0x921A, "3", SURGE_RAMP_PULSES, "3"},
      {"Impulse-Out", 0x921E, "50", SURGE_RAMP_STEP, "50"},
      {"Impulse-Out", 0x9218, "v", SURGE_RAMP_KIND, "V-Peak"},
      {"Impulse-Out", 0x9218, "N", SURGE_RAMP_KIND, "No ramp"},
      {"Impulse-Out", 0x9218, "x", SURGE_RAMP_KIND, "x"},
      {"Impulse-Out", 0x9218, "?", SURGE_RAMP_KIND, "?"},
      {"Impulse-Out", 0x9301, "on", SURGE_OUTPUT, "Impulse-Out"},
      {"Impulse-Out", 0x9301, "OFF", SURGE_OUTPUT, "EUT-Power"},
      {"Impulse-Out", 0x9309, "on", SURGE_OUTPUT, "CDN-3phase"},
      {"Impulse-Out", 0x9309, "off", SURGE_OUTPUT, "Impulse-Out"},
      {"Impulse-Out", 0x9309, "EUT-Power", SURGE_OUTPUT, "EUT-Power"},
      {"EUT-Power", 0x9305, "off", SURGE_PATH_LN, "off"},
      {"EUT-Power", 0x9306, "off", SURGE_PATH_LPE, "off"},
      {"EUT-Power", 0x9307, "off", SURGE_PATH_NPE, "off"},
      {"CDN-3phase", 0x9305, "off", SURGE_PATH3_L1N, "off"},
      {"CDN-3phase", 0x9306, "off", SURGE_PATH3_L1PE, "off"},
      {"CDN-3phase", 0x9307, "off", SURGE_PATH3_NPE, "off"},
      {"CDN-3phase", 0x930A, "off", SURGE_PATH3_L1L2, "off"},
      {"CDN-3phase", 0x9310, "off", 322, "off"},
  };
  // SurgeRemote translates the argument in place into a text of the record's list, for example v
  // to V-Peak. With 0x9301, on becomes Impulse-Out and OFF becomes EUT-Power, whatever the case of
  // the letters. A question mark and words it does not know pass through unchanged.
  for (const Case& c : cases) {
    Set(SURGE_OUTPUT, c.output);
    // A zeroed request, so the record found below can only come from this call.
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, c.argument);
    // ASSERT, because after a refusal there would be no record to look at.
    ASSERT_EQ(SurgeRemote(&r), 1) << std::hex << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << std::hex << c.code;
    EXPECT_STREQ(r.argument, c.rewritten) << std::hex << c.code;
  }
  // The short ramp word is an entry of the list.
  EXPECT_TRUE(VariableSetValue(V(SURGE_RAMP_KIND), "No ramp", 0, 0.0f));
  // The list match ignores the case of the letters, and the record takes the spelling of the list:
  // No ramp is stored as No Ramp.
  EXPECT_STREQ(V(SURGE_RAMP_KIND)->text, "No Ramp");
  // Codes that only the setup files set, and codes of other modes.
  for (int32_t code : {0x9302, 0x9313, 0x9314, 0x9317, 0x9205, 0x920A}) {
    RemoteRequest r{};
    r.code = code;
    CopyText(r.argument, "on");
    // A refused code returns 0 and leaves the record pointer null, so the caller cannot go on with
    // a record by mistake.
    EXPECT_EQ(SurgeRemote(&r), 0) << std::hex << code;
    EXPECT_EQ(r.record, nullptr);
  }
  // The setup loader still finds those records by their code.
  EXPECT_EQ(RecordOfRemoteCode(SurgeGetVariable, SURGE_WAVEFORM, 0x9302), V(SURGE_DOUBLE_PEAK));
  // This lookup searches the records by their remote code, starting at the id given, and does not
  // pass through SurgeRemote. That is how a code refused as a remote command can still be found.
  EXPECT_EQ(RecordOfRemoteCode(SurgeGetVariable, SURGE_WAVEFORM, 0x9317), V(SURGE_PATH3_NPE));
}

TEST_F(Surge, SettingsFileAndSetupLines) {
  // Values other than the defaults, so that a read which restores nothing cannot pass. The angle
  // ramp is chosen before the step, so the 45 goes into the angle variant.
  Set(SURGE_PEAK, "2500");
  Set(SURGE_POLARITY, "neg");
  Set(SURGE_OUTPUT, "CDN-3phase");
  Set(318, "off");
  Set(SURGE_RAMP_KIND, "Synchro Deg");
  Set(SURGE_RAMP_STEP, "45");
  // The settings are written below the test's own home directory, whose var directory may not
  // exist yet.
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(ModeSettingsWrite(&SURGE_MODE), 1);
  const std::string file = ReadText(home + "/var/surge");
  // 28 records with one line each, and an empty line that closes the file, make 29 line ends.
  EXPECT_EQ(CountOf(file, "\n"), 29);
  // Searching backwards from position 0 can match only at the very beginning, so this tests that
  // the file starts with these lines.
  EXPECT_EQ(file.rfind("301 51 1 0 0 0 CWG\n302 49 1 250 4100 4 2500\n", 0), 0u) << file;
  EXPECT_NE(file.find("\n327 49 1 1 360 8 45\n328 49 1 1 99 0 5\n\n"), std::string::npos) << file;
  // Back to the defaults first, so the values checked below must come from the file.
  SurgeInitVars();
  ASSERT_EQ(ModeSettingsRead(&SURGE_MODE), 1);
  EXPECT_STREQ(V(SURGE_PEAK)->text, "2500");
  EXPECT_STREQ(V(SURGE_POLARITY)->text, "neg");
  EXPECT_STREQ(V(318)->text, "off");
  EXPECT_STREQ(V(SURGE_RAMP_KIND)->text, "Synchro Deg");
  // The step is found under the angle variant because the ramp kind has been restored too; the
  // saved line carries that variant's range of 1 to 360.
  EXPECT_STREQ(V(SURGE_RAMP_STEP)->text, "45");
  // The variant that was not saved is back at its defaults.
  Set(SURGE_RAMP_KIND, "V-Peak");
  EXPECT_STREQ(V(SURGE_RAMP_STEP)->text, "100");

  // A line out of place is refused and its record keeps the default; a short file restores what it has.
  WriteText(home + "/var/surge", "301 51 1 0 0 0 HX-1\n303 51 1 0 0 0 neg\n303 51 1 0 0 0 neg\n");
  // In the file just written, the second line has id 303 where 302 belongs. The reader refuses
  // that line and still takes the next one for 303. Record 304 and the later ones have no line and
  // keep their defaults.
  SurgeInitVars();
  // The return value is left unchecked here; what counts is which records changed.
  ModeSettingsRead(&SURGE_MODE);
  EXPECT_STREQ(V(SURGE_WAVEFORM)->text, "HX-1");
  EXPECT_STREQ(V(SURGE_PEAK)->text, "1000");
  EXPECT_STREQ(V(SURGE_POLARITY)->text, "neg");
  EXPECT_STREQ(V(SURGE_PULSES)->text, "10");

  SurgeInitVars();
  char lines[4000] = "";
  // Setup lines name each record by its short remote word and not by its id, one line for each of
  // the 28 records and without the closing empty line of the settings file. The angle is written
  // as SYA 90 although it is hidden while the synchronisation is Off.
  ASSERT_EQ(RecordsSetupLines(SurgeGetVariable, SURGE_WAVEFORM, lines, sizeof lines), 1);
  const std::string text = lines;
  EXPECT_EQ(CountOf(text, "\n"), 28);
  EXPECT_EQ(text.rfind("MO CWG\nVNOM 1000\nPOL pos\nNBR 10\nREP 5\nTRIG auto\nSYM Off\nSYA 90\nCTO Impulse-Out\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nCL on\nCL12 on\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCNP3 on\nRAK No Ramp\nRAST 1000\nRASP 2000\nRASE 100\nRACA 5\n"), std::string::npos) << text;
}

TEST_F(Surge, PeakWordsOfTheLastPulse) {
  // Start from 7, so the zeros checked below prove that the function writes both outputs even when
  // it reports that there is no pulse yet.
  int32_t peak = 7, current = 7;
  EXPECT_EQ(SurgeLastPulsePeaks(&peak, &current), 0);
  EXPECT_EQ(peak, 0);
  EXPECT_EQ(current, 0);
  SurgeSetPeak(-1980, -35);
  EXPECT_EQ(SurgeLastPulsePeaks(&peak, &current), 1);
  EXPECT_EQ(peak, -1980);
  EXPECT_EQ(current, -35);
  // SurgeGetPeak accepts null for a value that is not wanted, but asking for neither gives 0
  // although a pulse is stored. Peak and current are otherwise read independently.
  EXPECT_EQ(SurgeGetPeak(nullptr, nullptr), 0);
  current = 0;
  EXPECT_EQ(SurgeGetPeak(nullptr, &current), 1);
  EXPECT_EQ(current, -35);
  // The remote queries read them through the mode table's hook.
  EXPECT_EQ(TestModeWith(&TestModeOperations::lastPulsePeaks), &SURGE_MODE);
  // Setting the defaults also forgets the last pulse, so the peaks of an earlier setting are not
  // reported for the new one.
  SurgeInitVars();
  EXPECT_EQ(SurgeLastPulsePeaks(&peak, &current), 0);
  EXPECT_EQ(peak, 0);
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(Surge, MenusShowTheirQuotedTexts) {
  // The fields are checked in the order in which the panel steps through them, which is not the
  // order of the ids: the peak, 302, comes first and the waveform, 301, fourth.
  Show(SURGE_MENU_MAIN1);
  EXPECT_STREQ(ctx.screenName, "Surge Main 1/3");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V-Peak    :", "Polarity  :", "No Pulses :", "Waveform  :",
                                                "Syncro Deg:", "Repetition:"}));
  EXPECT_EQ(Ids(), (std::vector<int>{302, 303, 304, 301, 308, 305}));
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Peak-voltage: 250V .. 4100V            ");
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Pulse power synchronisation: 0\xA5 .. 359\xA5");
  EXPECT_STREQ(ctx.fields.fields[5].help, "- Interval between two pulses:  3..99sec ");
  // The same menu and the same record 302 get another label and another help line with a field
  // waveform, so both must be chosen each time the menu is built.
  Change(SURGE_WAVEFORM, "HX-2");
  Show(SURGE_MENU_MAIN1);
  EXPECT_STREQ(ctx.fields.fields[0].name, "H-Peak    :");
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Peak value of the H-Field              ");
  Change(SURGE_WAVEFORM, "CWG");

  // The number of fields follows the output: the output field alone, the output with three paths
  // and two double-voltage fields, or the output with the ten three-phase paths.
  const struct { const char* output; int count; } outputs[] = {{"Impulse-Out", 1}, {"EUT-Power", 6}, {"CDN-3phase", 11}};
  for (const auto& o : outputs) {
    Set(SURGE_OUTPUT, o.output);
    Show(SURGE_MENU_MAIN2);
    EXPECT_EQ(ctx.fields.count, o.count) << o.output;
    EXPECT_STREQ(ctx.fields.fields[0].name, "Coupling Surge to Port:");
    EXPECT_STREQ(ctx.fields.fields[0].help, "- Output on EUT POWER or IMPULSE OUTPUT  ");
  }
  // Reads the menu built by the loop's last row, CDN-3phase, so that row has to stay last.
  EXPECT_EQ(Ids(), (std::vector<int>{309, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323}));
  EXPECT_STREQ(ctx.fields.fields[10].name, "N\xA9PE:");
  EXPECT_STREQ(ctx.fields.fields[1].help, "- Select sequence of coupling path       ");
  Set(SURGE_OUTPUT, "EUT-Power");
  Show(SURGE_MENU_MAIN2);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Coupling Surge to Port:", "L\xA9N  :", "L\xA9PE :", "N\xA9PE :",
                                                "\xA9 2*V-peak :", "\xA9 2*V-peak :"}));
  EXPECT_EQ(ctx.fields.fields[4].kind, FIELD_CHOICE);
  // The double-voltage setting appears beside two paths, but only the first place is a choice. The
  // second is a text field on the same parameter, so there is one place to edit it.
  EXPECT_EQ(ctx.fields.fields[5].kind, FIELD_TEXT);
  EXPECT_EQ(ctx.fields.fields[5].variable, V(SURGE_DOUBLE_PEAK));
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Double voltage for path L-PE and N-PE  ");
  Show(SURGE_MENU_NO_PATH);
  EXPECT_STREQ(ctx.screenName, "Gen. not ready");
  EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 No coupling path :");
  EXPECT_EQ(ctx.fields.count, 6);

  Show(SURGE_MENU_MAIN3);
  EXPECT_STREQ(ctx.screenName, "Surge Main 3/3");
  // Looks at the drawn screen and not at the fields, as this heading is part of the screen text
  // and belongs to no field.
  EXPECT_EQ(ModeScreenDrawn(ctx)[2].substr(0, 8), " TRIGGER");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Trigger Mode :", "Syncro :", "Syncro Deg:"}));

  Show(SURGE_MENU_RAMP);
  // Without a ramp only the ramp kind can be chosen; the other fields appear once a kind is set.
  EXPECT_EQ(ctx.fields.count, 1);
  Set(SURGE_RAMP_KIND, "Polarity");
  Show(SURGE_MENU_RAMP);
  // A polarity ramp has no start, stop or step to enter. It uses the ordinary polarity parameter,
  // 303, as its starting value and the pulse count, 328.
  EXPECT_EQ(Ids(), (std::vector<int>{324, 303, 328}));
  // The blanks inside these lines are the places where the field values are drawn, so their width
  // matters as much as the words.
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 starting with polarity               ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   changing pol after every     pulses  ");
  Set(SURGE_RAMP_KIND, "Synchro Deg");
  Show(SURGE_MENU_RAMP);
  EXPECT_EQ(ctx.fields.count, 5);
  // The menu is the same for angle and peak ramps; the unit differs because the ramp ids lead to
  // the other variant of the records.
  EXPECT_EQ(ctx.fields.fields[1].variable->unit, UNIT_DEGREE);
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 from         to                      ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   step         after every     pulses  ");
  EXPECT_STREQ(ctx.fields.fields[3].help, "- Ramp step value                        ");
  Set(SURGE_RAMP_KIND, "V-Peak");
  Show(SURGE_MENU_RAMP);
  EXPECT_EQ(ctx.fields.fields[1].variable->unit, UNIT_V);

  // Menu 308 follows the repetition: refused at 3 s for 1500 V, ready at 4 s.
  Set(SURGE_RAMP_KIND, "No Ramp");
  Set(SURGE_PEAK, "1500");
  VariableSetIntValue(V(SURGE_REPETITION), 3);
  Show(SURGE_MENU_REPETITION);
  // 1500 V needs 4 s while 3 s is set. The message therefore gives the highest peak for 3 s, 1000
  // V, and the shortest interval for 1500 V, 4 s.
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 VPeak > 1000V or Repetition <4s");
  EXPECT_EQ(ctx.fields.fields[1].valueColumn, 15);
  VariableSetIntValue(V(SURGE_REPETITION), 4);
  // SurgeVariableModif learns from changedId which parameter was edited, so a test that sets the
  // value itself must fill this in too.
  ctx.fields.changedId = SURGE_REPETITION;
  EXPECT_EQ(SurgeVariableModif(&ctx), 1);
  Show(SURGE_MENU_REPETITION);
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 Ready to run (Repetition >= 4s)");
  // A field waveform: the limit shown as the generator voltage it stands for.
  Change(SURGE_WAVEFORM, "HX-1");
  Set(SURGE_PEAK, "1100");
  Show(SURGE_MENU_REPETITION);
  // 1100 A/m of HX-1 stands for 3055 V and needs 5 s, while 4 s is still set from above. The
  // highest peak at 4 s is 1080 A/m, shown here as 3000 V.
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 VPeak > 3000V or Repetition <5s");
  EXPECT_STREQ(ctx.fields.fields[1].name, "H-Peak    :");
  EXPECT_EQ(ctx.fields.fields[1].valueColumn, 14);
}

TEST_F(Surge, TextsOfEveryLanguage) {
  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STREQ(SurgeStringGetMS(SURGE_MS_REPETITION), "\xA9 Vmax > %dV oder Wdhlg < %ds");
  EXPECT_STREQ(SurgeStringGetHL(1), "- Impuls Spitzenspannung: 250V .. 4100V  ");
  EXPECT_STREQ(SurgeStringGetHL(6), "- Impuls Netz Synchronisation: 0\xA5 .. 359\xA5");
  EXPECT_STREQ(SurgeStringGetML3(1), " TRIGGER");
  // Languages are numbered 1 to 5; 0 and 6 lie just outside and get the English text, so a damaged
  // language setting still shows readable messages.
  for (int language : {0, 6}) {
    InitLanguage(language);
    EXPECT_STREQ(SurgeStringGetMS(SURGE_MS_NO_PATH), "\xA9 No coupling path :") << language;
  }
  EXPECT_STREQ(SurgeStringGet(5, STRING_MS), "");
  // The help lines are numbered 1 to 17, so 18 is the first id after the list.
  EXPECT_STREQ(SurgeStringGet(18, STRING_HL), "");
  EXPECT_STREQ(SurgeStringGet(1, STRING_RB), "");
  EXPECT_STREQ(SurgeStringGet(1, STRING_ML4), "");
  // Every language: help lines of 41 characters, ramp lines of 40 with blanks where the values stand,
  // and the formats of the messages with the same placeholders.
  struct Gap { int line, first, last; };
  const Gap gaps[] = {{2, 26, 30}, {3, 8, 14}, {3, 20, 26}};
  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    // The length is counted in bytes, and special characters such as the degree sign take one byte
    // each. A translation that is longer or shorter than 41 would not fit the help line exactly.
    for (int id = 1; id <= 17; ++id) EXPECT_EQ(strlen(SurgeStringGetHL(id)), 41u) << language << " " << id;
    for (const Gap& g : gaps) {
      const std::string ml5 = SurgeStringGetML5(g.line);
      ASSERT_EQ(ml5.size(), 40u) << language;
      // The values are drawn over these columns, so a longer translation that reached into them
      // would be partly covered.
      for (int column = g.first; column <= g.last; ++column) EXPECT_EQ(ml5[column - 1], ' ') << language << " " << column;
    }
    for (int line : {2, 3}) {
      const std::string ml6 = SurgeStringGetML6(line);
      ASSERT_EQ(ml6.size(), 40u) << language;
      for (int column = 29; column <= 32; ++column) EXPECT_EQ(ml6[column - 1], ' ') << language << " " << column;
      // Only the third line has a second gap, for the step value in columns 8 to 14, beside the
      // pulse count in columns 29 to 32 that both lines share.
      if (line == 3) {
        for (int column = 8; column <= 14; ++column) EXPECT_EQ(ml6[column - 1], ' ') << language << " " << column;
      }
    }
    const std::string limit = SurgeStringGetMS(SURGE_MS_REPETITION);
    // The volts must be the first placeholder and the seconds the last. The arguments are filled
    // in by position, so a translation that turned the sentence round would show the two numbers
    // exchanged.
    EXPECT_EQ(limit.find("%d"), limit.find("%dV")) << language;
    EXPECT_EQ(limit.rfind("%d"), limit.find("%ds")) << language;
    // Exactly two percent signs: one more would make the formatting read an argument that was not
    // passed.
    EXPECT_EQ(CountOf(limit, "%"), 2) << language;
    EXPECT_NE(std::string(SurgeStringGetMS(SURGE_MS_READY)).find("%ds"), std::string::npos) << language;
  }
}

// Every menu against its golden screen, in English and German.
TEST_F(Surge, GoldenScreens) {
  // The settings that change how a menu looks. The output and the ramp kind are set without the
  // rules, so the rows can be combined freely.
  struct Case { int menu; const char* waveform; const char* output; const char* ramp; };
  const Case cases[] = {
      {301, "CWG", "Impulse-Out", "No Ramp"},   {301, "HX-1", "Impulse-Out", "No Ramp"},
      {302, "CWG", "Impulse-Out", "No Ramp"},   {302, "CWG", "EUT-Power", "No Ramp"},
      {302, "CWG", "CDN-3phase", "No Ramp"},    {303, "CWG", "Impulse-Out", "No Ramp"},
      {304, "CWG", "Impulse-Out", "No Ramp"},   {304, "CWG", "Impulse-Out", "V-Peak"},
      {304, "CWG", "Impulse-Out", "Polarity"},  {304, "CWG", "Impulse-Out", "Synchro Deg"},
      {305, "CWG", "Impulse-Out", "No Ramp"},   {305, "HX-2", "Impulse-Out", "No Ramp"},
      {306, "CWG", "Impulse-Out", "No Ramp"},   {307, "CWG", "EUT-Power", "No Ramp"},
      {308, "CWG", "Impulse-Out", "No Ramp"},   {308, "HX-1", "Impulse-Out", "No Ramp"},
  };
  std::string got =
      "# Surge menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  // The output of all menus is collected into one text, so the order of languages and rows is part
  // of the golden file; a new row in the middle shifts what follows it.
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      // The defaults return for each row, so a screen does not depend on the row before it.
      SurgeInitVars();
      Change(SURGE_WAVEFORM, c.waveform);
      // Power synchronisation makes the angle visible, and it comes before the ramp kind so that
      // the angle ramp row is a valid combination.
      Change(SURGE_SYNC, "Power");
      Set(SURGE_OUTPUT, c.output);
      Set(SURGE_RAMP_KIND, c.ramp);
      // 3 s is too short for the peak of 1200 set next, so menu 308 is drawn with its refusal and
      // not with the ready message.
      VariableSetIntValue(V(SURGE_REPETITION), 3);
      Set(SURGE_PEAK, "1200");
      // A message left by an earlier row would otherwise show up on this screen.
      ctx.screen.topMessage = 0;
      Show(c.menu);
      got += "menu " + std::to_string(c.menu) + " " + c.waveform + " " + c.output + " " + c.ramp + " language " +
             std::to_string(language) + "\n";
      std::ostringstream screen;
      ModeScreenWrite(screen, ctx);
      got += screen.str();
    }
  }
  ModeGoldenCompare(got, NEB_SOURCE_DIR "/tests/unit/modes/surge_golden.txt", {"| Surge", "| Gen."}, 100);
}

TEST_F(Surge, KeysOfEachMenu) {
  struct Case { int menu; int page; int key; int menuAfter; int result; int runs; };
  // The result is 1 when the key was used, 0 when it has no effect in that menu, and 2 for a menu
  // that is not one of this mode's, such as 201. The run key starts a run from 301 and 308 but
  // only leads back to 301 from 305; in 307 it is F6 that starts one.
  const Case cases[] = {
      {301, 1, KEY_F6, 302, 1, 0}, {301, 1, KEY_F3, 301, 0, 0}, {301, 1, KEY_F4, 304, 1, 0},
      {301, 1, KEY_RUN, 301, 1, 1}, {302, 1, KEY_F6, 303, 1, 0}, {302, 1, KEY_F3, 301, 1, 0},
      {303, 1, KEY_F6, 301, 1, 0}, {303, 1, KEY_F4, 304, 1, 0}, {304, 1, KEY_F4, 304, 0, 0},
      {304, 1, KEY_F6, 301, 1, 0}, {305, 1, KEY_F1, 301, 1, 0}, {305, 1, KEY_RUN, 301, 1, 0},
      {305, 1, KEY_F6, 305, 0, 0}, {306, 1, KEY_F1, 301, 1, 0}, {306, 1, KEY_F4, 306, 0, 0},
      {307, 1, KEY_F1, 301, 1, 0}, {307, 1, KEY_F6, 307, 1, 1}, {308, 1, KEY_RUN, 308, 1, 1},
      {308, 1, KEY_F3, 308, 0, 0}, {201, 1, KEY_F1, 201, 2, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(SurgeMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  // The edits that rebuild, and the rules' message on the top line.
  struct Edit { int menu; int id; const char* value; int rebuild; int message; };
  const Edit edits[] = {
      {301, SURGE_WAVEFORM, "CWG", 1, 0},  {303, SURGE_SYNC, "Power", 1, 0},
      {302, SURGE_OUTPUT, "EUT-Power", 1, 0}, {302, SURGE_DOUBLE_PEAK, "off", 1, 0},
      {304, SURGE_RAMP_KIND, "Synchro Deg", 1, 0}, {301, SURGE_PEAK, "1100", 0, 0},
      {308, SURGE_PEAK, "1100", 1, 0},     {301, SURGE_POLARITY, "neg", 0, 0},
      {303, SURGE_SYNC, "Off", 1, TOP_NOT_IN_MODE},
  };
  // The parameters carry over from row to row. Power is set in the second row, which makes the
  // later angle ramp acceptable, and the last row takes the synchronisation away and so gets the
  // message. The peak asks for a rebuild only in menu 308, whose verdict depends on it.
  for (const Edit& e : edits) {
    ctx.menu = e.menu;
    // Cleared so that a message found after the edit was set by this row.
    ctx.screen.topMessage = 0;
    Set(e.id, e.value);
    ctx.fields.changedId = e.id;
    EXPECT_EQ(SurgeVariableModif(&ctx), e.rebuild) << e.menu << " " << e.id;
    EXPECT_EQ(ctx.screen.topMessage, e.message) << e.menu << " " << e.id;
  }
}

// ---- the run's set-up and messages, from the parameters ----

TEST_F(Surge, RunSetUpRefusesWhatCannotRun) {
  // The result is 1 when the run may start, or else the number of the menu that explains why not.
  // paths is the number of couplings collected and first is the code of the one at the start.
  struct Case { const char* name; std::function<void()> setup; int result; int paths; CouplingCode first; };
  const Case cases[] = {
      {"defaults", [] {}, 1, 1, COUPLING_IMPULSE_OUT},
      {"impulse output whatever the paths say", [] { Set(SURGE_PATH_LN, "off"); Set(316, "off"); }, 1, 1,
       COUPLING_IMPULSE_OUT},
      {"no EUT-Power path", [] {
         Set(SURGE_OUTPUT, "EUT-Power");
         for (int id : {310, 311, 312}) Set(id, "off");
       }, SURGE_MENU_NO_PATH, 0, COUPLING_NONE},
      {"two EUT-Power paths", [] { Set(SURGE_OUTPUT, "EUT-Power"); Set(SURGE_PATH_LN, "off"); }, 1, 2,
       COUPLING_L | COUPLING_PE},
      {"ten three-phase paths", [] { Set(SURGE_OUTPUT, "CDN-3phase"); }, 1, 10, 0x30},
      {"1500 V at 3 s", [] { Set(SURGE_PEAK, "1500"); VariableSetIntValue(V(SURGE_REPETITION), 3); },
       SURGE_MENU_REPETITION, 1, COUPLING_IMPULSE_OUT},
      // No path wins over the repetition.
      {"both", [] {
         Set(SURGE_PEAK, "1500");
         VariableSetIntValue(V(SURGE_REPETITION), 3);
         Set(SURGE_OUTPUT, "CDN-3phase");
         for (int id = 314; id <= 323; ++id) Set(id, "off");
       }, SURGE_MENU_NO_PATH, 0, COUPLING_NONE},
  };
  // The couplings are collected even when the repetition is refused: 1500 V at 3 s still reports
  // one path. With no path at all the count is 0 and the current path reads COUPLING_NONE.
  for (const Case& c : cases) {
    SurgeInitVars();
    c.setup();
    SurgeRunRecord run{};
    EXPECT_EQ(SurgeRunInit(&run), c.result) << c.name;
    EXPECT_EQ(run.couplings.count, c.paths) << c.name;
    EXPECT_EQ(SurgeRunPath(&run), c.first) << c.name;
  }
  // Manual trigger: 5 s between pulses whatever the repetition says, and no beep on trigger.
  SurgeInitVars();
  Set(SURGE_TRIGGER, "man");
  // 40 s is ignored while the trigger is manual. The same value takes effect once the trigger goes
  // back to auto below, which shows that the setting itself was not overwritten.
  VariableSetIntValue(V(SURGE_REPETITION), 40);
  ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_BEEP_TRIGGER), "on", 0, 0.0f));
  SurgeRunRecord run{};
  ASSERT_EQ(SurgeRunInit(&run), 1);
  EXPECT_EQ(run.repetition, 5);
  // 5 s become 500 ticks for the manual trigger. In automatic mode 40 s give 3930 and not 4000, so
  // the tick count must not be taken as 100 times the seconds in general.
  EXPECT_EQ(run.repetitionTicks, 500);
  EXPECT_EQ(run.beepTrigger, 0);
  Set(SURGE_TRIGGER, "auto");
  ASSERT_EQ(SurgeRunInit(&run), 1);
  EXPECT_EQ(run.repetitionTicks, 3930);
  // The beep setting was on all the time; it is the manual trigger that suppressed it, not the
  // setting.
  EXPECT_EQ(run.beepTrigger, 1);
}

TEST_F(Surge, ParameterMessageOfEachSetting) {
  using Values = std::vector<int32_t>;
  // path is the position in the list of couplings the run has collected, and values is the whole
  // message in the order it is sent.
  struct Case { const char* name; std::function<void()> setup; int path; Values values; };
  // The first eight values are peak in volts, polarity, coupling, repetition, pulses, trigger,
  // synchronisation and angle; then come ramp kind, start, stop, step and pulses per step. A field
  // peak is sent as volts: 360 A/m of HX-1 becomes 1000. Three-phase paths send coupling 1, the
  // same as the impulse output, because this message does not tell them apart.
  const Case cases[] = {
      {"defaults", [] {}, 0, {1000, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      // The polarity sent is the one set, read by its position in the copy's own list.
      {"negative", [] { Set(SURGE_POLARITY, "neg"); }, 0, {1000, 2, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"HX-1 360 A/m", [] { Change(SURGE_WAVEFORM, "HX-1"); Set(SURGE_PEAK, "360"); }, 0,
       {1000, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"HX-2 1100 A/m", [] { Change(SURGE_WAVEFORM, "HX-2"); Set(SURGE_PEAK, "1100"); }, 0,
       {4400, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"EUT-Power L-N", [] { Set(SURGE_OUTPUT, "EUT-Power"); }, 0, {1000, 1, 2, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"EUT-Power L-PE", [] { Set(SURGE_OUTPUT, "EUT-Power"); }, 1, {1000, 1, 3, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"EUT-Power N-PE", [] { Set(SURGE_OUTPUT, "EUT-Power"); }, 2, {1000, 1, 4, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"CDN L3-PE", [] { Set(SURGE_OUTPUT, "CDN-3phase"); }, 8, {1000, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"manual, 3 pulses", [] { Set(SURGE_TRIGGER, "man"); Set(SURGE_PULSES, "3"); }, 0,
       {1000, 1, 1, 5, 3, 2, 1, 0, 0, 0, 0, 0, 0}},
      {"power sync 45", [] { Change(SURGE_SYNC, "Power"); Set(SURGE_SYNC_ANGLE, "45"); }, 0,
       {1000, 1, 1, 5, 10, 1, 2, 45, 0, 0, 0, 0, 0}},
      {"extern sync", [] { Change(SURGE_SYNC, "Extern"); }, 0, {1000, 1, 1, 5, 10, 1, 4, 0, 0, 0, 0, 0, 0}},
      {"V-Peak ramp", [] {
         Set(SURGE_RAMP_KIND, "V-Peak");
         Set(SURGE_RAMP_STOP, "2000");
         Set(SURGE_RAMP_STEP, "300");
         Set(SURGE_RAMP_PULSES, "1");
       }, 0, {1000, 1, 1, 5, 10, 1, 1, 0, 1, 1000, 2000, 300, 1}},
      {"V-Peak ramp that does not move", [] {
         Set(SURGE_PEAK, "1200");
         Set(SURGE_RAMP_KIND, "V-Peak");
         Set(SURGE_RAMP_STOP, "1000");
       }, 0, {1200, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"polarity ramp", [] { Set(SURGE_POLARITY, "neg"); Set(SURGE_RAMP_KIND, "Polarity"); }, 0,
       {1000, 2, 1, 5, 10, 1, 1, 0, 2, 2, 2000, 100, 5}},
      {"angle ramp", [] { Change(SURGE_SYNC, "Power"); Change(SURGE_RAMP_KIND, "Synchro Deg"); }, 0,
       {1000, 1, 1, 5, 10, 1, 2, 0, 3, 0, 360, 90, 5}},
  };
  // A V-Peak ramp whose start and stop are both 1000 is sent as no ramp, and the peak is then the
  // setting of 1200. A polarity ramp sends its starting polarity as the start, and 2000 and 100
  // are just the unused peak values. An angle ramp replaces the angle of 90 with its start, 0.
  for (const Case& c : cases) {
    SurgeInitVars();
    c.setup();
    SurgeRunRecord run{};
    ASSERT_EQ(SurgeRunInit(&run), 1) << c.name;
    // Set after the set-up, to pick the coupling the message is built for without running the
    // paths before it.
    run.couplings.position = c.path;
    SurgeSendRecord m{};
    ASSERT_EQ(SurgeRunParameterMessage(&run, &m), 1);
    EXPECT_EQ(m.command, 'V');
    EXPECT_EQ(Values(m.values, m.values + SURGE_SEND_VALUES), c.values) << c.name;
  }
}

TEST_F(Surge, SynchronisationMessageAndCouplingPairs) {
  // The six values are the angle, a flag for the angle ramp, its start, stop and step, and the
  // number of seconds spent on one step.
  struct Case { const char* sync; const char* ramp; int repetition, n; int sent; char source; std::vector<int32_t> values; };
  const Case cases[] = {
      {"Power", "Synchro Deg", 5, 5, 1, '1', {0, 1, 0, 360, 90, 25}},
      {"Power", "Synchro Deg", 99, 99, 1, '1', {0, 1, 0, 360, 90, 999}},
      {"Power", "No Ramp", 5, 5, 1, '1', {90, 0, 0, 0, 0, 0}},
      {"Extern", "No Ramp", 5, 5, 1, '3', {0, 0, 0, 0, 0, 0}},
      {"Output", "Synchro Deg", 5, 5, 0, 0, {0, 0, 0, 0, 0, 0}},
      {"Off", "No Ramp", 5, 5, 0, 0, {0, 0, 0, 0, 0, 0}},
  };
  // The last value is repetition times pulses per step: 5 * 5 = 25, while 99 * 99 = 9801 is
  // limited to 999. Output synchronisation sends nothing here even with an angle ramp, and neither
  // does Off.
  for (const Case& c : cases) {
    SurgeInitVars();
    Change(SURGE_SYNC, c.sync);
    Change(SURGE_RAMP_KIND, c.ramp);
    VariableSetIntValue(V(SURGE_REPETITION), c.repetition);
    VariableSetIntValue(V(SURGE_RAMP_PULSES), c.n);
    SurgeRunRecord run{};
    ASSERT_EQ(SurgeRunInit(&run), 1) << c.sync;
    BasisSendRecord m{};
    EXPECT_EQ(SurgeRunSyncMessage(&run, &m), c.sent) << c.sync << " " << c.ramp;
    // Without a message there is nothing to compare; the record was not filled for sending.
    if (!c.sent) continue;
    EXPECT_EQ(m.command, '1');
    EXPECT_EQ(m.chars[0], c.source);
    EXPECT_EQ(std::vector<int32_t>(m.values, m.values + 6), c.values) << c.sync << " " << c.ramp;
  }
  // A pair code has two bits set. The lower one, counted from 0x10, gives the low half of the
  // byte, and the higher one, counted from 0x20, gives the high half. So 0xA0 is 0x20 with 0x80
  // and becomes 0x42. Codes that are not a pair of two conductors, such as 0x70 or the impulse
  // output, give 0.
  const struct { CouplingCode code; int pair; } pairs[] = {
      {0x30, 0x11}, {0x50, 0x21}, {0x60, 0x22}, {0x90, 0x41}, {0xA0, 0x42}, {0xC0, 0x44},
      {0x110, 0x81}, {0x120, 0x82}, {0x140, 0x84}, {0x180, 0x88}, {COUPLING_IMPULSE_OUT, 0}, {0x70, 0},
  };
  for (const auto& p : pairs) EXPECT_EQ(SurgeRunPairByte(p.code), p.pair) << std::hex << p.code;
}

TEST_F(Surge, RampStepsOfAPath) {
  // values holds whichever quantity the ramp moves, for pulses 1 to 5. An empty arrows text means
  // the row does not check the arrows.
  struct Case { const char* name; std::function<void()> setup; std::vector<int32_t> values; std::string arrows; };
  // Makes the set-up for a peak ramp in steps of 300 with one pulse for each step. The inner
  // function copies its arguments because it is called later, after this call has returned.
  const auto peakRamp = [](const char* polarity, const char* start, const char* stop) {
    return [=] {
      Set(SURGE_POLARITY, polarity);
      Set(SURGE_RAMP_KIND, "V-Peak");
      Set(SURGE_RAMP_START, start);
      Set(SURGE_RAMP_STOP, stop);
      Set(SURGE_RAMP_STEP, "300");
      Set(SURGE_RAMP_PULSES, "1");
    };
  };
  const Case cases[] = {
      {"rising peak", peakRamp("pos", "1000", "2000"), {1000, 1300, 1600, 1900, 2000}, "  \xA6\xA6\xA6 "},
      {"rising peak, negative", peakRamp("neg", "1000", "2000"), {1000, 1300, 1600, 1900, 2000}, "  \xA7\xA7\xA7 "},
      {"falling peak", peakRamp("pos", "2000", "1000"), {2000, 1700, 1400, 1100, 1000}, "  \xA7\xA7\xA7 "},
      {"polarity every 2", [] { Set(SURGE_RAMP_KIND, "Polarity"); Set(SURGE_RAMP_PULSES, "2"); },
       {1, 1, 2, 2, 1}, ""},
      {"angle", [] {
         Change(SURGE_SYNC, "Power");
         Change(SURGE_RAMP_KIND, "Synchro Deg");
         Set(SURGE_RAMP_STEP, "150");
         Set(SURGE_RAMP_PULSES, "1");
       }, {0, 150, 300, 360, 360}, ""},
  };
  // The last step is shortened to end on the stop value: 1900 + 300 would be 2200 and becomes
  // 2000, and falling, 1100 - 300 becomes 1000. An angle of 360 then stays there for further
  // pulses. A polarity ramp with 2 pulses for each step gives 1, 1, 2, 2, 1.
  for (const Case& c : cases) {
    SurgeInitVars();
    c.setup();
    SurgeRunRecord run{};
    ASSERT_EQ(SurgeRunInit(&run), 1) << c.name;
    std::vector<int32_t> got;
    // The text begins with one blank, and five pulses add five more characters. The first pulse
    // and the one that reaches the stop value show no arrow. With negative polarity a rising
    // amount gets the other arrow, as the signed voltage goes down, while the values themselves
    // stay without sign.
    std::string arrows = " ";
    // The increment reads the pulse number from the run record, so the record's own field serves
    // as the loop counter.
    for (run.pulse = 1; run.pulse <= 5; ++run.pulse) {
      SurgeRunRampIncrement(&run);
      got.push_back(run.ramp.kind == RAMP_POLARITY ? run.polarity : run.ramp.kind == RAMP_SYNCHRO_ANGLE ? run.angle
                                                                                                          : run.peak);
      arrows += run.peakArrow;
    }
    EXPECT_EQ(got, c.values) << c.name;
    if (!c.arrows.empty()) {
      EXPECT_EQ(arrows, c.arrows) << c.name;
    }
  }
  // A path starts again at the ramp start.
  SurgeInitVars();
  peakRamp("pos", "1000", "2000")();
  SurgeRunRecord run{};
  ASSERT_EQ(SurgeRunInit(&run), 1);
  // Go into the ramp first, so that the return to 1000 at pulse 1 is a real reset and not just the
  // state after the set-up.
  run.pulse = 3;
  SurgeRunRampIncrement(&run);
  run.pulse = 1;
  SurgeRunRampIncrement(&run);
  EXPECT_EQ(run.peak, 1000);
}

TEST_F(Surge, MeasurementAgainstTheEutLimitsInVolts) {
  // Measured volts and amperes, the four limits, then the expected end code and the values kept. A
  // code of 0 means that no limit was crossed.
  struct Case { const char* waveform; const char* polarity; int32_t volts, amperes; int32_t vMax, vMin, iMax, iMin;
                int32_t code, peak, current; };
  const Case cases[] = {
      {"CWG", "neg", 1980, 35, 9000, 0, 9000, 0, 0, -1980, -35},
      {"CWG", "pos", -9500, 100, 9000, 0, 9000, 0, 0, 9000, 100},
      {"CWG", "neg", -9500, -100, 9000, 0, 9000, 0, 0, -9000, -100},
      // The first limit crossed decides.
      {"CWG", "pos", 2000, 10, 1500, 0, 9000, 50, SURGE_END_PEAK_HIGH, 2000, 10},
      {"CWG", "pos", 200, 10, 9000, 250, 9000, 50, SURGE_END_PEAK_LOW, 200, 10},
      {"CWG", "pos", 1000, 600, 9000, 0, 500, 0, SURGE_END_CURRENT_HIGH, 1000, 600},
      {"CWG", "pos", 1000, 10, 9000, 0, 500, 50, SURGE_END_CURRENT_LOW, 1000, 10},
      // A field waveform: the peak compared as the generator's volts, kept as the field it gives.
      {"HX-1", "pos", 2000, 10, 2500, 0, 9000, 0, 0, 720, 10},
      {"HX-1", "pos", 2000, 10, 1000, 0, 9000, 0, SURGE_END_PEAK_HIGH, 720, 10},
      {"HX-2", "neg", 2000, 10, 9000, 2100, 9000, 0, SURGE_END_PEAK_LOW, -500, -10},
  };
  // The sign of the measurement is dropped and that of the set polarity used: -9500 V with pos is
  // kept as 9000. The amount is cut to 9000 before the limits are checked, so it does not exceed a
  // limit of 9000.
  for (const Case& c : cases) {
    SurgeInitVars();
    Change(SURGE_WAVEFORM, c.waveform);
    Set(SURGE_POLARITY, c.polarity);
    SurgeRunRecord run{};
    ASSERT_EQ(SurgeRunInit(&run), 1);
    // The limits go in after the set-up, so these numbers and not the general settings decide.
    run.voltageMax = c.vMax;
    run.voltageMin = c.vMin;
    run.currentMax = c.iMax;
    run.currentMin = c.iMin;
    // The peak is checked before the current, and the upper limit before the lower. For HX-1 the
    // limits apply to volts: 2000 V crosses a limit of 1000 although the field kept is only 720.
    EXPECT_EQ(SurgeRunTakeMeasurement(&run, c.volts, c.amperes), c.code) << c.waveform << " " << c.volts;
    EXPECT_EQ(run.measuredPeak, c.peak) << c.waveform << " " << c.volts;
    EXPECT_EQ(run.measuredCurrent, c.current) << c.waveform << " " << c.volts;
    int32_t peak = 0, current = 0;
    // The same measurement must also reach the words of the last pulse, with the same sign and
    // unit, since remote queries read them there.
    SurgeGetPeak(&peak, &current);
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(current, c.current);
  }
}

TEST_F(Surge, ResultBlockKeepsTheFirstEndingButEachEutFailure) {
  SurgeRunRecord run{};
  ASSERT_EQ(SurgeRunInit(&run), 1);
  // An ending offered to the result block: whether it was written, and which code and pulse the
  // block holds afterwards.
  struct Step { int32_t endCode; int pulse; int written; int32_t kept; int keptPulse; };
  const Step steps[] = {
      {RUN_END_COMPLETED, 2, 1, RUN_END_COMPLETED, 2},
      {SURGE_END_PEAK_HIGH, 3, 1, SURGE_END_PEAK_HIGH, 3},
      {RUN_END_EUT_FAILED_INPUT, 4, 1, RUN_END_EUT_FAILED_INPUT, 4},
      {RUN_END_ABORTED, 5, 0, RUN_END_EUT_FAILED_INPUT, 4},
  };
  // All steps use the same run record, so each one meets what the step before left. A limit or EUT
  // failure replaces the ending that is stored, while the abort at pulse 5 is dropped and the
  // failure from pulse 4 stays.
  for (const Step& s : steps) {
    run.endCode = s.endCode;
    run.pulse = s.pulse;
    EXPECT_EQ(SurgeRunCopyResult(&run), s.written) << std::hex << s.endCode;
    EXPECT_EQ(run.result[RESULT_END], s.kept);
    EXPECT_EQ(run.result[RESULT_PULSE], s.keptPulse);
  }
  // A new record has an empty block, so the first ending is taken whatever its code. The abort
  // after it is not a failure of the EUT and leaves 0x12FF in place.
  SurgeRunRecord other{};
  ASSERT_EQ(SurgeRunInit(&other), 1);
  other.endCode = 0x12FF;
  EXPECT_EQ(SurgeRunCopyResult(&other), 1);
  other.endCode = RUN_END_ABORTED;
  EXPECT_EQ(SurgeRunCopyResult(&other), 0);
  EXPECT_EQ(other.result[RESULT_END], 0x12FF);

  const struct { int32_t reason, high; } reasons[] = {{1, 0x0B}, {2, 0x01}, {3, 0x12}, {4, 0x02}, {5, 0x04},
                                                       {6, 0x04}, {7, 0x15}, {8, 0x14}, {9, 0x04}, {10, 0x07},
                                                       {11, 0x04}, {12, 0x13}, {13, 0x10}, {0, 0x10}};
  // Several reasons share one code, so the reason cannot be worked back from it: 5, 6, 9 and 11
  // all give 0x04. Reason 0 gives 0x10, the same as 13.
  for (const auto& r : reasons) EXPECT_EQ(SurgeRunErrorReason(r.reason), r.high) << r.reason;
}

TEST_F(Surge, ProtocolRowsWriteNothingWhileProtocolsAreOff) {
  // Turned off explicitly, so the test does not depend on the default of the general setting.
  ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_PROTOCOLS_ON), "no", 0, 0.0f));
  SurgeRunRecord run{};
  ASSERT_EQ(SurgeRunInit(&run), 1);
  EXPECT_EQ(SurgeRunLogParameters(&run), 0);
  EXPECT_EQ(SurgeRunLogTopTab(), 0);
  EXPECT_EQ(SurgeRunLogCouplingLine(&run), 0);
  // The mark is cleared only by a row that is really written. Were it cleared here, a mark set
  // while nothing is logged would be lost without a trace.
  run.mark = 1;
  EXPECT_EQ(SurgeRunLogValueLine(&run), 0);
  EXPECT_EQ(run.mark, 1) << "the mark waits for a row that is written";
  EXPECT_EQ(SurgeRunLogModifyPeak(&run), 0);
  EXPECT_EQ(SurgeRunLogModifyPolarity(&run), 0);
  EXPECT_EQ(SurgeRunLogModifyCoupling(&run), 0);
  // The return values alone could hide a file that was created and left empty, so the test also
  // checks that no protocol file exists below the test's home.
  EXPECT_EQ(access((home + "/ext/www/protocols/last_protocol.html").c_str(), F_OK), -1);
}

}  // namespace
