// Random settings lines against records of every type: the parser never reads or writes outside its
// record and line, an accepted line leaves the record consistent, and what it writes reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/variable.h"

namespace {

// Bytes of a plausible settings line, so that a plain random run reaches the parser's later steps.
constexpr char ALPHABET[] = "0123456789       --+.eEnaif\n\t\r4951506566xyz";

void Check(bool ok) {
  if (!ok) abort();
}

void CheckConsistent(const Variable& v) {
  Check(memchr(v.text, '\0', sizeof v.text) != nullptr);
  for (const char* p = v.text; *p; ++p) Check(static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F);
  if (v.type == '1' || v.type == '2' || v.type == 'A' || v.type == 'B') {
    Check(v.min <= v.intValue && v.intValue <= v.max);
  }
  if (v.type == '3' && v.choices != nullptr) Check(VariableGetPositionInList(&v, nullptr) > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LOG_VALID = 0;  // refusals are logged by design; a campaign need not write them
  std::string line;
  const bool raw = data[0] & 0x80;
  for (size_t i = 1; i < size; ++i)
    line += raw ? static_cast<char>(data[i]) : ALPHABET[data[i] % (sizeof ALPHABET - 1)];

  struct Table {
    int32_t type;
    const char* list;
  };
  const Table tables[] = {{'1', nullptr}, {'2', nullptr}, {'A', nullptr}, {'B', nullptr},
                          {'3', nullptr}, {'3', "Air\tContact\t\tFiring"}, {'0', nullptr}};
  const Table& t = tables[data[0] % 7];
  // Half of the lines start with this record's id and type, so they reach the numbers and the text.
  if (data[0] & 0x40) line = "49 " + std::to_string(t.type) + " " + line;
  Variable v;
  VariableMake(49, &v, t.type, nullptr, -3000, 45000, 1, 4, t.list);
  const Variable before = v;
  if (VariableFromSavedString(&v, line.c_str()) == 1) {
    Check(v.id == before.id && v.type == before.type && v.choices == before.choices);
    Check(v.min >= before.min && v.max <= before.max);
    CheckConsistent(v);
    char saved[VARIABLE_LINE_SIZE];
    Check(Variable2SavedString(&v, saved, sizeof saved) == 1);
    Check(strchr(saved, '\n') == saved + strlen(saved) - 1);
    Variable again;
    VariableMake(49, &again, t.type, nullptr, -3000, 45000, 1, 4, t.list);
    Check(VariableFromSavedString(&again, saved) == 1);
    Check(strcmp(again.text, v.text) == 0 && again.intValue == v.intValue && again.min == v.min &&
          again.max == v.max && again.visible == v.visible && again.unit == v.unit);
  } else {
    Check(memcmp(&v, &before, sizeof v) == 0);
  }
  // The same bytes as a value text.
  VariableSetValue(&v, line.c_str(), 0, 0.0f);
  if (v.type != '3' || v.choices == nullptr || VariableGetPositionInList(&v, nullptr) > 0) CheckConsistent(v);
  return 0;
}
