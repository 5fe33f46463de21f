// The simulated front panel's processor: the text items it accepts, the ones it refuses, and the status it reports.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sim/devices.h"
#include "sim/panel.h"

namespace {

TEST(SimPanel, ItemsOfTheProtocol) {
  struct Case {
    const char* item;
    bool accepted;
    const char* why;  // part of the reason when refused
  };
  const Case cases[] = {
      {"e", true, ""},
      {"o", true, ""},
      {"d\n1\n8\nSoft keys", true, ""},
      {"d\n5\n3\n", true, ""},  // a text field without text
      {"a\n2\n7\n10\n3\n6\n0.100\n35.000\nhelp\n1.50kV", true, ""},
      {"a\n3\n9\n1\n2\n10\n0\n0\nName\n-", true, ""},
      {"b\n14\n10\n5\nhelp\n1\nOff\tOn", true, ""},
      {"c\n0\n40\n3\nhelp", true, ""},
      {"g\n50\n1\n6\n20", true, ""},
      {"h\n1\n4\nBIG", true, ""},
      {"m\n30\n1\n8\n0", true, ""},
      {"n\n30\n2\n8\n0", true, ""},
      {"p\n1\n1\n4\n12", true, ""},
      {"i\n3", true, ""},
      {"j\n50\n100", true, ""},
      {"k\n10000000000000004", true, ""},
      {"l\n03\n03\n11\n09\n05\n07", true, ""},
      {"r\n12\n7min", true, ""},
      {"f", true, ""},
      {"", false, "empty"},
      {"q\n1", false, "web mirror"},
      {"x\n1", false, "unknown panel item"},
      {"e\n", false, "carries data"},
      {"dx", false, "line feed"},
      {"d\n0\n1\ntext", false, "column"},
      {"d\n1\n9\ntext", false, "line"},
      {"d\n35\n1\ntoo long text", false, "past column 40"},
      {"d\n1\n1", false, "lines"},
      {"a\n5\n7\n10\n3\n6\n0\n1\nh\nt", false, "type"},
      {"a\n1\n7\n10\n3\n6\n0.5\n1\nh\nt", false, "range"},
      {"b\n14\n10\n5\nhelp\n3\nOff\tOn", false, "outside its list"},
      {"i\n0", false, "cursor"},
      {"j\n50\n101", false, "brightness"},
      {"k\n1000000000000000", false, "LED string"},
      {"k\n10000000000000002", false, "LED string"},
      {"l\n32\n03\n11\n09\n05\n07", false, "clock"},
      {"l\n3\n03\n11\n09\n05\n07", false, "clock"},
  };
  nebsim::Panel panel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    std::string why;
    EXPECT_EQ(panel.Apply(c.item, why), c.accepted ? 1 : 0);
    if (!c.accepted) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(SimPanel, ScreenFieldsAndStatus) {
  nebsim::Panel panel;
  std::string why;
  for (const char* item : {"e", "d\n1\n1\n" "\xE7\xE3\xE3 Title", "b\n14\n10\n5\nhelp\n2\nOff\tOn", "m\n30\n1\n8\n0",
                           "i\n2", "f"})
    ASSERT_TRUE(panel.Apply(item, why)) << item << ": " << why;
  EXPECT_EQ(panel.Lines()[0].substr(0, 9), "\xE7\xE3\xE3 Title");
  EXPECT_EQ(nebsim::PanelTextToUtf8(panel.Lines()[0].substr(0, 3)), "┌──");
  EXPECT_EQ(panel.Lines()[4].substr(9, 2), "On");
  // A changed list position redraws the field, the shorter text clearing the longer one.
  ASSERT_TRUE(panel.Apply("r\n14\n1", why));
  EXPECT_EQ(panel.Lines()[4].substr(9, 3), "Off");
  ASSERT_TRUE(panel.Apply("r\n14\n2", why));
  EXPECT_EQ(panel.Lines()[4].substr(9, 3), "On ");
  // "e" then "f" clears the screen.
  ASSERT_TRUE(panel.Apply("e", why));
  ASSERT_TRUE(panel.Apply("f", why));
  EXPECT_EQ(panel.Lines()[0], std::string(40, ' '));
  // The clock runs on from where it was set; a key goes out in one status only.
  panel.SetClock({31, 12, 26, 23, 59, 59}, 1000);
  panel.PressKey(nebsim::PanelKeyCode("shutdown"));
  EXPECT_EQ(panel.StatusText(3500, 1), "99 2 1 1 27 0 0 1");
  EXPECT_EQ(panel.StatusText(3500, 1), "0 2 1 1 27 0 0 1");
  EXPECT_EQ(nebsim::PanelKeyCode("pwr2"), 14);
  EXPECT_EQ(nebsim::PanelKeyCode("17"), 17);
  EXPECT_EQ(nebsim::PanelKeyCode("F7"), 0);
}

// The UTF-8 form for a person: every kind of glyph of the code page, and the file form with its LED line.
TEST(SimPanel, ReadableForm) {
  struct Case {
    const char* panel;
    const char* utf8;
  };
  const Case cases[] = {
      {"Temp\x82rature 23\xA5" "C", "Température 23°C"},
      {"\x8E\x99\x9A \x84\x94\x81 \x85\x83\x87\x88\x8A", "ÄÖÜ äöü àâçêè"},
      {"\x80\x90\x8F\x92 \xA0\xA1\xA2\xA3\xA4", "ÇÉÅÆ áíóúñ"},
      {"\xE7\xE3\xE6 \xE5\xE4 \xEC\xEA\xEB", "┌─┐ ││ └─┘"},
      {"\xA6\xA7\xA8\xA9\xAA", "↑↓←→↵"},
      {"\xEF\xF0\xF1\xF2", "◐◑☼☀"},
      {"\x01\x7F\xB0\xFF", "????"},  // outside the code page
  };
  for (const auto& c : cases) EXPECT_EQ(nebsim::PanelTextToUtf8(c.panel), c.utf8) << c.utf8;

  nebsim::Panel panel;
  std::string why;
  ASSERT_TRUE(panel.Apply("d\n1\n1\n\xE7\xE3 Temp\x82rature 23\xA5" "C \x81" "ber \xE4", why)) << why;
  ASSERT_TRUE(panel.Apply("k\n13000000000000004", why)) << why;
  const std::string text = panel.Utf8FileText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "┌─ Température 23°C über │" + std::string(14, ' '));
  const std::string blank = std::string(40, ' ') + "\n";
  std::string rest;
  for (int i = 0; i < 7; ++i) rest += blank;
  rest +=
      "LEDs: ON=on DIP=blink SRG=off ESD=off EFT=off P1=off TRG=off VAR=off P2=off N=off PE=off L=off HV=off "
      "BEEP=off LINE=off MF=off CM=pulse\n";
  EXPECT_EQ(text.substr(text.find('\n') + 1), rest);
}

}  // namespace

namespace {

// Random items and requests of the shapes the controller sends, with random fields: the simulator refuses
// what is malformed and never leaves its 8 x 40 display or reads out of bounds.
TEST(SimPanel, RandomInputKeepsTheDisplayWhole) {
  std::mt19937 rng(7);
  const std::string letters = "abcdeghijklmnopqrfZ0";
  const std::string alphabet = "0123456789-\n\n\n\t .x\xE3\xA5";
  nebsim::Panel panel;
  nebsim::Devices devices;
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string item(1, letters[rng() % letters.size()]);
    const size_t n = rng() % 40;
    for (size_t k = 0; k < n; ++k) item.push_back(alphabet[rng() % alphabet.size()]);
    std::string why;
    accepted += panel.Apply(item, why);
    nebsim::Request req;
    req.address = static_cast<uint8_t>((3 + rng() % 9) * 16);
    req.word = nebsim::COMMAND_WORDS[rng() % 8];
    req.payload = item.substr(1);
    std::vector<std::string> violations;
    nebsim::Device* d = devices.ByAddress(req.address);
    ASSERT_NE(d, nullptr);
    devices.Handle(*d, req, static_cast<uint64_t>(i), violations);
  }
  EXPECT_GT(accepted, 0);
  for (const auto& l : panel.Lines()) EXPECT_EQ(l.size(), 40u);
  EXPECT_EQ(panel.Leds().size(), 17u);
}

}  // namespace
