// Screen model and its front-panel text encoding: field and screen records, the frame builders that
// draw title lines, soft-key tabs, boxes and lines, the encoders of every field kind and panel command,
// the conversion between the panel's cursor count (editable fields only) and slot numbers, and the
// decoder of edited values that come back from the panel or the web page.
//
// Every builder writes through one bounded cell writer, so nothing lands outside lines 1 to 8 and
// columns 1 to 40, whatever the arguments.
#include "core/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/context.h"
#include "core/format.h"
#include "core/log.h"
#include "texts/texts.h"
#include "core/variable.h"

namespace {

constexpr char LF = '\n';

// The panel's box glyphs, as the characters the screen lines hold.
constexpr char GLYPH_TOP_EDGE = static_cast<char>(PANEL_BOX_TOP);
constexpr char GLYPH_RIGHT_SIDE = static_cast<char>(PANEL_BOX_RIGHT);
constexpr char GLYPH_LEFT_SIDE = static_cast<char>(PANEL_BOX_LEFT);
constexpr char GLYPH_TOP_RIGHT = static_cast<char>(PANEL_BOX_TOP_RIGHT);
constexpr char GLYPH_TOP_LEFT = static_cast<char>(PANEL_BOX_TOP_LEFT);
constexpr char GLYPH_BOTTOM_EDGE = static_cast<char>(PANEL_BOX_BOTTOM);
constexpr char GLYPH_BOTTOM_RIGHT = static_cast<char>(PANEL_BOX_BOTTOM_RIGHT);
constexpr char GLYPH_BOTTOM_LEFT = static_cast<char>(PANEL_BOX_BOTTOM_LEFT);

constexpr int KEY_LABELS = STRING_GROUP_PLACE[STRING_B].count;  // soft-key label ids
constexpr int KEY_MESSAGES = STRING_GROUP_PLACE[STRING_MB1].count;  // soft-key row message ids

// Formats one item; an item that does not fit the buffer or one bus message is not sent at all.
__attribute__((format(printf, 3, 4))) int Item(char* buffer, size_t size, const char* fmt, ...) {
  char item[LCD_ITEM_SIZE];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(item, sizeof item, fmt, ap);
  va_end(ap);
  buffer[0] = '\0';
  // vsnprintf returns the length the full text needs, so a cut item shows up here as n at or above
  // the buffer size. It is dropped whole, since a shortened item would reach the panel with parts
  // missing.
  if (n < 0 || static_cast<size_t>(n) >= sizeof item || static_cast<size_t>(n) > LCD_ITEM_MAX ||
      static_cast<size_t>(n) >= size) {
    LogF(2, "Panel item of %d bytes not sent: too long for one message (LcdvarVar2String)", n);
    return 0;
  }
  memcpy(buffer, item, static_cast<size_t>(n) + 1);
  return 1;
}

// Common guard of the encoders: true when there is no buffer to write to. Otherwise it empties the
// buffer, so a later return without an item leaves an empty string and not the previous item.
bool Empty(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return true;
  buffer[0] = '\0';
  return false;
}

// Brings the count into 0 to LCD_FIELDS, so that loops over the slots stay inside the array even
// when list->count does not.
int FieldCount(const Lcdvars* list) {
  return list->count < 0 ? 0 : (list->count > LCD_FIELDS ? LCD_FIELDS : list->count);
}

// The panel counts only these fields for its cursor. Both cursor conversions and the decoder rely
// on this one test; if they differed, the cursor would land on the wrong slot.
bool ShownEditable(const Lcdvar* field) { return LcdvarIsEditable(field) && !LcdvarIsHide(field); }

bool IsFloatType(int32_t type) {
  return type == VARIABLE_FLOAT3 || type == VARIABLE_FLOAT1 || type == VARIABLE_FLOAT2;
}

// Limits of decimal records are integers in units of the last decimal: a VARIABLE_FLOAT3 minimum
// of 1500 divided by 1000 goes out as 1.500.
double ScaleOf(int32_t type) {
  return type == VARIABLE_FLOAT3 ? 1000.0 : (type == VARIABLE_FLOAT1 ? 10.0 : 100.0);
}

// Reprints a numeric record's text from its value, so the panel always receives the canonical form.
void Canonical(Variable* v) {
  // The text inside the record is rewritten, which is why the encoders that call this take a field
  // they may modify.
  if (v->type == VARIABLE_INT || IsFloatType(v->type)) VariableValue2String(v);
}

// Writes one character at a 1-based column and line; a cell outside the screen is left alone. A line
// shorter than the column is filled with blanks up to it, so the character shows.
void Put(Lcdscreen* screen, int column, int line, char c) {
  if (column < 1 || column > LCD_COLUMNS || line < 1 || line > LCD_LINES) return;
  char* text = screen->lines[line - 1];
  size_t length = strnlen(text, LCD_COLUMNS);
  // With "AB" on the line and column 5, the third and fourth cells become blanks and the character
  // goes into the fifth.
  for (size_t i = length; i < static_cast<size_t>(column - 1); ++i) text[i] = ' ';
  text[column - 1] = c;
  // The end mark moves only when the write made the line longer; a write inside the text keeps
  // what follows it.
  if (length < static_cast<size_t>(column)) text[column] = '\0';
}

// Each character passes through Put, so text that runs past column 40 is cut there and never
// continues on the next line.
void PutText(Lcdscreen* screen, int column, int line, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) Put(screen, column + static_cast<int>(i), line, text[i]);
}

// Does not check the line number, unlike Put; callers pass fixed lines of the screen.
void Fill(Lcdscreen* screen, int line, char c) {
  memset(screen->lines[line - 1], c, LCD_COLUMNS);
  screen->lines[line - 1][LCD_COLUMNS] = '\0';
}

bool Absent(const char* text) { return text == nullptr || text[0] == '\0'; }

// The display texts of the soft-key row, from the text tables.
const char* KeyLabel(int id) {
  // Id 0 gives null and an unknown id an empty text. LcdscreenMakeBottom treats both as no label
  // and draws no tab.
  if (id == 0) return nullptr;
  if (id < 1 || id > KEY_LABELS) return "";
  return CtrlStrGetB(id);
}

}  // namespace

int LcdvarInit(Lcdvar* field) {
  if (field == nullptr) return 0;
  *field = Lcdvar{};
  // A field without a variable takes its visibility from this member, so a fresh slot counts as
  // shown.
  field->shown = 1;
  field->kind = FIELD_FREE;
  return 1;
}

int LcdvarInits(Lcdvars* list) {
  if (list == nullptr) return 0;
  list->count = 0;
  list->cursor = 1;
  list->changedId = 0;
  // Resets the whole array and not just the slots in use, so no variable pointer of the previous
  // menu stays behind.
  for (Lcdvar& field : list->fields) LcdvarInit(&field);
  return 1;
}

// Sets only the members passed in: help, extra, bigInt and shown keep their values, and a null
// name keeps the old one. Start from LcdvarInit when a slot is reused. The variable is held by
// pointer, so it must outlive the field.
int LcdvarMake(Lcdvar* field, Variable* variable, char kind, const char* name, int nameColumn, int nameLine,
               int valueColumn, int valueLine, int width) {
  if (field == nullptr) return 0;
  // A choice needs a list to pick from; without one the field becomes a plain edit field.
  if (kind == FIELD_CHOICE && (variable == nullptr || variable->choices == nullptr)) kind = FIELD_EDIT;
  field->variable = variable;
  field->kind = kind;
  if (name != nullptr) CopyText(field->name, name);
  field->nameColumn = nameColumn;
  field->nameLine = nameLine;
  field->valueColumn = valueColumn;
  field->valueLine = valueLine;
  field->width = width;
  return 1;
}

// Changes only how an integer edit field is encoded: LcdvarVar2String then sends type 4 instead of
// type 1.
int LcdvarSetBigInt(Lcdvar* field) {
  if (field == nullptr) return 0;
  field->bigInt = 1;
  return 1;
}

int LcdvarIsHide(const Lcdvar* field) {
  if (field == nullptr) return 1;
  // The record's own flag decides when there is one; shown is then ignored.
  if (field->variable != nullptr) return field->variable->visible == 0 ? 1 : 0;
  return field->shown == 0 ? 1 : 0;
}

int LcdvarIsEditable(const Lcdvar* field) {
  if (field == nullptr) return 0;
  return (field->kind == FIELD_EDIT || field->kind == FIELD_CHOICE || field->kind == FIELD_LIST_LINE) ? 1 : 0;
}

int LcdvarIsPrintable(const Lcdvar* field) {
  if (field == nullptr) return 0;
  // strchr also finds the terminating zero of the string, so a zero kind has to be excluded
  // separately.
  return strchr("abcdghmnp", field->kind) != nullptr && field->kind != '\0' ? 1 : 0;
}

int LcdvarIsCommand(char letter) { return letter != '\0' && strchr("0123efijklo", letter) != nullptr ? 1 : 0; }

// A result of 1 does not promise an item: a choice whose value is not in its list returns 1 with
// an empty buffer. A result of 0 also leaves the buffer empty when there is one.
int LcdvarVar2String(Lcdvar* field, char* buffer, size_t size) {
  if (Empty(buffer, size) || field == nullptr) return 0;
  Variable* v = field->variable;
  if (v != nullptr) Canonical(v);
  const char kind = field->kind;
  switch (kind) {
    case FIELD_EDIT: {
      if (v == nullptr) return 0;
      const char* unit = VariableGetUnit(v);
      const char* empty = v->text[0] == '\0' ? "-" : "";
      if (IsFloatType(v->type)) {
        // The limits are converted to real decimals here, while the value itself goes out as the
        // text that Canonical has just reprinted.
        double scale = ScaleOf(v->type);
        return Item(buffer, size, "%c%c%c%c%d%c%d%c%d%c%d%c%.3f%c%.3f%c%s%c%s%s", kind, LF, '2', LF, v->id, LF,
                    field->valueColumn, LF, field->valueLine, LF, field->width, LF, v->min / scale, LF,
                    v->max / scale, LF, field->help, LF, v->text, unit);
      }
      // The type digit tells the panel what may be typed: 1 integer, 4 big integer, 3 for the
      // remaining types. Decimals went out above as 2.
      char type = v->type == VARIABLE_INT ? (field->bigInt ? '4' : '1') : '3';
      return Item(buffer, size, "%c%c%c%c%d%c%d%c%d%c%d%c%d%c%d%c%s%c%s%s%s", kind, LF, type, LF, v->id, LF,
                  field->valueColumn, LF, field->valueLine, LF, field->width, LF, v->min, LF, v->max, LF,
                  field->help, LF, v->text, unit, empty);
    }
    case FIELD_CHOICE: {
      if (v == nullptr || v->choices == nullptr) return 0;
      int position = VariableGetPositionInList(v, nullptr);
      if (position == 0) return 1;  // not in its list: no item, but the label still goes out
      return Item(buffer, size, "%c%c%d%c%d%c%d%c%s%c%d%c%s", kind, LF, v->id, LF, field->valueColumn, LF,
                  field->valueLine, LF, field->help, LF, position, LF, v->choices);
    }
    case FIELD_LIST_LINE:
      return Item(buffer, size, "%c%c%d%c%d%c%d%c%s", kind, LF, v ? v->id : 0, LF, field->width, LF,
                  field->valueLine, LF, field->help);
    case FIELD_TEXT:
    case FIELD_LARGE_TEXT:
      if (v != nullptr)
        return Item(buffer, size, "%c%c%d%c%d%c%s%s", kind, LF, field->valueColumn, LF, field->valueLine, LF,
                    v->text, VariableGetUnit(v));
      // Without a variable, help is the displayed text itself; the waiting screen of the automatic
      // start shows its minutes this way.
      return Item(buffer, size, "%c%c%d%c%d%c%s", kind, LF, field->valueColumn, LF, field->valueLine, LF,
                  field->help);
    case FIELD_BAR:
      return Item(buffer, size, "%c%c%d%c%d%c%d%c%d", kind, LF, v ? v->intValue : field->extra, LF,
                  field->valueColumn, LF, field->valueLine, LF, field->width);
    case FIELD_DATE:
    case FIELD_TIME:
    case FIELD_NUMBER:
      return Item(buffer, size, "%c%c%d%c%d%c%d%c%d", kind, LF, field->valueColumn, LF, field->valueLine, LF,
                  field->width, LF, field->extra);
    default:
      return 0;
  }
}

int LcdvarName2String(const Lcdvar* field, char* buffer, size_t size) {
  if (Empty(buffer, size) || field == nullptr) return 0;
  // A column or line of 0 means that the field has no label, since screen positions start at 1.
  if (field->nameColumn == 0 || field->nameLine == 0 || field->name[0] == '\0') return 0;
  return Item(buffer, size, "%c%c%d%c%d%c%s", 'd', LF, field->nameColumn, LF, field->nameLine, LF, field->name);
}

int Lcdscreen2String(const Lcdscreen* screen, char* buffer, size_t size, int line) {
  if (Empty(buffer, size) || screen == nullptr) return 0;
  // An empty line produces no item, so it cannot erase what the panel shows. A line meant to clear
  // the display must hold blanks, as Fill leaves it.
  if (line < 1 || line > LCD_LINES || screen->lines[line - 1][0] == '\0') return 0;
  char text[LCD_COLUMNS + 1];
  CopyText(text, screen->lines[line - 1]);
  return Item(buffer, size, "d\n%d\n%d\n%s", 1, line, text);
}

// Encodes the commands that need no arguments. The letters i, j and k are commands too, but they
// carry data and have their own encoders, so they return 0 here.
int LcdvarCommand2String(char letter, char* buffer, size_t size) {
  if (Empty(buffer, size)) return 0;
  switch (letter) {
    case 'e':
    case 'f':
    case 'o':
      return Item(buffer, size, "%c", letter);
    case '0':
    case '1':
    case '2':
    case '3':
      // The digits are not sent as a command of their own but as the parameter of q: '2' becomes
      // q, a line end and 2.
      return Item(buffer, size, "q%c%c", LF, letter);
    case 'l':
      return Item(buffer, size, "%c%c%02d%c%02d%c%02d%c%02d%c%02d%c%02d", letter, LF, RTC_VALUES[RTC_DAY], LF,
                  RTC_VALUES[RTC_MONTH], LF, RTC_VALUES[RTC_YEAR], LF, RTC_VALUES[RTC_HOUR], LF,
                  RTC_VALUES[RTC_MINUTE], LF, RTC_VALUES[RTC_SECOND]);
    default:
      return 0;
  }
}

int LcdvarParameters2String(int contrast, int brightness, char* buffer, size_t size) {
  if (Empty(buffer, size)) return 0;
  return Item(buffer, size, "%c%c%d%c%d", 'j', LF, contrast, LF, brightness);
}

int LcdvarLeds2String(const char* leds, char* buffer, size_t size) {
  if (Empty(buffer, size) || leds == nullptr) return 0;
  return Item(buffer, size, "%c%c%s", 'k', LF, leds);
}

// Turns the slot number in list->cursor into the panel's count of shown editable fields. With
// slots text, edit, text, edit, cursor 4 is sent as 2. A cursor past the count is corrected in the
// list as well.
int LcdvarCursor2String(Lcdvars* list, char* buffer, size_t size) {
  if (Empty(buffer, size) || list == nullptr) return 0;
  if (list->cursor > list->count) list->cursor = list->count;
  int last = list->cursor > LCD_FIELDS ? LCD_FIELDS : list->cursor;
  int n = 0;
  for (int i = 0; i < last; ++i)
    if (ShownEditable(&list->fields[i])) ++n;
  // The panel counts from 1, so a list with no editable field up to the cursor still sends 1.
  if (n < 1) n = 1;
  return Item(buffer, size, "%c%c%d", 'i', LF, n);
}

// The inverse of LcdvarCursor2String. With slots text, edit, text, edit, position 2 is pushed to 3
// by slot 1 and to 4 by slot 3, so the cursor becomes 4. A position below 1 counts as 1, one past
// the last editable field ends on the last slot, and an empty list gives 0.
int LcdvarPosition2Cursor(Lcdvars* list, int position) {
  if (list == nullptr) return 0;
  const int count = FieldCount(list);
  int target = position < 1 ? 1 : position;
  // Every slot that the panel does not count pushes the target one slot further.
  for (int slot = 1; slot <= target && slot <= count; ++slot) {
    if (!ShownEditable(&list->fields[slot - 1])) {
      ++target;
      if (target >= count) break;
    }
  }
  if (target > count) target = count;
  list->cursor = target;
  return target;
}

// Returns an index from 0, unlike the cursor, which starts at 1. An id that is not found gives
// list->count, so compare with that before indexing. When an id occurs twice, the last slot wins.
int LcdvarGetPositionFromId(const Lcdvars* list, int32_t id) {
  if (list == nullptr) return 0;
  const int count = FieldCount(list);
  int found = list->count;
  for (int i = 0; i < count; ++i)
    if (list->fields[i].variable != nullptr && list->fields[i].variable->id == id) found = i;
  return found;
}

// Sends just the new value of a field already on the panel: the text without its unit for an edit
// field, the list position for a choice. Other kinds have no such item and return 0.
int LcdvarModif2String(Lcdvar* field, char* buffer, size_t size) {
  if (Empty(buffer, size) || field == nullptr || field->variable == nullptr) return 0;
  Variable* v = field->variable;
  Canonical(v);
  if (field->kind == FIELD_EDIT) return Item(buffer, size, "%c%c%d%c%s", 'r', LF, v->id, LF, v->text);
  if (field->kind == FIELD_CHOICE)
    return Item(buffer, size, "%c%c%d%c%d", 'r', LF, v->id, LF, VariableGetPositionInList(v, nullptr));
  return 0;
}

// Reads up to three lines: record id, value, cursor position. "12", "3.5", "2" sets record 12 and
// moves the cursor to the second editable field. The result is 1 even when no field matches, so
// callers learn of a change from list->changedId.
int LcdvarString2Lcdvars(Lcdvars* list, const char* text) {
  if (list == nullptr || text == nullptr) return 0;
  std::string_view rest(text);
  auto skipSpace = [](std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return s.substr(i);
  };
  // A leading number of a text: white space, a sign and digits; none or one that overflows gives false.
  auto number = [](std::string_view s, int32_t* out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      value = value * 10 + (s[i] - '0');
      // Checked after every digit, so the 64-bit sum cannot overflow however long the number is.
      // The test is on the size without the sign, so -2147483648 is refused as well.
      if (value > INT32_MAX) return false;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
  };

  int32_t id = 0;
  bool haveId = number(rest, &id);

  // The value is the line after the first line end; an empty line or one that starts with a blank is "-".
  char value[VARIABLE_TEXT_SIZE] = "-";
  int32_t valueNumber = 0;
  bool haveCursorLine = false;
  size_t firstLf = rest.find('\n');
  if (firstLf != std::string_view::npos) {
    rest.remove_prefix(firstLf + 1);
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line[0] != ' ') {
      std::string_view v = skipSpace(line);
      // A value longer than a record's text is cut to fit, leaving room for the end mark.
      size_t n = v.size() < sizeof value - 1 ? v.size() : sizeof value - 1;
      memcpy(value, v.data(), n);
      value[n] = '\0';
      // The value is kept in two forms: the text for edit fields, the leading number for choices
      // and list lines. "3.5" gives 3, and a text without a number gives 0.
      if (!number(std::string_view(value), &valueNumber)) valueNumber = 0;
    }
    if (end != std::string_view::npos) {
      rest.remove_prefix(end + 1);
      haveCursorLine = true;
    }
  }
  int32_t position = 0;
  // The cursor moves before the id is looked at, so it follows the panel even when the value is
  // ignored.
  if (haveCursorLine && number(rest, &position)) LcdvarPosition2Cursor(list, position);

  if (!haveId) return 1;
  // Only a shown field of an editable kind takes a value from outside.
  const int count = FieldCount(list);
  Lcdvar* field = nullptr;
  for (int i = 0; i < count && field == nullptr; ++i) {
    Lcdvar* f = &list->fields[i];
    if (f->variable != nullptr && f->variable->id == id && ShownEditable(f)) field = f;
  }
  if (field == nullptr) return 1;
  Variable* v = field->variable;
  char before[VARIABLE_TEXT_SIZE];
  // Saved because VariableSetValue works on the record directly; comparing the texts afterwards
  // shows whether the value really changed.
  CopyText(before, v->text);
  if (field->kind == FIELD_CHOICE) {
    VariableSetValue(v, nullptr, valueNumber, 0.0f);
  } else if (field->kind == FIELD_LIST_LINE) {
    // Set without comparing, because picking the line that is already current is still a selection
    // the caller must see.
    list->changedId = id;
    VariableSetValue(v, nullptr, valueNumber, 0.0f);
  } else {
    VariableSetValue(v, value, 0, 0.0f);
  }
  if (strcmp(before, v->text) != 0) list->changedId = id;
  return 1;
}

// Empties the lines and returns to page 1 with no pop-up. topMessage is not reset, so a message
// set earlier outlives the rebuild of the screen.
int LcdscreenInit(Lcdscreen* screen) {
  if (screen == nullptr) return 0;
  screen->part = SCREEN_NONE;
  screen->page = 1;
  screen->popup = POPUP_NONE;
  screen->measured = 0;
  screen->limit = 0;
  screen->topRefresh = 1;
  CopyText(screen->topText, "-");
  for (auto& line : screen->lines) line[0] = '\0';
  return 1;
}

int LcdscreenMakeTop(Lcdscreen* screen, const char* left, const char* right) {
  if (screen == nullptr) return 0;
  Fill(screen, 1, ' ');
  Fill(screen, 2, ' ');
  const bool hasLeft = !Absent(left), hasRight = !Absent(right);
  if (!hasLeft && !hasRight) {
    Fill(screen, 1, GLYPH_BOTTOM_EDGE);
    return 1;
  }
  if (hasLeft != hasRight) {
    const char* title = hasLeft ? left : right;
    if (strlen(title) > 38) return 1;
    Format(screen->lines[0], sizeof screen->lines[0], " %-38s ", title);
    Fill(screen, 2, GLYPH_BOTTOM_EDGE);
    return 1;
  }
  if (strlen(left) > 17 || strlen(right) > 17) return 1;
  // The widths add up to the full line: 1 + 17 + 1 for each title and two glyphs between them, at
  // columns 20 and 21.
  Format(screen->lines[0], sizeof screen->lines[0], " %-17s %c%c %-17s ", left, GLYPH_RIGHT_SIDE, GLYPH_LEFT_SIDE,
         right);
  Fill(screen, 2, GLYPH_BOTTOM_EDGE);
  // Placed after Fill, which would overwrite them; they join the rule to the divider above.
  Put(screen, 20, 2, GLYPH_BOTTOM_RIGHT);
  Put(screen, 21, 2, GLYPH_BOTTOM_LEFT);
  return 1;
}

int LcdscreenMakeBottom(Lcdscreen* screen, const char* k1, const char* k2, const char* k3, const char* k4,
                        const char* k5, const char* k6, const char* m7, const char* m8) {
  if (screen == nullptr) return 0;
  Fill(screen, 7, ' ');
  Fill(screen, 8, ' ');
  const char* keys[6] = {k1, k2, k3, k4, k5, k6};
  for (int key = 1; key <= 6; ++key) {
    const char* label = keys[key - 1];
    if (Absent(label)) continue;
    // Counting stops at 41, which is enough to see that a label is too long: it would need 7 slots
    // and is skipped for every key.
    const int length = static_cast<int>(strnlen(label, LCD_COLUMNS + 1));
    int slots = 1;
    while (7 * slots - 2 < length) ++slots;
    if (key + slots - 1 > 6) continue;  // would reach past the last key
    const int width = 7 * slots - 2;
    const int start = 7 * key - 6, end = start + width - 1;
    for (int c = start; c <= end; ++c) Put(screen, c, 7, GLYPH_TOP_EDGE);
    // Key 1 starts at column 1 and a tab ending at column 40 touches the edge, so there is no cell
    // for that side.
    if (start > 1) {
      Put(screen, start - 1, 7, GLYPH_TOP_LEFT);
      Put(screen, start - 1, 8, GLYPH_LEFT_SIDE);
    }
    if (end < LCD_COLUMNS) {
      Put(screen, end + 1, 7, GLYPH_TOP_RIGHT);
      Put(screen, end + 1, 8, GLYPH_RIGHT_SIDE);
    }
    PutText(screen, start + (width - length) / 2, 8, label);
  }
  const char* messages[2] = {m7, m8};
  for (int i = 0; i < 2; ++i) {
    const char* m = messages[i];
    if (Absent(m)) continue;
    const int length = static_cast<int>(strnlen(m, LCD_COLUMNS + 1));
    if (length > LCD_COLUMNS) continue;
    // Messages are written after the tabs and replace the cells they cover. A message of 10
    // characters starts at 1 + 30 / 2 = 16.
    PutText(screen, 1 + (LCD_COLUMNS - length) / 2, 7 + i, m);
  }
  return 1;
}

int LcdscreenBottomCode(Lcdscreen* screen, int k1, int k2, int k3, int k4, int k5, int k6, int message) {
  if (screen == nullptr) return 0;
  const char* m7 = nullptr;
  const char* m8 = nullptr;
  if (message >= 1 && message <= KEY_MESSAGES) {
    m7 = CtrlStrGetMB1(message);
    m8 = CtrlStrGetMB2(message);
  } else if (message != 0) {
    // An unknown message id is treated like 0: empty texts draw nothing.
    m7 = m8 = "";
  }
  return LcdscreenMakeBottom(screen, KeyLabel(k1), KeyLabel(k2), KeyLabel(k3), KeyLabel(k4), KeyLabel(k5),
                             KeyLabel(k6), m7, m8);
}

// Draws only the frame, so text already inside stays. Coordinates outside the screen are moved to
// 0, 41 or 9, just past the border, which leaves that side open while the other edges run up to
// the screen border.
int LcdscreenMakeBox(Lcdscreen* screen, int left, int top, int right, int bottom) {
  if (screen == nullptr) return 0;
  if (left < 1) left = 0;
  if (left > LCD_COLUMNS) left = LCD_COLUMNS;
  if (right > LCD_COLUMNS) right = LCD_COLUMNS + 1;
  // Corners given in the wrong order become a narrow box of two columns; the same is done for the
  // lines below.
  if (right < left) right = left + 1;
  if (top < 1) top = 0;
  if (top > LCD_LINES) top = LCD_LINES;
  if (bottom > LCD_LINES) bottom = LCD_LINES + 1;
  if (bottom < top) bottom = top + 1;
  // A side or edge that falls outside the screen is not drawn (Put leaves such cells alone).
  Put(screen, left, top, GLYPH_TOP_LEFT);
  Put(screen, left, bottom, GLYPH_BOTTOM_LEFT);
  Put(screen, right, top, GLYPH_TOP_RIGHT);
  Put(screen, right, bottom, GLYPH_BOTTOM_RIGHT);
  for (int line = top + 1; line < bottom; ++line) {
    Put(screen, left, line, GLYPH_LEFT_SIDE);
    Put(screen, right, line, GLYPH_RIGHT_SIDE);
  }
  for (int column = left + 1; column < right; ++column) {
    Put(screen, column, top, GLYPH_TOP_EDGE);
    Put(screen, column, bottom, GLYPH_BOTTOM_EDGE);
  }
  return 1;
}

// Unlike the box, a line is pulled fully onto the screen, so at least one cell is drawn. With
// first 10 and last 3 it covers columns 10 and 11; starting at 40 it is one cell.
int LcdscreenMakeLine(Lcdscreen* screen, int first, int last, int line, char character) {
  if (screen == nullptr) return 0;
  if (first < 1) first = 1;
  if (first > LCD_COLUMNS) first = LCD_COLUMNS;
  if (last > LCD_COLUMNS) last = LCD_COLUMNS;
  if (last < first) last = first + 1 > LCD_COLUMNS ? LCD_COLUMNS : first + 1;
  if (line < 1) line = 1;
  if (line > LCD_LINES) line = LCD_LINES;
  for (int column = first; column <= last; ++column) Put(screen, column, line, character);
  return 1;
}
