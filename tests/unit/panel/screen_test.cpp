// The screen model: exact front-panel texts of every field kind and command, a whole screen, the cursor
// conversions, the edited-value decoder in the panel's and the web's forms, and the frame builders.
#include "core/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/context.h"
#include "texts/texts.h"
#include "core/variable.h"

namespace {

constexpr const char* HELP = "- Time in minutes for auto-begin : 0..60 ";
// Entries are separated by tabs and counted from 1, so "Contact" is choice 2.
constexpr const char* LIST = "Air\tContact\tFiring";

// The buffer starts with "junk" to prove that a refused item also empties it, rather than leaving
// old text that could be sent.
std::string Encode(Lcdvar* field) {
  char buffer[LCD_ITEM_SIZE] = "junk";
  int result = LcdvarVar2String(field, buffer, sizeof buffer);
  if (result == 0) {
    EXPECT_STREQ(buffer, "");
  }
  return buffer;
}

// Builds a field without a label: the null name and the two zeros are the label's text, column and
// line. The help text is written after LcdvarMake has set up the field.
Lcdvar Field(Variable* v, char kind, int column = 20, int line = 4, int width = 5, const char* help = "") {
  Lcdvar f;
  LcdvarInit(&f);
  LcdvarMake(&f, v, kind, nullptr, 0, 0, column, line, width);
  snprintf(f.help, sizeof f.help, "%s", help);
  return f;
}

TEST(FieldItem, EditedIntegerValue) {
  Variable v;
  VariableMake(12, &v, '1', "5", 0, 60, 1, 3, nullptr);
  Lcdvar f = Field(&v, 'a', 20, 4, 5, HELP);
  // Order on the wire: kind, value form, record id, column, line, width, lower limit, upper limit,
  // help, then the value with its unit.
  const std::string want = std::string("a\n1\n12\n20\n4\n5\n0\n60\n") + HELP + "\n5min";
  EXPECT_EQ(Encode(&f), want);
  LcdvarSetBigInt(&f);
  // Only the value form changes, from 1 to 4; substr(3) skips "a\n1" and keeps the rest of the
  // item.
  EXPECT_EQ(Encode(&f), "a\n4" + want.substr(3));
  // The text goes out in its canonical form.
  VariableSetValue(&v, "007", 0, 0);
  EXPECT_EQ(Encode(&f).substr(Encode(&f).rfind('\n')), "\n7min");
}

TEST(FieldItem, EditedFloatAndTextValues) {
  Variable b;
  VariableMake(105, &b, 'B', "2.50", 10, 3500, 1, 4, nullptr);
  Lcdvar f = Field(&b, 'a', 14, 3, 6, "help");
  // The limits are held as hundredths and sent with three decimals: 10 becomes 0.100 and 3500
  // becomes 35.000, while the value keeps its own two decimals.
  EXPECT_EQ(Encode(&f), "a\n2\n105\n14\n3\n6\n0.100\n35.000\nhelp\n2.50V");

  Variable t;
  VariableMake(20, &t, '3', "", 0, 0, 1, 9, nullptr);
  Lcdvar g = Field(&t, 'a', 1, 5, 10);
  // An empty text goes out as "-" with the unit sign ahead of it; a real text has the sign behind
  // it, as in "Lab%".
  EXPECT_EQ(Encode(&g), "a\n3\n20\n1\n5\n10\n0\n0\n\n%-");
  VariableSetValue(&t, "Lab", 0, 0);
  EXPECT_EQ(Encode(&g), "a\n3\n20\n1\n5\n10\n0\n0\n\nLab%");

  Lcdvar none = Field(nullptr, 'a');
  EXPECT_EQ(Encode(&none), "");
}

TEST(FieldItem, ChoiceFromAList) {
  Variable v;
  VariableMake(204, &v, '3', "Contact", 0, 0, 1, 0, LIST);
  Lcdvar f = Field(&v, 'b', 21, 5, 8, "Discharge");
  // A list item carries the number of the chosen entry and then the whole list, here 2 for
  // "Contact". It has no width, although the field was given 8.
  EXPECT_EQ(Encode(&f), "b\n204\n21\n5\nDischarge\n2\nAir\tContact\tFiring");

  // A text outside the list gives no item (result 1: the label still goes out).
  snprintf(v.text, sizeof v.text, "Spark");
  char buffer[LCD_ITEM_SIZE] = "junk";
  EXPECT_EQ(LcdvarVar2String(&f, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");

  // A choice made on a record without a list is an edited value.
  Variable plain;
  VariableMake(5, &plain, '1', "3", 0, 9, 1, 0, nullptr);
  Lcdvar made = Field(&plain, 'b');
  EXPECT_EQ(made.kind, 'a');
}

TEST(FieldItem, AnItemLongerThanOneBusMessageIsNotSentCut) {
  std::string list;
  // Ten entries of 8 characters, twenty of 9 and "Last" make a list of 264 characters. The chosen
  // text is in the list, so the refusal comes from the length alone.
  for (int i = 0; i < 30; ++i) list += "Entry " + std::to_string(i) + "\t";
  list += "Last";
  Variable v;
  VariableMake(7, &v, '3', "Last", 0, 0, 1, 0, list.c_str());
  Lcdvar f = Field(&v, 'b');
  char buffer[LCD_ITEM_SIZE] = "junk";
  EXPECT_EQ(LcdvarVar2String(&f, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  // Nor is an item that does not fit the caller's buffer.
  Variable s;
  VariableMake(8, &s, '1', "5", 0, 60, 1, 0, nullptr);
  Lcdvar g = Field(&s, 'a');
  // Nine characters and the terminator hold no more than kind, form, id and column, so the item is
  // refused whole instead of being sent in part.
  char small[10] = "junk";
  EXPECT_EQ(LcdvarVar2String(&g, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(FieldItem, DisplayKinds) {
  Variable v;
  VariableMake(30, &v, 'A', "12.5", 0, 1000, 1, 4, nullptr);
  Lcdvar c0 = Field(nullptr, 'c', 3, 4, 38, "- Delete all Protocols");
  // Kind 'c' sends record id, width and line; the column 3 is not part of the item. Without a
  // record the id is 0.
  EXPECT_EQ(Encode(&c0), "c\n0\n38\n4\n- Delete all Protocols");
  Lcdvar c1 = Field(&v, 'c', 3, 4, 38, "line");
  EXPECT_EQ(Encode(&c1), "c\n30\n38\n4\nline");
  Lcdvar d1 = Field(&v, 'd', 7, 6);
  EXPECT_EQ(Encode(&d1), "d\n7\n6\n12.5V");
  Lcdvar d0 = Field(nullptr, 'd', 7, 6, 0, "Ready");
  EXPECT_EQ(Encode(&d0), "d\n7\n6\nReady");
  Lcdvar h = Field(&v, 'h', 2, 3);
  EXPECT_EQ(Encode(&h), "h\n2\n3\n12.5V");
  Lcdvar g1 = Field(&v, 'g', 1, 5, 40);
  // A 'g' item sends the bare number without decimal point or unit: 12.5 goes out as 125. Without
  // a record the number comes from extra, as the 17 below shows.
  EXPECT_EQ(Encode(&g1), "g\n125\n1\n5\n40");
  Lcdvar g0 = Field(nullptr, 'g', 1, 5, 40);
  g0.extra = 17;
  EXPECT_EQ(Encode(&g0), "g\n17\n1\n5\n40");
  for (char kind : {'m', 'n', 'p'}) {
    Lcdvar f = Field(nullptr, kind, 30, 2, 8);
    f.extra = 3;
    EXPECT_EQ(Encode(&f), std::string(1, kind) + "\n30\n2\n8\n3");
  }
  // These letters give no item even with a record behind them; 'e' and 'i' belong to the commands,
  // not to the fields.
  for (char kind : {'Z', 'e', 'i', 'x'}) {
    Lcdvar f = Field(&v, kind);
    EXPECT_EQ(Encode(&f), "") << kind;
  }
  EXPECT_EQ(LcdvarIsPrintable(&d0), 1);
  Lcdvar z = Field(nullptr, 'Z');
  EXPECT_EQ(LcdvarIsPrintable(&z), 0);
}

TEST(FieldItem, LabelChangedValueAndNulls) {
  Variable v;
  VariableMake(12, &v, '1', "5", 0, 60, 1, 0, nullptr);
  Lcdvar f;
  LcdvarInit(&f);
  LcdvarMake(&f, &v, 'a', "Delay :", 2, 4, 20, 4, 5);
  char buffer[LCD_ITEM_SIZE];
  EXPECT_EQ(LcdvarName2String(&f, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "d\n2\n4\nDelay :");
  f.nameLine = 0;
  EXPECT_EQ(LcdvarName2String(&f, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  EXPECT_EQ(LcdvarModif2String(&f, buffer, sizeof buffer), 1);
  // The changed value is sent bare, as id and number without a unit. For a list it is the entry's
  // number, so "Firing" goes out as 3, and a display field has nothing to report.
  EXPECT_STREQ(buffer, "r\n12\n5");
  Variable c;
  VariableMake(204, &c, '3', "Firing", 0, 0, 1, 0, LIST);
  Lcdvar b = Field(&c, 'b');
  EXPECT_EQ(LcdvarModif2String(&b, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "r\n204\n3");
  Lcdvar d = Field(&c, 'd');
  EXPECT_EQ(LcdvarModif2String(&d, buffer, sizeof buffer), 0);

  // Null arguments are answered with 0 and must not be dereferenced; the callers can treat them
  // like any item that is not sent.
  EXPECT_EQ(LcdvarVar2String(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(LcdvarVar2String(&f, nullptr, 100), 0);
  EXPECT_EQ(LcdvarCursor2String(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(LcdvarLeds2String(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(Lcdscreen2String(nullptr, buffer, sizeof buffer, 1), 0);
}

TEST(CommandItem, EveryCommandLetter) {
  char buffer[LCD_ITEM_SIZE];
  for (char c : {'e', 'f', 'o'}) {
    EXPECT_EQ(LcdvarCommand2String(c, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(1, c));
  }
  EXPECT_EQ(LcdvarCommand2String('2', buffer, sizeof buffer), 1);
  // A digit is wrapped in a 'q' item instead of being sent as its own letter.
  EXPECT_STREQ(buffer, "q\n2");
  // The clock values are global, so they are saved here and put back after the check, or later
  // tests would see the invented time.
  const int32_t saved[6] = {RTC_VALUES[0], RTC_VALUES[1], RTC_VALUES[2], RTC_VALUES[3], RTC_VALUES[4], RTC_VALUES[5]};
  const int32_t clock[6] = {3, 3, 11, 9, 5, 7};
  memcpy(RTC_VALUES, clock, sizeof clock);
  EXPECT_EQ(LcdvarCommand2String('l', buffer, sizeof buffer), 1);
  // Every clock value is padded to two digits, in the order of the array.
  EXPECT_STREQ(buffer, "l\n03\n03\n11\n09\n05\n07");
  memcpy(RTC_VALUES, saved, sizeof saved);
  // 'i', 'j' and 'k' count as commands below but carry data, so they are refused here: the cursor,
  // parameter and LED functions build them.
  for (char c : {'i', 'j', 'k', 'q', 'r', 'a', '4'}) {
    strcpy(buffer, "junk");
    EXPECT_EQ(LcdvarCommand2String(c, buffer, sizeof buffer), 0) << c;
    EXPECT_STREQ(buffer, "");
  }
  EXPECT_EQ(LcdvarParameters2String(50, 100, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "j\n50\n100");
  EXPECT_EQ(LcdvarLeds2String("10000100000000000", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "k\n10000100000000000");
  for (char c : std::string("0123efijklo")) EXPECT_EQ(LcdvarIsCommand(c), 1) << c;
  for (char c : std::string("4abdgmnpqrZ")) EXPECT_EQ(LcdvarIsCommand(c), 0) << c;
  // Checked apart because the terminator is part of any C string, and a plain search in a string
  // of letters would find it.
  EXPECT_EQ(LcdvarIsCommand('\0'), 0);
}

// ---- Cursor ----

struct Slots {
  Lcdvars list;
  // The fields point into this array, so a Slots object must not be copied: the copy's fields
  // would still refer to the first object's records.
  Variable records[LCD_FIELDS];
  // One slot per letter: 'd' text, 'a' edited value, 'h' a hidden edited value.
  explicit Slots(const char* kinds) {
    LcdvarInits(&list);
    for (int i = 0; kinds[i]; ++i) {
      // Record ids equal slot numbers, counted from 1. Only 'h' clears the visible flag; its field
      // is otherwise the same as an 'a' field.
      VariableMake(i + 1, &records[i], '1', nullptr, 0, 99, kinds[i] != 'h', 0, nullptr);
      LcdvarMake(&list.fields[i], &records[i], kinds[i] == 'd' ? 'd' : 'a', nullptr, 0, 0, 1, 3, 2);
      list.count = i + 1;
    }
  }
  std::string Cursor() {
    char buffer[LCD_ITEM_SIZE];
    EXPECT_EQ(LcdvarCursor2String(&list, buffer, sizeof buffer), 1);
    return buffer;
  }
};

// The cursor is a slot number counted from 1, while the panel counts only visible editable fields.
// In "daa", slot 3 is the second such field and gives position 2.
TEST(Cursor, SlotToPanelPosition) {
  Slots s("daa");
  s.list.cursor = 3;
  EXPECT_EQ(s.Cursor(), "i\n2");
  s.list.cursor = 9;  // beyond the count: clamped and stored
  EXPECT_EQ(s.Cursor(), "i\n2");
  EXPECT_EQ(s.list.cursor, 3);
  s.list.cursor = 1;  // no editable field up to it: position 1
  EXPECT_EQ(s.Cursor(), "i\n1");
  // The hidden field in the middle is not counted, so slot 3 is position 2 and not 3.
  Slots hidden("aha");
  hidden.list.cursor = 3;
  EXPECT_EQ(hidden.Cursor(), "i\n2");
  Slots empty("");
  EXPECT_EQ(empty.Cursor(), "i\n1");
  EXPECT_EQ(empty.list.cursor, 0);
}

TEST(Cursor, PanelPositionToSlot) {
  // Positions below 1 act as 1. A position beyond the editable fields gives the last slot, even if
  // that is a text: "aadd" has two editable fields, and position 3 lands on slot 4. An empty list
  // gives 0.
  struct Case {
    const char* slots;
    int position, slot;
  } cases[] = {{"dada", 2, 4}, {"dada", 1, 2}, {"dada", 0, 2}, {"dada", -5, 2}, {"aaaa", 9, 4}, {"dd", 1, 2},
               {"ahda", 2, 4}, {"aadd", 3, 4},  {"", 1, 0}};
  for (const Case& c : cases) {
    Slots s(c.slots);
    EXPECT_EQ(LcdvarPosition2Cursor(&s.list, c.position), c.slot) << c.slots << " " << c.position;
    EXPECT_EQ(s.list.cursor, c.slot);
  }
}

// Holds only for positions that exist; those out of range are clamped and would not come back
// unchanged.
TEST(Cursor, TheTwoConversionsAreInverse) {
  for (const char* kinds : {"dada", "aaaa", "ddaadhad", "adddddda", "ahahahaha"}) {
    Slots s(kinds);
    int editable = 0;
    // Counts 'a' alone, since hidden fields have no position: "ddaadhad" has three, in slots 3, 4
    // and 7.
    for (const char* k = kinds; *k; ++k) editable += *k == 'a';
    for (int position = 1; position <= editable; ++position) {
      LcdvarPosition2Cursor(&s.list, position);
      EXPECT_EQ(s.Cursor(), "i\n" + std::to_string(position)) << kinds;
      // The cursor counts from 1 and the array from 0, hence the subtraction.
      EXPECT_TRUE(s.list.fields[s.list.cursor - 1].variable->visible) << kinds;
    }
  }
}

TEST(Cursor, PositionFromId) {
  Slots s("dada");
  // Unlike the cursor, this result is an index from 0 and counts every slot, text or not: record 3
  // sits in slot 3, index 2. An id that no slot shows gives the number of slots, here 4.
  EXPECT_EQ(LcdvarGetPositionFromId(&s.list, 3), 2);
  s.list.fields[3].variable = &s.records[2];  // two slots show record 3: the last one
  EXPECT_EQ(LcdvarGetPositionFromId(&s.list, 3), 3);
  EXPECT_EQ(LcdvarGetPositionFromId(&s.list, 77), 4);
}

// ---- Edited values ----

struct EditScreen {
  // One record per way a field can meet an incoming value. The fields point to these members, so
  // the object has to stay where it was built.
  Variable number, name, choice, line, shown, hidden;
  Lcdvars list;
  EditScreen() {
    VariableMake(12, &number, '1', "5", 0, 60, 1, 3, nullptr);
    VariableMake(20, &name, '3', "EUT", 0, 0, 1, 0, nullptr);
    VariableMake(204, &choice, '3', "Air", 0, 0, 1, 0, LIST);
    VariableMake(59, &line, '1', "0", 0, 2, 1, 0, nullptr);
    VariableMake(70, &shown, '3', "measured", 0, 0, 1, 0, nullptr);
    VariableMake(71, &hidden, '3', "secret", 0, 0, 0, 0, nullptr);
    LcdvarInits(&list);
    // The two arrays run in parallel. The text field comes first, so panel positions 1 to 4 are
    // slots 2 to 5; the list line of kind 'c' counts as editable and the hidden field does not.
    Variable* records[] = {&shown, &number, &name, &choice, &line, &hidden};
    const char kinds[] = {'d', 'a', 'a', 'b', 'c', 'a'};
    for (int i = 0; i < 6; ++i) LcdvarMake(&list.fields[i], records[i], kinds[i], nullptr, 0, 0, 1, 3 + i % 4, 5);
    list.count = 6;
  }
};

TEST(EditedValue, PanelForm) {
  EditScreen s;
  // The message is record id, value and cursor position. The position is independent of the
  // record: here slot 2 changes and the cursor goes to slot 3.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "12\n42\n2"), 1);
  EXPECT_EQ(s.number.intValue, 42);
  EXPECT_EQ(s.list.changedId, 12);
  EXPECT_EQ(s.list.cursor, 3);  // position 2 among the editable fields is slot 3

  // For a list the value is the entry number counted from 1, so 3 selects "Firing".
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "204\n3\n3"), 1);
  EXPECT_STREQ(s.choice.text, "Firing");
  EXPECT_EQ(s.list.changedId, 204);
  EXPECT_EQ(s.list.cursor, 4);

  // A list line reports itself even when its value does not change.
  s.list.changedId = 0;
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "59\n0\n4"), 1);
  EXPECT_EQ(s.list.changedId, 59);
  EXPECT_EQ(s.list.cursor, 5);

  // An unchanged value does not.
  s.list.changedId = 0;
  // The cursor still moves, to slot 2, although the value is the same and changedId stays 0.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "12\n42\n1"), 1);
  EXPECT_EQ(s.list.changedId, 0);
  EXPECT_EQ(s.list.cursor, 2);
}

TEST(EditedValue, WebForm) {
  // The web request "RECEI 20;Lab+3;2" reaches the decoder as below: ";" became a line end, "+" a blank.
  EditScreen s;
  // The line end after the last number must not disturb the decoding.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "20\nLab 3\n2\n"), 1);
  EXPECT_STREQ(s.name.text, "Lab 3");
  EXPECT_EQ(s.list.changedId, 20);
  EXPECT_EQ(s.list.cursor, 3);
  // The blank after the number is ignored, and 75 is held to the record's upper limit of 60.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "12\n75 \n"), 1);  // clamped; no cursor number keeps the cursor
  EXPECT_EQ(s.number.intValue, 60);
  EXPECT_EQ(s.list.cursor, 3);
}

TEST(EditedValue, EmptyValueLine) {
  EditScreen s;
  // An empty text is stored as "-", never as an empty string, and the cursor number after the
  // empty line is still read.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "20\n\n2"), 1);
  EXPECT_STREQ(s.name.text, "-");
  EXPECT_EQ(s.list.cursor, 3);
  // A value that begins with a blank counts as empty, whatever follows it.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "20\n starts with a blank\n1"), 1);
  EXPECT_STREQ(s.name.text, "-");
  s.list.changedId = 0;
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "204\n\n3"), 1);  // position 0 is refused
  EXPECT_STREQ(s.choice.text, "Air");
  EXPECT_EQ(s.list.changedId, 0);
  EXPECT_EQ(s.list.cursor, 4);
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "12"), 1);  // no line at all: "-", which a number ignores
  EXPECT_EQ(s.number.intValue, 5);
}

TEST(EditedValue, LongValuesAreCut) {
  EditScreen s;
  const std::string value(60, 'v');
  // Sixty characters come in and forty are kept; the call still succeeds.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, ("20\n" + value + "\n2").c_str()), 1);
  EXPECT_EQ(std::string(s.name.text), std::string(40, 'v'));
}

TEST(EditedValue, OnlyShownEditableFieldsTakeValues) {
  EditScreen s;
  // The copy covers the fields, cursor and changedId but only the pointers to the records, which
  // is why the record texts are checked separately.
  const Lcdvars before = s.list;
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "70\nforged\n"), 1);  // a text field
  EXPECT_STREQ(s.shown.text, "measured");
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "71\nforged\n"), 1);  // a hidden field
  EXPECT_STREQ(s.hidden.text, "secret");
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "999\n5\n"), 1);  // no such field
  // A message that matches nothing still returns 1; of the calls here only the null list gives 0.
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, "junk"), 1);
  EXPECT_EQ(LcdvarString2Lcdvars(&s.list, ""), 1);
  EXPECT_EQ(memcmp(&before, &s.list, sizeof before), 0);
  EXPECT_EQ(LcdvarString2Lcdvars(nullptr, "12\n1"), 0);
}

// ---- Screen lines and frames ----

std::string Line(const Lcdscreen& s, int line) { return s.lines[line - 1]; }
std::string Glyphs(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Each glyph is named after the edge of the character cell it draws. Two tabs side by side
// therefore meet as RIGHT followed by LEFT, and a title is underlined with BOTTOM.
constexpr char TOP = '\xE3', RIGHT = '\xE4', LEFT = '\xE5', TOP_RIGHT = '\xE6', TOP_LEFT = '\xE7',
               BOTTOM = '\xEA', BOTTOM_RIGHT = '\xEB', BOTTOM_LEFT = '\xEC';

// The 0x55 pattern exposes any member LcdscreenInit forgets to set. topMessage and topTick are
// filled in first because they have to survive the initialisation.
Lcdscreen Fresh() {
  Lcdscreen s;
  memset(&s, 0x55, sizeof s);
  s.topMessage = 16;
  s.topTick = 1234;
  LcdscreenInit(&s);
  return s;
}

TEST(Screen, InitAndLineItems) {
  Lcdscreen s = Fresh();
  EXPECT_EQ(s.page, 1);
  EXPECT_EQ(s.topRefresh, 1);
  EXPECT_STREQ(s.topText, "-");
  EXPECT_EQ(s.topMessage, 16);
  EXPECT_EQ(s.topTick, 1234);
  char buffer[LCD_ITEM_SIZE] = "junk";
  // An empty line produces no item, so it costs no message. Lines count from 1 to 8, and numbers
  // outside that are refused.
  EXPECT_EQ(Lcdscreen2String(&s, buffer, sizeof buffer, 3), 0);
  EXPECT_STREQ(buffer, "");
  snprintf(s.lines[2], sizeof s.lines[2], "Hello");
  EXPECT_EQ(Lcdscreen2String(&s, buffer, sizeof buffer, 3), 1);
  EXPECT_STREQ(buffer, "d\n1\n3\nHello");
  EXPECT_EQ(Lcdscreen2String(&s, buffer, sizeof buffer, 9), 0);
  EXPECT_EQ(Lcdscreen2String(&s, buffer, sizeof buffer, 0), 0);
}

TEST(Screen, TitleLines) {
  Lcdscreen s = Fresh();
  LcdscreenMakeTop(&s, nullptr, nullptr);
  EXPECT_EQ(Line(s, 1), Glyphs(BOTTOM, 40));
  EXPECT_EQ(Line(s, 2), Glyphs(' ', 40));

  LcdscreenMakeTop(&s, "EFT", nullptr);
  EXPECT_EQ(Line(s, 1), " EFT" + Glyphs(' ', 36));
  EXPECT_EQ(Line(s, 2), Glyphs(BOTTOM, 40));
  // An empty first title counts as absent, so the second gets the whole row. A title needs a blank
  // on each side: 38 characters fill the 40 columns and 39 blank both lines.
  LcdscreenMakeTop(&s, "", std::string(38, 't').c_str());
  EXPECT_EQ(Line(s, 1), ' ' + std::string(38, 't') + ' ');
  LcdscreenMakeTop(&s, std::string(39, 't').c_str(), nullptr);
  EXPECT_EQ(Line(s, 1), Glyphs(' ', 40));
  EXPECT_EQ(Line(s, 2), Glyphs(' ', 40));

  const std::string a(17, 'a'), b(17, 'b');
  LcdscreenMakeTop(&s, a.c_str(), b.c_str());
  // Each half has 20 columns: a blank, 17 characters, a blank and the dividing glyph. One
  // character more in either title would not fit, and then neither is drawn.
  EXPECT_EQ(Line(s, 1), " " + a + " " + RIGHT + LEFT + " " + b + " ");
  EXPECT_EQ(Line(s, 2), Glyphs(BOTTOM, 19) + BOTTOM_RIGHT + BOTTOM_LEFT + Glyphs(BOTTOM, 19));
  LcdscreenMakeTop(&s, a.c_str(), (b + "b").c_str());
  EXPECT_EQ(Line(s, 1), Glyphs(' ', 40));
  EXPECT_EQ(Line(s, 2), Glyphs(' ', 40));
}

TEST(Screen, SoftKeyTabs) {
  Lcdscreen s = Fresh();
  LcdscreenMakeBottom(&s, "Yes", nullptr, nullptr, nullptr, nullptr, "No", nullptr, nullptr);
  // A tab at the screen's edge has a corner only on its inner side: 5 + 1 + 28 + 1 + 5 = 40
  // columns. Short labels are centred in 5 columns, with the odd blank on the right.
  EXPECT_EQ(Line(s, 7), Glyphs(TOP, 5) + TOP_RIGHT + Glyphs(' ', 28) + TOP_LEFT + Glyphs(TOP, 5));
  EXPECT_EQ(Line(s, 8), " Yes " + std::string(1, RIGHT) + Glyphs(' ', 28) + LEFT + " No  ");

  // An 8-character label spans keys 1 and 2 (12 columns); a 6-character label on key 6 is not drawn.
  LcdscreenMakeBottom(&s, "Settings", nullptr, "", nullptr, nullptr, "Abcdef", nullptr, nullptr);
  EXPECT_EQ(Line(s, 7), Glyphs(TOP, 12) + TOP_RIGHT + Glyphs(' ', 27));
  EXPECT_EQ(Line(s, 8), "  Settings  " + std::string(1, RIGHT) + Glyphs(' ', 27));

  // A middle key has both corners.
  LcdscreenMakeBottom(&s, nullptr, nullptr, "OK", nullptr, nullptr, nullptr, nullptr, nullptr);
  // The third tab takes columns 14 to 20: corner, five columns of label, corner.
  EXPECT_EQ(Line(s, 7), Glyphs(' ', 13) + TOP_LEFT + Glyphs(TOP, 5) + TOP_RIGHT + Glyphs(' ', 20));
  EXPECT_EQ(Line(s, 8), Glyphs(' ', 13) + LEFT + " OK  " + RIGHT + Glyphs(' ', 20));
  // A message is centred (columns 18 to 22) and written over the tabs, character by character.
  LcdscreenMakeBottom(&s, nullptr, nullptr, "OK", nullptr, nullptr, nullptr, "Press", "a key");
  // "Press" starts at column 18 and so replaces the last two columns of the tab and its right
  // corner; the message is written last.
  EXPECT_EQ(Line(s, 7), Glyphs(' ', 13) + TOP_LEFT + Glyphs(TOP, 3) + "Press" + Glyphs(' ', 18));
  EXPECT_EQ(Line(s, 8), Glyphs(' ', 13) + LEFT + " OK" + "a key" + Glyphs(' ', 18));

  // A label of 40 characters fills the row; one of 41 is not drawn.
  LcdscreenMakeBottom(&s, std::string(40, 'x').c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      std::string(41, 'm').c_str());
  EXPECT_EQ(Line(s, 8), std::string(40, 'x'));
  LcdscreenMakeBottom(&s, std::string(41, 'x').c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Line(s, 8), Glyphs(' ', 40));
}

TEST(Screen, SoftKeysByTextId) {
  // The labels are looked up by id, so the texts must be loaded before the first
  // LcdscreenBottomCode.
  CtrlStrInit(LANGUAGE_ENGLISH);
  Lcdscreen byId = Fresh(), byText = Fresh();
  LcdscreenBottomCode(&byId, 4, 0, 0, 0, 0, 5, 0);  // "Yes" and "No"
  LcdscreenMakeBottom(&byText, "Yes", nullptr, nullptr, nullptr, nullptr, "No", nullptr, nullptr);
  EXPECT_EQ(Line(byId, 7), Line(byText, 7));
  EXPECT_EQ(Line(byId, 8), Line(byText, 8));

  LcdscreenBottomCode(&byId, 0, 0, 0, 0, 0, 0, 2);  // message 2: its two lines, centred
  LcdscreenMakeBottom(&byText, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CtrlStrGetMB1(2),
                      CtrlStrGetMB2(2));
  // Without this guard an empty message would make both screens blank and the comparison below
  // meaningless.
  ASSERT_STRNE(CtrlStrGetMB1(2), "");
  EXPECT_EQ(Line(byId, 7), Line(byText, 7));
  EXPECT_EQ(Line(byId, 8), Line(byText, 8));

  // Ids beyond the groups give empty labels and messages: nothing is drawn.
  LcdscreenBottomCode(&byId, 0, 45, -1, 0, 99, 0, 37);
  EXPECT_EQ(Line(byId, 7), Glyphs(' ', 40));
  EXPECT_EQ(Line(byId, 8), Glyphs(' ', 40));
}

TEST(Screen, Boxes) {
  Lcdscreen s = Fresh();
  for (int l = 1; l <= 8; ++l) snprintf(s.lines[l - 1], 41, "%s", std::string(40, '.').c_str());
  // The arguments are left, top, right and bottom, and the frame lies on those columns and lines:
  // 2 to 39 leaves 36 columns inside, whose dots stay untouched.
  LcdscreenMakeBox(&s, 2, 3, 39, 5);
  EXPECT_EQ(Line(s, 2), std::string(40, '.'));
  EXPECT_EQ(Line(s, 3), std::string(".") + TOP_LEFT + Glyphs(TOP, 36) + TOP_RIGHT + ".");
  EXPECT_EQ(Line(s, 4), std::string(".") + LEFT + std::string(36, '.') + RIGHT + ".");
  EXPECT_EQ(Line(s, 5), std::string(".") + BOTTOM_LEFT + Glyphs(BOTTOM, 36) + BOTTOM_RIGHT + ".");
  EXPECT_EQ(Line(s, 6), std::string(40, '.'));

  // A box on an empty screen fills the lines with blanks up to its glyphs.
  Lcdscreen e = Fresh();
  LcdscreenMakeBox(&e, 5, 2, 8, 3);
  // The line ends at the right side of the box, column 8, and is not padded to 40. Lines the box
  // does not touch stay empty.
  EXPECT_EQ(Line(e, 2), "    " + std::string(1, TOP_LEFT) + TOP + TOP + TOP_RIGHT);
  EXPECT_EQ(Line(e, 1), "");
}

TEST(Screen, BoxesAtTheEdgesStayOnTheScreen) {
  // Values inside, on and just beyond both borders, plus far outside, are combined in every order,
  // so boxes with swapped sides are included.
  const int values[] = {-100, -1, 0, 1, 2, 8, 9, 39, 40, 41, 100};
  for (int left : values)
    for (int top : values)
      for (int right : values)
        for (int bottom : values) {
          Lcdscreen s = Fresh();
          Lcdscreen before = s;
          LcdscreenMakeBox(&s, left, top, right, bottom);
          // Nothing but the eight lines changes, and every line stays within 40 columns.
          ASSERT_EQ(memcmp(&s, &before, offsetof(Lcdscreen, lines)), 0) << left << top << right << bottom;
          // The bounded length returns 41 for a line without a terminator, which fails the check
          // without reading past the line.
          for (int l = 0; l < LCD_LINES; ++l) ASSERT_LE(strnlen(s.lines[l], 41), 40u);
        }
  Lcdscreen s = Fresh();
  // A side that lies off the screen is left out rather than moved to the border; with all four
  // outside, nothing is drawn.
  LcdscreenMakeBox(&s, 0, 0, 41, 9);  // no sides and no edges at all
  for (int l = 1; l <= 8; ++l) EXPECT_EQ(Line(s, l), "") << l;
  LcdscreenMakeBox(&s, 1, 1, 40, 8);  // the whole screen
  EXPECT_EQ(Line(s, 1), std::string(1, TOP_LEFT) + Glyphs(TOP, 38) + TOP_RIGHT);
  EXPECT_EQ(Line(s, 8), std::string(1, BOTTOM_LEFT) + Glyphs(BOTTOM, 38) + BOTTOM_RIGHT);
  EXPECT_EQ(Line(s, 4), std::string(1, LEFT) + Glyphs(' ', 38) + RIGHT);
}

TEST(Screen, Lines) {
  Lcdscreen s = Fresh();
  LcdscreenMakeLine(&s, -3, 100, 0, '-');
  EXPECT_EQ(Line(s, 1), std::string(40, '-'));
  LcdscreenMakeLine(&s, 40, 2, 9, '=');
  EXPECT_EQ(Line(s, 8), Glyphs(' ', 39) + "=");
  LcdscreenMakeLine(&s, 5, 3, 4, '*');
  // Start 5 with the second number 3 marks columns 5 and 6; start 40 with 2 above marks column 40
  // alone. The columns before the start are filled with blanks.
  EXPECT_EQ(Line(s, 4), "    **");
}

// A whole screen as the panel receives it: begin, the non-empty lines, every field with its label,
// the cursor, the end.
TEST(Screen, WholeScreen) {
  Lcdscreen s = Fresh();
  LcdscreenMakeTop(&s, "EFT", "Burst");
  LcdscreenMakeBottom(&s, "Run", nullptr, nullptr, nullptr, nullptr, "Exit", nullptr, nullptr);
  Variable voltage, coupling;
  VariableMake(101, &voltage, 'B', "2.00", 10, 4500, 1, 4, nullptr);
  VariableMake(102, &coupling, '3', "L", 0, 0, 1, 0, "L\tN\tPE");
  Lcdvars fields;
  LcdvarInits(&fields);
  LcdvarMake(&fields.fields[0], &voltage, 'a', "Voltage", 2, 3, 20, 3, 6);
  LcdvarMake(&fields.fields[1], &coupling, 'b', "Coupling", 2, 4, 20, 4, 3);
  // With neither record nor label, this field shows its help text, so it adds one item where the
  // others add two.
  LcdvarMake(&fields.fields[2], nullptr, 'd', nullptr, 0, 0, 2, 6, 0);
  snprintf(fields.fields[2].help, sizeof fields.fields[2].help, "Ready");
  fields.count = 3;
  // Both editable fields come first, so position 2 is slot 2 and returns as "i\n2" in the cursor
  // item.
  LcdvarPosition2Cursor(&fields, 2);

  std::string screen;
  char item[LCD_ITEM_SIZE];
  auto add = [&](int ok) {
    if (ok && item[0]) screen += std::string(item) + "|";
  };
  add(LcdvarCommand2String('e', item, sizeof item));
  for (int l = 1; l <= 8; ++l) add(Lcdscreen2String(&s, item, sizeof item, l));
  // The value's item goes out before its label, and both before the cursor, which refers to the
  // fields already sent.
  for (int i = 0; i < fields.count; ++i) {
    add(LcdvarVar2String(&fields.fields[i], item, sizeof item));
    add(LcdvarName2String(&fields.fields[i], item, sizeof item));
  }
  add(LcdvarCursor2String(&fields, item, sizeof item));
  add(LcdvarCommand2String('f', item, sizeof item));

  // An empty help text still takes its place, hence the two line ends in a row in the 'a' and 'b'
  // items. The literal before "Exit" is split because E is a hex digit and would be read as part
  // of the escape.
  const std::string want =
      "e|"
      "d\n1\n1\n EFT               \xE4\xE5 Burst             |"
      "d\n1\n2\n" + Glyphs(BOTTOM, 19) + "\xEB\xEC" + Glyphs(BOTTOM, 19) + "|"
      "d\n1\n7\n\xE3\xE3\xE3\xE3\xE3\xE6" + Glyphs(' ', 28) + "\xE7\xE3\xE3\xE3\xE3\xE3|"
      "d\n1\n8\n Run \xE4" + Glyphs(' ', 28) + "\xE5" "Exit |"
      "a\n2\n101\n20\n3\n6\n0.100\n45.000\n\n2.00V|"
      "d\n2\n3\nVoltage|"
      "b\n102\n20\n4\n\n1\nL\tN\tPE|"
      "d\n2\n4\nCoupling|"
      "d\n2\n6\nReady|"
      "i\n2|"
      "f|";
  EXPECT_EQ(screen, want);
}

}  // namespace
