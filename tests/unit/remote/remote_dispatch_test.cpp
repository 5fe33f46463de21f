// Remote dispatch: the control commands (local and remote mode, "E", EUT power and variac arguments), the
// identity and test-mode commands, the measurements outside a run, and what a failure leaves in the ring
// and on the top line.
#include "remote/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/format.h"
#include "remote/global.h"
#include "remote/link.h"
#include "remote/parser.h"
#include "controller/connect.h"
#include "core/general.h"
#include "core/variable.h"
#include "core/test_mode.h"
#include "modes/modes.h"
#include "tests/unit/core_root.h"

namespace {

class RemoteDispatch : public CoreRoot {
 protected:
  ControllerContext ctx{};
  RemoteRequest req{};

  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    ctx = ControllerContext{};
    ctx.menu = MENU_TEST;
    RemoteResetDescriptions();
    req = RemoteRequest{};
    req.result = REMOTE_OK;
  }

  // Parses a line as the message polling does (flags of the context), then leaves the request ready.
  int Parse(const std::string& line) {
    char text[REMOTE_TEXT_SIZE];
    Format(text, sizeof text, "%s", line.c_str());
    int32_t code = 0;
    const int parsed = RemoteReadCommand(text, &code, req.argument, ctx.flags);
    req.code = code;
    return parsed;
  }
  int GenCon(const std::string& line) {
    EXPECT_EQ(Parse(line), REMOTE_OK) << line;
    req.answer[0] = '\0';
    return RemoteGenCon(&ctx, &req);
  }
  int Global(const std::string& line) {
    EXPECT_EQ(Parse(line), REMOTE_OK) << line;
    req.answer[0] = '\0';
    return RemoteGlobal(&ctx, &req);
  }
};

TEST_F(RemoteDispatch, RemoteModeOnAndOff) {
  ctx.flags = 0;
  EXPECT_EQ(GenCon("REN"), REMOTE_OK);
  EXPECT_EQ(ctx.flags & FLAG_REMOTE, FLAG_REMOTE);
  EXPECT_EQ(ctx.menu, MENU_REMOTE);
  EXPECT_EQ(GenCon("GTL"), REMOTE_OK);
  EXPECT_EQ(ctx.flags & FLAG_REMOTE, 0u);
  EXPECT_EQ(ctx.menu, MENU_TEST);
  EXPECT_STREQ(req.answer, "");
}

TEST_F(RemoteDispatch, ErrorQueryAnswersTheLastResultOnce) {
  ctx.flags = FLAG_REMOTE;
  // Before any other command the result is "0", never an empty answer.
  req.result = 0;
  EXPECT_EQ(GenCon("E?"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "0");
  ASSERT_EQ(Parse("LV"), REMOTE_ONLY_IN_RUN);  // refused by the parser: the caller keeps the parse result
  req.result = REMOTE_ONLY_IN_RUN;
  EXPECT_EQ(GenCon("E?"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "R");
  EXPECT_EQ(req.result, REMOTE_OK);
  EXPECT_EQ(GenCon("E?"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "0");
}

TEST_F(RemoteDispatch, StartIsAcceptedWhateverTheRunDid) {
  // "STRT" hands the unit to the run; the PC reads how it ended elsewhere, so the result is "0" even
  // when the run did not start (here: no bus, the input checks refuse it), and the error log says why.
  ctx.flags = FLAG_REMOTE;
  ASSERT_EQ(Parse("STRT"), '0');
  EXPECT_EQ(RemoteCommand(&ctx, &req, 7), '0');
  EXPECT_EQ(ctx.flags & FLAG_RUNNING, 0u);
  EXPECT_NE(ReadText(home + "/log/error").find("Test not started"), std::string::npos) << ReadText(home + "/log/error");
}

TEST_F(RemoteDispatch, PowerAndVariacArgumentsMustBeNumbers) {
  ctx.flags = FLAG_REMOTE;
  for (const char* line : {"PON abc", "PON", "PON 1.5", "PON 1x", "PON 5", "PON -1", "PON 99999999999",
                           "PSV abc", "PSV -5", "PSV", "PSV 12 V"}) {
    EXPECT_EQ(GenCon(line), REMOTE_INVALID_ARGUMENT) << line;
    EXPECT_STREQ(req.answer, "") << line;
  }
  // EUT power is off: "PON?" answers 0.
  EXPECT_EQ(GenCon("PON?"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "0");
}

TEST_F(RemoteDispatch, NumberArguments) {
  struct Case {
    const char* text;
    int integer;  // -999: not an integer
    bool number;
  } cases[] = {
      {"12", 12, true},   {" 12 ", 12, true}, {"-3", -3, true},  {"241", 241, true}, {"1.5", -999, true},
      {"1,5", -999, false}, {"abc", -999, false}, {"", -999, false}, {"12abc", -999, false},
      {"nan", -999, false}, {"inf", -999, false}, {"1e999", -999, false}, {"2147483648", -999, true},
  };
  for (const Case& c : cases) {
    int v = -999;
    EXPECT_EQ(RemoteArgumentInteger(c.text, &v), c.integer != -999) << c.text;
    if (c.integer != -999) {
      EXPECT_EQ(v, c.integer) << c.text;
    }
    EXPECT_EQ(RemoteArgumentNumber(c.text), c.number) << c.text;
  }
}

TEST_F(RemoteDispatch, IdentityQueries) {
  Format(PACKET_VERSION, sizeof PACKET_VERSION, "1.47");
  Format(SERIALNB, sizeof SERIALNB, "1234");
  Format(DEVICE_FULL_NAME, sizeof DEVICE_FULL_NAME, "Lab unit A");
  struct Case {
    const char* line;
    int result;
    const char* answer;
  } cases[] = {
      {"ID?", REMOTE_OK, "NEB-7200 1.47"}, {"idn?", REMOTE_OK, "NEB-7200 1.47"}, {"SIN?", REMOTE_OK, "1234"},
      {"FID?", REMOTE_OK, "Lab unit A"},   {"ID", REMOTE_COMMAND_ERROR, ""},                 {"SIN", REMOTE_COMMAND_ERROR, ""},
      {"FID 1", REMOTE_COMMAND_ERROR, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Global(c.line), c.result) << c.line;
    EXPECT_STREQ(req.answer, c.answer) << c.line;
  }
}

TEST_F(RemoteDispatch, TestModeSelection) {
  ctx.flags = FLAG_REMOTE;
  EXPECT_EQ(Global("TST SURGE"), REMOTE_OK);
  EXPECT_EQ(ctx.testMode, 3);
  EXPECT_EQ(ctx.menu, MENU_REMOTE);
  EXPECT_EQ(Global("TST?"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "surge");
  EXPECT_EQ(Global("TST nothing"), REMOTE_INVALID_ARGUMENT);
  EXPECT_EQ(ctx.testMode, 3);
}

TEST_F(RemoteDispatch, MeasurementsOutsideARunAndFailures) {
  ctx.flags = FLAG_REMOTE;
  ctx.screen.popup = 0x21FF;
  struct Case {
    const char* line;
    int result;
  } cases[] = {{"M", REMOTE_OK}, {"ST?", REMOTE_OK}, {"LN", REMOTE_OK}, {"V", REMOTE_OK}, {"I?", REMOTE_OK}, {"VPK", REMOTE_OK}};
  for (const Case& c : cases) {
    ASSERT_EQ(Parse(c.line), REMOTE_OK) << c.line;
    ctx.screen.topMessage = TOP_NONE;
    EXPECT_EQ(RemoteCommand(&ctx, &req, 7), c.result) << c.line;
    EXPECT_EQ(req.result, c.result);
    EXPECT_EQ(ctx.screen.topMessage, TOP_NONE) << c.line;
  }
  // A command that answers only during a run, and a parameter the current mode does not know.
  ctx.testMode = 0;
  for (const char* line : {"LC", "VNOM 230"}) {
    ctx.flags = FLAG_REMOTE | FLAG_RUNNING;
    Parse(line);
    ctx.flags = FLAG_REMOTE;
    ctx.screen.topMessage = TOP_NONE;
    EXPECT_EQ(RemoteCommand(&ctx, &req, 7), REMOTE_COMMAND_ERROR) << line;
    EXPECT_EQ(req.result, REMOTE_COMMAND_ERROR);
    EXPECT_EQ(ctx.screen.topMessage % TOP_SHOWN, TOP_REMOTE_ERROR);  // the menu rebuilt in remote mode already shows it
    char ring[REMOTE_RING_WIDTH];
    RemoteGetDescription(0, ring);
    EXPECT_STREQ(ring + 19, "Command error      ") << line;
  }
}

}  // namespace

namespace {

// A test mode whose remote binding knows "VNOM" (a number) and "MO" (a choice of five entries), standing
// in for the current mode's row of the mode table.
Variable TEST_NUMBER;
Variable TEST_CHOICE;
std::vector<int> RULES_RUN;

int TestBinding(RemoteRequest* r) {
  const char* name = RemoteGetCommandString(r->code);
  if (strcmp(name, "VNOM") == 0) r->record = &TEST_NUMBER;
  else if (strcmp(name, "MO") == 0) r->record = &TEST_CHOICE;
  else return 0;
  return 1;
}
int TestRules(int id) {
  RULES_RUN.push_back(id);
  return 0;
}

class RemoteParameters : public RemoteDispatch {
 protected:
  TestModeOperations rows[TEST_MODE_COUNT];
  const TestModeOperations* table[TEST_MODE_COUNT];
  const TestModeOperations* const* saved = nullptr;

  void SetUp() override {
    RemoteDispatch::SetUp();
    saved = TEST_MODES;
    for (int i = 0; i < TEST_MODE_COUNT; ++i) {
      rows[i] = *TEST_MODE_TABLE[i];
      table[i] = &rows[i];
    }
    rows[4].remote = TestBinding;
    rows[4].testVariable = TestRules;
    TestModeSetTable(table);
    VariableMake(502, &TEST_NUMBER, VARIABLE_FLOAT2, "12.00", 0, 30000, 1, UNIT_V, nullptr);
    VariableMake(503, &TEST_CHOICE, VARIABLE_CHOICE, "One", 0, 0, 1, UNIT_NONE, "One\tTwo\tThree\tFour\tFive\tSix");
    RULES_RUN.clear();
    ctx.flags = 0;  // local mode: no menu refresh, the parser is given remote mode below
    ctx.testMode = 5;
  }
  void TearDown() override {
    TestModeSetTable(saved);
    RemoteDispatch::TearDown();
  }
  int Command(const std::string& line) {
    char text[REMOTE_TEXT_SIZE];
    Format(text, sizeof text, "%s", line.c_str());
    int32_t code = 0;
    EXPECT_EQ(RemoteReadCommand(text, &code, req.argument, FLAG_REMOTE), REMOTE_OK) << line;
    req.code = code;
    return RemoteCommand(&ctx, &req, 7);
  }
};

TEST_F(RemoteParameters, SetAndQueryThroughTheCurrentMode) {
  struct Case {
    const char* line;
    int result;
    const char* number;  // the number record's text afterwards
    const char* choice;  // the choice record's text afterwards
  } cases[] = {
      {"VNOM 230", REMOTE_OK, "230.00", "One"},
      {"VNOM abc", REMOTE_INVALID_ARGUMENT, "230.00", "One"},    // junk never stands for a number
      {"VNOM 12abc", REMOTE_INVALID_ARGUMENT, "230.00", "One"},
      {"VNOM 1,5", REMOTE_INVALID_ARGUMENT, "230.00", "One"},
      {"VNOM 1.5", REMOTE_OK, "1.50", "One"},
      {"VNOM", REMOTE_OK, "0.00", "One"},          // an empty argument sets 0 on a number
      {"MO 0", REMOTE_OK, "0.00", "One"},          // one digit: the list entry at digit + 1
      {"MO 4", REMOTE_OK, "0.00", "Five"},
      {"MO 5", REMOTE_INVALID_ARGUMENT, "0.00", "Five"},         // "5" is taken as text and is no entry
      {"MO three", REMOTE_OK, "0.00", "Three"},
      {"MO", REMOTE_INVALID_ARGUMENT, "0.00", "Three"},          // empty on a choice is "-", which the list refuses
  };
  for (const Case& c : cases) {
    RULES_RUN.clear();
    EXPECT_EQ(Command(c.line), c.result) << c.line;
    EXPECT_STREQ(TEST_NUMBER.text, c.number) << c.line;
    EXPECT_STREQ(TEST_CHOICE.text, c.choice) << c.line;
    if (c.result == REMOTE_OK) {
      EXPECT_EQ(RULES_RUN.size(), 1u) << c.line;
      EXPECT_EQ(ctx.fields.changedId, c.line[0] == 'V' ? 502 : 503) << c.line;
    } else {
      EXPECT_TRUE(RULES_RUN.empty()) << c.line;
    }
  }
  EXPECT_NE(ReadText(home + "/log/error").find("Bad Parameter (RemoteCommand)"), std::string::npos);

  // A query answers the value; nothing is set and no rule runs.
  RULES_RUN.clear();
  EXPECT_EQ(Command("VNOM?"), REMOTE_OK);
  EXPECT_TRUE(RULES_RUN.empty());

  // A code the mode does not bind, and a mode outside the table.
  EXPECT_EQ(Command("SYM 1"), REMOTE_COMMAND_ERROR);
  ctx.testMode = 0;
  EXPECT_EQ(Command("VNOM 5"), REMOTE_COMMAND_ERROR);
}

// Each argument on an integer setting (VMAX, 0 to 9999 V), a two-decimal number (VNOM, 0 to 300.00) and a
// choice (MO): the value stored is the number the check accepted, rounded and limited, or nothing at all.
TEST_F(RemoteParameters, NumbersAreSetAsTheyWereChecked) {
  ASSERT_EQ(GeneralInitVars(), 1);
  const Variable* vmax = GeneralGetVariable(SETTING_VPEAK_MAX);
  struct Case {
    const char* argument;
    int intResult;
    const char* integer;  // VMAX afterwards (it starts at 77)
    int floatResult;
    const char* number;   // VNOM afterwards (it starts at 12.00)
    int choiceResult;
    const char* choice;   // MO afterwards (it starts at "Two")
  } cases[] = {
      {"1e4", REMOTE_OK, "9999", REMOTE_OK, "300.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"0x10", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"1.5", REMOTE_OK, "2", REMOTE_OK, "1.50", REMOTE_INVALID_ARGUMENT, "Two"},
      {"230.0", REMOTE_OK, "230", REMOTE_OK, "230.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"2.345e2", REMOTE_OK, "235", REMOTE_OK, "234.50", REMOTE_INVALID_ARGUMENT, "Two"},
      {"", REMOTE_OK, "0", REMOTE_OK, "0.00", REMOTE_INVALID_ARGUMENT, "Two"},  // empty: 0, or "-" on a choice
      {"-0", REMOTE_OK, "0", REMOTE_OK, "0.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"-5", REMOTE_OK, "0", REMOTE_OK, "0.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"12abc", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"1e", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"99999999999999999999", REMOTE_OK, "9999", REMOTE_OK, "300.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"1e999", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"nan", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"inf", REMOTE_INVALID_ARGUMENT, "77", REMOTE_INVALID_ARGUMENT, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {" 12 ", REMOTE_OK, "12", REMOTE_OK, "12.00", REMOTE_INVALID_ARGUMENT, "Two"},
      {"4", REMOTE_OK, "4", REMOTE_OK, "4.00", REMOTE_OK, "Five"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("argument \"") + c.argument + "\"");
    ASSERT_EQ(VariableSetValue(GeneralGetVariable(SETTING_VPEAK_MAX), "77", 0, 0.0f), 1);
    ASSERT_EQ(VariableSetValue(&TEST_NUMBER, "12.00", 0, 0.0f), 1);
    ASSERT_EQ(VariableSetValue(&TEST_CHOICE, "Two", 0, 0.0f), 1);
    const std::string argument = c.argument[0] != '\0' ? std::string(" ") + c.argument : "";
    EXPECT_EQ(Command("VMAX" + argument), c.intResult);
    EXPECT_STREQ(vmax->text, c.integer);
    EXPECT_EQ(Command("VNOM" + argument), c.floatResult);
    EXPECT_STREQ(TEST_NUMBER.text, c.number);
    EXPECT_EQ(TEST_NUMBER.intValue, static_cast<int32_t>(std::lround(atof(c.number) * 100)));
    EXPECT_EQ(Command("MO" + argument), c.choiceResult);
    EXPECT_STREQ(TEST_CHOICE.text, c.choice);
  }
  // The values the unit was seen to set: "0x10" on a setting with a minimum left it as it was, and the
  // empty argument sets 0, which the minimum then raises.
  Variable* ps1v = GeneralGetVariable(SETTING_VS7_VOLTAGE1);
  ASSERT_EQ(VariableSetValue(ps1v, "100", 0, 0.0f), 1);
  EXPECT_EQ(Command("PS1V 0x10"), REMOTE_INVALID_ARGUMENT);
  EXPECT_EQ(ps1v->intValue, 100);
  EXPECT_EQ(Command("PS1V"), REMOTE_OK);
  EXPECT_EQ(ps1v->intValue, 10);
  EXPECT_EQ(vmax->intValue, atoi(vmax->text));
}

TEST_F(RemoteParameters, GeneralSettingsThroughTheirBinding) {
  ASSERT_EQ(GeneralInitVars(), 1);
  EXPECT_EQ(Command("OPNA Jane Doe"), REMOTE_OK);
  EXPECT_STREQ(GeneralGetVariable(SETTING_OPERATOR)->text, "Jane Doe");
  EXPECT_EQ(ctx.fields.changedId, 25);
  EXPECT_EQ(Command("POCL abc"), REMOTE_INVALID_ARGUMENT);
}

int LastPulse(int32_t* voltage, int32_t* current) {
  *voltage = -2150;
  *current = 37;
  return 1;
}

TEST_F(RemoteParameters, PulsePeaksComeFromTheRowThatMeasuresThem) {
  EXPECT_EQ(Command("VPK"), REMOTE_OK);
  EXPECT_STREQ(req.answer, "0");  // the surge row has measured no pulse yet
  rows[2].lastPulsePeaks = LastPulse;
  for (auto [line, answer] : {std::pair{"VPK", "-2150"}, std::pair{"IPK", "37"}}) {
    EXPECT_EQ(Command(line), REMOTE_OK) << line;  // answered whatever the current mode (5 here)
    EXPECT_STREQ(req.answer, answer) << line;
  }
}

}  // namespace
