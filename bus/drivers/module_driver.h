// The one pattern every generator module driver follows: a driver is a row (its module's family, the
// names its log lines carry, the table of its SEND letters) and these shared operations do the
// exchanges: status into preset values, send with the send-failure lines, receive, stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/slaves.h"

// How a SEND letter's message is formed; fields are separated by line feeds.
enum ModuleMessageShape : uint8_t {
  MESSAGE_LETTER,       // "%c"
  MESSAGE_LONG,         // "%c\n%ld": the long value
  MESSAGE_VALUES,       // "%c" then "\n%d" for each of the letter's values
  MESSAGE_CHARACTER,    // "%c\n%c"
  MESSAGE_NUMBER_TEXT,  // "%c\n%d\n%s": the first value and the text
};

struct ModuleLetter {
  char letter;
  ModuleMessageShape shape;
  int count;  // MESSAGE_VALUES: how many values
};

// What a driver remembers of its module's failures, so that one repeated in every pass (the dip
// module's status is asked in every main-loop pass) is logged when it starts and when it ends.
struct ModuleFaultMemory {
  uint32_t statusError;  // the status error logged last, 0 while the status is good
};

struct ModuleDriver {
  SlaveFamily family;
  const char* statusName;   // "No Status (%s)"
  const char* receiveName;  // "No Reception (%s)"
  const char* noAckLine;    // logged with the message after the send-failure lines; null: none
  const ModuleLetter* letters;
  size_t letterCount;
  ModuleFaultMemory* memory;
};

// One SEND's fields, gathered from a driver's request record; the letter's shape takes what it needs.
struct ModuleSendFields {
  char letter;
  int32_t value;          // the long value
  const int32_t* values;  // in message order
  char character;
  const char* text;
};

constexpr int MODULE_MESSAGE_SIZE = 512;  // above any message: a longer one is refused by the link, never cut

// STAT: 1 with the reply text (length bytes) in reply (P2_REPLY_SIZE bytes), else 0 with "No Status".
int ModuleStatus(const ModuleDriver& d, char* reply, uint8_t* length);
// STAT read into count values: preset, then the decimal integers the reply holds.
int ModuleAskValues(const ModuleDriver& d, int32_t* values, const int32_t* presets, int count);
// Notes the module's status error (0: none); line is logged when the error differs from the one
// logged last.
void ModuleStatusError(const ModuleDriver& d, uint32_t error, const char* line);
// RECEI: 1 with the reply, else 0 with "No Reception".
int ModuleReceive(const ModuleDriver& d, char* reply, uint8_t* length);
// RECEI read into count values preset 0.
int ModuleReceiveValues(const ModuleDriver& d, int32_t* values, int count);
// Forms the message of the letter into text (MODULE_MESSAGE_SIZE bytes); 0 when the letter is not the
// driver's.
int ModuleMessage(const ModuleDriver& d, const ModuleSendFields& f, char* text);
// SEND of the letter's message: 1 on ACK; a letter not in the table sends nothing and gives 0.
int ModuleSend(const ModuleDriver& d, const ModuleSendFields& f);
// STOP: 1 on ACK, else "Slave is not ready to stop (P3Stop)" and 0.
int ModuleStop(const ModuleDriver& d);

// A send-type operation: a record holding only the letter and the long value, sent by its driver.
template <typename Record>
int ModuleSendType(int (*send)(const Record*), char letter, int32_t value) {
  Record r{};
  r.command = letter;
  r.value = value;
  return send(&r);
}
