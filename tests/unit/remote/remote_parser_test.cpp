// The remote command parser: every header of the command table in each of the four unit states, the
// query forms, the refusals, and the description ring.
#include "remote/parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/context.h"
#include "remote/link.h"

namespace {

// Feeds command lines to RemoteReadCommand and checks the result, the command code and the
// argument text, then reads back what the parse left in the description ring. A local copy of each
// line goes through Parse, whose flags argument stands for the unit state. The ring and the clock
// values are globals, so the fixture sets both before each test. The ring tests depend on call
// order, because each looks at the lines left by the parses just before it.
struct Parsed {
  int result;
  int32_t code;
  std::string args;
};

// The code starts at -1, so a refused header that is expected to give code 0 proves that the
// parser wrote it.
Parsed Parse(const std::string& line, uint32_t flags) {
  char text[REMOTE_TEXT_SIZE] = {};
  snprintf(text, sizeof text, "%s", line.c_str());
  char args[REMOTE_TEXT_SIZE] = {};
  int32_t code = -1;
  int result = RemoteReadCommand(text, &code, args, flags);
  return {result, code, args};
}

// The cast to unsigned char matters because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

class RemoteParser : public ::testing::Test {
 protected:
  // The fixed time 9:05 yields the "09H05:" prefix that the ring tests compare literally.
  void SetUp() override {
    RTC_VALUES[RTC_HOUR] = 9;
    RTC_VALUES[RTC_MINUTE] = 5;
    RemoteResetDescriptions();
  }
};

// Each row of the table file: aliases separated by "/", the code, and the parse results in the states
// local idle, remote idle, local running and remote running.
TEST_F(RemoteParser, EveryHeaderInEveryState) {
  std::ifstream in(std::string(NEB_SOURCE_DIR) + "/tests/unit/remote/remote_commands.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string names, codeText, results;
    row >> names >> codeText >> results;
    // This must stop the test, since results is indexed by flags 0 to 3 below.
    ASSERT_EQ(results.size(), 4u) << line;
    const int32_t code = static_cast<int32_t>(std::stol(codeText, nullptr, 16));
    std::istringstream aliases(names);
    std::string name;
    bool first = true;
    while (std::getline(aliases, name, '/')) {
      // Aliases share one code, and the reverse lookup gives back only the first name of the row.
      if (first) {
        EXPECT_STREQ(RemoteGetCommandString(code), name.c_str());
      }
      first = false;
      // Bit 0 means remote and bit 1 means running, so flags 2 is local running and picks the
      // third character.
      for (uint32_t flags = 0; flags < 4; ++flags) {
        for (const std::string& form : {name + " 12", Lower(name) + "?", name + " ?"}) {
          Parsed p = Parse(form, flags);
          EXPECT_EQ(p.code, code) << form;
          EXPECT_EQ(p.result, results[flags]) << form << " flags " << flags;
        }
      }
    }
    ++rows;
  }
  // Keeps an empty or badly shortened table from passing without checks.
  EXPECT_GT(rows, 150);
}

TEST_F(RemoteParser, HeadersAndArguments) {
  struct Case {
    const char* line;
    int result;
    int32_t code;
    const char* args;
  } cases[] = {
      {"idn?", REMOTE_OK, 0xF103, "?"},
      {"RADS 12.5", REMOTE_ONLY_REMOTE, 0x921C, "12.5"},
      {"VNOMAX 1", REMOTE_UNKNOWN_HEADER, 0, "1"},
      {"?", REMOTE_UNKNOWN_HEADER, 0, "?"},
      {"", REMOTE_UNKNOWN_HEADER, 0, ""},
      {"   \t ", REMOTE_UNKNOWN_HEADER, 0, ""},
      {"STRT?", REMOTE_ONLY_REMOTE, 0x9602, "?"},
      {"STRT? trailing words", REMOTE_ONLY_REMOTE, 0x9602, "?"},
      {"  vnom \t 230 V\r\nrest", REMOTE_ONLY_REMOTE, 0x9201, "230 V"},
      {"NOPE 1", REMOTE_UNKNOWN_HEADER, 0, "1"},
      {"REN", REMOTE_OK, 0xA605, ""},
  };
  for (const auto& c : cases) {
    // Flags 0 is local idle. A refusal for the state still delivers code and arguments: "RADS
    // 12.5" gives 0x921C and "12.5" along with REMOTE_ONLY_REMOTE.
    Parsed p = Parse(c.line, 0);
    EXPECT_EQ(p.result, c.result) << c.line;
    EXPECT_EQ(p.code, c.code) << c.line;
    EXPECT_EQ(p.args, c.args) << c.line;
  }
  EXPECT_EQ(Parse("REN", 1).result, REMOTE_ONLY_LOCAL);
  EXPECT_EQ(Parse("STOP", 1).result, REMOTE_ONLY_IN_RUN);
  EXPECT_EQ(Parse("STOP", 3).result, REMOTE_OK);
  EXPECT_EQ(Parse("STRT", 3).result, REMOTE_NOT_IN_RUN);
  EXPECT_EQ(RemoteGetCommandString(0x9999), nullptr);
}

TEST_F(RemoteParser, OverlongLineIsBounded) {
  std::string line = "VNOM " + std::string(5000, '7');
  char text[REMOTE_TEXT_SIZE];
  memset(text, 'x', sizeof text);
  memcpy(text, line.data(), sizeof text - 1);
  text[sizeof text - 1] = '\0';
  char args[REMOTE_TEXT_SIZE];
  int32_t code = 0;
  EXPECT_EQ(RemoteReadCommand(text, &code, args, 1), REMOTE_OK);
  // The text holds 999 characters before its terminator; "VNOM " takes 5, leaving 994 sevens as
  // the argument.
  EXPECT_EQ(strlen(args), 999u - 5u);
}

TEST_F(RemoteParser, RingLines) {
  char line[REMOTE_RING_WIDTH];
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:No command   Empty              ");

  Parse("123456789012", 1);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:123456789012 Unknown header     ");
  // The header column is 13 wide including a blank: 12 characters fit whole, while 13 are cut to
  // ten plus "...".
  Parse("1234567890123", 1);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:1234567890...Unknown header     ");
  // Index 0 is the newest line, so the previous parse has moved to 1.
  RemoteGetDescription(1, line);
  EXPECT_STREQ(line, "09H05:123456789012 Unknown header     ");

  Parse("ID?", 1);
  RemoteSetDescription("NEB-7200 1.47", REMOTE_ANSWER);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:ID?          NEB-7200 1.47      ");
  // Setting a description replaces the text of the newest line and keeps its header; 30 characters
  // are cut to 18 and a blank.
  RemoteSetDescription("123456789012345678901234567890", REMOTE_ANSWER);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:ID?          123456789012345678 ");
  // With no text given, the line shows the wording for the result code.
  RemoteSetDescription(nullptr, REMOTE_INVALID_ARGUMENT);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line, "09H05:ID?          Invalid argument   ");
}

TEST_F(RemoteParser, ErrorQueryLeavesTheRingAlone) {
  Parse("REN", 0);
  // A copy by value, so the parse below cannot change it.
  RemoteInternStruct before = REMOTE_INTERN;
  Parsed p = Parse("E?", 1);
  EXPECT_EQ(p.code, REMOTE_CODE_E);
  EXPECT_EQ(REMOTE_INTERN.ringIndex, before.ringIndex);
  EXPECT_EQ(memcmp(REMOTE_INTERN.ring, before.ring, sizeof before.ring), 0);
}

TEST_F(RemoteParser, RingWrapsAfterFifteenLines) {
  for (int i = 1; i <= 15; ++i) Parse("CMD" + std::to_string(i), 1);
  // Fifteen parses after the reset bring the index back to 0, and that slot holds CMD15: the index
  // names the newest line, not the next free one.
  EXPECT_EQ(REMOTE_INTERN.ringIndex, 0);
  EXPECT_EQ(std::string(REMOTE_INTERN.ring[0]).substr(6, 5), "CMD15");
}

}  // namespace
