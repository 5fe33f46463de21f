// The ESD mode's own tables and rules on the shared mode pieces: the discharge type's voltage limits and
// fields, the remote map, the settings file in id order, the menus (golden screens in English and German,
// with the quoted texts checked directly) and their keys, and the pure parts of the run: the ramp mirror,
// the parameter message of each setting, the running and result screens and the protocol row comments.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/mode_records.h"
#include "modes/impulse/esd/esd.h"
#include "modes/impulse/esd/esd_run.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

namespace {

// Counts the calls to FakeRun, which replaces the menus' run hook so that a key press can be seen
// to ask for a run without one taking place. The count lives at file level because a plain
// function has no fixture to reach.
int RUNS = 0;
int FakeRun(ControllerContext*) { ++RUNS; return 1; }
// Collects what the panel hook and the web hook send. Both share FakeSend, so a text that goes to
// both appears twice; the tests therefore ask only whether anything was sent, not how many texts.
std::vector<std::string> SENT;
int FakeSend(const char* text) { SENT.emplace_back(text); return 1; }

// Fixture that puts the global hooks, the slave table, the settings and the language into a known
// state for each test. The settings are globals, so the helpers that touch only them are static;
// the menu helpers work on the ctx member instead. A typical test changes settings with Set, then
// either draws a menu with Show or takes a run record with Record, and checks the outcome.
class Esd : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    TestModeSetTable(TEST_MODE_TABLE);
    // The hook tables are copied before the fakes go in; the other way round, TearDown would put
    // the fakes back and leave them in place for later tests in the same program.
    saved = MENU_CALLS;
    savedInterface = INTERFACE_CALLS;
    MENU_CALLS.run = FakeRun;
    INTERFACE_CALLS.panelSend = FakeSend;
    INTERFACE_CALLS.webSend = FakeSend;
    RUNS = 0;
    SENT.clear();
    SlavesInternValues = SlavesIntern{};
    GeneralInitVars();
    EsdInitVars();
    InitLanguage(1);
    ctx = ControllerContext{};
    ctx.testMode = 2;
  }
  void TearDown() override {
    MENU_CALLS = saved;
    INTERFACE_CALLS = savedInterface;
    SlavesInternValues = SlavesIntern{};
    CoreRoot::TearDown();
  }
  static Variable* V(int id) { return EsdGetVariable(id); }
  // Sets a value and then runs the mode's rule for that id, as most tests want. Tests that need a
  // value the rules have not yet seen call the VariableSet functions directly. A failed
  // ASSERT_TRUE leaves only this helper, so the calling test carries on, and the rule's return
  // value is dropped here.
  static void Set(int id, const char* text) {
    ASSERT_TRUE(VariableSetValue(V(id), text, 0, 0.0f)) << id << " " << text;
    EsdTestVariable(id);
  }
  // Presence is judged by the slave's address: zero means unplugged, and SetUp starts from that
  // state by clearing the whole table.
  static void Plug(bool plugged) { SlavesInternValues.slaves[SLAVE_ESD].address = plugged ? 0x50 : 0; }
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  // Names of the visible fields only, in field order. Hidden fields are skipped, so a position in
  // this list need not be the index of the same field in ctx.fields.fields.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < ctx.fields.count; ++i)
      if (!LcdvarIsHide(&ctx.fields.fields[i])) labels.push_back(ctx.fields.fields[i].name);
    return labels;
  }
  // Takes the settings as they stand now. A later Set does not reach a record already filled, so
  // tests fetch a new one after changing settings. The zeroed start also matters: result 0 counts
  // as a good discharge and pulse 0 as none made yet.
  static EsdRunRecord Record() {
    EsdRunRecord e{};
    EsdRunFill(&e);
    return e;
  }
  MenuCalls saved{};
  InterfaceCalls savedInterface{};
  ControllerContext ctx{};
};

TEST_F(Esd, DischargeTypeLimitsAndFields) {
  // A step sets one value (the rules run after it); then the values, maxima and fields shown.
  struct Step { int id; const char* value; int voltage, voltageMax, rampStart, rampStop, stopMax, count, interval, counter; };
  // The rows build on one another, so their order is part of the test. Contact at row four, for
  // example, finds 15000 V and a ramp stop of 12000 V and brings both to 10000; going back to Air
  // raises the maxima to 16000 but does not bring the old values back. The last three columns are
  // visible flags: manual trigger hides the interval, and Firing hides the count, the interval and
  // the counter.
  const Step steps[] = {
      {ESD_VOLTAGE, "15000", 15000, 16000, 4000, 10000, 16000, 1, 1, 1},
      {ESD_RAMP_STOP, "12000", 15000, 16000, 4000, 12000, 16000, 1, 1, 1},
      {ESD_RAMP_START, "12000", 15000, 16000, 12000, 12000, 16000, 1, 1, 1},
      {ESD_DISCHARGE, "Contact", 10000, 10000, 12000, 10000, 10000, 1, 1, 1},   // the ramp start keeps 12000
      {ESD_VOLTAGE, "12000", 10000, 10000, 12000, 10000, 10000, 1, 1, 1},
      {ESD_DISCHARGE, "Air", 10000, 16000, 12000, 10000, 16000, 1, 1, 1},       // kept, 16000 allowed again
      {ESD_VOLTAGE, "16000", 16000, 16000, 12000, 10000, 16000, 1, 1, 1},
      {ESD_TRIGGER, "man", 16000, 16000, 12000, 10000, 16000, 1, 0, 1},
      {ESD_DISCHARGE, "Contact", 10000, 10000, 12000, 10000, 10000, 1, 0, 1},
      {ESD_DISCHARGE, "Firing", 10000, 16000, 12000, 10000, 16000, 0, 0, 0},
      {ESD_TRIGGER, "auto", 10000, 16000, 12000, 10000, 16000, 0, 1, 0},        // the trigger rule alone
      {ESD_DISCHARGE, "Air", 10000, 16000, 12000, 10000, 16000, 1, 1, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.id) + " " + s.value);
    Set(s.id, s.value);
    EXPECT_EQ(V(ESD_VOLTAGE)->intValue, s.voltage);
    // Number and text are stored side by side, so a limit that changed only the number would leave
    // the old value on the screen.
    EXPECT_EQ(std::string(V(ESD_VOLTAGE)->text), std::to_string(s.voltage));
    EXPECT_EQ(V(ESD_VOLTAGE)->max, s.voltageMax);
    EXPECT_EQ(V(ESD_RAMP_START)->intValue, s.rampStart);
    // This maximum stays at the full range for every discharge type, which is why a ramp start of
    // 12000 can outlive the change to Contact. The run record limits it later, as the parameter
    // message test shows.
    EXPECT_EQ(V(ESD_RAMP_START)->max, ESD_VOLTAGE_MAX);
    EXPECT_EQ(V(ESD_RAMP_STOP)->intValue, s.rampStop);
    EXPECT_EQ(V(ESD_RAMP_STOP)->max, s.stopMax);
    EXPECT_EQ(V(ESD_COUNT)->visible, s.count);
    EXPECT_EQ(V(ESD_INTERVAL)->visible, s.interval);
    EXPECT_EQ(V(ESD_COUNTER)->visible, s.counter);
    // Set has already run the rule once and discarded its answer, so this second call works on
    // values that are already limited.
    EXPECT_EQ(EsdTestVariable(s.id), 0);  // silent: never a top-line message
  }
}

TEST_F(Esd, RemoteMap) {
  struct Case { int32_t code; const char* argument; int id; const char* rewritten; };
  // Only the ramp kind has its argument rewritten: a single letter, small or capital as in the
  // rows, becomes the full choice text. A letter with no match, such as "x", stays as it came and
  // the record is still found. A "?" also passes through unchanged.
  const Case cases[] = {
      {0x9201, "5000", ESD_VOLTAGE, "5000"}, {0x9202, "neg", ESD_POLARITY, "neg"},
      {0x9203, "0.5", ESD_INTERVAL, "0.5"},  {0x9204, "10", ESD_COUNT, "10"},
      {0x9206, "man", ESD_TRIGGER, "man"},   {0x920C, "Contact", ESD_DISCHARGE, "Contact"},
      {0x920D, "?", ESD_COUNTER, "?"},       {0x9218, "v", ESD_RAMP_KIND, "V-charge"},
      {0x9218, "N", ESD_RAMP_KIND, "No ramp"}, {0x9218, "p", ESD_RAMP_KIND, "Polarity"},
      {0x9218, "x", ESD_RAMP_KIND, "x"},     {0x921A, "3", ESD_RAMP_PULSES, "3"},
      {0x921C, "2000", ESD_RAMP_START, "2000"}, {0x921D, "9000", ESD_RAMP_STOP, "9000"},
      {0x921E, "500", ESD_RAMP_STEP, "500"},
  };
  // Each request starts zeroed, so a record pointer seen afterwards can only come from this call.
  for (const Case& c : cases) {
    RemoteRequest r{};
    r.code = c.code;
    CopyText(r.argument, c.argument);
    ASSERT_EQ(EsdRemote(&r), 1) << c.code;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->id, c.id) << c.code;
    EXPECT_STREQ(r.argument, c.rewritten) << c.code;
  }
  for (int32_t other : {0x9205, 0x9207, 0x9302, 0x9311, 0}) {  // TTM, SYM, a coupling path, CTO, none
    RemoteRequest r{};
    r.code = other;
    EXPECT_EQ(EsdRemote(&r), 0) << other;
    EXPECT_EQ(r.record, nullptr);
  }
  // A voltage restored above the contact maximum is limited before a remote set goes through.
  VariableSetMax(V(ESD_VOLTAGE), ESD_VOLTAGE_MAX);
  // The maximum is opened first so that 15000 is in range, and the direct setters skip the rule
  // that Set would run. That leaves Contact with 15000 V, a pair the rules do not allow. Even a
  // "?" request must then bring the voltage down to the contact maximum.
  VariableSetIntValue(V(ESD_VOLTAGE), 15000);
  VariableSetValue(V(ESD_DISCHARGE), "Contact", 0, 0.0f);
  RemoteRequest r{};
  r.code = 0x9201;
  CopyText(r.argument, "?");
  ASSERT_EQ(EsdRemote(&r), 1);
  EXPECT_EQ(V(ESD_VOLTAGE)->intValue, ESD_CONTACT_MAX);
}

TEST_F(Esd, SettingsFileInIdOrderAndSetupLines) {
  // Stored with the number of discharges third and the discharge type fourth.
  const int stored[] = {202, 203, 204, 201, 205, 206, 207, 208, 209, 210, 211, 212};
  // The table order differs from the file order: the table begins with 202, 203, 204, 201, while
  // the file checked below begins with 201. Code that walks ESD_VARS must not take the index as an
  // offset from the first id.
  for (int i = 0; i < ESD_VAR_COUNT; ++i) EXPECT_EQ(ESD_VARS[i].id, stored[i]) << i;
  Set(ESD_DISCHARGE, "Contact");
  Set(ESD_VOLTAGE, "8000");
  Set(ESD_INTERVAL, "0.25");
  Set(ESD_RAMP_KIND, "Polarity");
  ASSERT_EQ(system(("mkdir -p " + home + "/var").c_str()), 0);
  ASSERT_EQ(EsdExit(), 1);
  const std::string file = ReadText(home + "/var/esd");
  EXPECT_EQ(CountOf(file, "\n"), 12);
  // The voltage line carries the maximum in force, 10000 after Contact, along with the value, so
  // limits are saved as well as settings.
  EXPECT_EQ(file.rfind("201 51 1 0 0 0 Contact\n202 49 1 2000 10000 4 8000\n", 0), 0u) << file;
  // A line of another id is refused: the record keeps its default.
  std::string swapped = file;
  // Finds the start of the second line, the voltage record, and overwrites its id with another of
  // three digits, so everything else in the file keeps its place.
  const size_t second = swapped.find("\n") + 1;
  swapped.replace(second, 3, "299");
  WriteText(home + "/var/esd", swapped);
  ASSERT_EQ(EsdInit(), 1);
  EXPECT_STREQ(V(ESD_DISCHARGE)->text, "Contact");
  // Only the damaged line is lost. The voltage falls back to 4000 instead of the saved 8000, while
  // the lines before and after it still load and EsdInit still reports success. The interval's
  // number is in thousandths, so "0.25" reads back as 250.
  EXPECT_EQ(V(ESD_VOLTAGE)->intValue, 4000);
  EXPECT_EQ(V(ESD_INTERVAL)->intValue, 250);
  EXPECT_STREQ(V(ESD_RAMP_KIND)->text, "Polarity");
  unlink((home + "/var/esd").c_str());
  ASSERT_EQ(EsdInit(), 1);  // no file: the defaults
  EXPECT_STREQ(V(ESD_DISCHARGE)->text, "Air");

  char lines[2000] = "";
  // The walk starts at the discharge type's id and gives one line for each of the twelve records
  // in id order, here all at their defaults. The first row of the parameter message test rests on
  // the same defaults.
  ASSERT_EQ(RecordsSetupLines(EsdGetVariable, ESD_DISCHARGE, lines, sizeof lines), 1);
  EXPECT_EQ(std::string(lines),
            "MD Air\nVNOM 4000\nPOL pos\nNBR 100\nREP 1.000\nMO Every Pulse\nTRIG auto\nRAK No Ramp\nRAST 4000\n"
            "RASP 10000\nRASE 1000\nRACA 5\n");
}

// The quoted texts of the menus: titles, labels, help lines, messages, in bytes as the panel shows them.
TEST_F(Esd, MenusShowTheirQuotedTexts) {
  Show(ESD_MENU_MAIN1);
  EXPECT_STREQ(ctx.screenName, "ESD Main 1/2");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V-charge :", "Polarity :", "No Pulses :", "Discharge:", "Repetition:",
                                                "Pulse Counter:"}));
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Charging voltage : 2000V .. 16000V     ");
  EXPECT_STREQ(ctx.fields.fields[2].help, "- Total number of discharges: 1..29999   ");
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Interval between two pulses: 0.05..30s ");
  // Help texts and visible fields are worked out when the menu is built, so each change of a
  // setting is followed by another Show. Here the upper limit in the voltage help drops from 16000
  // to 10000.
  Set(ESD_DISCHARGE, "Contact");
  Show(ESD_MENU_MAIN1);
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Charging voltage : 2000V .. 10000V     ");
  Set(ESD_DISCHARGE, "Firing");
  Show(ESD_MENU_MAIN1);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V-charge :", "Polarity :", "Discharge:"}));
  // Manual trigger is chosen while Firing still hides the fields. The change to Air then brings
  // back the count and the counter but must leave the interval hidden, so "Repetition:" is missing
  // from the list.
  Set(ESD_TRIGGER, "man");
  Set(ESD_DISCHARGE, "Air");
  Show(ESD_MENU_MAIN1);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V-charge :", "Polarity :", "No Pulses :", "Discharge:", "Pulse Counter:"}));

  Show(ESD_MENU_MAIN2);
  EXPECT_EQ(Labels(), std::vector<std::string>{"Trigger Mode :"});
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Trigger mode:  auto/manual             ");
  EXPECT_EQ(std::string(ctx.screen.lines[2]).substr(0, 8), " TRIGGER");
  Show(ESD_MENU_RAMP);
  EXPECT_EQ(ctx.fields.count, 1);
  // A hex escape in a C++ string runs on for as long as hex digits follow. It ends here because
  // "/" and a space are not hex digits; a letter from a to f, or a digit, placed directly after it
  // would be swallowed.
  EXPECT_STREQ(ctx.fields.fields[0].help, "- Select a ramp type with \xA6/\xA7            ");
  Set(ESD_RAMP_KIND, "V-charge");
  Show(ESD_MENU_RAMP);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Ramp Kind :", "from", "to", "step", "nb"}));
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 from         to                      ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   step         after every     pulses  ");
  EXPECT_STREQ(ctx.fields.fields[4].help, "- Increment/decrement after x pulses     ");
  Set(ESD_RAMP_KIND, "Polarity");
  Show(ESD_MENU_RAMP);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Ramp Kind :", "polarity", "nb"}));
  EXPECT_EQ(std::string(ctx.screen.lines[4]), " \xA9 starting with polarity               ");
  EXPECT_EQ(std::string(ctx.screen.lines[5]), "   changing pol after every     pulses  ");

  Show(ESD_MENU_ABSENT);
  EXPECT_STREQ(ctx.fields.fields[0].name, "\xA9 ESD status :");
  EXPECT_STREQ(ctx.fields.fields[0].help, "disconnected");
  Show(ESD_MENU_NOT_READY);
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 Emergency stop :");
  Show(ESD_MENU_LIMITED);
  EXPECT_STREQ(ctx.fields.fields[0].help, "\xA9 ESD not ready: limited to 3 NEB7200.");
  EXPECT_STREQ(ctx.fields.fields[1].help, "\xA9 Please contact us.");
  for (int menu : {ESD_MENU_ABSENT, ESD_MENU_NOT_READY, ESD_MENU_LIMITED}) {
    Show(menu);
    EXPECT_STREQ(ctx.screenName, "Gen. not ready") << menu;
  }

  InitLanguage(LANGUAGE_GERMAN);
  EXPECT_STREQ(EsdStringGetMS(1), "\xA9 Not Aus :");
  EXPECT_STREQ(EsdStringGetMS(3), "\xA9 ESD nicht bereit: max 3 NEB7200.");
  EXPECT_STREQ(EsdStringGetML5(3), " \xA9 von          auf                     ");
  // An unknown id, or a kind that has no text for the id, must still give a string: EXPECT_STREQ
  // fails when a null pointer meets a literal.
  EXPECT_STREQ(EsdStringGet(99, STRING_HL), "");
  EXPECT_STREQ(EsdStringGet(1, STRING_B), "");
  EXPECT_STREQ(EsdStringGet(4, STRING_ML3), "");
  for (int language = 1; language <= 6; ++language) {  // 6: any other code is English
    InitLanguage(language);
    EXPECT_STREQ(EsdStringGetML3(1), " TRIGGER");
    // Help lines have one fixed length in every language, so a translation has to be padded or
    // shortened to 41 bytes.
    for (int id = 1; id <= 13; ++id) EXPECT_EQ(strlen(EsdStringGetHL(id)), 41u) << language << " " << id;
    // The value gaps of the ramp lines stand where the English lines have them.
    struct Gap { const char* line; std::vector<int> columns; };
    // Columns count from 1, hence the column - 1 below. Id 2 is the polarity ramp and id 3 the
    // voltage ramp. In the latter, 8 to 13 follow "from" and 20 to 25 follow "to"; a longer
    // translated word would run into the value drawn there. The lines are fetched inside the loop
    // because they depend on the language just set.
    const Gap gaps[] = {{EsdStringGetML5(2), {26, 27, 28}}, {EsdStringGetML5(3), {8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25}},
                        {EsdStringGetML6(2), {29, 30, 31}}, {EsdStringGetML6(3), {8, 9, 10, 11, 12, 29, 30, 31}}};
    for (const Gap& g : gaps) {
      // The length is asserted before any column is read, so the indexing below stays inside the
      // line.
      ASSERT_EQ(strlen(g.line), 40u) << language << " " << g.line;
      for (int column : g.columns) EXPECT_EQ(g.line[column - 1], ' ') << language << " " << g.line << " " << column;
    }
  }
  InitLanguage(7);
  EXPECT_STREQ(EsdStringGetMS(4), "\xA9 Please contact us.");
}

// Every menu against its golden screen, in English and German, the running screen in each state and the
// result screen after each end.
TEST_F(Esd, GoldenScreens) {
  struct Case { int menu; const char* discharge; const char* ramp; int state; int32_t end; };
  // State and end matter only to the running menu 204 and the result menu 205; the other rows
  // leave them at 0. The discharge type and the ramp decide which fields and help texts are drawn.
  const Case cases[] = {
      {201, "Air", "No Ramp", 0, 0},       {201, "Firing", "No Ramp", 0, 0},    {202, "Air", "No Ramp", 0, 0},
      {203, "Air", "No Ramp", 0, 0},       {203, "Air", "V-charge", 0, 0},      {203, "Air", "Polarity", 0, 0},
      {204, "Air", "No Ramp", ESD_STATE_CALIBRATION, RUN_END_COMPLETED},
      {204, "Air", "V-charge", ESD_STATE_DISCHARGING, RUN_END_COMPLETED},
      {204, "Contact", "No Ramp", ESD_STATE_TRIGGER, RUN_END_COMPLETED},
      {204, "Firing", "No Ramp", ESD_STATE_DISCHARGING, RUN_END_COMPLETED},
      {204, "Air", "No Ramp", ESD_STATE_END, RUN_END_ABORTED},
      {205, "Air", "No Ramp", 0, RUN_END_EMERGENCY}, {205, "Air", "No Ramp", 0, RUN_END_EUT_FAILED_INPUT},
      {205, "Firing", "No Ramp", 0, ESD_END_MALFUNCTION},
      {206, "Air", "No Ramp", 0, 0},       {207, "Air", "No Ramp", 0, 0},       {208, "Air", "No Ramp", 0, 0},
  };
  std::ostringstream got;
  got << "# ESD menus as the panel draws them (lines, then labels and values); bytes outside 0x20..0x7E as {XX}\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    for (const Case& c : cases) {
      // One ctx and one set of settings serve all cases, so settings and top message are reset
      // each time; otherwise a screen would depend on the case drawn before it.
      EsdInitVars();
      Set(ESD_DISCHARGE, c.discharge);
      Set(ESD_RAMP_KIND, c.ramp);
      ctx.screen.topMessage = 0;
      EsdRunRecord e = Record();
      e.pulse = 12;
      e.reported = 4100;
      if (c.menu == ESD_MENU_RUNNING) {
        e.run.state = c.state;
        // The running screen is built by the run's own sender rather than by Show. The full redraw
        // after it puts every line into the golden text, not just the parts that were refreshed.
        EsdRunSendInterface(&ctx, &e, 700, c.end, c.state);
        ctx.screen.part = SCREEN_ALL;
        GetScreen(&ctx, SCREEN_ALL);
      } else if (c.menu == ESD_MENU_RESULT) {
        // The order counts: the end is stored in the record first, Show then builds the result
        // fields, and EsdRunGetResults fills those fields from the stored end.
        EsdRunCopyResult(&e, c.end);
        Show(c.menu);
        EsdRunGetResults(&e, &ctx);
      } else {
        Show(c.menu);
      }
      got << "menu " << c.menu << " " << c.discharge << " " << c.ramp << " state " << c.state << " end " << c.end
          << " language " << language << "\n";
      ModeScreenWrite(got, ctx);
    }
  }
  ModeGoldenCompare(got.str(), NEB_SOURCE_DIR "/tests/unit/modes/esd_golden.txt", {"| ESD", "| Gen."}, 0);
}

TEST_F(Esd, KeysOfEachMenu) {
  struct Case { int menu; int page; int key; int menuAfter; int result; int runs; };
  // The result column reads 1 for a key that was used, 0 for a key with no meaning in that menu,
  // and 2 for a menu that belongs to another mode, such as 101. A run is asked for from 201, 207
  // and 208; RUN on the result menu 205 only returns to 201. The menu stays put after a run
  // because FakeRun does not move it.
  const Case cases[] = {
      {201, 1, KEY_F6, 202, 1, 0}, {201, 1, KEY_F4, 203, 1, 0}, {201, 1, KEY_RUN, 201, 1, 1},
      {202, 1, KEY_F6, 201, 1, 0}, {202, 1, KEY_F3, 201, 1, 0}, {202, 1, KEY_F4, 203, 1, 0},
      {203, 1, KEY_F6, 201, 1, 0}, {203, 1, KEY_F3, 201, 1, 0}, {203, 1, KEY_F4, 203, 0, 0},
      {204, 1, KEY_F1, 201, 1, 0}, {204, 1, KEY_F4, 204, 0, 0}, {205, 1, KEY_RUN, 201, 1, 0},
      {205, 1, KEY_F6, 205, 0, 0}, {206, 1, KEY_F1, 201, 1, 0}, {207, 1, KEY_F6, 207, 1, 1},
      {208, 1, KEY_RUN, 208, 1, 1}, {208, 1, KEY_F3, 208, 0, 0}, {101, 1, KEY_F1, 101, 2, 0},
  };
  for (const Case& c : cases) {
    ctx.menu = c.menu;
    ctx.screen.page = c.page;
    RUNS = 0;
    EXPECT_EQ(EsdMenuAction(&ctx, c.key), c.result) << c.menu << " " << c.key;
    EXPECT_EQ(ctx.menu, c.menuAfter) << c.menu << " " << c.key;
    EXPECT_EQ(RUNS, c.runs) << c.menu << " " << c.key;
  }
  ctx.menu = 101;
  EXPECT_EQ(EsdGetLcdvars(&ctx), 2);
  EXPECT_EQ(EsdGetLcdscreen(&ctx), 2);
  // The edits that rebuild: the discharge type and the ramp kind.
  struct Edit { int id; int rebuild; };
  // changedId tells EsdVariableModif which setting was just edited; a return of 1 asks for a
  // rebuild. The trigger gives 0 although it affects the interval, since that field is on the
  // other main page.
  for (const Edit& e : {Edit{ESD_DISCHARGE, 1}, Edit{ESD_RAMP_KIND, 1}, Edit{ESD_VOLTAGE, 0}, Edit{ESD_TRIGGER, 0}}) {
    ctx.menu = ESD_MENU_MAIN1;
    ctx.fields.changedId = e.id;
    EXPECT_EQ(EsdVariableModif(&ctx), e.rebuild) << e.id;
  }
  // The presence line of menu 206 follows the slave table and is sent; other menus are left alone.
  Show(ESD_MENU_ABSENT);
  // Starting from an unplugged slave, each pass is a real change, so each one has something to
  // send. "connected" is padded to the twelve characters of "disconnected" so that it covers the
  // older text completely.
  for (bool plugged : {true, false, true}) {
    Plug(plugged);
    SENT.clear();
    EXPECT_EQ(EsdActualizeMenu(&ctx), 1);
    EXPECT_STREQ(ctx.fields.fields[0].help, plugged ? "connected   " : "disconnected");
    EXPECT_FALSE(SENT.empty());
  }
  Show(ESD_MENU_MAIN1);
  SENT.clear();
  EsdActualizeMenu(&ctx);
  EXPECT_TRUE(SENT.empty());
}

TEST_F(Esd, RampMirror) {
  // The voltage in force and its arrow after each good discharge of a 4000 -> 10000 V ramp, step 1000 V,
  // five pulses a step: pulse 5 raises it for pulse 6 on, and the end of the ramp blanks the arrow.
  Set(ESD_RAMP_KIND, "V-charge");
  EsdRunRecord e = Record();
  ASSERT_EQ(e.ramp.kind, RAMP_PEAK_VOLTAGE);
  EsdRunRampIncrement(&e);  // before the first discharge
  EXPECT_EQ(e.voltage, 4000u);
  struct After { int pulse; uint32_t voltage; char arrow; };
  // The voltage comes from the pulse number, not from adding a step at each call: the jump from
  // pulse 10 to 30 must give 4000 + (30 / 5) x 1000 = 10000. At pulse 35 the seventh step would be
  // 11000, past the stop, so the voltage stays at 10000.
  const After after[] = {{1, 4000, ' '}, {4, 4000, ' '},  {5, 5000, '\xA6'}, {9, 5000, '\xA6'}, {10, 6000, '\xA6'},
                         {30, 10000, '\xA6'}, {34, 10000, '\xA6'}, {35, 10000, ' '}};
  for (const After& a : after) {
    e.pulse = a.pulse;
    EsdRunRampIncrement(&e);
    EXPECT_EQ(e.voltage, a.voltage) << a.pulse;
    EXPECT_EQ(e.arrow, a.arrow) << a.pulse;
  }
  // A failed discharge does not advance; a falling ramp with negative polarity points up.
  Set(ESD_RAMP_START, "8000");
  Set(ESD_RAMP_STOP, "6000");
  Set(ESD_POLARITY, "neg");
  e = Record();
  e.pulse = 5;
  // The same pulse number is tried twice: with result 3 the voltage stays at 8000, with result 0
  // it moves to 7000. The arrow follows the signed voltage, and going from -8000 to -7000 is a
  // rise.
  e.result = 3;
  EsdRunRampIncrement(&e);
  EXPECT_EQ(e.voltage, 8000u);
  e.result = 0;
  EsdRunRampIncrement(&e);
  EXPECT_EQ(e.voltage, 7000u);
  EXPECT_EQ(e.arrow, '\xA6');
  // One pulse a step: k is the pulse number.
  Set(ESD_RAMP_PULSES, "1");
  e = Record();
  e.pulse = 3;
  EsdRunRampIncrement(&e);
  EXPECT_EQ(e.voltage, 6000u);  // 8000 - 3 x 1000 is below the stop
  EXPECT_EQ(e.arrow, ' ');
  // Start and stop equal: no ramp.
  Set(ESD_RAMP_STOP, "8000");
  EXPECT_EQ(Record().ramp.kind, RAMP_NONE);

  // A polarity ramp with three pulses a step, starting with "neg": the polarity changes after 3, 6, 9.
  Set(ESD_RAMP_KIND, "Polarity");
  Set(ESD_RAMP_PULSES, "3");
  e = Record();
  ASSERT_EQ(e.ramp.kind, RAMP_POLARITY);
  EsdRunRampIncrement(&e);
  EXPECT_EQ(e.polarity, ESD_NEGATIVE);
  std::string shown;
  // The sign is noted before the increment, so it is the polarity in force during that pulse.
  // Pulse 3 still shows "-" and the change made after it first shows at pulse 4; the change after
  // pulse 9 falls outside the string.
  for (int pulse = 1; pulse <= 9; ++pulse) {
    shown += e.polarity == ESD_NEGATIVE ? '-' : '+';
    e.pulse = pulse;
    EsdRunRampIncrement(&e);
  }
  EXPECT_EQ(shown, "---+++---");
}

// The parameter message the module gets for each setting.
TEST_F(Esd, ParameterMessageOfEachSetting) {
  struct Case { std::vector<std::pair<int, const char*>> set; const char* values; };
  // The first five numbers are the ramp: kind, start, stop, step and pulses a step, all 0 without
  // a ramp. Then come voltage, polarity (2 is negative), count, trigger (2 is manual), discharge
  // type (1 Air, 2 Contact, 3 Firing), counter choice, interval in ms and two beep flags. A
  // polarity ramp puts the polarity in the start place. Manual trigger sends 1000 and Firing 2000
  // whatever the interval setting, and Firing drops the ramp.
  const Case cases[] = {
      {{}, "0 0 0 0 0 4000 1 100 1 1 1 1000 1 1"},
      {{{ESD_INTERVAL, "0.05"}, {ESD_COUNT, "7"}, {ESD_POLARITY, "neg"}}, "0 0 0 0 0 4000 2 7 1 1 1 50 1 1"},
      {{{ESD_TRIGGER, "man"}, {ESD_INTERVAL, "3"}}, "0 0 0 0 0 4000 1 100 2 1 1 1000 1 1"},
      {{{ESD_DISCHARGE, "Firing"}, {ESD_RAMP_KIND, "V-charge"}, {ESD_INTERVAL, "3"}}, "0 0 0 0 0 4000 1 100 1 3 1 2000 1 1"},
      {{{ESD_RAMP_KIND, "V-charge"}, {ESD_COUNTER, "On Discharge only"}}, "7 4000 10000 1000 5 4000 1 100 1 1 2 1000 1 1"},
      {{{ESD_RAMP_KIND, "Polarity"}, {ESD_POLARITY, "neg"}, {ESD_RAMP_PULSES, "3"}}, "8 2 10000 1000 3 4000 2 100 1 1 1 1000 1 1"},
      // Contact: a ramp start above the contact maximum is limited to it, and the voltage starts there.
      {{{ESD_RAMP_START, "12000"}, {ESD_RAMP_STOP, "5000"}, {ESD_RAMP_KIND, "V-charge"}, {ESD_DISCHARGE, "Contact"}},
       "7 10000 5000 1000 5 10000 1 100 1 2 1 1000 1 1"},
      {{{ESD_RAMP_START, "12000"}, {ESD_RAMP_STOP, "16000"}, {ESD_RAMP_KIND, "V-charge"}, {ESD_DISCHARGE, "Contact"}},
       "0 0 0 0 0 4000 1 100 1 2 1 1000 1 1"},  // limited, start and stop are equal: no ramp
  };
  for (const Case& c : cases) {
    EsdInitVars();
    // The pairs are applied in the order written. In the Contact rows the ramp limits are set
    // while Air still allows them, and the change to Contact comes last.
    for (const auto& [id, value] : c.set) Set(id, value);
    EsdRunRecord e = Record();
    char text[200];
    EsdRunValuesText(&e, &e.ramp, text, sizeof text);
    std::string want = c.values;
    // The table uses spaces for easy reading; the real message has one value a line, with a
    // newline after the last one too.
    for (char& ch : want) if (ch == ' ') ch = '\n';
    EXPECT_EQ(std::string(text), want + "\n") << c.values;
  }
  // The beeps follow the general settings; a contact voltage restored above the contact maximum is
  // limited by the run.
  EsdInitVars();
  ASSERT_TRUE(VariableSetValue(GeneralGetVariable(SETTING_BEEP_FAIL), "off", 0, 0.0f));
  VariableSetIntValue(V(ESD_VOLTAGE), 15000);
  ASSERT_TRUE(VariableSetValue(V(ESD_DISCHARGE), "Contact", 0, 0.0f));  // no rule: as restored from a file
  EsdRunRecord e = Record();
  char text[200];
  // A null ramp gives the five zeros. The final 0 is the fail beep switched off above, and the
  // 10000 shows that EsdRunFill limited the voltage although no rule had run.
  EsdRunValuesText(&e, nullptr, text, sizeof text);
  EXPECT_EQ(std::string(text), "0\n0\n0\n0\n0\n10000\n1\n100\n1\n2\n1\n1000\n1\n0\n");
}

TEST_F(Esd, RowCommentsAndTheLastResult) {
  struct Case { int32_t end; int mark; int result; const char* comment; };
  // The end code comes first, then the mark, then the discharge result: an aborted run with a mark
  // reads "Test aborted", and a marked pulse with result 3 reads "Mark ". Results 3 and 5 share
  // one text, and a number without its own text is shown as such.
  const Case cases[] = {
      {RUN_END_COMPLETED, 0, 0, ""},          {RUN_END_COMPLETED, 0, 3, "No Discharge"},
      {RUN_END_COMPLETED, 0, 5, "No Discharge"}, {RUN_END_COMPLETED, 0, 4, "Discharge too early"},
      {RUN_END_COMPLETED, 0, 9, "Discharge Error nb 9"}, {RUN_END_COMPLETED, 1, 3, "Mark "},
      {RUN_END_ABORTED, 1, 0, "Test aborted"}, {RUN_END_EMERGENCY, 0, 0, "Emergency stop activ"},
      {RUN_END_EUT_FAILED_INPUT, 1, 0, "EUT failed !! "}, {ESD_END_MALFUNCTION, 0, 0, "Generator Malfunction"},
      {RUN_END_SHUTDOWN, 0, 0, "Generator Malfunction"},
  };
  for (const Case& c : cases) {
    // The caller lends the buffer because a text such as "Discharge Error nb 9" has to be put
    // together with its number.
    char buffer[32];
    EXPECT_STREQ(EsdRunComment(c.end, c.mark, c.result, buffer, sizeof buffer), c.comment) << c.end << " " << c.result;
  }
  // The first event is kept, an EUT failure always replaces it; the voltage carries the polarity.
  Set(ESD_POLARITY, "neg");
  EsdRunRecord e = Record();
  e.pulse = 3;
  e.reported = 3900;
  // The return value tells whether the event was stored. The malfunction at pulse 4 gives 0, so
  // code and pulse remain those of the abort at pulse 3 until the EUT failure overwrites them.
  EXPECT_EQ(EsdRunCopyResult(&e, RUN_END_ABORTED), 1);
  e.pulse = 4;
  EXPECT_EQ(EsdRunCopyResult(&e, ESD_END_MALFUNCTION), 0);
  EXPECT_EQ(e.lastCode, RUN_END_ABORTED);
  EXPECT_EQ(e.lastPulse, 3);
  EXPECT_EQ(EsdRunCopyResult(&e, RUN_END_EUT_FAILED_INPUT), 1);
  EXPECT_EQ(e.lastCode, RUN_END_EUT_FAILED_INPUT);
  // The stored voltage is the reported 3900, not the set 4000, with a minus sign for negative
  // polarity.
  EXPECT_EQ(e.lastVoltage, -3900);
  EXPECT_EQ(e.lastPulse, 4);
}

// The running screen's status and progress texts by discharge type, end code, state and interval.
TEST_F(Esd, RunningScreenTexts) {
  struct Case { const char* discharge; const char* interval; int32_t end; int result; int state; int elapsed;
                const char* status; const char* progress; int bar; };
  // A null progress text means the bar is shown instead, and bar is its percentage; -1 marks rows
  // without one. Air at 2 s after 500 ms gives 25, while the 0.5 s interval gets a text. Firing
  // measures against 2000 ms whatever the interval, so 500 gives 25, and 2500 is held at 100 where
  // Air would run past it. Status texts are padded to nine characters.
  const Case cases[] = {
      {"Air", "1", RUN_END_COMPLETED, 0, ESD_STATE_CALIBRATION, 20, "o.k.     ", "->Calibration", -1},
      {"Air", "1", RUN_END_COMPLETED, 4, ESD_STATE_TRIGGER, 20, "Too early", "->press TRIG ", -1},
      {"Air", "2", RUN_END_COMPLETED, 3, ESD_STATE_DISCHARGING, 500, "No Disch ", nullptr, 25},
      {"Air", "2", RUN_END_COMPLETED, 0, ESD_STATE_DISCHARGING, 3000, "o.k.     ", nullptr, 150},  // not limited
      {"Air", "0.5", RUN_END_COMPLETED, 0, ESD_STATE_DISCHARGING, 300, "o.k.     ", "In Process...", -1},
      {"Contact", "1", RUN_END_ABORTED, 0, ESD_STATE_END, 20, "ABORTED  ", "-End Process-", -1},
      {"Air", "1", ESD_END_MALFUNCTION, 0, ESD_STATE_END, 20, "STOP     ", "-End Process-", -1},
      {"Air", "1", RUN_END_EUT_FAILED_INPUT, 0, ESD_STATE_DISCHARGING, 500, "FAILED   ", nullptr, 50},
      {"Firing", "1", RUN_END_COMPLETED, 0, ESD_STATE_CALIBRATION, 20, "Wait Load", "-> Calibration...      ", -1},
      {"Firing", "1", RUN_END_COMPLETED, 0, ESD_STATE_TRIGGER, 2000, "o.k.     ", "->press Button and Hold", -1},
      {"Firing", "1", RUN_END_COMPLETED, 0, ESD_STATE_DISCHARGING, 500, "Wait Load", nullptr, 25},
      {"Firing", "1", RUN_END_COMPLETED, 0, ESD_STATE_END, 2500, "o.k.     ", nullptr, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.discharge) + " " + c.status + " " + std::to_string(c.state));
    EsdInitVars();
    Set(ESD_DISCHARGE, c.discharge);
    Set(ESD_INTERVAL, c.interval);
    EsdRunRecord e = Record();
    e.result = static_cast<uint8_t>(c.result);
    EsdRunSendInterface(&ctx, &e, c.elapsed, c.end, c.state);  // built and sent whole
    // screenSent makes the next call take the refresh path, so the checks below see fields that
    // were updated in place. SENT is emptied in between to prove that the refresh itself sends
    // something.
    ASSERT_EQ(e.run.screenSent, 1);
    SENT.clear();
    EsdRunSendInterface(&ctx, &e, c.elapsed, c.end, c.state);  // refreshed
    EXPECT_FALSE(SENT.empty());
    const Lcdvar* f = ctx.fields.fields;
    EXPECT_STREQ(f[0].help, c.status);
    if (c.progress != nullptr) {
      // Fields 6 and 7 are the bar and the text for the same progress, so while the text is shown
      // the bar must be hidden.
      EXPECT_FALSE(LcdvarIsHide(&f[7]));
      EXPECT_TRUE(LcdvarIsHide(&f[6]));
      EXPECT_STREQ(f[7].help, c.progress);
    } else {
      EXPECT_FALSE(LcdvarIsHide(&f[6]));
      EXPECT_EQ(f[6].extra, c.bar);
    }
    EXPECT_EQ(f[6].width, std::string(c.discharge) == "Firing" ? 21 : 11);
    EXPECT_EQ(LcdvarIsHide(&f[3]), std::string(c.discharge) == "Firing");
  }
  // In remote mode the status field is hidden.
  ctx.flags |= FLAG_REMOTE;
  EsdRunRecord e = Record();
  EsdRunSendInterface(&ctx, &e, 20, RUN_END_COMPLETED, ESD_STATE_TRIGGER);
  EXPECT_TRUE(LcdvarIsHide(&ctx.fields.fields[0]));
}

}  // namespace
