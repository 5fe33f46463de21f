// Random edited-values messages against a screen of every field kind: the decoder never reads or
// writes outside its list and records, keeps the cursor on a slot, and touches only shown editable
// fields; the encoders then still produce items within one bus message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/screen.h"
#include "core/variable.h"

namespace {

constexpr char ALPHABET[] = "0123456789  \n\n\n-+.abcAir12 20 204 59 70 71 \r\t";

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LOG_VALID = 0;  // refusals are logged by design; a campaign need not write them
  std::string text;
  const bool raw = data[0] & 0x80;
  for (size_t i = 1; i < size; ++i)
    text += raw ? static_cast<char>(data[i]) : ALPHABET[data[i] % (sizeof ALPHABET - 1)];

  Variable number, name, choice, line, shown, hidden, real;
  VariableMake(12, &number, '1', "5", 0, 60, 1, 3, nullptr);
  VariableMake(20, &name, '3', "EUT", 0, 0, 1, 0, nullptr);
  VariableMake(204, &choice, '3', "Air", 0, 0, 1, 0, "Air\tContact\tFiring");
  VariableMake(59, &line, '1', "0", 0, 2, 1, 0, nullptr);
  VariableMake(70, &shown, '3', "measured", 0, 0, 1, 0, nullptr);
  VariableMake(71, &hidden, '3', "secret", 0, 0, 0, 0, nullptr);
  VariableMake(2, &real, 'B', "1.00", -500, 500, 1, 4, nullptr);
  Lcdvars list;
  LcdvarInits(&list);
  Variable* records[] = {&shown, &number, &name, &choice, &line, &hidden, &real, nullptr, nullptr};
  const char kinds[] = {'d', 'a', 'a', 'b', 'c', 'a', 'a', 'c', 'g'};
  const int count = 1 + data[0] % 9;
  for (int i = 0; i < count; ++i) LcdvarMake(&list.fields[i], records[i], kinds[i], "L", 1, 1, 1, 1 + i % 8, 5);
  list.count = count;

  Check(LcdvarString2Lcdvars(&list, text.c_str()) == 1);
  Check(list.cursor >= 0 && list.cursor <= count);
  Check(strcmp(shown.text, "measured") == 0 && strcmp(hidden.text, "secret") == 0);
  Check(number.intValue >= 0 && number.intValue <= 60);
  Check(real.intValue >= -500 && real.intValue <= 500);
  Check(VariableGetPositionInList(&choice, nullptr) > 0);
  for (int i = 0; i < count; ++i) {
    char item[LCD_ITEM_SIZE];
    LcdvarVar2String(&list.fields[i], item, sizeof item);
    Check(strlen(item) <= LCD_ITEM_MAX);
  }
  char item[LCD_ITEM_SIZE];
  Check(LcdvarCursor2String(&list, item, sizeof item) == 1);
  return 0;
}
