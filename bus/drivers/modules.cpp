// The six generator module drivers: each is its row (family, log names, SEND letters) and what it does
// differently from the shared pattern of module_driver.cpp: how its record's fields are gathered, its
// status and reply reading, presets and clamps.
#include "bus/drivers/modules.h"

#include <array>
#include <string_view>

#include "bus/drivers/module_driver.h"
#include "bus/link.h"
#include "bus/scan.h"
#include "core/format.h"
#include "core/log.h"

namespace {

// Turns requests to the generator modules into bus exchanges and their replies into integers,
// characters or a status word. Each P3Send gathers its arguments into ModuleSendFields and hands
// them with its module's row to ModuleSend, where the letter's entry in the row's table decides
// which fields go out. The short send operations fill a zeroed record and go through the same
// P3Send. Status and receive operations call the shared readers with a row and add the module's
// own clamping or decoding. Between calls the only state kept is each row's ModuleFaultMemory.
template <size_t N>
constexpr ModuleDriver Driver(SlaveFamily family, const char* status, const char* receive,
                              const std::array<ModuleLetter, N>& letters, ModuleFaultMemory* memory,
                              const char* noAckLine = nullptr) {
  // The row keeps a pointer into the letter table, not a copy, so the table must live as long as
  // the row; the tables here are namespace constants. Taking N from the array's type keeps
  // letterCount in step when a letter is added.
  return ModuleDriver{family, status, receive, noAckLine, letters.data(), N, memory};
}

// The shape decides what goes out after the letter: '1' with the value 5 gives "1", a line feed
// and "5", while 'T' goes alone whatever the record holds. The count matters for MESSAGE_VALUES
// only and must not exceed the values array behind it.
constexpr std::array<ModuleLetter, 8> EFT_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                     {'D', MESSAGE_LETTER, 0},
                                                     {'H', MESSAGE_LETTER, 0},
                                                     {'S', MESSAGE_LETTER, 0},
                                                     {'T', MESSAGE_LETTER, 0},
                                                     {'1', MESSAGE_LONG, 0},
                                                     {'t', MESSAGE_LONG, 0},
                                                     {'V', MESSAGE_VALUES, EFT_SEND_VALUES}}};
constexpr std::array<ModuleLetter, 7> SURGE_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                       {'D', MESSAGE_LETTER, 0},
                                                       {'T', MESSAGE_LETTER, 0},
                                                       {'c', MESSAGE_LETTER, 0},
                                                       {'1', MESSAGE_LONG, 0},
                                                       {'t', MESSAGE_LONG, 0},
                                                       {'V', MESSAGE_VALUES, SURGE_SEND_VALUES}}};
constexpr std::array<ModuleLetter, 7> DIP_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                     {'T', MESSAGE_LETTER, 0},
                                                     {'1', MESSAGE_LONG, 0},
                                                     {'t', MESSAGE_LONG, 0},
                                                     {'V', MESSAGE_VALUES, DIP_SEND_VALUES},
                                                     {'W', MESSAGE_CHARACTER, 0},
                                                     {'X', MESSAGE_CHARACTER, 0}}};
constexpr std::array<ModuleLetter, 5> CM_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                    {'T', MESSAGE_LETTER, 0},
                                                    {'1', MESSAGE_LONG, 0},
                                                    {'t', MESSAGE_LONG, 0},
                                                    {'V', MESSAGE_VALUES, CM_MESSAGE_VALUES}}};
// Here '1' is a bare letter and no entry has the long shape, so a record's value does not reach
// this unit. 'O' sends two values, which CShortModuleP3Send takes from a different array than
// those of 'V'.
constexpr std::array<ModuleLetter, 5> CSHORT_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                        {'1', MESSAGE_LETTER, 0},
                                                        {'T', MESSAGE_LETTER, 0},
                                                        {'V', MESSAGE_VALUES, CSHORT_SEND_VALUES},
                                                        {'O', MESSAGE_VALUES, 2}}};
constexpr std::array<ModuleLetter, 4> ESD_LETTERS = {{{'0', MESSAGE_LETTER, 0},
                                                     {'1', MESSAGE_LETTER, 0},
                                                     {'T', MESSAGE_LETTER, 0},
                                                     {'V', MESSAGE_NUMBER_TEXT, 1}}};

// One memory for each module, so an error on one does not hide or repeat the log line of another.
// They are writable although the rows pointing at them are const.
ModuleFaultMemory EFT_MEMORY{}, SURGE_MEMORY{}, DIP_MEMORY{}, CM_MEMORY{}, CSHORT_MEMORY{}, ESD_MEMORY{};

const ModuleDriver EFT = Driver(SLAVE_EFT, "EftModuleAskStatus", "", EFT_LETTERS, &EFT_MEMORY);
const ModuleDriver SURGE =
    Driver(SLAVE_SURGE, "SurgeModuleAskStatus", "SurgeModuleP3Receive", SURGE_LETTERS, &SURGE_MEMORY);
const ModuleDriver DIP = Driver(SLAVE_DIP, "DipModuleAskStatus", "DipModuleP3Receive", DIP_LETTERS, &DIP_MEMORY);
const ModuleDriver CM = Driver(SLAVE_CM, "CmModuleAskStatus", "", CM_LETTERS, &CM_MEMORY);
const ModuleDriver CSHORT =
    Driver(SLAVE_CSHORT, "CShortModuleAskStatus", "CShortModuleP3Receive", CSHORT_LETTERS, &CSHORT_MEMORY);
// The only row with a line of its own for a missing ACK; the others leave noAckLine null.
const ModuleDriver ESD = Driver(SLAVE_ESD, "EsdModuleAskStatus", "EsdModuleP3Receive", ESD_LETTERS, &ESD_MEMORY,
                                "No ACK to send (EsdModuleP3Send), Send message:");

// These values stand wherever the reply holds too few integers. An EFT reply with only the
// integers 3 and 7 gives 3, 7, 0, 0, 1, 0.
constexpr int32_t EFT_STATUS_PRESETS[EFT_STATUS_VALUES] = {1, 0, 0, 0, 1, 0};
constexpr int32_t SURGE_STATUS_PRESETS[SURGE_STATUS_VALUES] = {1, 0, 0, 0, 0, 0};
constexpr int32_t CM_STATUS_PRESETS[CM_STATUS_VALUES] = {1, 0, 0, 0, 0};
constexpr int32_t CSHORT_STATUS_PRESETS[CSHORT_STATUS_VALUES] = {1, 0};

constexpr std::string_view DIP_POWER_CHARS = "012NX";
constexpr std::string_view DIP_GOOD_STATUS = "089";

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// A magnitude at most high (the most negative value has no positive counterpart, so clamp first).
int32_t Magnitude(int32_t v, int32_t high) { return v < 0 ? Clamp(v, -high, 0) * -1 : Clamp(v, 0, high); }

// Reads two bytes, high byte first, as 0 to 65535: 0x01 0x2C gives 300. The casts to uint8_t are
// needed because char may be signed, and a byte from 0x80 up would then spread its sign over the
// result.
int32_t Be16(const char* p) {
  return static_cast<int32_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

}  // namespace

// EFT module.

int EftModuleAskStatus(int32_t* values) {
  return ModuleAskValues(EFT, values, EFT_STATUS_PRESETS, EFT_STATUS_VALUES);
}

// A null record gives 0, the same answer as a send without ACK. The character and text stay empty
// because no EFT letter has a shape that uses them.
int EftModuleP3Send(const EftSendRecord* r) {
  if (r == nullptr) return 0;
  return ModuleSend(EFT, {.letter = r->command, .value = r->value, .values = r->values, .character = 0, .text = nullptr});
}

int EftModuleP3Stop() { return ModuleStop(EFT); }

// The record's fifteen values are zero on this path, so it suits the letters that go alone or with
// the long value; 'V' would send fifteen zeros.
int EftModuleSendType(char letter, int32_t value) { return ModuleSendType(EftModuleP3Send, letter, value); }

// Surge module.

int SurgeModuleAskStatus(int32_t* values) {
  return ModuleAskValues(SURGE, values, SURGE_STATUS_PRESETS, SURGE_STATUS_VALUES);
}

int SurgeModuleP3Send(const SurgeSendRecord* r) {
  if (r == nullptr) return 0;
  return ModuleSend(SURGE, {.letter = r->command, .value = r->value, .values = r->values, .character = 0, .text = nullptr});
}

// Both values are reduced to magnitudes after the read: -120 becomes 120 and -9500 becomes 9000. A
// failed reception returns before that step.
int SurgeModuleP3Receive(int32_t* values) {
  if (values == nullptr) return 0;
  if (!ModuleReceiveValues(SURGE, values, SURGE_RECEIVE_VALUES)) return 0;
  for (int i = 0; i < SURGE_RECEIVE_VALUES; ++i) values[i] = Magnitude(values[i], SURGE_PEAK_MAX);
  return 1;
}

int SurgeModuleP3Stop() { return ModuleStop(SURGE); }

int SurgeModuleSendType(char letter, int32_t value) { return ModuleSendType(SurgeModuleP3Send, letter, value); }

// Dip module.

int DipModuleAskStatus(char* state) {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (!ModuleStatus(DIP, reply, &length)) return 0;
  // The wanted characters sit at the even positions 0, 2 and 4. A reply of length 3 fills state[0]
  // and state[1] and leaves state[2] as the caller set it, so a caller should preset the array.
  if (state)
    for (int i = 0; i < DIP_STATUS_CHARS; ++i)
      if (2 * i < length) state[i] = reply[2 * i];
  // The status character is at position 2. A shorter reply has none and leaves the remembered
  // error as it was.
  if (length > 2) {
    const char c = reply[2];
    const bool good = c != '\0' && DIP_GOOD_STATUS.find(c) != std::string_view::npos;
    char line[80];
    Format(line, sizeof line, "DIPMODULE Status error (DipModuleAskStatus): %c", c);
    // The added 0x100 keeps the code of a bad character different from 0, which means good, even
    // when the character itself is '\0'; '7' gives 0x137. A bad status is only logged: the
    // function still returns 1, since a reply came.
    ModuleStatusError(DIP, good ? 0 : static_cast<uint8_t>(c) | 0x100u, line);
  }
  return 1;
}

int DipModuleP3Send(const DipSendRecord* r) {
  if (r == nullptr) return 0;
  // The message has room for one character, so the letter picks its source: 'W' takes power, and
  // 'X' takes pfs. The other dip letters ignore it.
  const char character = r->command == 'W' ? r->power : r->pfs;
  return ModuleSend(DIP, {.letter = r->command, .value = r->value, .values = r->values, .character = character,
                          .text = nullptr});
}

int DipModuleP3Receive(int32_t* values) { return ModuleReceiveValues(DIP, values, DIP_RECEIVE_VALUES); }

int DipModuleP3Stop() { return ModuleStop(DIP); }

int DipModuleSendStart(int32_t value) { return ModuleSendType(DipModuleP3Send, '1', value); }

int DipModuleSendStop() { return ModuleSendType(DipModuleP3Send, '0', 0); }

int DipModuleSendTrig() { return ModuleSendType(DipModuleP3Send, 'T', 0); }

// Only the listed characters reach the bus; others are logged and give 0, as a missing ACK does.
// PowerSet passes '0' plus the input number, and the hand-over code passes 'N' to release the
// switching.
int DipModulePower(char command) {
  if (command == '\0' || DIP_POWER_CHARS.find(command) == std::string_view::npos) {
    Log("Bad power parameter(DipModulePower)", 2);
    return 0;
  }
  DipSendRecord r{};
  r.command = 'W';
  r.power = command;
  return DipModuleP3Send(&r);
}

// The state travels as a digit character: 2 becomes '2' and goes out after the letter 'X'. Values
// outside 0 to 2 are refused before anything is sent.
int DipModuleSetPFSState(int state) {
  if (state < 0 || state > 2) {
    Log("Bad power parameter(DipModuleSetPFSState)", 2);
    return 0;
  }
  DipSendRecord r{};
  r.command = 'X';
  r.pfs = static_cast<char>('0' + state);
  return DipModuleP3Send(&r);
}

// Bits count from 1, so with the word 6 (binary 110) bit 1 gives 0 and bits 2 and 3 give 1. The
// shift is done unsigned so that bit 32, the sign bit, reads as 0 or 1. A 0 can therefore mean a
// clear bit, a bit number out of range, no module or no usable reply.
int DipModuleECO_HwMod(int bit) {
  const int address = SlaveGetId(SLAVE_DIP);
  if (address == 0 || bit < 1 || bit > 32) return 0;
  char reply[P2_REPLY_SIZE];
  if (P3Calib(address, 1, reply) != SLAVE_REPLY_FRAME) return 0;
  // The sixth integer of the reply; a reply with fewer has no word.
  std::string_view s(reply);
  int32_t v[6] = {};
  for (int i = 0; i < 6; ++i)
    if (!ScanInt(s, &v[i])) return 0;
  return static_cast<int>((static_cast<uint32_t>(v[5]) >> (bit - 1)) & 1u);
}

// Common-mode module.

int CmModuleAskStatus(int32_t* values) { return ModuleAskValues(CM, values, CM_STATUS_PRESETS, CM_STATUS_VALUES); }

int CmModuleP3Send(const CmSendRecord* r) {
  if (r == nullptr) return 0;
  // Message order: A1 to A8, B1, B2, then for i = 0 to 7 the words B(3+i), B(11+i), B(19+i), then B27 to B29.
  int32_t v[CM_MESSAGE_VALUES];
  // n must end at CM_MESSAGE_VALUES: 8 from a, 2, then 8 times 3, then 3 make 37. The array is not
  // preset, so a change to one group has to keep this sum. The record's notSent words are left
  // out.
  int n = 0;
  for (int32_t a : r->a) v[n++] = a;
  v[n++] = r->b[0];
  v[n++] = r->b[1];
  // Indexes are one below the B numbers: i = 0 sends b[2], b[10], b[18], which are B3, B11, B19,
  // and i = 7 ends with B10, B18, B26.
  for (int i = 0; i < 8; ++i) {
    v[n++] = r->b[2 + i];
    v[n++] = r->b[10 + i];
    v[n++] = r->b[18 + i];
  }
  for (int i = 26; i < CM_SEND_B; ++i) v[n++] = r->b[i];
  return ModuleSend(CM, {.letter = r->command, .value = r->value, .values = v, .character = 0, .text = nullptr});
}

int CmModuleP3Stop() { return ModuleStop(CM); }

int CmModuleSendType(char letter, int32_t value) { return ModuleSendType(CmModuleP3Send, letter, value); }

// Short-disturbance unit.

int CShortModuleAskStatus(int32_t* values) {
  return ModuleAskValues(CSHORT, values, CSHORT_STATUS_PRESETS, CSHORT_STATUS_VALUES);
}

int CShortModuleP3Send(const CShortSendRecord* r) {
  if (r == nullptr) return 0;
  // 'O' has its own pair in the record, so setting the output does not depend on the ten values of
  // 'V'.
  const int32_t* values = r->command == 'O' ? r->vs7Output : r->values;
  return ModuleSend(CSHORT, {.letter = r->command, .value = r->value, .values = values, .character = 0, .text = nullptr});
}

int CShortModuleP3Receive(int32_t* values) {
  if (values == nullptr) return 0;
  if (!ModuleReceiveValues(CSHORT, values, CSHORT_RECEIVE_VALUES)) return 0;
  // Only the first value is limited, 400 becoming 350 and -3 becoming 0; the other four are passed
  // on as read.
  values[0] = Clamp(values[0], 0, CSHORT_FIRST_MAX);
  return 1;
}

int CShortModuleSendType(char letter, int32_t value) { return ModuleSendType(CShortModuleP3Send, letter, value); }

int CShortModuleSendVS7Output(int32_t first, int32_t second) {
  CShortSendRecord r{};
  r.command = 'O';
  r.vs7Output[0] = first;
  r.vs7Output[1] = second;
  return CShortModuleP3Send(&r);
}

// ESD module.

uint32_t EsdModuleAskStatus() {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (!ModuleStatus(ESD, reply, &length)) return 0;
  // Three hex digits are exactly the twelve bits that ESD_STATUS_ERROR looks into; further
  // characters would shift the digits and move other bits under the mask.
  std::string_view s(reply, length < 3 ? length : 3);
  uint32_t word = 0;
  ScanHex(s, &word);
  char line[80];
  Format(line, sizeof line, "ESDMODULE Status error (EsdModuleAskStatus): %X", word);
  // Any bit of the first digit makes an error: 2A1 is one, 0A1 is not. The whole word is
  // remembered, so a change in its lower digits during an error counts as a different error.
  ModuleStatusError(ESD, word & ESD_STATUS_ERROR ? word : 0, line);
  return word;
}

int EsdModuleP3Send(char letter, int32_t number, const char* text) {
  // The number-and-text shape takes its number from the first entry of values, hence the array of
  // one. Letters other than 'V' go out without number and text.
  const int32_t values[1] = {number};
  return ModuleSend(ESD, {.letter = letter, .value = 0, .values = values, .character = 0, .text = text});
}

int EsdModuleP3Receive(EsdPulseList* list) {
  if (list) list->first[0] = list->second[0] = list->byte[0] = 0;
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (!ModuleReceive(ESD, reply, &length)) return 0;
  // A binary reply: its length counts, not its text (a value byte may be 0).
  const int n = length > 0 ? static_cast<uint8_t>(reply[0]) : 0;
  // One count byte and five bytes for each pulse must have arrived: 3 pulses need 16. An empty
  // reply fails here too, as 0 is below 1, while a lone count byte of 0 is a valid empty list.
  if (length < ESD_PULSE_BYTES * n + 1) {
    if (list) list->count = 0;
    Log("Reception Fault in number of pulses (EsdModuleP3Receive)", 2);
    return 0;
  }
  // The list keeps 20 pulses; the ones beyond are not silently lost from the protocol's view.
  if (n > ESD_PULSES_MAX) LogF(2, "ESD pulse list of %d pulses cut to %d (EsdModuleP3Receive)", n, ESD_PULSES_MAX);
  if (list) {
    // The arrays have room for ESD_PULSES_MAX entries, so this cap bounds the loop below; the call
    // still returns 1 for a cut list.
    list->count = n < ESD_PULSES_MAX ? n : ESD_PULSES_MAX;
    for (int i = 0; i < list->count; ++i) {
      // Pulse i starts after the count byte and the pulses before it: i = 2 starts at byte 11,
      // with its two 16-bit values at 11 and 13 and its single byte at 15.
      const char* p = reply + 1 + ESD_PULSE_BYTES * i;
      list->first[i] = Be16(p);
      list->second[i] = Be16(p + 2);
      list->byte[i] = static_cast<uint8_t>(p[4]);
    }
  }
  return 1;
}

int EsdModuleP3Stop() { return ModuleStop(ESD); }
