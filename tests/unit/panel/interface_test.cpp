// Front-panel link: polling order and skip rule, status decoding, and what is sent to which output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/web_exchange.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "remote/dispatch.h"
#include "remote/parser.h"
#include "tests/unit/iface_doubles.h"

namespace {

// Drives the front-panel link against the doubles of the shared fixture: a test queues what the
// panel, the web and the remote line deliver in io, polls or sends, then reads back INTERFACE_STR,
// ctx and the texts recorded for each output. The mask of InterfaceGetMessage selects the sources
// to ask: 1 panel, 2 web, 4 remote line. INTERFACE_STR.source carries the answering source into
// the next poll, so results depend on call order, and tests set it back to 0 where they need a
// fresh start.
class InterfaceTest : public doubles::Fixture {};

// Status line of a panel at rest: key 0, field 1, then the clock, starting with day, month, year
// since 2000, hour and minute.
const std::string IDLE = "0 1 3 3 11 9 5 7";

// The queues are filled once per case; masks[i] and expected[i] belong to poll i, so both vectors
// need the same length.
struct PollCase {
  const char* name;
  std::vector<std::string> remote;
  std::vector<std::pair<int, std::string>> web;
  int remoteError;
  std::vector<int> masks;
  std::vector<std::pair<int, int>> expected;  // source and returned kind per poll
};

TEST_F(InterfaceTest, PollingOrderAndSkipRule) {
  // In the first case R1 is taken, the remote line then sits out one poll so that the web's status
  // gets in, R2 follows, and at last the panel answers. In the codes case, 4 ends the poll with
  // nothing returned although a panel line is waiting, 9 is dropped and the poll goes on to the
  // panel, and 6 comes back as kind 5.
  const PollCase cases[] = {
      {"remote twice, web once", {"R1", "R2"}, {{2, "5 1"}}, 0, {7, 7, 7, 7},
       {{4, 4}, {2, 1}, {4, 4}, {1, 1}}},
      {"web twice: the panel between", {}, {{2, "1 1"}, {2, "2 1"}}, 0, {7, 7, 7},
       {{2, 1}, {1, 1}, {2, 1}}},
      {"remote only", {"R1", "R2"}, {}, 0, {4, 4, 4}, {{4, 4}, {0, 0}, {4, 4}}},
      {"web skipped once also with the panel masked", {}, {{2, "1 1"}, {2, "2 1"}}, 0, {2, 2, 2},
       {{2, 1}, {0, 0}, {2, 1}}},
      {"remote line error", {}, {{2, "1 1"}}, 2, {7}, {{2, 1}}},
      {"web request codes", {}, {{4, ""}, {9, "junk"}, {6, ""}}, 0, {3, 3, 3, 3},
       {{0, 0}, {1, 1}, {2, 5}, {1, 1}}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise a web message ending one case would make the skip rule pass over the web in the
    // first poll of the next.
    INTERFACE_STR.source = 0;
    io.remote.assign(c.remote.begin(), c.remote.end());
    io.web.assign(c.web.begin(), c.web.end());
    io.remoteError = c.remoteError;
    ctx.screen.topMessage = TOP_NONE;
    for (size_t i = 0; i < c.masks.size(); ++i) {
      io.panelStatus.assign(1, IDLE);
      int kind = InterfaceGetMessage(&ctx, c.masks[i]);
      EXPECT_EQ(INTERFACE_STR.source, c.expected[i].first) << "poll " << i;
      EXPECT_EQ(kind, c.expected[i].second) << "poll " << i;
    }
    // The error is shown in the top line but does not stop the poll: the web's status is still
    // returned.
    if (c.remoteError) {
      EXPECT_EQ(ctx.screen.topMessage % TOP_SHOWN, TOP_REMOTE_ERROR);  // already shown when the menu was rebuilt
    }
  }
}

// The request is served inside the poll. Source and kind stay 0, so the caller has nothing left to
// handle.
TEST_F(InterfaceTest, AMenuRequestOfTheWebIsAnsweredToTheWebAlone) {
  io.web = {{4, ""}};
  io.panelStatus.clear();
  EXPECT_EQ(InterfaceGetMessage(&ctx, 3), 0);
  EXPECT_EQ(INTERFACE_STR.source, 0);
  EXPECT_EQ(INTERFACE_STR.kind, 0);
  EXPECT_TRUE(io.panel.empty());
  ASSERT_FALSE(io.webSent.empty());
  EXPECT_EQ(io.webSent.front(), "e");
  EXPECT_EQ(io.webSent.back(), "f");
  EXPECT_NE(std::find(io.webSent.begin(), io.webSent.end(), "d\n1\n3\nline three"), io.webSent.end());
  // Part 13 is 1 + 4 + 8, the sum that selects all eight lines.
  EXPECT_EQ(ctx.screen.part, 13);
}

TEST_F(InterfaceTest, RemoteLineIsParsedAsItCame) {
  io.remote = {"PO1 VS7"};
  INTERFACE_STR.request.result = '5';
  EXPECT_EQ(InterfaceGetMessage(&ctx, 4), 4);
  ASSERT_EQ(io.parsed.size(), 1u);
  EXPECT_EQ(io.parsed[0], "PO1 VS7");
  EXPECT_EQ(INTERFACE_STR.request.result, REMOTE_OK);
  EXPECT_EQ(INTERFACE_STR.request.code, 0x1234);
}

// A refused command leaves nothing that could be executed later: source, kind, buffer and code are
// emptied. Its result stays, so that a following error query can report it.
TEST_F(InterfaceTest, RemoteResultsAndRefusedCommands) {
  struct Case {
    int32_t code;
    int result;
    uint32_t flags;
    int kind;        // returned
    int resultAfter;  // the request's result character
    bool menuSent;
  };
  const Case cases[] = {
      {0x9404, REMOTE_OK, 0, MESSAGE_REMOTE, REMOTE_OK, false},
      {REMOTE_CODE_E, REMOTE_OK, 0, MESSAGE_REMOTE, '5', false},  // the error query answers the result before it
      {0x9404, REMOTE_UNKNOWN_HEADER, 0, 0, REMOTE_UNKNOWN_HEADER, false},
      {0x9404, REMOTE_NOT_IN_RUN, FLAG_REMOTE, 0, REMOTE_NOT_IN_RUN, true},  // in remote mode the menu is rebuilt and sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    INTERFACE_STR.source = 0;
    // The '5' plays the result of an earlier command: 0x9404 overwrites it, REMOTE_CODE_E has to
    // keep it.
    INTERFACE_STR.request.result = '5';
    ctx.flags = c.flags;
    ctx.screen.topMessage = TOP_NONE;
    io.remote = {"PO1 VS7"};
    io.remoteCode = c.code;
    io.remoteResult = c.result;
    io.panel.clear();
    EXPECT_EQ(InterfaceGetMessage(&ctx, 4), c.kind);
    EXPECT_EQ(INTERFACE_STR.request.result, c.resultAfter);
    if (c.kind == MESSAGE_REMOTE) {
      EXPECT_EQ(INTERFACE_STR.source, SOURCE_REMOTE);
      EXPECT_STREQ(INTERFACE_STR.buffer, "PO1 VS7");
      EXPECT_EQ(INTERFACE_STR.request.code, c.code);
      EXPECT_EQ(ctx.screen.topMessage, TOP_NONE);
    } else {
      EXPECT_EQ(INTERFACE_STR.source, 0);
      EXPECT_EQ(INTERFACE_STR.kind, 0);
      EXPECT_STREQ(INTERFACE_STR.buffer, "");
      EXPECT_EQ(INTERFACE_STR.request.code, 0);
      EXPECT_EQ(ctx.screen.topMessage % TOP_SHOWN, TOP_REMOTE_ERROR);  // already shown when the menu was rebuilt
    }
    EXPECT_EQ(!io.panel.empty() && io.panel.front() == "e" && io.panel.back() == "f", c.menuSent);
  }
}

std::vector<std::string> REMOTE_ANSWERS;
int KeepRemoteAnswer(const char* text) {
  REMOTE_ANSWERS.push_back(text);
  return 1;
}

// The remote line and the web each have their own last result: a command of one never changes what the
// other's "E?" answers.
TEST_F(InterfaceTest, EachSourceKeepsItsOwnResult) {
  REMOTE_ANSWERS.clear();
  INTERFACE_CALLS.remoteSend = KeepRemoteAnswer;
  ctx.flags = 0;
  // One message of the given source, parsed as code with the parse result; returns the request's result.
  auto take = [&](int source, int32_t code, int parsed) {
    // The web is asked twice running below, and with the source kept the skip rule would pass over
    // its second message.
    INTERFACE_STR.source = 0;
    io.remoteCode = code;
    io.remoteResult = parsed;
    if (source == SOURCE_REMOTE) io.remote = {"line"};
    else io.web = {{WEB_REQUEST_REMOTE, "line"}};
    // The source constants double as mask bits, so the poll asks this one source. An accepted
    // command gives MESSAGE_REMOTE from the web as well.
    EXPECT_EQ(InterfaceGetMessage(&ctx, source), parsed == REMOTE_OK ? MESSAGE_REMOTE : MESSAGE_NONE);
    return INTERFACE_STR.request.result;
  };
  EXPECT_EQ(take(SOURCE_REMOTE, 0, REMOTE_UNKNOWN_HEADER), REMOTE_UNKNOWN_HEADER);
  EXPECT_EQ(take(SOURCE_WEB, 0x9404, REMOTE_OK), REMOTE_OK);             // the web's command is accepted
  EXPECT_EQ(take(SOURCE_WEB, 0x9404, REMOTE_NOT_IN_RUN), REMOTE_NOT_IN_RUN);  // and its next refused
  // The remote line's "E?" answers the remote line's result.
  EXPECT_EQ(take(SOURCE_REMOTE, REMOTE_CODE_E, REMOTE_OK), REMOTE_UNKNOWN_HEADER);
  // Here the query is executed, which sends ":" for the unknown header and leaves the line's
  // result at REMOTE_OK. The web's query below is taken in but not executed, so it finds the same
  // result twice.
  EXPECT_EQ(RemoteCommand(&ctx, &INTERFACE_STR.request, 7), REMOTE_OK);
  EXPECT_EQ(REMOTE_ANSWERS, std::vector<std::string>{":"});
  // The web's "E?" still finds its own.
  EXPECT_EQ(take(SOURCE_WEB, REMOTE_CODE_E, REMOTE_OK), REMOTE_NOT_IN_RUN);
  EXPECT_EQ(take(SOURCE_REMOTE, REMOTE_CODE_E, REMOTE_OK), REMOTE_OK);  // "E" left the remote line's at "0"
  EXPECT_EQ(take(SOURCE_WEB, REMOTE_CODE_E, REMOTE_OK), REMOTE_NOT_IN_RUN);
}

// 100 added to the key announces edited values: 107 is key 7 with edits. They are fetched within
// the same call, where "103\n66\n2" sets the record with id 103 to 66, and kind 2 is returned
// instead of 1.
TEST_F(InterfaceTest, StatusWithEditsFetchesTheValuesInTheSameCall) {
  io.panelStatus = {"107 2 3 3 11 9 5 7"};
  io.panelReceive = {"103\n66\n2"};
  EXPECT_EQ(InterfaceGetMessage(&ctx, 1), 2);
  EXPECT_EQ(INTERFACE_STR.key, 7);
  EXPECT_EQ(INTERFACE_STR.fieldIndex, 2);
  EXPECT_EQ(io.receivePolls, 1);
  EXPECT_EQ(doubles::MODE->vars[2].intValue, 66);
  EXPECT_EQ(ctx.fields.changedId, 103);
  const int clock[6] = {3, 3, 11, 9, 5, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RTC_VALUES[i], clock[i]) << i;
  // The cursor moved to the second field: the web mirror hears of it, the panel does not.
  EXPECT_EQ(ctx.fields.cursor, 2);
  ASSERT_FALSE(io.webSent.empty());
  EXPECT_EQ(io.webSent.back(), "i\n2");
  for (const auto& t : io.panel) EXPECT_NE(t.substr(0, 1), "i");

  // Edits announced but not delivered: the message stays a status without edits.
  io.panelStatus = {"101 2 3 3 11 9 5 7"};
  // The source is not reset before this second poll: the skip rule holds back the remote line and
  // the web, not the panel.
  EXPECT_EQ(InterfaceGetMessage(&ctx, 1), 1);
  EXPECT_EQ(INTERFACE_STR.key, 1);
  EXPECT_EQ(INTERFACE_STR.edited, 0);
}

// The key is taken even from "5" alone. The clock is taken as a whole or not at all: day 32, month
// 13, hour 24, a negative day or a zero date leave all six values as they were.
TEST_F(InterfaceTest, ShortOrWrongStatusKeepsThePreviousValues) {
  const int clock[6] = {3, 3, 11, 9, 5, 7};
  struct Case { const char* status; int key; };
  const Case cases[] = {{"5", 5}, {"6 1", 6}, {"2 1 32 1 11 9 5 7", 2}, {"2 1 3 13 11 9 5 7", 2},
                        {"2 1 3 3 11 24 5 7", 2}, {"2 1 -3 3 11 9 5 7", 2}, {"3 1 0 0 0 0 0 0", 3}};
  for (const Case& c : cases) {
    for (int i = 0; i < 6; ++i) RTC_VALUES[i] = clock[i];
    INTERFACE_STR.fieldIndex = 1;
    io.panelStatus = {c.status};
    EXPECT_EQ(InterfaceGetMessage(&ctx, 1), 1) << c.status;
    EXPECT_EQ(INTERFACE_STR.key, c.key) << c.status;
    EXPECT_EQ(INTERFACE_STR.fieldIndex, 1) << c.status;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(RTC_VALUES[i], clock[i]) << c.status;
  }
}

// With FLAG_REMOTE set, keys 13, 14 and 99 get through, while 16 and 1 become 0. Key 7 is the way
// out: it is used up by clearing the flag, and menu 1 is sent whole.
TEST_F(InterfaceTest, RemoteModeFiltersThePanelKeys) {
  struct Case { int key; int expected; };
  const Case cases[] = {{16, 0}, {1, 0}, {13, 13}, {14, 14}, {99, 99}};
  for (const Case& c : cases) {
    ctx.flags = FLAG_REMOTE;
    io.panelStatus = {std::to_string(c.key) + " 1 3 3 11 9 5 7"};
    InterfaceGetMessage(&ctx, 1);
    EXPECT_EQ(INTERFACE_STR.key, c.expected) << c.key;
    EXPECT_EQ(ctx.flags, FLAG_REMOTE);
  }
  io.panel.clear();
  io.panelStatus = {"7 1 3 3 11 9 5 7"};
  InterfaceGetMessage(&ctx, 1);
  EXPECT_EQ(INTERFACE_STR.key, 0);
  EXPECT_EQ(ctx.flags, 0u);
  EXPECT_EQ(ctx.menu, 1);
  ASSERT_FALSE(io.panel.empty());
  EXPECT_EQ(io.panel.front(), "e");
  EXPECT_EQ(io.panel.back(), "f");
}

TEST_F(InterfaceTest, WholeScreenGoesOutInOrder) {
  InterfaceSetLed(LED_EFT, '1');
  // A '4' is a one-shot pulse: it goes out once, at position 13 counted from 0, and is '0' in the
  // next LED text.
  InterfaceSetLed(LED_BEEPER, '4');
  InterfaceSendMenu(&ctx, OUTPUT_PANEL);
  // The two field texts are copied from the result itself because just their beginnings are
  // checked below; the size tests keep the copy inside the vector.
  const std::vector<std::string> expected = {
      "e", "d\n1\n1\nFake title", "d\n1\n3\nline three", "d\n1\n7\nkeys 7", "d\n1\n8\npage 1",
      io.panel.size() > 5 ? io.panel[5] : "", io.panel.size() > 6 ? io.panel[6] : "",
      "k\n00001000000004000", "i\n1", "f"};
  EXPECT_EQ(io.panel, expected);
  // The two fields in slot order.
  EXPECT_EQ(io.panel[5].substr(0, 8), "a\n1\n101\n");
  EXPECT_EQ(io.panel[6].substr(0, 8), "a\n1\n103\n");
  EXPECT_TRUE(io.webSent.empty());
  // The pulse went out once.
  io.panel.clear();
  InterfaceSendLeds(OUTPUT_PANEL);
  EXPECT_EQ(io.panel, std::vector<std::string>{"k\n00001000000000000"});
}

TEST_F(InterfaceTest, LinesSentForEachScreenPart) {
  for (int i = 0; i < 8; ++i) Format(ctx.screen.lines[i], sizeof ctx.screen.lines[i], "L%d", i + 1);
  struct Case { int part; int popup; std::vector<int> lines; };
  const Case cases[] = {{1, 0, {1, 2}}, {4, 0, {3, 4, 5, 6}}, {8, 0, {7, 8}}, {0x81, 0, {1}},
                        {13, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, {12, 27, {3, 4, 5, 6, 7, 8}}, {12, 5, {7, 8}},
                        {12, 16, {1, 2, 3, 4, 5, 6, 7, 8}}, {12, 0x3FE, {3, 4, 5, 6, 7, 8}}, {12, 39, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    io.panel.clear();
    ctx.screen.part = c.part;
    ctx.screen.popup = c.popup;
    InterfaceSendLcdscreen(&ctx, OUTPUT_PANEL);
    std::vector<std::string> expected;
    for (int l : c.lines) expected.push_back("d\n1\n" + std::to_string(l) + "\nL" + std::to_string(l));
    EXPECT_EQ(io.panel, expected) << c.part << " " << c.popup;
  }
  ctx.screen.lines[1][0] = '\0';
  io.panel.clear();
  ctx.screen.part = 1;
  InterfaceSendLcdscreen(&ctx, OUTPUT_PANEL);
  EXPECT_EQ(io.panel, std::vector<std::string>{"d\n1\n1\nL1"});  // empty lines are not sent
}

TEST_F(InterfaceTest, ChangedValuesFieldsAndCommands) {
  EXPECT_EQ(InterfaceSendNewValueId(&ctx, OUTPUT_BOTH, 104), 0);
  EXPECT_TRUE(io.panel.empty());
  doubles::MODE->vars[2].intValue = 12;
  EXPECT_EQ(InterfaceSendNewValueId(&ctx, OUTPUT_BOTH, 103), 1);
  EXPECT_EQ(io.panel, std::vector<std::string>{"r\n103\n12"});
  EXPECT_EQ(io.webSent, io.panel);
  doubles::MODE->vars[2].visible = 0;
  io.panel.clear();
  // A hidden value returns 1 although nothing is sent, so the return value does not tell whether a
  // text went out.
  EXPECT_EQ(InterfaceSendNewValueId(&ctx, OUTPUT_PANEL, 103), 1);
  EXPECT_TRUE(io.panel.empty());

  ctx.fields.count = 25;
  io.panel.clear();
  EXPECT_EQ(InterfaceSendLcdvars(&ctx, OUTPUT_PANEL), 0);
  EXPECT_TRUE(io.panel.empty());

  EXPECT_EQ(InterfaceSetLed(-1, '1'), 0);
  EXPECT_EQ(InterfaceSetLed(18, '1'), 0);
  // The LED text has 17 characters, so valid positions end at 16. The 0 returned outside is the
  // number, not the character '0' of an LED that is off.
  EXPECT_EQ(InterfaceGetLed(17), 0);
  EXPECT_EQ(InterfaceGetLed(-2), 0);

  io.panel.clear();
  io.webSent.clear();
  INTERFACE_STR.brightness = 95;
  // The arguments are changes, contrast first: 50 + 0 stays 50, and 95 + 10 is cut to 100.
  InterfaceSetParameters(0, 10);
  EXPECT_EQ(io.panel, std::vector<std::string>{"j\n50\n100"});
  EXPECT_TRUE(io.webSent.empty());
  io.panel.clear();
  // Even with OUTPUT_BOTH the command reaches the web alone, and 'x' is dropped.
  InterfaceSendCommand(nullptr, OUTPUT_BOTH, '1');
  InterfaceSendCommand(nullptr, OUTPUT_BOTH, 'x');
  EXPECT_TRUE(io.panel.empty());
  EXPECT_EQ(io.webSent, std::vector<std::string>{"q\n1"});
}

TEST_F(InterfaceTest, TestModeLeds) {
  const struct { int mode; int led; } cases[] = {{1, LED_EFT}, {2, LED_ESD}, {3, LED_SURGE}, {4, LED_DIPS},
                                                 {5, LED_DIPS}, {6, LED_VARIATION}, {7, LED_MF}, {8, LED_CM}};
  for (const auto& c : cases) {
    // LED_COUNT as the index sets all LEDs at once. Starting from all on proves that the other
    // mode LEDs are switched off and LED_ON is left alone.
    InterfaceSetLed(LED_COUNT, '1');
    InterfaceLedsChangeModule('3', c.mode);
    EXPECT_EQ(InterfaceGetLed(c.led), '3') << c.mode;
    for (int led : {LED_EFT, LED_ESD, LED_SURGE, LED_DIPS, LED_VARIATION, LED_MF, LED_CM})
      if (led != c.led) {
        EXPECT_EQ(InterfaceGetLed(led), '0') << c.mode;
      }
    EXPECT_EQ(InterfaceGetLed(LED_ON), '1');
  }
  InterfaceLedsChangeModule('1', 9);
  for (int led : {LED_EFT, LED_ESD, LED_SURGE, LED_DIPS, LED_VARIATION, LED_MF, LED_CM}) EXPECT_EQ(InterfaceGetLed(led), '0');
}

// Argument 3 loads the file, or writes the current settings if there is none; argument 1 writes.
// Contrast comes before brightness, and a loaded 140 is cut to 100.
TEST_F(InterfaceTest, DisplaySettingsFile) {
  doubles::ScratchFolder folder;
  INTERFACE_STR.contrast = 50;
  INTERFACE_STR.brightness = 100;
  InterfaceParameters(&ctx, 3);
  EXPECT_EQ(doubles::ReadLines("var/interface"), std::vector<std::string>{"50 100"});
  doubles::WriteFile("var/interface", "30 140\n");
  InterfaceParameters(&ctx, 3);
  EXPECT_EQ(INTERFACE_STR.contrast, 30);
  EXPECT_EQ(INTERFACE_STR.brightness, 100);
  INTERFACE_STR.contrast = 70;
  InterfaceParameters(&ctx, 1);
  EXPECT_EQ(doubles::ReadLines("var/interface"), std::vector<std::string>{"70 100"});
}

TEST_F(InterfaceTest, FirstScreenAtStartUp) {
  doubles::ScratchFolder folder;
  InterfaceInitFirstFront(&ctx);
  EXPECT_EQ(ctx.menu, 17);
  // 30000 is out of range for a temperature and makes the top line show dashes.
  EXPECT_EQ(ctx.temperature, 30000);
  ASSERT_GE(io.panel.size(), 3u);
  EXPECT_EQ(io.panel[0], "j\n50\n100");
  EXPECT_EQ(io.panel[1], "e");
  EXPECT_EQ(io.panel.back(), "f");
  EXPECT_TRUE(io.webSent.empty());  // the web and the remote line do not exist yet
  // Every LED on, the beeper pulsed once.
  bool sawLeds = false;
  for (const auto& t : io.panel)
    if (t == "k\n11111111111114111") sawLeds = true;
  EXPECT_TRUE(sawLeds);
  EXPECT_EQ(InterfaceGetLed(LED_BEEPER), '0');
}

}  // namespace

namespace {

// An empty frame of "e" and "f" clears the outputs before the box follows in a second frame. The
// LEDs start at '1' so that the zeros prove they were switched off, and the contrast of 60 must
// reach the settings file.
TEST_F(InterfaceTest, ShutDownScreen) {
  doubles::ScratchFolder folder;
  InterfaceSetLed(LED_COUNT, '1');
  INTERFACE_STR.contrast = 60;
  InterfaceExit(&ctx);
  // Both outputs are cleared, then get the shut-down box alone, every LED off, no field.
  std::vector<std::string> expected = {"e", "f", "e"};
  const std::string blank(40, ' ');
  // Two characters, 36 spaces and two more fill the 40 columns. The blank lines are 40 spaces too,
  // since an empty line would not be sent at all.
  const std::string side = " \xE5" + std::string(36, ' ') + "\xE4 ";
  const std::string lines[8] = {blank,
                                " \xE7" + std::string(36, '\xE3') + "\xE6 ",
                                side,
                                " \xE5            Please wait!            \xE4 ",
                                " \xE5           SHUTTING DOWN            \xE4 ",
                                side,
                                " \xEC" + std::string(36, '\xEA') + "\xEB ",
                                blank};
  for (int l = 0; l < 8; ++l) expected.push_back("d\n1\n" + std::to_string(l + 1) + "\n" + lines[l]);
  expected.insert(expected.end(), {"k\n" + std::string(17, '0'), "i\n1", "f"});
  EXPECT_EQ(io.panel, expected);
  EXPECT_EQ(io.webSent, expected);
  EXPECT_EQ(ctx.menu, 0);
  EXPECT_EQ(ctx.fields.count, 0);
  EXPECT_EQ(doubles::ReadLines("var/interface"), std::vector<std::string>{"60 100"});
}

// A text wins over the number, so "VS7" is stored and the 7 ignored; with a null text the number
// is written out.
TEST_F(InterfaceTest, RemoteAnswersAndTheRunNotice) {
  InterfaceSetRemoteAnswer(nullptr, 42);
  EXPECT_STREQ(INTERFACE_STR.request.answer, "42");
  InterfaceSetRemoteAnswer("VS7", 7);
  EXPECT_STREQ(INTERFACE_STR.request.answer, "VS7");
  INTERFACE_STR.request.code = 0x9404;
  INTERFACE_STR.source = SOURCE_REMOTE;
  // Sending clears answer and code, so nothing of this request is left for the next one.
  InterfaceSendRemote();
  EXPECT_STREQ(INTERFACE_STR.request.answer, "");
  EXPECT_EQ(INTERFACE_STR.request.code, 0);

  // During a run in remote mode the soft-key lines show the remote line's last description.
  ctx.flags = 0;
  InterfaceGetandSendRemoteMessageForRun(&ctx);
  EXPECT_TRUE(io.panel.empty());
  ctx.flags = FLAG_REMOTE | FLAG_RUNNING;
  InterfaceGetandSendRemoteMessageForRun(&ctx);
  ASSERT_EQ(io.panel.size(), 2u);
  EXPECT_EQ(io.panel[0], "d\n1\n7\n" + std::string(40, '\xE3'));
  EXPECT_EQ(io.panel[1].substr(0, 7), "d\n1\n8\n ");
  // The prefix "d\n1\n8\n" takes 6 characters, which leaves at most 40 for the line itself.
  EXPECT_LE(io.panel[1].size(), 6u + 40u);
}

}  // namespace
