// The parameter record: value rules, range and list checks, settings lines and the settings-folder
// version check.
//
// Numbers that come as text (panel, web, remote line, settings and setup files) are parsed strictly: a
// text that is no number, or gives NaN, infinity or a value whose scaled integer does not fit in 32 bits,
// leaves the value as it was; numbers in that range are clamped to the record's bounds. A float's scaled
// integer is rounded to nearest, so "2.10" on a two-decimal record is 210 and not 209.
#include "core/variable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "core/format.h"
#include "core/log.h"
#include "texts/texts.h"
#include "core/commands.h"
#include "core/tools.h"
#include "core/whole_file.h"

namespace {

constexpr char VERSION_FILE[] = "var/version";
constexpr char VERSION_TEXT[] = "1.02";
constexpr int MAX_ENTRY = 40;  // characters of a text and of a list entry

// The degree sign in the panel's code page.
constexpr char DEGREE_TEXT[] = {static_cast<char>(PANEL_DEGREE), '\0'};

constexpr const char* UNIT_TEXTS[] = {"",          "s", "ms",  "min", "V",   "mV",  "A", "A/m",
                                      DEGREE_TEXT, "%", "Per", "Hz",  "kHz", "Vac", "."};

int Scale(int32_t type) {
  switch (type) {
    case VARIABLE_FLOAT3: return 1000;
    case VARIABLE_FLOAT1: return 10;
    case VARIABLE_FLOAT2: return 100;
    default: return 0;
  }
}

bool IsFloat(int32_t type) { return Scale(type) != 0; }
bool IsNumeric(int32_t type) { return type == VARIABLE_INT || IsFloat(type); }
bool HasList(const Variable* v) { return v->choices != nullptr; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Visits the entries of a TAB-separated list; an empty entry between two TABs counts.
template <typename F>
void ForEachEntry(const char* list, F&& visit) {
  std::string_view rest(list);
  int position = 1;
  for (;;) {
    size_t tab = rest.find('\t');
    if (!visit(position, rest.substr(0, tab))) return;
    if (tab == std::string_view::npos) return;
    rest.remove_prefix(tab + 1);
    ++position;
  }
}

int PositionInList(const char* list, std::string_view text) {
  int found = 0;
  ForEachEntry(list, [&](int position, std::string_view entry) {
    if (EqualNoCase(entry, text)) found = position;
    return found == 0;
  });
  return found;
}

bool EntryAt(const char* list, int position, std::string_view* out) {
  bool found = false;
  ForEachEntry(list, [&](int p, std::string_view entry) {
    if (p == position) {
      *out = entry;
      found = true;
    }
    return !found;
  });
  return found;
}

void SetText(Variable* v, std::string_view text) {
  size_t n = text.size() < static_cast<size_t>(MAX_ENTRY) ? text.size() : static_cast<size_t>(MAX_ENTRY);
  memcpy(v->text, text.data(), n);
  v->text[n] = '\0';
}

// Texts from outside must not carry line ends or other control bytes into the one-record-per-line files
// and the line-separated panel items.
void BlankControlBytes(char* text) {
  for (char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = ' ';
}

// "%d" of a text: leading white space, an optional sign and at least one digit; a number that does not
// fit in 32 bits is no number. end, when given, receives the first character after the number.
bool ParseInt(const char* text, int32_t* out, const char** end = nullptr) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int32_t>(value);
  if (end) *end = p;
  return true;
}

// A float whose scaled integer fits in 32 bits; NaN and infinities never do.
bool FloatFits(float f, int scale) {
  if (!std::isfinite(f)) return false;
  double scaled = static_cast<double>(f) * scale;
  return scaled <= static_cast<double>(INT32_MAX) && scaled >= static_cast<double>(INT32_MIN);
}

// "%f" of a text, accepted only when it fits the record's type.
bool ParseFloat(const char* text, int scale, float* out) {
  errno = 0;
  char* end = nullptr;
  float f = strtof(text, &end);
  if (end == text) return false;
  if (errno == ERANGE && std::isinf(f)) return false;
  if (!FloatFits(f, scale)) return false;
  *out = f;
  return true;
}

// Optional sign and digits, nothing else: such a text is kept as given (leading zeros included).
bool IsDecimalText(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Reads the value of a numeric record from its text; a text that is no number leaves the value.
void ReadNumber(Variable* v) {
  if (v->type == VARIABLE_INT) {
    int32_t n;
    if (ParseInt(v->text, &n)) v->intValue = n;
  } else if (IsFloat(v->type)) {
    float f;
    if (ParseFloat(v->text, Scale(v->type), &f)) v->floatValue = f;
  }
}

// After a numeric record took its value from a text: an integer text that is a plain decimal number
// stays as given, every other text is printed from the value, so text and value agree.
void SettleNumberText(Variable* v) {
  if (v->type == VARIABLE_INT && IsDecimalText(v->text)) {
    int32_t n;
    if (ParseInt(v->text, &n) && n == v->intValue) return;
  }
  VariableValue2String(v);
}

}  // namespace

int VariableInit(Variable* v) {
  if (v == nullptr) return 0;
  *v = Variable{};
  v->type = VARIABLE_BLANK;
  v->visible = 1;
  return 1;
}

int VariableMake(int32_t id, Variable* v, int32_t type, const char* text, int32_t min, int32_t max,
                 int32_t visible, int32_t unit, const char* choices) {
  if (v == nullptr) return 0;
  *v = Variable{};
  v->id = id;
  v->type = type;
  v->min = min;
  v->max = max;
  v->visible = visible;
  v->unit = unit;
  v->choices = choices;
  if (text != nullptr)
    VariableSetValue(v, text, 0, 0.0f);
  else if (choices != nullptr)
    VariableSetValue(v, nullptr, 1, 0.0f);
  else if (type == VARIABLE_CHOICE)
    VariableSetValue(v, "No value", 0, 0.0f);
  else
    VariableSetValue(v, nullptr, min, 0.0f);
  return 1;
}

int VariableSetValue(Variable* v, const char* text, int32_t n, float f) {
  if (v == nullptr) return 0;
  if (text != nullptr) {
    std::string_view given(text);
    if (EqualNoCase(given, "Mains Freq")) given = "Mains";
    if (HasList(v)) {
      int position = PositionInList(v->choices, given);
      if (position == 0) {
        Log("Not in restricting list (VariableSetValue)", 2);
        return 0;
      }
      std::string_view entry;
      EntryAt(v->choices, position, &entry);
      SetText(v, entry);
      if (v->type == VARIABLE_CHOICE) return 1;
      // A numeric record with a list: the entry is its text, read as its number.
      ReadNumber(v);
      SettleNumberText(v);
      VariableTest(v);
      return 1;
    }
    SetText(v, given);
    BlankControlBytes(v->text);
    if (IsNumeric(v->type)) {
      ReadNumber(v);
      SettleNumberText(v);
    }
    VariableTest(v);
    return 1;
  }
  if (n != 0) {
    VariableSetIntValue(v, n);
  } else if (IsFloat(v->type)) {
    if (FloatFits(f, Scale(v->type))) {
      v->floatValue = f;
      VariableValue2String(v);
    }
    VariableTest(v);
  } else {
    VariableSetIntValue(v, 0);
  }
  return 1;
}

int VariableSetIntValue(Variable* v, int32_t n) {
  if (v == nullptr) return 0;
  if (v->type == VARIABLE_INT || IsFloat(v->type)) {
    v->intValue = n;
    if (IsFloat(v->type)) v->floatValue = static_cast<float>(n) / static_cast<float>(Scale(v->type));
    VariableValue2String(v);
    VariableTest(v);
    return 1;
  }
  if (v->type == VARIABLE_CHOICE) {
    std::string_view entry;
    if (!HasList(v) || n < 1 || !EntryAt(v->choices, n, &entry)) {
      Log("Not a good position in list (VariableSetIntValue)", 2);
      return 0;
    }
    SetText(v, entry);
    VariableTest(v);
    return 1;
  }
  VariableTest(v);
  return 1;
}

int VariableTest(Variable* v) {
  if (v == nullptr) return 0;
  if (IsNumeric(v->type)) {
    int scale = Scale(v->type);
    double value = v->intValue;
    if (scale != 0) {
      // Rounded in single precision, as the value is held; compared before it becomes an integer.
      float scaled = std::round(v->floatValue * static_cast<float>(scale));
      value = std::isnan(scaled) ? static_cast<double>(v->min) - 1.0 : static_cast<double>(scaled);
    }
    int32_t bound;
    if (value > v->max)
      bound = v->max;
    else if (value < v->min)
      bound = v->min;
    else {
      v->intValue = static_cast<int32_t>(value);
      return 1;
    }
    v->intValue = bound;
    if (scale != 0) v->floatValue = static_cast<float>(bound) / static_cast<float>(scale);
    VariableValue2String(v);
    return 0;
  }
  if (v->type == VARIABLE_CHOICE && HasList(v) && PositionInList(v->choices, v->text) == 0) {
    Log("Value string was not in restricted list. Set first place in list (VariableTest):", 2);
    LogF(2, "id: %d - value: %s - list: %s", v->id, v->text, v->choices);
    std::string_view first;
    EntryAt(v->choices, 1, &first);
    SetText(v, first);
  }
  return 1;
}

int VariableReadNumber(const char* text, double* number) {
  if (text == nullptr || number == nullptr) return 0;
  // Checked by its form first, so that what strtod would also take (hexadecimal, "inf", "nan") is no
  // number here, and then read by strtod, which yields the number the form describes.
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') ++p;
  }
  const char* end = p;
  while (IsSpace(*p)) ++p;
  if (*p != '\0') return 0;
  char* read = nullptr;
  const double d = strtod(start, &read);
  if (read != end || !std::isfinite(d)) return 0;
  *number = d;
  return 1;
}

int VariableSetNumber(Variable* v, double number) {
  if (v == nullptr || !IsNumeric(v->type) || !std::isfinite(number)) return 0;
  const int scale = IsFloat(v->type) ? Scale(v->type) : 1;
  // Rounded and limited while still a double, so that no number is too large to become the value.
  double scaled = std::round(number * scale);
  if (scaled > v->max) scaled = v->max;
  if (scaled < v->min) scaled = v->min;
  if (scaled == 0.0) scaled = 0.0;  // "-0" is 0
  return VariableSetIntValue(v, static_cast<int32_t>(scaled));
}

int VariableGetPositionInList(const Variable* v, const char* text) {
  if (v == nullptr || v->type != VARIABLE_CHOICE || !HasList(v)) return 0;
  return PositionInList(v->choices, text != nullptr ? text : v->text);
}

int VariableGetValueInList(Variable* v, int position) {
  if (v == nullptr || v->type != VARIABLE_CHOICE || !HasList(v)) return 0;
  std::string_view entry;
  if (position < 1 || !EntryAt(v->choices, position, &entry)) return 0;
  SetText(v, entry);
  return 1;
}

int32_t VariableGetIntValue(const Variable* v) {
  if (v == nullptr) return 0;
  if (v->type == VARIABLE_CHOICE && HasList(v)) return PositionInList(v->choices, v->text);
  return v->intValue;
}

int VariableGetValue(const Variable* v, char* text, int32_t* n, float* f) {
  if (v == nullptr) return 0;
  if (text) CopyText(text, VARIABLE_TEXT_SIZE, v->text);
  if (n) *n = v->intValue;
  if (f) *f = v->floatValue;
  return 1;
}

const char* VariableGetStrValue(const Variable* v) { return v ? v->text : ""; }

int VariableString2Value(Variable* v) {
  if (v == nullptr) return 0;
  ReadNumber(v);
  return 1;
}

int VariableValue2String(Variable* v) {
  if (v == nullptr) return 0;
  switch (v->type) {
    case VARIABLE_INT: Format(v->text, sizeof v->text, "%d", v->intValue); break;
    case VARIABLE_FLOAT3: Format(v->text, sizeof v->text, "%.3f", static_cast<double>(v->floatValue)); break;
    case VARIABLE_FLOAT1: Format(v->text, sizeof v->text, "%.1f", static_cast<double>(v->floatValue)); break;
    case VARIABLE_FLOAT2: Format(v->text, sizeof v->text, "%.2f", static_cast<double>(v->floatValue)); break;
    default: break;
  }
  return 1;
}

int32_t VariableGetMin(const Variable* v) { return v ? v->min : 0; }
int32_t VariableGetMax(const Variable* v) { return v ? v->max : 0; }

int VariableSetMin(Variable* v, int32_t min) {
  if (v == nullptr) return 0;
  v->min = min;
  if (IsNumeric(v->type) && v->intValue < min) VariableSetIntValue(v, min);
  return 1;
}

int VariableSetMax(Variable* v, int32_t max) {
  if (v == nullptr) return 0;
  v->max = max;
  if (IsNumeric(v->type) && v->intValue > max) VariableSetIntValue(v, max);
  return 1;
}

int VariableSetRemote(Variable* v, int32_t code) {
  if (v == nullptr) return 0;
  v->remoteId = code;
  return 1;
}

int32_t VariableGetRemote(const Variable* v) { return v ? v->remoteId : 0; }

const char* VariableGetUnit(const Variable* v) {
  if (v == nullptr || v->unit < 1 || v->unit > UNIT_DOT) return "";
  return UNIT_TEXTS[v->unit];
}

int Variable2SavedString(Variable* v, char* line, size_t size) {
  if (v == nullptr || line == nullptr || size == 0) return 0;
  if (IsNumeric(v->type)) VariableValue2String(v);
  char text[VARIABLE_TEXT_SIZE];
  CopyText(text, v->text);
  BlankControlBytes(text);
  int n = Format(line, size, "%d %d %d %d %d %d %s\n", v->id, v->type, v->visible, v->min, v->max, v->unit, text);
  if (n <= 0 || line[n - 1] != '\n') {
    line[0] = '\0';
    return 0;
  }
  return 1;
}

int VariableFromSavedString(Variable* v, const char* line) {
  if (v == nullptr || line == nullptr) return 0;
  Variable copy = *v;
  // The six numbers in order; the fields the line lacks keep the record's values.
  int32_t* numbers[] = {&copy.id, &copy.type, &copy.visible, &copy.min, &copy.max, &copy.unit};
  const char* p = line;
  size_t read = 0;
  for (; read < 6; ++read) {
    int32_t n;
    const char* end;
    if (*p == '\n' || !ParseInt(p, &n, &end)) break;
    *numbers[read] = n;
    p = end;
  }
  // The text is the rest of the line after the blank that follows the numbers; an empty text is kept.
  if (read == 6 && *p == ' ') {
    ++p;
    const char* stop = strchr(p, '\n');
    SetText(&copy, std::string_view(p, stop ? static_cast<size_t>(stop - p) : strlen(p)));
    BlankControlBytes(copy.text);
    if (IsNumeric(copy.type)) {
      ReadNumber(&copy);
      SettleNumberText(&copy);
    }
  }
  if (copy.id != v->id || copy.type != v->type) {
    LogF(2, "%s %d", "Bad Variable Placement (VariableFromSavedString):", copy.id);
    return 0;
  }
  // A stored limit applies only inside the table's own range, so an old file cannot widen it.
  int32_t min = copy.min > v->min ? copy.min : v->min;
  int32_t max = copy.max < v->max ? copy.max : v->max;
  if (min <= max) {
    copy.min = min;
    copy.max = max;
  } else {
    copy.min = v->min;
    copy.max = v->max;
  }
  VariableTest(&copy);
  *v = copy;
  return 1;
}

int Variable2RemoteCommand(const Variable* v, char* line, size_t size) {
  if (line == nullptr || size == 0) return 0;
  line[0] = '\0';
  if (v == nullptr || v->remoteId == 0) return 0;
  const char* header = RemoteGetCommandString(v->remoteId);
  if (header == nullptr || header[0] == '\0') return 0;
  // A setup file holds one line per record, and a cut line would set another value: neither a line
  // break nor a cut reaches it.
  char text[VARIABLE_TEXT_SIZE];
  CopyText(text, v->text);
  BlankControlBytes(text);
  const int n = Format(line, size, "%s %s", header, text);
  if (n <= 0 || static_cast<size_t>(n) != strlen(header) + 1 + strlen(text)) {
    line[0] = '\0';
    return 0;
  }
  return 1;
}

namespace {

int WriteVersionFile(FILE* f, void*) { return fprintf(f, "%s\n", VERSION_TEXT) > 0 ? 1 : 0; }

// The general settings file is there and begins with the line of setting 1: settings of this system.
bool GeneralSettingsPresent() {
  FILE* f = fopen("var/general", "re");
  if (f == nullptr) return false;
  char first[8] = "";
  const bool present = fgets(first, sizeof first, f) != nullptr && strncmp(first, "1 ", 2) == 0;
  fclose(f);
  return present;
}

}  // namespace

int VariableTestVersionAndInitFolder() {
  char first[200] = "";
  const bool exists = access(VERSION_FILE, F_OK) == 0;
  if (FILE* f = fopen(VERSION_FILE, "re")) {
    if (fgets(first, sizeof first, f) == nullptr) first[0] = '\0';
    fclose(f);
    first[strcspn(first, "\n")] = '\0';
    if (strcmp(first, VERSION_TEXT) == 0) return 1;
  }
  // An empty, cut ("1.0") or unreadable version file beside the settings of this system is a mark that
  // was damaged (a power cut while an older writer wrote it), not an old system: the mark is written
  // again and the settings kept. Another version, or no mark at all, is an old system.
  const bool torn = strncmp(VERSION_TEXT, first, strlen(first)) == 0;
  if (exists && torn && GeneralSettingsPresent()) {
    FileWriteWhole(VERSION_FILE, WriteVersionFile, nullptr);
    Log("Damaged version mark written again, settings kept (VariableTestVersionAndInitFolder)", 1);
    return 1;
  }
  ToolsDeleteFolder("var/");
  ToolsGetPath("var/", PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  FileWriteWhole(VERSION_FILE, WriteVersionFile, nullptr);
  Log("Reset variables: old system (VariableTestVersionAndInitFolder)", 1);
  return 0;
}

