// The parameter record: value rules over the types, clamping, choice lists, settings lines and the
// version check of the settings folder.
#include "core/variable.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tests/support/support.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "remote/parser.h"
#include "platform/platform.h"

namespace {

// Every test runs in a unit root of its own: "/bin/busybox" for the folder wipe, and a working folder
// with "log/" so that the log lines can be read.
class UnitRoot : public ::testing::Environment {
 public:
  // The order matters: getcwd has to run before chdir, since TearDown needs the old folder to go
  // back to, and "home/log" has to exist before a test logs anything. An ASSERT that fails here
  // leaves SetUp at once, so the later steps can rely on the earlier ones.
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok()) << dir_.Error();
    root_ = dir_.Path();
    ASSERT_TRUE(nebtest::InstallBusyboxStandIn(root_));
    ASSERT_EQ(mkdir((root_ + "/home").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_ + "/home/log").c_str(), 0777), 0);
    setenv("NEB_UNIT_ROOT", root_.c_str(), 1);
    ASSERT_EQ(PlatformInit(), 1);
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir((root_ + "/home").c_str()), 0);
    // Set last, when the current folder already holds "log/"; Logged opens its files relative to
    // that folder.
    LOG_VALID = 1;
  }
  void TearDown() override {
    // The process leaves the scratch folder before it is removed, so that its current folder is
    // not deleted under it.
    ASSERT_EQ(chdir(cwd_), 0);
    ASSERT_TRUE(dir_.Remove()) << root_;
  }

 private:
  nebtest::ScratchDir dir_{"variabletest"};
  std::string root_;
  char cwd_[512];
};
// GoogleTest takes ownership of the object and runs its SetUp before the first test. The variable
// exists only so that the registration happens during static initialization, ahead of
// RUN_ALL_TESTS.
const auto* const UNIT_ROOT = ::testing::AddGlobalTestEnvironment(new UnitRoot);

// A file that cannot be opened gives an empty string, so callers see no difference between a
// missing and an empty file.
std::string ReadFile(const char* path) {
  std::string text;
  if (FILE* f = fopen(path, "r")) {
    // Must be an int: stored in a char, a 0xFF byte could not be told from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) text += static_cast<char>(c);
    fclose(f);
  }
  return text;
}

// The messages logged at the given level since the last call (the time and address prefix dropped).
std::string Logged(int level) {
  // Level 2 reads the error log; every other level reads the action log.
  const char* path = level == 2 ? "log/error" : "log/action";
  std::string all = ReadFile(path), messages;
  // Removing the file is what makes the next call start at "now". Tests also call this function
  // and drop its result, to clear messages of earlier steps before they check one.
  unlink(path);
  for (size_t start = 0; start < all.size();) {
    // For a last line without a line feed, end is npos; end - start is then still larger than the
    // rest, and substr stops at the end of the text.
    size_t end = all.find('\n', start);
    std::string line = all.substr(start, end - start);
    size_t bracket = line.find("] ");
    // A line without "] " is kept whole, so the second line of a two-line message is not lost. The
    // first "] " ends the prefix; later ones belong to the message.
    messages += (bracket == std::string::npos ? line : line.substr(bracket + 2)) + "\n";
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return messages;
}

// Writes the record's text directly, past the checks of VariableSetValue, to build states that the
// setter refuses or cleans. The array reference accepts nothing but a 41-byte array: 40 characters
// and the terminator.
void CopyTextForTest(char (&dst)[41], const char* src) { snprintf(dst, sizeof dst, "%s", src); }

// Tabs separate the entries and positions count from 1: Air is 1, Contact 2, Firing 3.
constexpr const char* LIST = "Air\tContact\tFiring";

// Every record made here has id 12, which the expected log texts rely on. The bounds are scaled
// integers for the float types: 3500 for 'B' means 35.00. The record keeps the list pointer
// itself, so the list has to outlive the returned record.
Variable Make(int32_t type, int32_t min, int32_t max, const char* text = nullptr, const char* list = nullptr) {
  Variable v;
  VariableMake(12, &v, type, text, min, max, 1, 0, list);
  return v;
}

// One way of setting a value: by text, or with no text by the integer and float arguments.
struct SetCase {
  // Also becomes the test's name once other characters are replaced by '_', so names must still
  // differ after that.
  const char* name;
  int32_t type;
  // In the units of intValue: tenths for 'A', hundredths for 'B', thousandths for '2', whole
  // numbers for '1'.
  int32_t min, max;
  const char* text;  // null: set from n and f
  int32_t n;
  float f;
  int32_t wantInt;
  // Not compared for type '1'.
  float wantFloat;
  const char* wantText;
};

// Every record starts from 7 (scaled for float types) so that "unchanged" is visible.
const SetCase SET_CASES[] = {
    {"float2 rounds 2.10 to 210", 'B', 0, 3500, "2.10", 0, 0, 210, 2.10f, "2.10"},
    {"float2 rounds 0.53 to 53", 'B', 0, 3500, "0.53", 0, 0, 53, 0.53f, "0.53"},
    {"float3 rounds 2.001 to 2001", '2', 0, 30000, "2.001", 0, 0, 2001, 2.001f, "2.001"},
    {"float1 rounds 0.7 to 7", 'A', 0, 1000, "0.7", 0, 0, 7, 0.7f, "0.7"},
    {"float3 clamps 50 to its maximum", '2', 0, 30000, "50", 0, 0, 30000, 30.0f, "30.000"},
    {"float1 clamps below its minimum", 'A', 10, 1000, "0.5", 0, 0, 10, 1.0f, "1.0"},
    {"float text is printed in its format", 'B', 0, 3500, "3", 0, 0, 300, 3.0f, "3.00"},
    {"float from the float argument", 'A', 0, 1000, nullptr, 0, 2.5f, 25, 2.5f, "2.5"},
    {"float from a scaled integer", 'B', 0, 3500, nullptr, 210, 0, 210, 2.10f, "2.10"},
    {"float: 1e12 does not fit and is ignored", '2', 0, 30000, "1e12", 0, 0, 7, 0.007f, "0.007"},
    {"float: inf is ignored", 'B', 0, 3500, "inf", 0, 0, 7, 0.07f, "0.07"},
    {"float: nan is ignored", 'B', 0, 3500, "nan", 0, 0, 7, 0.07f, "0.07"},
    {"float: a NaN argument is ignored", 'B', 0, 3500, nullptr, 0, NAN, 7, 0.07f, "0.07"},
    {"float: no number is ignored", 'A', 0, 1000, "abc", 0, 0, 7, 0.7f, "0.7"},
    {"integer keeps a decimal text as given", '1', 0, 60, "007", 0, 0, 7, 0, "007"},
    {"integer reprints a text with trailing letters", '1', 0, 60, "12abc", 0, 0, 12, 0, "12"},
    {"integer clamps at the maximum", '1', 0, 60, "75", 0, 0, 60, 0, "60"},
    {"integer clamps at the minimum", '1', 5, 60, "-3", 0, 0, 5, 0, "5"},
    {"integer: the panel's empty value is ignored", '1', 0, 60, "-", 0, 0, 7, 0, "7"},
    {"integer: a number beyond 32 bits is ignored", '1', 0, 60, "99999999999", 0, 0, 7, 0, "7"},
    {"integer: the float argument is not used", '1', 0, 60, nullptr, 0, 2.5f, 0, 0, "0"},
    {"integer from the integer argument", '1', 0, 60, nullptr, 42, 0, 42, 0, "42"},
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetValue : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetValue, GivesValueFloatAndText) {
  const SetCase& c = GetParam();
  Variable v = Make(c.type, c.min, c.max);
  // The integer setter takes the scaled value, so 7 is 0.07 for 'B', 0.7 for 'A' and 0.007 for
  // '2'.
  ASSERT_EQ(VariableSetIntValue(&v, 7), 1);
  // The result is 1 even for rows whose input is ignored; it does not tell whether the value
  // changed. A refusal with 0 is seen with choice lists and null records.
  EXPECT_EQ(VariableSetValue(&v, c.text, c.n, c.f), 1);
  EXPECT_EQ(v.intValue, c.wantInt);
  if (c.type != '1') {
    EXPECT_FLOAT_EQ(v.floatValue, c.wantFloat);
  }
  EXPECT_STREQ(v.text, c.wantText);
}

// GoogleTest allows only letters, digits and underscores in these names: "float: inf is ignored"
// becomes "float__inf_is_ignored".
INSTANTIATE_TEST_SUITE_P(Types, SetValue, ::testing::ValuesIn(SET_CASES), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative values other than EOF, which a
  // plain char may hold.
  for (const char* p = info.param.name; *p; ++p) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// A given text decides the first value. Without one, a number starts at its minimum, a choice at
// the first entry of its list, and a free text at "No value".
TEST(Variable, MakeSetsTheFirstValue) {
  Variable b = Make('B', 10, 3500, "10.00");
  EXPECT_EQ(b.intValue, 1000);
  EXPECT_FLOAT_EQ(b.floatValue, 10.0f);
  EXPECT_STREQ(b.text, "10.00");

  Variable minimum = Make('1', 3, 60);
  EXPECT_EQ(minimum.intValue, 3);
  EXPECT_STREQ(minimum.text, "3");
  Variable zero = Make('A', 0, 100);
  EXPECT_STREQ(zero.text, "0.0");

  EXPECT_STREQ(Make('3', 0, 0, nullptr, LIST).text, "Air");
  EXPECT_STREQ(Make('3', 0, 0).text, "No value");

  // A record that was only initialized has type '0'. Setting a value on it reports success but
  // leaves the integer at 0.
  Variable blank;
  VariableInit(&blank);
  EXPECT_EQ(blank.type, '0');
  EXPECT_EQ(blank.visible, 1);
  EXPECT_EQ(blank.choices, nullptr);
  EXPECT_EQ(VariableSetValue(&blank, "x", 0, 0), 1);
  EXPECT_EQ(blank.intValue, 0);
}

TEST(Variable, ScaledIntegersRoundOverTheWholeRange) {
  // Truncating the single-precision product loses one unit for many two-decimal values.
  Variable v = Make('B', 0, 3500);
  // The steps share one record on purpose: were a text ignored, the value of the step before would
  // remain and the comparison would fail. For n = 210 the text is "2.10", and both 210 and "2.10"
  // have to come back.
  for (int n = 0; n <= 3500; ++n) {
    char text[16];
    snprintf(text, sizeof text, "%d.%02d", n / 100, n % 100);
    VariableSetValue(&v, text, 0, 0);
    // ASSERT stops at the first wrong value instead of reporting thousands of them.
    ASSERT_EQ(v.intValue, n) << text;
    ASSERT_STREQ(v.text, text);
  }
}

// A match stores the list's spelling, not the caller's. A refusal returns 0, logs an error and
// leaves the text as it was, which is why "Firing" is expected again after each failed call.
TEST(Variable, ChoiceListIsMatchedWithoutCaseAndRefusesOtherTexts) {
  Variable v = Make('3', 0, 0, nullptr, LIST);
  EXPECT_EQ(VariableSetValue(&v, "fiRING", 0, 0), 1);
  EXPECT_STREQ(v.text, "Firing");
  EXPECT_EQ(VariableGetIntValue(&v), 3);
  Logged(2);
  EXPECT_EQ(VariableSetValue(&v, "Water", 0, 0), 0);
  EXPECT_STREQ(v.text, "Firing");
  EXPECT_EQ(Logged(2), "Not in restricting list (VariableSetValue)\n");
  // The text occurs in the list as a stretch across a separator, but it is not one entry, so it is
  // refused.
  EXPECT_EQ(VariableSetValue(&v, "Air\tContact", 0, 0), 0);
  Logged(2);

  // The list has three entries, so 4 is one past the end; 0 and -1 lie before the first position.
  EXPECT_EQ(VariableSetIntValue(&v, 4), 0);
  EXPECT_EQ(Logged(2), "Not a good position in list (VariableSetIntValue)\n");
  EXPECT_EQ(VariableSetIntValue(&v, 0), 0);
  EXPECT_EQ(VariableSetIntValue(&v, -1), 0);
  EXPECT_STREQ(v.text, "Firing");
  EXPECT_EQ(VariableSetIntValue(&v, 2), 1);
  EXPECT_STREQ(v.text, "Contact");
  // With a null text the integer argument is taken as a position, here 1 for "Air".
  EXPECT_EQ(VariableSetValue(&v, nullptr, 1, 0), 1);
  EXPECT_STREQ(v.text, "Air");

  Variable mains = Make('3', 0, 0, nullptr, "Off\tMains\t50 Hz");
  // A longer text whose first word is an entry is accepted, and only the entry is stored.
  EXPECT_EQ(VariableSetValue(&mains, "MAINS FREQ", 0, 0), 1);
  EXPECT_STREQ(mains.text, "Mains");

  // Two tabs in a row enclose an empty entry that counts as a position: "a" is 1, the empty text
  // 2, "b" 3. Skipping it would shift every later position.
  Variable gap = Make('3', 0, 0, nullptr, "a\t\tb");
  EXPECT_EQ(VariableGetPositionInList(&gap, ""), 2);
  EXPECT_EQ(VariableGetPositionInList(&gap, "B"), 3);
  EXPECT_EQ(VariableGetValueInList(&gap, 3), 1);
  EXPECT_STREQ(gap.text, "b");
  EXPECT_EQ(VariableGetValueInList(&gap, 4), 0);
  // Position 0 means "not found"; a record without a list gives it even for a text equal to its
  // own value.
  Variable number = Make('1', 0, 9);
  EXPECT_EQ(VariableGetPositionInList(&number, "0"), 0);
}

TEST(Variable, ListCheckCorrectsAChoiceTextThatLeftTheList) {
  // A choice record with non-zero bounds keeps its text: the range check is for numbers only.
  Variable v = Make('3', 5, 9, "Contact", LIST);
  EXPECT_STREQ(v.text, "Contact");
  // VariableSetValue would refuse "Gone", so it is written into the record directly.
  CopyTextForTest(v.text, "Gone");
  Logged(2);
  EXPECT_EQ(VariableTest(&v), 1);
  EXPECT_STREQ(v.text, "Air");
  // The message names the rejected text, not the "Air" that replaced it.
  EXPECT_EQ(Logged(2),
            "Value string was not in restricted list. Set first place in list (VariableTest):\n"
            "id: 12 - value: Gone - list: Air\tContact\tFiring\n");
}

// Free text is limited to the 40 characters that fit before the terminator. Control bytes are
// replaced one for one by blanks, so the length stays: the trailing "\r\t\x7f" gives three blanks.
TEST(Variable, FreeTextsAreCutAndLoseControlBytes) {
  Variable v = Make('3', 0, 0, "start");
  const std::string long45(45, 'x');
  VariableSetValue(&v, long45.c_str(), 0, 0);
  EXPECT_EQ(std::string(v.text), std::string(40, 'x'));
  VariableSetValue(&v, "line one\nline two\r\t\x7f", 0, 0);
  EXPECT_STREQ(v.text, "line one line two   ");
  // The literal is split because 'f' is a hex digit: unsplit, the escape would run on as \x81f.
  VariableSetValue(&v, "Pr\x81" "fling", 0, 0);  // accented letters of the panel's code page stay
  EXPECT_STREQ(v.text, "Pr\x81" "fling");
}

// Bounds are given in scaled units, and a change of bounds clamps integer, float and text
// together: a maximum of 1500 turns 20.00 into 15.00. A bound that already includes the value
// leaves it alone.
TEST(Variable, NewBoundsPullTheValueIn) {
  Variable b = Make('B', 0, 3500, "20.00");
  VariableSetMax(&b, 1500);
  EXPECT_EQ(b.intValue, 1500);
  EXPECT_STREQ(b.text, "15.00");
  VariableSetMin(&b, 1000);
  EXPECT_EQ(b.intValue, 1500);
  // The maximum goes up first, so that the new minimum of 1600 does not lie above it. The value
  // stays at 15.00, since the earlier 20.00 is not remembered, until the minimum lifts it to
  // 16.00.
  VariableSetMax(&b, 3500);
  VariableSetMin(&b, 1600);
  EXPECT_EQ(VariableGetMin(&b), 1600);
  EXPECT_EQ(b.intValue, 1600);
  EXPECT_FLOAT_EQ(b.floatValue, 16.0f);
  Variable i = Make('1', 0, 60, "30");
  VariableSetMin(&i, 10);
  EXPECT_EQ(i.intValue, 30);
  VariableSetMax(&i, 20);
  EXPECT_STREQ(i.text, "20");
  Variable c = Make('3', 0, 0, "Firing", LIST);
  // The minimum of 5 exceeds the maximum of 0, yet the choice stays: bounds do not act on texts.
  VariableSetMin(&c, 5);
  EXPECT_STREQ(c.text, "Firing");
}

TEST(Variable, UnitTexts) {
  // The index is the unit number. 0 has no text, 1 to 14 have one, and 15 is the first number past
  // the units; it gives an empty text, as does -1 below.
  const char* want[] = {"", "s", "ms", "min", "V", "mV", "A", "A/m", "\xA5", "%", "Per", "Hz", "kHz", "Vac", ".", ""};
  Variable v = Make('1', 0, 1);
  for (int unit = 0; unit <= 15; ++unit) {
    v.unit = unit;
    EXPECT_STREQ(VariableGetUnit(&v), want[unit]) << unit;
  }
  v.unit = -1;
  EXPECT_STREQ(VariableGetUnit(&v), "");
}

TEST(Variable, NullRecordsAreRefused) {
  char line[VARIABLE_LINE_SIZE] = "x";
  EXPECT_EQ(VariableInit(nullptr), 0);
  EXPECT_EQ(VariableSetValue(nullptr, "1", 0, 0), 0);
  EXPECT_EQ(Variable2SavedString(nullptr, line, sizeof line), 0);
  EXPECT_EQ(VariableFromSavedString(nullptr, "1 49 1 0 1 0 1"), 0);
  Variable v = Make('1', 0, 1);
  EXPECT_EQ(VariableFromSavedString(&v, nullptr), 0);
  EXPECT_EQ(Variable2SavedString(&v, nullptr, 10), 0);
}

// ---- Settings lines ----

std::string Saved(Variable* v) {
  char line[VARIABLE_LINE_SIZE];
  EXPECT_EQ(Variable2SavedString(v, line, sizeof line), 1);
  return line;
}

// The fields are id, type as a decimal character code (49 is '1'), visible flag, minimum, maximum,
// the eighth argument of VariableMake, and the value up to the line feed.
TEST(SettingsLine, IntegerLineHasTheDocumentedForm) {
  Variable v;
  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  EXPECT_EQ(Saved(&v), "12 49 1 0 60 3 5\n");
  VariableSetValue(&v, "007", 0, 0);
  EXPECT_EQ(Saved(&v), "12 49 1 0 60 3 7\n");  // the file holds the canonical form
}

TEST(SettingsLine, EveryTypeReadsBackWhatWasWritten) {
  struct Case {
    int32_t type;
    const char* list;
    const char* value;
  };
  // The texts at the end test where the value starts: one blank separates it from the numbers, and
  // further blanks belong to it. The empty text has to replace the "No value" the second record
  // starts with.
  const Case cases[] = {{'1', nullptr, "-17"}, {'2', nullptr, "12.345"}, {'A', nullptr, "-3.5"},
                        {'B', nullptr, "2.10"}, {'3', LIST, "Contact"},   {'3', nullptr, "Lab 3, bench 2"},
                        {'3', nullptr, ""},     {'3', nullptr, "  two leading blanks"}};
  for (const Case& c : cases) {
    Variable written;
    VariableMake(40, &written, c.type, nullptr, -50000, 50000, 1, 4, c.list);
    VariableSetValue(&written, c.value, 0, 0);
    // The flag and the maximum are changed to differ from what VariableMake gives the second
    // record, so they can match only if they came through the line.
    written.visible = 0;
    VariableSetMax(&written, 40000);
    const std::string line = Saved(&written);

    Variable read;
    VariableMake(40, &read, c.type, nullptr, -50000, 50000, 1, 4, c.list);
    ASSERT_EQ(VariableFromSavedString(&read, line.c_str()), 1) << line;
    EXPECT_STREQ(read.text, written.text) << line;
    EXPECT_EQ(read.intValue, written.intValue) << line;
    EXPECT_FLOAT_EQ(read.floatValue, written.floatValue) << line;
    EXPECT_EQ(read.visible, 0);
    EXPECT_EQ(read.max, 40000);
    // The list is not part of the line; the record keeps the pointer it got from VariableMake.
    EXPECT_EQ(read.choices, c.list);
  }
}

TEST(SettingsLine, FreeTextWithALineFeedStaysOneRecord) {
  Variable written;
  VariableMake(7, &written, '3', "x", 0, 0, 1, 0, nullptr);
  VariableSetValue(&written, "EUT name\nsecond", 0, 0);
  const std::string line = Saved(&written);
  // The only line feed is the one that ends the record; another would make the rest of the text
  // look like a record of its own.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  Variable read;
  VariableMake(7, &read, '3', "x", 0, 0, 1, 0, nullptr);
  EXPECT_EQ(VariableFromSavedString(&read, line.c_str()), 1);
  EXPECT_STREQ(read.text, "EUT name second");

  // Even a text written into the record directly does not split the line.
  CopyTextForTest(written.text, "a\rb\nc");
  EXPECT_EQ(Saved(&written), "7 51 1 0 0 0 a b c\n");
}

// The bounds given to VariableMake act as the outer limit, and a line can only narrow them. The
// value is clamped to the result: 75 within 0 to 60 gives 60. Each part makes the record anew,
// because reading a line may change its bounds.
TEST(SettingsLine, TheStoredBoundsApplyButNeverWidenTheTable) {
  Variable v;
  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 0 60 3 75"), 1);
  EXPECT_EQ(v.intValue, 60);
  EXPECT_STREQ(v.text, "60");

  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  // -100 to 1000 is cut to 0 to 60, then 500 is clamped to 60.
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 -100 1000 3 500\n"), 1);
  EXPECT_EQ(v.min, 0);
  EXPECT_EQ(v.max, 60);
  EXPECT_EQ(v.intValue, 60);

  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  // 10 to 20 lies inside the table's range, so the value 5 is lifted to 10.
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 10 20 3 5\n"), 1);  // narrowing is kept
  EXPECT_EQ(v.min, 10);
  EXPECT_EQ(v.max, 20);
  EXPECT_EQ(v.intValue, 10);

  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 70 80 3 75\n"), 1);  // wholly outside: the table's own
  EXPECT_EQ(v.min, 0);
  EXPECT_EQ(v.max, 60);
  EXPECT_EQ(v.intValue, 60);
}

TEST(SettingsLine, ALineOfAnotherRecordIsRefused) {
  Variable v;
  VariableMake(13, &v, '1', "5", 0, 60, 1, 3, nullptr);
  // A copy of the whole record: after the refused line the bytes are compared, so a change to a
  // field without a check of its own would show as well.
  const Variable before = v;
  Logged(2);
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 0 60 3 75"), 0);
  EXPECT_EQ(memcmp(&v, &before, sizeof v), 0);
  EXPECT_EQ(Logged(2), "Bad Variable Placement (VariableFromSavedString): 12\n");
  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  // The id matches, but 50 is the code of type '2' while the record is of type '1' (49); both have
  // to agree before anything is taken over.
  EXPECT_EQ(VariableFromSavedString(&v, "12 50 1 0 60 3 7.000"), 0);
  EXPECT_EQ(v.intValue, 5);
}

// These lines are accepted with 1 and fill in what can be read. One record serves all the lines
// for id 12, so what one line sets, such as visible = 0, is still there for the next.
TEST(SettingsLine, ShortAndDamagedLines) {
  Variable v;
  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  EXPECT_EQ(VariableFromSavedString(&v, ""), 1);  // the writer's empty line for an id without record
  EXPECT_EQ(v.intValue, 5);
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 0"), 1);  // missing fields keep their values
  EXPECT_EQ(v.visible, 0);
  EXPECT_EQ(v.max, 60);
  EXPECT_EQ(v.intValue, 5);
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 0 60 3 abc"), 1);
  EXPECT_EQ(v.intValue, 5);
  EXPECT_STREQ(v.text, "5");
  // This maximum does not fit 32 bits; the field is passed over and 60 stays.
  EXPECT_EQ(VariableFromSavedString(&v, "12 49 1 0 99999999999 3 8"), 1);
  EXPECT_EQ(v.max, 60);

  Variable t;
  VariableMake(9, &t, '3', "x", 0, 0, 1, 0, nullptr);
  // Longer than the text field and ended by "\r\n": the first 40 characters are kept.
  const std::string line = "9 51 1 0 0 0 " + std::string(60, 'y') + "\r\n";
  EXPECT_EQ(VariableFromSavedString(&t, line.c_str()), 1);
  EXPECT_EQ(std::string(t.text), std::string(40, 'y'));

  Variable c;
  VariableMake(8, &c, '3', nullptr, 0, 0, 1, 0, LIST);
  // "Spark" is not in the list, so the first choice stays, yet the line as a whole counts as read.
  EXPECT_EQ(VariableFromSavedString(&c, "8 51 1 0 0 0 Spark"), 1);
  EXPECT_STREQ(c.text, "Air");
}

TEST(SetupLine, RecordsWithoutARemoteCodeGiveNoLine) {
  Variable v = Make('1', 0, 60, "5");
  // Filled with "old" to show that a call without a result still empties the buffer.
  char line[VARIABLE_LINE_SIZE] = "old";
  EXPECT_EQ(Variable2RemoteCommand(&v, line, sizeof line), 0);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(VariableSetRemote(&v, 0x9201), 1);
  EXPECT_EQ(VariableGetRemote(&v), 0x9201);
}

// The code a remote line gives its command (aliases share their command's code).
int32_t CodeOf(const char* command) {
  char text[REMOTE_TEXT_SIZE], argument[REMOTE_TEXT_SIZE];
  // The 1 stands in as an argument, so that the line is read as a setting.
  snprintf(text, sizeof text, "%s 1", command);
  // Stays 0 if no code is found; the test below asserts a code other than 0 before using it.
  int32_t code = 0;
  RemoteReadCommand(text, &code, argument, 1);
  return code;
}

TEST(SetupLine, TheSetupLineNamesTheCommandOfTheRecordsCode) {
  struct Case {
    const char* command;  // whose code the record carries
    int32_t type;
    const char* list;
    const char* value;
    const char* line;  // the setup line; empty: none (result 0)
  };
  const Case cases[] = {
      {"RADS", 'B', nullptr, "12.5", "RAST 12.50"},         // an alias is written with its command's name
      {"VNOM", '1', nullptr, "007", "VNOM 007"},            // the text as it stands, not reprinted
      {"PO1", '3', "Main\tVariac\tVS7", "vs7", "PO1 VS7"},  // the list's spelling
      {"EUTD", '3', nullptr, "Lab 3, bench 2", "EUTD Lab 3, bench 2"},
      {"EUTD", '3', nullptr, "", "EUTD "},
  };
  for (const Case& c : cases) {
    const int32_t code = CodeOf(c.command);
    ASSERT_NE(code, 0) << c.command;
    Variable v;
    // For 'B' the maximum of 100000 means 1000.00, so none of the values in the table is clamped.
    VariableMake(12, &v, c.type, nullptr, 0, 100000, 1, 4, c.list);
    VariableSetValue(&v, c.value, 0, 0);
    VariableSetRemote(&v, code);
    char line[VARIABLE_LINE_SIZE] = "old";
    EXPECT_EQ(Variable2RemoteCommand(&v, line, sizeof line), c.line[0] ? 1 : 0) << c.command;
    EXPECT_STREQ(line, c.line) << c.command;
  }

  // A code that names no command gives no line.
  Variable v = Make('1', 0, 60, "5");
  // Checks the precondition: if this code is ever given to a command, the test stops here and
  // another free code is needed.
  ASSERT_EQ(RemoteGetCommandString(0x9208), nullptr);
  VariableSetRemote(&v, 0x9208);
  char line[VARIABLE_LINE_SIZE] = "old";
  EXPECT_EQ(Variable2RemoteCommand(&v, line, sizeof line), 0);
  EXPECT_STREQ(line, "");

  // Neither a cut line nor a line break reaches a setup file.
  VariableSetRemote(&v, CodeOf("VNOM"));
  VariableSetValue(&v, "45", 0, 0);
  // "VNOM 45" has 7 characters, so 7 bytes leave no room for the terminator: the result is 0 and
  // the buffer empty, not a shortened command. With 8 bytes it fits exactly.
  char small[7] = "old";
  EXPECT_EQ(Variable2RemoteCommand(&v, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  char exact[8];
  EXPECT_EQ(Variable2RemoteCommand(&v, exact, sizeof exact), 1);
  EXPECT_STREQ(exact, "VNOM 45");
  Variable t = Make('3', 0, 0, "x");
  VariableSetRemote(&t, CodeOf("EUTD"));
  CopyTextForTest(t.text, "two\nlines");
  EXPECT_EQ(Variable2RemoteCommand(&t, line, sizeof line), 1);
  EXPECT_STREQ(line, "EUTD two lines");
}

// ---- Version of the settings folder ----

class VersionCheck : public ::testing::Test {
 protected:
  // The path is relative and relies on UnitRoot having changed into its "home" folder. Clearing
  // here as well as in TearDown gives each test a start without "var", which the mkdir calls need.
  void SetUp() override { ASSERT_EQ(system("rm -rf var"), 0); }
  void TearDown() override { ASSERT_EQ(system("rm -rf var"), 0); }
  // A failed ASSERT leaves only this helper, not the test that called it.
  static void Write(const char* path, const char* text) {
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  static std::string Read(const char* path) { return ReadFile(path); }
  static bool Exists(const char* path) { return access(path, F_OK) == 0; }
};

TEST_F(VersionCheck, AMatchingFirstLineKeepsTheFolder) {
  ASSERT_EQ(mkdir("var", 0777), 0);
  // Only the first line is compared. The second shows that further lines are ignored and that a
  // matching file is not rewritten.
  Write("var/version", "1.02\nanything else\n");
  Write("var/general", "1 49 1 0 1 0 1\n");
  EXPECT_EQ(VariableTestVersionAndInitFolder(), 1);
  EXPECT_TRUE(Exists("var/general"));
  EXPECT_EQ(Read("var/version"), "1.02\nanything else\n");
  EXPECT_EQ(Logged(1), "");
}

TEST_F(VersionCheck, AnyOtherFirstLineWipesTheFolder) {
  // Near misses that need an exact comparison: a trailing blank, another number, an empty file,
  // and "1.020", which a comparison of the first four characters would accept.
  for (const char* version : {"1.02 \n", "1.01\n", "", "1.020\n"}) {
    ASSERT_EQ(mkdir("var", 0777), 0);
    // A folder inside "var" shows that the wipe also removes subfolders with their files.
    ASSERT_EQ(mkdir("var/old", 0777), 0);
    Write("var/version", version);
    Write("var/old/eft", "101 49 1 0 1 0 1\n");
    EXPECT_EQ(VariableTestVersionAndInitFolder(), 0) << version;
    EXPECT_FALSE(Exists("var/old")) << version;
    EXPECT_EQ(Read("var/version"), "1.02\n");
    EXPECT_EQ(Logged(1), "Reset variables: old system (VariableTestVersionAndInitFolder)\n");
    // The first call wrote the current mark, so the second finds a valid folder. A result of 0
    // means the folder was set up anew, 1 that it was kept.
    EXPECT_EQ(VariableTestVersionAndInitFolder(), 1);
    ASSERT_EQ(system("rm -rf var"), 0);
  }
}

// A mark left empty or cut short beside settings of this system is written again and nothing is wiped;
// beside no settings, or settings that are not this system's, it is an old system as before.
TEST_F(VersionCheck, ADamagedMarkBesideTheSettingsIsWrittenAgain) {
  // The kept rows need both a mark that is a beginning of "1.02" and a general file that starts
  // with the line of record 1. So "1.0" beside "1 49 ..." is kept, while an empty mark beside "7
  // 49 ..." is wiped.
  struct Case {
    const char* version;
    const char* general;  // null: no general settings file
    bool kept;
  } cases[] = {
      {"", "1 49 1 1 8 0 3\n2 51 1 0 0 0 Intern\n", true},
      {"1", "1 49 1 1 8 0 3\n", true},
      {"1.0", "1 49 1 1 8 0 3\n", true},
      {"1.0", nullptr, false},
      {"", "", false},
      {"", "7 49 1 0 1 0 1\n", false},
      {"1.01\n", "1 49 1 1 8 0 3\n", false},  // another version is an old system whatever its files
  };
  for (const Case& c : cases) {
    // Adds the row to every failure message below, since all rows run in one test.
    SCOPED_TRACE(std::string("version \"") + c.version + "\", general " + (c.general ? c.general : "none"));
    ASSERT_EQ(mkdir("var", 0777), 0);
    Write("var/version", c.version);
    Write("var/eft", "101 49 1 0 1 0 1\n");
    // A null leaves the file out altogether, which is a different case from the empty file of the
    // "" row.
    if (c.general != nullptr) Write("var/general", c.general);
    EXPECT_EQ(VariableTestVersionAndInitFolder(), c.kept ? 1 : 0);
    EXPECT_EQ(Exists("var/eft"), c.kept);
    // The log is read only for kept rows. A wiped row leaves its message unread in "log/action",
    // so the kept rows have to come first in the table; after a wiped one, the comparison would
    // see both messages.
    if (c.kept) {
      EXPECT_EQ(Read("var/general"), c.general);
      EXPECT_EQ(Logged(1), "Damaged version mark written again, settings kept (VariableTestVersionAndInitFolder)\n");
    }
    EXPECT_EQ(Read("var/version"), "1.02\n");
    // No temporary file may remain beside the mark, whichever way the call went.
    EXPECT_FALSE(Exists("var/version.tmp"));
    EXPECT_EQ(VariableTestVersionAndInitFolder(), 1);
    ASSERT_EQ(system("rm -rf var"), 0);
  }
}

TEST_F(VersionCheck, AMissingFolderIsCreated) {
  // Creating the folder counts as setting it up anew, so the result is 0 as after a wipe.
  EXPECT_EQ(VariableTestVersionAndInitFolder(), 0);
  EXPECT_EQ(Read("var/version"), "1.02\n");
  EXPECT_EQ(VariableTestVersionAndInitFolder(), 1);
}

}  // namespace
