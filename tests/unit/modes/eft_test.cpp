// The EFT/burst mode's own tables and rules on the shared mode pieces: the spike-rate limit, the rules
// after a change with the module's peak limit, the remote map, the settings file and setup lines, the
// menus (golden screens in English and German, with the quoted texts checked directly) and their keys.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "modes/impulse/eft/eft.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Counts calls of the run hook. It is reset in SetUp and again before each key case, so a case
// sees its own starts alone.
int RUNS = 0;
// Stands in for the real run call. Its return of 1 matches the result the key table expects for
// the keys that start a run.
int FakeRun(ControllerContext*) { ++RUNS; return 1; }

// Gives each test fresh EFT records, language 1, an emptied slave table and a cleared controller
// context. MENU_CALLS and SlavesInternValues are globals outside the fixture, so TearDown has to
// put them back or later tests would inherit them.
class Eft : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    // The hooks are copied before run is replaced; the other way round, TearDown would restore the
    // fake.
    saved = MENU_CALLS;
    MENU_CALLS.run = FakeRun;
    RUNS = 0;
    Module("");
    GeneralInitVars();
    EftInitVars();
    InitLanguage(1);
    ctx = ControllerContext{};
    ctx.testMode = 1;
  }
  void TearDown() override {
    MENU_CALLS = saved;
    SlavesInternValues = SlavesIntern{};
    CoreRoot::TearDown();
  }
  // Clears the whole slave table before writing the info text, so each call replaces the module
  // plugged before. Records already set up are not touched here: a test calls EftApplyPeakLimit or
  // draws a menu to see the new limit.
  static void Module(const char* info) {
    SlavesInternValues = SlavesIntern{};
    CopyText(SlavesGetSlave(SLAVE_EFT)->info, info);
  }
  static Variable* V(int id) { return EftGetVariable(id); }
  // Sets a value from its text, as a user would enter it, and leaves the rules after a change to
  // an explicit EftTestVariable call. ASSERT_TRUE returns from this helper only, so a refused
  // value is reported but the test runs on. For the ramp, set EFT_RAMP_KIND first: it decides
  // which pair EFT_RAMP_START and EFT_RAMP_STOP reach.
  static void Set(int id, const char* text) { ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text; }
  // Draws the menu into ctx. Screen, Labels and the direct field checks read that result, so a
  // value changed afterwards shows only after another Show.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  std::vector<std::string> Screen() const { return ModeScreenDrawn(ctx); }
  std::vector<std::string> Labels() const { return ModeFieldLabels(ctx); }
  MenuCalls saved{};
  ControllerContext ctx{};
};

TEST_F(Eft, SpikeRateAndItsMaxima) {
  // First row: 5 kHz for 15 ms gives 75 spikes, and one burst per 300 ms makes 250 spikes/s. The
  // limit falls by 7 spikes/s for every 3 V, from 9750 at 250 V to 1000 at 4000 V. Frequencies are
  // held in 0.1 kHz and bursts in microseconds, so the maxima 200 and 60000 mean 20 kHz and 60 ms.
  // The maxima are not clamped to a usable range: the third row gets a negative peak, the second a
  // burst longer than its repetition.
  struct Case { int peak, rep; const char* freq; const char* burst; int rate, limit, maxPeak, maxFreq, maxBurst, within; };
  const Case cases[] = {
      {4000, 300, "5", "15", 250, 1000, 4322, 200, 60000, 1},
      {250, 300, "5", "15", 250, 9750, 4322, 1950, 585000, 1},
      {4000, 10, "1000", "30", 3000000, 1000, -1281285, 3, 10, 0},
      {2000, 100, "100", "1", 1000, 5667, 4001, 5667, 5667, 1},
  };
  for (const Case& c : cases) {
    VariableSetIntValue(V(EFT_PEAK), c.peak);
    VariableSetIntValue(V(EFT_REPETITION), c.rep);
    Set(EFT_SPIKE_FREQ, c.freq);
    Set(EFT_BURST, c.burst);
    // The last three start as the current settings and come back as the maxima, each being the
    // most that setting could be with the others unchanged.
    int32_t rate = 0, limit = 0, peak = c.peak, freq = V(EFT_SPIKE_FREQ)->intValue, burst = V(EFT_BURST)->intValue;
    EXPECT_EQ(EftGetSpikeRate(&rate, &limit, &peak, &freq, &burst), c.within) << c.peak;
    EXPECT_EQ(rate, c.rate) << c.peak;
    EXPECT_EQ(limit, c.limit) << c.peak;
    EXPECT_EQ(peak, c.maxPeak) << c.peak;
    EXPECT_EQ(freq, c.maxFreq) << c.peak;
    EXPECT_EQ(burst, c.maxBurst) << c.peak;
  }
  // The ramp kind replaces inputs: a Spike Freq ramp takes the larger frequency and its burst.
  Set(EFT_RAMP_KIND, "Spike Freq");
  // 20 kHz is stored as 200, and 10 spikes at that rate last 500 microseconds, the expected return
  // value.
  Set(EFT_RAMP_STOP, "20");
  int32_t burst = 0, freq = 0;
  EXPECT_EQ(EftGetSpikeFreqRampSettingMaximums(&burst, &freq), 10 * 10000 / 200);  // spikes x 10000 / frequency
  EXPECT_EQ(freq, 200);
  Set(EFT_RAMP_KIND, "Burst Dur.");
  // The start of 25 ms lies above the default stop of 20 ms, so this shows that the larger end
  // counts, not the stop.
  Set(EFT_RAMP_START, "25");
  EXPECT_EQ(EftGetBurstDurRampSettingMaximums(nullptr), 25000);
}

TEST_F(Eft, RulesAndThePeakLimitOfTheModule) {
  Set(EFT_TRIGGER, "man");
  EftTestVariable(EFT_TRIGGER);
  EXPECT_EQ(V(EFT_REPETITION)->visible, 0);
  EXPECT_EQ(V(EFT_TEST_TIME)->visible, 0);
  EXPECT_EQ(V(EFT_REPETITION)->intValue, 300);  // hidden, kept
  Set(EFT_SYNC, "power");
  EftTestVariable(EFT_SYNC);
  EXPECT_EQ(V(EFT_SYNC_ANGLE)->visible, 1);
  // A ramp over the sync angle is accepted while sync is on power. Switching sync off below takes
  // the angle away, and the rule then drops the ramp to No Ramp.
  Set(EFT_RAMP_KIND, "Synchro Deg");
  EXPECT_EQ(EftTestVariable(EFT_RAMP_KIND), 1);
  EXPECT_STREQ(V(EFT_RAMP_KIND)->text, "Synchro Deg");
  Set(EFT_SYNC, "off");
  EftTestVariable(EFT_SYNC);
  EXPECT_STREQ(V(EFT_RAMP_KIND)->text, "No Ramp");
  EXPECT_EQ(V(EFT_SYNC_ANGLE)->visible, 0);

  // A value saved with the extended model is lowered once a standard module is plugged; the V-Peak ramp
  // pair is limited whatever ramp kind is current.
  Module("EXT-NEB7200 F5 5kV");
  // Raises the peak maximum to that of the plugged module; without this step the 5000 V below
  // would not fit the standard 4400 V range.
  EftApplyPeakLimit();
  Set(EFT_PEAK, "5000");
  EXPECT_EQ(V(EFT_PEAK)->intValue, 5000);
  Set(EFT_RAMP_KIND, "V-Peak");
  Set(EFT_RAMP_STOP, "5100");
  // Moves away from V-Peak before the module changes, so the stop of 5100 V is lowered while its
  // pair is not the current one. Selecting V-Peak again makes the lowered value visible.
  Set(EFT_RAMP_KIND, "Spike Freq");
  Module("EXT-NEB7200 F4");
  EftApplyPeakLimit();
  EXPECT_EQ(V(EFT_PEAK)->intValue, 4400);
  EXPECT_STREQ(V(EFT_PEAK)->text, "4400");
  Set(EFT_RAMP_KIND, "V-Peak");
  EXPECT_EQ(V(EFT_RAMP_STOP)->intValue, 4400);
}

TEST_F(Eft, RemoteMap) {
  struct Case { const char* setOutput; int32_t code; const char* argument; int id; const char* rewritten; };
  const Case cases[] = {
      {"CDN-3phase", 0x9305, "on", EFT_PATH3_L2, "on"},  // CLN binds L2 of the three-phase network
      {"CDN-3phase", 0x9302, "on", EFT_PATH3_L1, "on"},
      {"CDN-3phase", 0x9308, "on", EFT_PATH3_ALL, "on"},
      {"EUT-Power", 0x9305, "on", 115, "on"},
      {"Impulse-Out", 0x9301, "ON", EFT_OUTPUT, "Impulse-Out"},
      {"Impulse-Out", 0x9301, "off", EFT_OUTPUT, "EUT-Power"},
      {"Impulse-Out", 0x9309, "on", EFT_OUTPUT, "CDN-3phase"},
      {"Impulse-Out", 0x9309, "Off", EFT_OUTPUT, "Impulse-Out"},
      {"Impulse-Out", 0x9218, "s", EFT_RAMP_KIND, "Synchro Deg"},
      {"Impulse-Out", 0x9218, "Sync", EFT_RAMP_KIND, "Sync"},
      {"Impulse-Out", 0x921B, "?", EFT_SPIKES, "?"},
  };
  for (const Case& c : cases) {
    // The output comes first because it takes part in the mapping: code 0x9305 reaches
    // EFT_PATH3_L2 with CDN-3phase but record 115 with EUT-Power. On and off are matched in either
    // case and rewritten to an output name for 0x9301 and 0x9309, while a query passes through
    // unchanged.
    Set(EFT_OUTPUT, c.setOutput);
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, c.argument);
    ASSERT_EQ(EftRemote(&r), 1) << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << c.code;
    EXPECT_STREQ(r.argument, c.rewritten) << c.code;
  }
  RemoteRequest other{};
  other.code = 0x9204;  // NBR: not an EFT parameter
  EXPECT_EQ(EftRemote(&other), 0);
  EXPECT_EQ(other.record, nullptr);
}

TEST_F(Eft, SettingsFileAndSetupLines) {
  Set(EFT_PEAK, "2500");
  Set(EFT_POLARITY, "neg");
  Set(EFT_OUTPUT, "CDN-3phase");
  Set(EFT_RAMP_KIND, "Spike Freq");
  Set(EFT_RAMP_START, "12.5");
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(ModeSettingsWrite(&EFT_MODE), 1);
  const std::string file = ReadText(home + "/var/eft");
  EXPECT_EQ(CountOf(file, "\n"), 30);
  // rfind with position 0 is a starts-with test: it looks at the beginning of the text only.
  EXPECT_EQ(file.rfind("101 49 1 250 4400 4 2500\n", 0), 0u) << file;
  // Puts the defaults back, so the values checked after the read can only have come from the file.
  EftInitVars();
  ASSERT_EQ(ModeSettingsRead(&EFT_MODE), 1);
  EXPECT_STREQ(V(EFT_PEAK)->text, "2500");
  EXPECT_STREQ(V(EFT_POLARITY)->text, "neg");
  EXPECT_STREQ(V(EFT_RAMP_KIND)->text, "Spike Freq");
  EXPECT_STREQ(V(EFT_RAMP_START)->text, "12.5");
  // Only the pair of the saved kind is saved: the others start from their defaults.
  Set(EFT_RAMP_KIND, "Burst Dur.");
  EXPECT_STREQ(V(EFT_RAMP_START)->text, "15.000");

  char lines[4000] = "";
  ASSERT_EQ(RecordsSetupLines(EftGetVariable, EFT_PEAK, lines, sizeof lines), 1);
  const std::string text = lines;
  EXPECT_EQ(CountOf(text, "\n"), 30);
  EXPECT_EQ(text.rfind("VNOM 2500\nPOL neg\nTTM 60\nESF 5.0\nEBD 15.000\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nRAK Burst Dur.\nRAST 15.000\nRASP 20.000\nRATM 20\nSPB 10\n"), std::string::npos) << text;
  // With 20 bytes the first two lines take 18, and the third no longer fits. The call then returns
  // 0 instead of reporting a shortened list as success.
  EXPECT_EQ(RecordsSetupLines(EftGetVariable, EFT_PEAK, lines, 20), 0);
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(Eft, MenusShowTheirQuotedTexts) {
  Module("EXT-NEB7200 F5 5kV");
  Show(EFT_MENU_MAIN1);
  EXPECT_STREQ(ctx.screenName, "EFT Main 1/3");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V-peak    :", "Polarity  :", "Test-time :", "Spike Freq:", "Burst Dur.:",
                                                "Syncro Deg:", "Repetition:"}));
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Peak-voltage: 250V .. 5100V            ");
  EXPECT_EQ(ctx.fields.fields[0].variable->max, 5100);
  EXPECT_STREQ(ctx.fields.fields[5].help, "- Burst power synchronisation: 0\xA5 .. 359\xA5");
  Module("");
  Show(EFT_MENU_MAIN1);
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Peak-voltage: 250V .. 4400V            ");
  // Help lines have a fixed width of 41 bytes. Special characters are single bytes in the panel's
  // code, so strlen counts columns.
  for (int id = 1; id <= 18; ++id) EXPECT_EQ(strlen(EftStringGetHL(id)), 41u) << id;

  Set(EFT_OUTPUT, "Impulse-Out");
  Show(EFT_MENU_MAIN2);
  EXPECT_EQ(ctx.fields.count, 1);
  Set(EFT_OUTPUT, "CDN-3phase");
  Show(EFT_MENU_MAIN2);
  // A hex escape in C++ swallows every hex digit after it. These labels go on with L, N or P,
  // which end it; one starting with A to F would need a split literal.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Coupling EFT to Port:", "\xA9L1", "\xA9L2", "\xA9L3", "\xA9N", "\xA9PE",
                                                "\xA9N+PE", "\xA9L+N+PE"}));
  EXPECT_EQ(ctx.fields.fields[7].variable->id, EFT_PATH3_ALL);
  Show(EFT_MENU_MAIN3);
  EXPECT_EQ(Screen()[2].substr(0, 8), " TRIGGER");
  Set(EFT_RAMP_KIND, "Spike Freq");
  Show(EFT_MENU_RAMP);
  EXPECT_EQ(ctx.fields.count, 5);
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 from          up to          in      ");
  EXPECT_EQ(ctx.fields.fields[1].width, 5);
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Number of spikes per burst             ");

  // Menu 108 at the limit and above it; menu 112 with two decimals.
  Set(EFT_RAMP_KIND, "No Ramp");
  Set(EFT_PEAK, "4000");
  Set(EFT_SPIKE_FREQ, "100");
  // 100 kHz for 3 ms is 300 spikes, and per 300 ms that makes 1000 spikes/s, exactly the limit at
  // 4000 V. Equal still counts as ready; 3.01 ms gives 1003 and tips the same menu over.
  Set(EFT_BURST, "3");
  Set(EFT_REPETITION, "300");
  Show(EFT_MENU_SPIKE_RATE);
  EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 Ready to run");
  EXPECT_STREQ(ctx.fields.fields[0].help, "(1000 <= 1000 Sp/s)");
  Set(EFT_BURST, "3.01");
  Show(EFT_MENU_SPIKE_RATE);
  EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 Spike rate:");
  EXPECT_STREQ(ctx.fields.fields[0].help, "1003 > 1000 Sp/s");
  // The menu only words the message and does not compare: it appears although 15.05 ms is well
  // below the repetition of 300 ms.
  Set(EFT_BURST, "15.05");
  Show(EFT_MENU_MAX_BURST);
  EXPECT_STREQ(ctx.fields.fields[1].help, "15.05ms > Repetition");
  Set(EFT_OUTPUT, "Impulse-Out");
  Show(EFT_MENU_NO_PATH);
  EXPECT_EQ(ctx.fields.count, 2);
  EXPECT_STREQ(ctx.fields.fields[1].help, "\xA9 No coupling path defined");
  EXPECT_EQ(ctx.fields.fields[0].nameLine, 4);
  // Walks the menus by number, so the ids between these two must stay consecutive and keep the
  // same title.
  for (int menu = EFT_MENU_RAMP_ORDER; menu <= EFT_MENU_MAX_BURST; ++menu) {
    Show(menu);
    EXPECT_STREQ(ctx.screenName, "Gen. not ready") << menu;
  }

  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STREQ(EftStringGetMS(4), "\xA9 Betriebsbereit");
  EXPECT_STREQ(EftStringGetML5(2), " \xA9  von          bis            in      ");
  EXPECT_STREQ(EftStringGetML3(1), " TRIGGER");
  // An unknown id or a string kind without an EFT text yields an empty string, not a null pointer.
  EXPECT_STREQ(EftStringGet(99, STRING_HL), "");
  EXPECT_STREQ(EftStringGet(1, STRING_B), "");
  for (int language = 1; language <= 5; ++language) {
    InitLanguage(language);
    for (int id = 1; id <= 18; ++id) EXPECT_EQ(strlen(EftStringGetHL(id)), 41u) << language << " " << id;
    const std::string ramp = EftStringGetML5(2);
    EXPECT_EQ(ramp.size(), 40u) << language;
    // Columns count from 1. These must stay blank in every language because the ramp values are
    // drawn there: 9 to 13 is the five-wide start field. A longer translation would run into the
    // numbers.
    for (int column : {9, 10, 11, 12, 13, 24, 25, 26, 27, 28, 36, 37}) EXPECT_EQ(ramp[column - 1], ' ') << language;
  }
}

// Every menu against its golden screen, in English and German (NEB_UPDATE_GOLDEN=1 writes the file).
TEST_F(Eft, GoldenScreens) {
  struct Case { int menu; const char* output; const char* ramp; };
  const Case cases[] = {
      {101, "Impulse-Out", "No Ramp"}, {102, "EUT-Power", "No Ramp"}, {102, "CDN-3phase", "No Ramp"},
      {103, "Impulse-Out", "No Ramp"}, {104, "Impulse-Out", "No Ramp"}, {104, "Impulse-Out", "Spike Freq"},
      {104, "Impulse-Out", "V-Peak"},  {105, "Impulse-Out", "No Ramp"}, {106, "Impulse-Out", "No Ramp"},
      {107, "Impulse-Out", "V-Peak"},  {108, "Impulse-Out", "Burst Dur."}, {109, "EUT-Power", "No Ramp"},
      {110, "Impulse-Out", "No Ramp"}, {111, "Impulse-Out", "No Ramp"}, {112, "Impulse-Out", "Spike Freq"},
  };
  std::ostringstream got;
  got << "# EFT menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      // Starts every screen from the defaults, so the output and ramp of one case cannot leak into
      // the next golden screen.
      EftInitVars();
      Set(EFT_OUTPUT, c.output);
      Set(EFT_RAMP_KIND, c.ramp);
      ctx.screen.topMessage = 0;
      Show(c.menu);
      got << "menu " << c.menu << " " << c.output << " " << c.ramp << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/eft_golden.txt", {"| EFT", "| Gen."}, 100);
}

TEST_F(Eft, KeysOfEachMenu) {
  // Result 1 means the key was handled, 0 that it does nothing on this menu, and 2 that the menu
  // is not one of EFT's, as with 201. F6 cycles 101, 102, 103 and back to 101. RUN on 105 only
  // returns to 101, whereas on 108 and 112 it starts the run and the menu stays.
  struct Case { int menu; int page; int key; int menuAfter; int result; int runs; };
  const Case cases[] = {
      {101, 1, KEY_F6, 102, 1, 0}, {101, 1, KEY_F3, 101, 0, 0}, {101, 1, KEY_F4, 104, 1, 0},
      {101, 1, KEY_RUN, 101, 1, 1}, {102, 1, KEY_F6, 103, 1, 0}, {102, 1, KEY_F3, 101, 1, 0},
      {103, 1, KEY_F6, 101, 1, 0}, {103, 1, KEY_F4, 104, 1, 0}, {104, 1, KEY_F4, 104, 0, 0},
      {104, 1, KEY_F6, 101, 1, 0}, {104, 1, KEY_F3, 101, 1, 0}, {101, 1, KEY_F5, 101, 1, 0},
      {101, 5, KEY_F5, 101, 1, 0}, {105, 1, KEY_F1, 101, 1, 0}, {105, 1, KEY_RUN, 101, 1, 0},
      {105, 1, KEY_F6, 105, 0, 0}, {106, 1, KEY_F1, 101, 1, 0}, {107, 1, KEY_F1, 101, 1, 0},
      {108, 1, KEY_F6, 108, 1, 1}, {112, 1, KEY_RUN, 112, 1, 1}, {110, 1, KEY_F3, 110, 0, 0},
      {201, 1, KEY_F1, 201, 2, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(EftMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  // The edits that rebuild: the output, the ramp kind, anything on 108 and 112.
  struct Edit { int menu; int id; int rebuild; };
  const Edit edits[] = {{102, EFT_OUTPUT, 1}, {104, EFT_RAMP_KIND, 1}, {101, EFT_PEAK, 0}, {108, EFT_PEAK, 1},
                        {112, EFT_REPETITION, 1}};
  for (const Edit& e : edits) {
    ctx.menu = e.menu;
    ctx.fields.changedId = e.id;
    // The same EFT_PEAK edit gives 0 on 101 and 1 on 108, whose message is computed from the
    // settings and must be drawn anew.
    EXPECT_EQ(EftVariableModif(&ctx), e.rebuild) << e.menu << " " << e.id;
    EXPECT_EQ(ctx.screen.topMessage, TOP_ITEM_EUT);
  }
}

}  // namespace
