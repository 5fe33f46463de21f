// The parameter record behind every setting: type, value in integer, float and text form, range,
// choice list, unit and remote code, with the operations that keep them in step, the settings line
// a record is stored with, its remote-command line and the version check of the settings folder.
#pragma once

#include <cstddef>
#include <cstdint>

struct Variable {
  int32_t id;
  int32_t type;  // VariableType character code
  int32_t intValue;
  float floatValue;
  char text[41];
  int32_t min;
  int32_t max;
  int32_t visible;
  int32_t unit;  // UnitCode
  const char* choices;  // TAB-separated entries, owned by the table builder; may be null
  int32_t remoteId;  // RemoteCommandCode, 0 when none
};

// VariableType: the character code is what the record holds (a settings line stores its decimal number).
enum VariableType : int32_t {
  VARIABLE_BLANK = '0',  // no value rules
  VARIABLE_INT = '1',  // "%d"
  VARIABLE_FLOAT3 = '2',  // "%.3f", integer value = float x 1000
  VARIABLE_CHOICE = '3',  // choice from the list, or free text without a list
  VARIABLE_FLOAT1 = 'A',  // "%.1f", x 10
  VARIABLE_FLOAT2 = 'B',  // "%.2f", x 100
};

enum UnitCode : int32_t {
  UNIT_NONE = 0,
  UNIT_S = 1,
  UNIT_MS = 2,
  UNIT_MIN = 3,
  UNIT_V = 4,
  UNIT_MV = 5,
  UNIT_A = 6,
  UNIT_A_PER_M = 7,
  UNIT_DEGREE = 8,  // the panel's degree sign
  UNIT_PERCENT = 9,
  UNIT_PER = 10,
  UNIT_HZ = 11,
  UNIT_KHZ = 12,
  UNIT_VAC = 13,
  UNIT_DOT = 14,
};

constexpr size_t VARIABLE_TEXT_SIZE = sizeof(Variable::text);
// Buffer size for a settings line or a remote-command line (a settings line is at most six numbers and
// 40 characters of text; the readers take lines of up to 198 characters).
constexpr size_t VARIABLE_LINE_SIZE = 200;

int VariableInit(Variable* v);
int VariableMake(int32_t id, Variable* v, int32_t type, const char* text, int32_t min, int32_t max,
                 int32_t visible, int32_t unit, const char* choices);

// From text (when text is not null), else from n (when not 0), else from f (float types) or 0.
// Returns 0 only when a text is refused by the choice list.
int VariableSetValue(Variable* v, const char* text, int32_t n, float f);
// n is the list position (choice records) or the scaled value (float types).
int VariableSetIntValue(Variable* v, int32_t n);
// Range check of the numeric types, list check of choice records; 0 when it corrected a numeric value.
int VariableTest(Variable* v);

// 1 when text is one whole finite decimal number (blanks around it, an optional sign, digits with an
// optional point and fraction, an optional exponent), its value in number; 0 for anything else
// (hexadecimal, "inf" and "nan" included), number unchanged.
int VariableReadNumber(const char* text, double* number);
// Sets a numeric record to number: rounded to nearest at the record's scale, then limited to its range
// (the text printed from the value). 0 for a record that is no number or a number that is not finite,
// nothing changed.
int VariableSetNumber(Variable* v, double number);

// 1-based position of text (the record's own text when null) in the choice list; 0 when not found or
// the record is no choice record with a list.
int VariableGetPositionInList(const Variable* v, const char* text);
int VariableGetValueInList(Variable* v, int position);
int32_t VariableGetIntValue(const Variable* v);
// text, when not null, must hold VARIABLE_TEXT_SIZE bytes.
int VariableGetValue(const Variable* v, char* text, int32_t* n, float* f);
const char* VariableGetStrValue(const Variable* v);
int VariableString2Value(Variable* v);
int VariableValue2String(Variable* v);

int32_t VariableGetMin(const Variable* v);
int32_t VariableGetMax(const Variable* v);
int VariableSetMin(Variable* v, int32_t min);
int VariableSetMax(Variable* v, int32_t max);
int VariableSetRemote(Variable* v, int32_t code);
int32_t VariableGetRemote(const Variable* v);
// The unit text appended to a shown value (empty for no unit), in the panel's code page.
const char* VariableGetUnit(const Variable* v);

// The settings line "id type visible min max unit text\n". 0 when a pointer is null or the line does not fit.
int Variable2SavedString(Variable* v, char* line, size_t size);
// Restores value, visible, min, max and unit from a settings line; 0 when a pointer is null or the line
// belongs to another record (id or type differ).
int VariableFromSavedString(Variable* v, const char* line);
// "MNEMONIC text" for a record that can be set remotely; 0 (line empty) when it has no remote code or
// the code has no mnemonic.
int Variable2RemoteCommand(const Variable* v, char* line, size_t size);

// Checks "var/version" (written whole); when it is not "1.02" the settings folder is wiped and re-created
// (returns 0). A mark that is there but empty, cut short of "1.02" or unreadable, beside a "var/general"
// of this system, is written again and the folder kept (returns 1).
int VariableTestVersionAndInitFolder();
