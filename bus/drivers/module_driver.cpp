// The shared pattern of the generator module drivers (see module_driver.h): the status, receive, send
// and stop exchanges with their log lines, and the SEND messages formed from a driver's letter table.
#include "bus/drivers/module_driver.h"

#include <string_view>

#include "bus/link.h"
#include "bus/scan.h"
#include "core/fault_log.h"
#include "core/format.h"
#include "core/log.h"

namespace {

int Address(const ModuleDriver& d) { return SlaveGetId(d.family); }

const ModuleLetter* FindLetter(const ModuleDriver& d, char letter) {
  for (size_t i = 0; i < d.letterCount; ++i)
    if (d.letters[i].letter == letter) return &d.letters[i];
  return nullptr;
}

// Fills in order and stops at the first value that does not scan, so the rest keep what was there;
// both callers preset the values first.
void ScanValues(const char* reply, uint8_t length, int32_t* values, int count) {
  std::string_view s(reply, length);
  for (int i = 0; i < count && ScanInt(s, &values[i]); ++i) {
  }
}

}  // namespace

int ModuleStatus(const ModuleDriver& d, char* reply, uint8_t* length) {
  *length = 0;
  char line[FAULT_TEXT_SIZE];
  if (P2(Address(d), nullptr, SLAVE_CMD_STAT, reply, length) != SLAVE_REPLY_FRAME) {
    Format(line, sizeof line, "No Status (%s)", d.statusName);
    FaultNote(Address(d), FAULT_STATUS, line);
    return 0;
  }
  Format(line, sizeof line, "Status received again (%s)", d.statusName);
  FaultEnd(Address(d), FAULT_STATUS, line);
  return 1;
}

// presets must hold count values when values is given. They are copied once the reply has come, so
// without one the caller's values stay untouched. With three values and the reply "5 7" the result
// is 5, 7 and presets[2].
int ModuleAskValues(const ModuleDriver& d, int32_t* values, const int32_t* presets, int count) {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (!ModuleStatus(d, reply, &length)) return 0;
  if (values) {
    for (int i = 0; i < count; ++i) values[i] = presets[i];
    ScanValues(reply, length, values, count);
  }
  return 1;
}

// Logs an error that is not 0 and differs from the one remembered. A 0 is remembered as well, so
// an error that clears and returns is logged again: 3, 3, 0, 3 gives two lines.
void ModuleStatusError(const ModuleDriver& d, uint32_t error, const char* line) {
  if (error != 0 && error != d.memory->statusError) Log(line, 2);
  d.memory->statusError = error;
}

// After a failure length is 0, whatever the link left in it.
int ModuleReceive(const ModuleDriver& d, char* reply, uint8_t* length) {
  char line[FAULT_TEXT_SIZE];
  if (P3Receive(Address(d), reply, length) == SLAVE_REPLY_FRAME) {
    Format(line, sizeof line, "Reception again (%s)", d.receiveName);
    FaultEnd(Address(d), FAULT_RECEPTION, line);
    return 1;
  }
  *length = 0;
  Format(line, sizeof line, "No Reception (%s)", d.receiveName);
  FaultNote(Address(d), FAULT_RECEPTION, line);
  return 0;
}

int ModuleReceiveValues(const ModuleDriver& d, int32_t* values, int count) {
  // Cleared before the exchange, unlike in ModuleAskValues, so a failed reception leaves zeros and
  // not old readings.
  if (values)
    for (int i = 0; i < count; ++i) values[i] = 0;
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (!ModuleReceive(d, reply, &length)) return 0;
  if (values) ScanValues(reply, length, values, count);
  return 1;
}

int ModuleMessage(const ModuleDriver& d, const ModuleSendFields& f, char* text) {
  const ModuleLetter* l = FindLetter(d, f.letter);
  if (l == nullptr) return 0;
  // A message that does not fit the buffer is longer than any frame carries: the link refuses it whole.
  char field[32];
  Format(text, MODULE_MESSAGE_SIZE, "%c", f.letter);
  switch (l->shape) {
    case MESSAGE_LETTER:
      break;
    case MESSAGE_LONG:
      Format(field, sizeof field, "\n%ld", static_cast<long>(f.value));
      AppendText(text, MODULE_MESSAGE_SIZE, field);
      break;
    case MESSAGE_VALUES:
      // The count comes from the driver's table and must stay within f.values. A count of 2 with 5
      // and -1 gives the letter, 5 and -1 on three lines.
      for (int i = 0; i < l->count; ++i) {
        Format(field, sizeof field, "\n%d", static_cast<int>(f.values[i]));
        AppendText(text, MODULE_MESSAGE_SIZE, field);
      }
      break;
    case MESSAGE_CHARACTER:
      Format(field, sizeof field, "\n%c", f.character);
      AppendText(text, MODULE_MESSAGE_SIZE, field);
      break;
    case MESSAGE_NUMBER_TEXT:
      // The line feed after the number stays even when the text is null or empty.
      Format(field, sizeof field, "\n%d\n", static_cast<int>(f.values[0]));
      AppendText(text, MODULE_MESSAGE_SIZE, field);
      AppendText(text, MODULE_MESSAGE_SIZE, f.text ? f.text : "");
      break;
  }
  return 1;
}

// Returns 0 both for a letter missing from the table, where nothing is sent or logged, and for a
// failed send, which is logged with its message text if the driver has a noAckLine.
int ModuleSend(const ModuleDriver& d, const ModuleSendFields& f) {
  char text[MODULE_MESSAGE_SIZE];
  if (!ModuleMessage(d, f, text)) return 0;
  if (P3Send(Address(d), text)) return 1;
  if (d.noAckLine) {
    Log(d.noAckLine, 2);
    Log(text, 2);
  }
  return 0;
}

int ModuleStop(const ModuleDriver& d) { return P3Stop(Address(d)); }
