// Pop-up catalogue: the lines every code draws (golden screens), the lines sent for it, and the keys
// each answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/format.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/popup.h"
#include "tests/unit/iface_doubles.h"
#include "tests/unit/panel_screen.h"

namespace {

// Expected outcome for one code: the return value of LcdscreenGetValidation and the screen lines
// from top to bottom.
struct Golden {
  int result = 0;
  std::vector<std::string> lines;
};

// Reads the file as a small state machine: a "code N -> R" line selects the entry, and the framed
// lines after it are added to that entry. Framed text ahead of the first such line is dropped
// because code is still -1.
std::map<int, Golden> ReadGolden() {
  std::map<int, Golden> golden;
  FILE* f = fopen(NEB_SOURCE_DIR "/tests/unit/panel/popup_golden.txt", "r");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return golden;
  char buffer[512];
  int code = -1;
  while (fgets(buffer, sizeof buffer, f) != nullptr) {
    if (buffer[0] == '#') continue;
    int result = 0;
    if (sscanf(buffer, "code %d -> %d", &code, &result) == 2) {
      golden[code].result = result;
      continue;
    }
    std::string line = buffer;
    // The first and the last bar frame the text, so bars and blanks inside it survive: "|ab|c|"
    // gives "ab|c", and the line end falls away.
    size_t first = line.find('|');
    size_t last = line.rfind('|');
    if (code >= 0 && first != std::string::npos && last > first) golden[code].lines.push_back(line.substr(first + 1, last - first - 1));
  }
  fclose(f);
  return golden;
}

// Each line starts with its own number, so a line the pop-up leaves alone shows up in the
// comparison as "menu line N".
Lcdscreen MenuScreen(int code) {
  Lcdscreen s{};
  for (int i = 0; i < LCD_LINES; ++i) Format(s.lines[i], sizeof s.lines[i], "menu line %d", i + 1);
  s.popup = code;
  s.measured = 1234;
  s.limit = 567;
  return s;
}

// The pop-ups draw in the language that InitLanguage loads, which loads the modes' texts too.
class Popup : public ::testing::Test {
 protected:
  void SetUp() override { TestModeSetTable(TEST_MODE_TABLE); }
};

TEST_F(Popup, EveryCodeDrawsItsGoldenLines) {
  InitLanguage(1);
  auto golden = ReadGolden();
  // Fatal on purpose: an unreadable file gives an empty map, and the loop over it would then check
  // nothing.
  ASSERT_GE(golden.size(), 60u);
  for (int code = 1; code <= 52; ++code) EXPECT_EQ(golden.count(code), 1u) << code;
  for (const auto& [code, g] : golden) {
    Lcdscreen s = MenuScreen(code);
    EXPECT_EQ(LcdscreenGetValidation(&s), g.result) << code;
    ASSERT_EQ(g.lines.size(), 8u) << code;
    for (int i = 0; i < LCD_LINES; ++i) EXPECT_EQ(PanelBytes(s.lines[i]), g.lines[i]) << "code " << code << " line " << i + 1;
  }
}

TEST_F(Popup, ReportsStayWithinTheLine) {
  InitLanguage(1);
  // The lowest value is one above the smallest int, because its negation below must still fit.
  for (int measured : {-12345, 99999999, -2147483647}) {
    Lcdscreen s = MenuScreen(0x1FE);
    s.measured = measured;
    s.limit = -measured;
    EXPECT_EQ(LcdscreenGetValidation(&s), 1);
    EXPECT_LE(strlen(s.lines[4]), 40u) << measured;
  }
  Lcdscreen s = MenuScreen(4);
  EXPECT_EQ(LcdscreenSpecialValid(&s), 0);
}

TEST_F(Popup, LanguageOfTheTextsAndTheFixedWords) {
  InitLanguage(2);
  Lcdscreen s = MenuScreen(47);
  LcdscreenGetValidation(&s);
  EXPECT_NE(std::string(s.lines[7]).find("Yes"), std::string::npos);
  EXPECT_NE(std::string(s.lines[7]).find("No"), std::string::npos);
  // This screen is drawn before the language changes; its lines are arrays inside the screen, so
  // the text stays for the comparison.
  Lcdscreen german = MenuScreen(14);
  LcdscreenGetValidation(&german);
  InitLanguage(1);
  Lcdscreen english = MenuScreen(14);
  LcdscreenGetValidation(&english);
  EXPECT_NE(std::string(german.lines[3]), std::string(english.lines[3]));
  // Columns 2 and 39 hold the left and right sides of the box. The cast is needed because a signed
  // char would compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(german.lines[3][1]), 0xE5);
  EXPECT_EQ(static_cast<unsigned char>(german.lines[3][38]), 0xE4);
}

TEST_F(Popup, FirstLineSentForEachCode) {
  for (int code = 0; code <= 255; ++code) {
    int expected = 7;
    if (code == 16 || code == 39 || code == 51) expected = 1;
    for (int box : {14, 15, 19, 20, 21, 22, 23, 24, 25, 27, 28, 34, 42, 43, 44, 45, 52, 254, 255})
      if (code == box) expected = 3;
    EXPECT_EQ(PopupFirstLineSent(code), expected) << code;
    EXPECT_EQ(PopupFirstLineSent(code | 0x500), expected) << code;
  }
}

class PopupKeys : public doubles::Fixture {};

// Codes the menu machine leaves to the menu's owner, which answers its own pop-ups.
TEST_F(PopupKeys, OwnerCodesReachTheOwnersKeyHandler) {
  for (int code : {6, 7, 8, 9, 10, 27, 30, 31, 32, 33, 35, 36, 37, 38, 40, 41, 46, 47, 48, 49, 50, 0x1FD, 0x1FE, 0x2FF}) {
    for (int key : {KEY_F1, KEY_F6, KEY_RUN}) {
      ctx.menu = 101;
      ctx.screen.popup = code;
      // Menu, pop-up and recorded keys are set anew for each key, so the expected list holds just
      // the one key sent.
      doubles::MODE->keys.clear();
      MenuAction(&ctx, key);
      EXPECT_EQ(doubles::MODE->keys, std::vector<int>{key}) << code << "/" << key;
    }
  }
}

}  // namespace
