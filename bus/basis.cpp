// Basis and environment module drivers: the basis status and measurement, the basis SEND messages,
// the basis set-up at start-up, the unit's identity and the environment reading. Owns
// BasisModuleLastState and BASIS_TMP_FILTER.
#include "bus/basis.h"

#include <array>
#include <cstring>
#include <string_view>

#include "bus/link.h"
#include "bus/scan.h"
#include "bus/slaves.h"
#include "core/fault_log.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/platform.h"

// In this file BasisModuleAskStatus alone writes it, and only after a reply that is long enough.
// The connected and I/O queries below answer from it without a bus exchange, so they are as old as
// the last good status.
BasisStatus BasisModuleLastState{};
BasisTmpFilter BASIS_TMP_FILTER{};

namespace {

// The measurement values kept in BASIS_TMP_FILTER, in slot order.
constexpr std::array<int, 7> FILTERED_VALUES = {0, 2, 4, 6, 7, 8, 9};

int BasisAddress() { return SlaveGetId(SLAVE_BASIS); }

// The module's faults are noted under its own address, also while it is absent (its record's address
// is then 0): a failure that repeats in every pass is logged when it starts and when it ends.
int BasisDevice() { return SlaveCreateId(SLAVE_BASIS); }

constexpr const char* STATUS_AGAIN = "Status received again (BasisModuleAskStatus)";

// The zero character is refused too, since the view of a literal ends before its terminator.
bool ValidChar(char c, std::string_view allowed) { return allowed.find(c) != std::string_view::npos; }

}  // namespace

int BasisModuleAskStatus(BasisStatus* status) {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (P2(BasisAddress(), nullptr, SLAVE_CMD_STAT, reply, &length) != SLAVE_REPLY_FRAME) {
    FaultNote(BasisDevice(), FAULT_STATUS, "No Status (BasisModuleAskStatus)");
    return 0;
  }
  // A status that comes but is too short ends the want of a status and is a fault of its own.
  FaultEnd(BasisDevice(), FAULT_STATUS, STATUS_AGAIN);
  // Positions 0, 2 and 4 are read and the scan starts at 6, so 7 characters are the minimum; with
  // fewer than 6, the unsigned length - 6u would wrap round to a huge view.
  if (length <= 6) {
    FaultNote(BasisDevice(), FAULT_STATUS_LENGTH, "Status length Fault (BasisModuleAskStatus)");
    return 0;
  }
  FaultEnd(BasisDevice(), FAULT_STATUS_LENGTH, STATUS_AGAIN);
  BasisStatus& last = BasisModuleLastState;
  last.state[0] = reply[0];
  last.state[1] = reply[2];
  last.state[2] = reply[4];
  // "%X %X %d %d" from position 6: values the reply lacks keep their previous values.
  std::string_view s(reply + 6, length - 6u);
  // The chain stops at the first value that does not scan, and the result is still 1. After "A B C
  // 1 2" stateWord is 1, ioWord is 2, and value1 and value2 are those of an earlier status.
  if (ScanHex(s, &last.stateWord) && ScanHex(s, &last.ioWord) && ScanInt(s, &last.value1)) ScanInt(s, &last.value2);
  if (status) *status = last;
  return 1;
}

int BasisModuleP3Receive(BasisMeasurement* m) {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  if (P3Receive(BasisAddress(), reply, &length) != SLAVE_REPLY_FRAME) {
    FaultNote(BasisDevice(), FAULT_RECEPTION, "No Reception (BasisModuleP3Receive)");
    return 0;
  }
  FaultEnd(BasisDevice(), FAULT_RECEPTION, "Reception again (BasisModuleP3Receive)");
  // Defaults go in before the scan, for replies that end early: no sensor for temperature and
  // humidity, the last reading for the filtered values, 0 for the frequencies and the negative DC
  // value. With "230 50" values 0 and 1 are new, value 2 is the previous one and value 3 is 0.
  BasisMeasurement read{};
  read.values[BASIS_TEMPERATURE] = BASIS_NO_SENSOR;
  read.values[BASIS_HUMIDITY] = BASIS_NO_SENSOR;
  for (size_t slot = 0; slot < FILTERED_VALUES.size(); ++slot)
    read.values[FILTERED_VALUES[slot]] = BASIS_TMP_FILTER.values[slot];
  std::string_view s(reply, length);
  for (int i = 0; i < BASIS_MEASUREMENT_COUNT; ++i) {
    int32_t v = 0;
    if (!ScanInt(s, &v)) break;
    // Indices 0 to 9 are held at 0 or above; temperature and the values after it keep their sign.
    if (i <= BASIS_N_VOLTAGE && v < 0) v = 0;
    read.values[i] = v;
  }
  for (size_t slot = 0; slot < FILTERED_VALUES.size(); ++slot)
    BASIS_TMP_FILTER.values[slot] = read.values[FILTERED_VALUES[slot]];
  if (m) *m = read;
  return 1;
}

// Forms the text for the record's letter, one field per line. A null record or a letter without a
// case returns 0 with nothing sent or logged here.
int BasisModuleP3Send(const BasisSendRecord* r) {
  if (r == nullptr) return 0;
  char text[P2_PAYLOAD_MAX + 1];
  const char c = r->command;
  const int32_t* v = r->values;
  switch (c) {
    case '0':
      Format(text, sizeof text, "%c", c);
      break;
    case '1':
      Format(text, sizeof text, "%c\n%c\n%d\n%d\n%d\n%d\n%d\n%d", c, r->chars[0], v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    case 'F':
    case 'M':
      Format(text, sizeof text, "%c\n%d", c, v[0]);
      break;
    case 'S':
      Format(text, sizeof text, "%c\n%X\n%d", c, static_cast<unsigned>(v[0]), v[1]);
      break;
    case 'V':
      Format(text, sizeof text, "%c\n%d\n%d\n%d\n%d\n%d\n%ld", c, v[0], v[1], v[2], v[3], v[4], r->value);
      break;
    case 'W':
      Format(text, sizeof text, "%c\n%c\n%c\n%c\n%d\n%c\n%c", c, r->chars[0], r->chars[1], r->chars[2], v[0],
             r->chars[3], r->chars[4]);
      break;
    case 't':
      Format(text, sizeof text, "%c\n%ld", c, r->value);
      break;
    case 'v':
      Format(text, sizeof text, "%c\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%ld", c, v[0], v[1], v[2], v[3], v[4], v[5],
             v[6], v[7], v[8], r->value);
      break;
    default:
      return 0;
  }
  return P3Send(BasisAddress(), text);
}

// Tests the characters in order and logs the first bad one, in which case nothing is sent; value
// goes through unchecked. The two sources take different sets: '2' is refused for source1 but
// accepted for source2.
int BasisModuleSetPower(char connection, char mode, char syncro, int value, char source1, char source2) {
  const char* refusal = nullptr;
  if (!ValidChar(connection, "012"))
    refusal = "Bad power con parameter(BasisModulePower)";
  else if (!ValidChar(mode, "0123"))
    refusal = "Bad power mode parameter(BasisModulePower)";
  else if (!ValidChar(syncro, "0123"))
    refusal = "Bad syncro parameter(BasisModulePower)";
  else if (!ValidChar(source1, "013"))
    refusal = "Bad ctrl_source1 parameter(BasisModulePower)";
  else if (!ValidChar(source2, "01234"))
    refusal = "Bad ctrl_source2 parameter(BasisModulePower)";
  if (refusal) {
    Log(refusal, 2);
    return 0;
  }
  BasisSendRecord r{};
  r.command = 'W';
  r.chars[0] = connection;
  r.chars[1] = mode;
  r.chars[2] = syncro;
  r.chars[3] = source1;
  r.chars[4] = source2;
  r.values[0] = value;
  return BasisModuleP3Send(&r);
}

int BasisModuleSetVariac(int level, int rate, int variac) {
  BasisSendRecord r{};
  r.command = 'V';
  // Any variac number other than 1 selects the second set of leading fields. Level 100 and rate 5
  // on the internal variac give 1, 3, 4, 100, 5 and 0 after the letter.
  const bool internal = variac == 1;
  r.values[0] = internal ? 1 : 2;
  r.values[1] = internal ? 3 : 1;
  r.values[2] = internal ? 4 : 2;
  r.values[3] = level;
  r.values[4] = rate;
  r.value = 0;
  return BasisModuleP3Send(&r);
}

int BasisModuleSetIO(uint32_t mask, int set) {
  BasisSendRecord r{};
  r.command = 'S';
  r.values[0] = static_cast<int32_t>(mask);
  r.values[1] = set ? 1 : 0;
  // A failed send is repeated once without a pause, and the second result is the one returned.
  if (BasisModuleP3Send(&r)) return 1;
  return BasisModuleP3Send(&r);
}

int BasisModuleSetFan(int level) {
  BasisSendRecord r{};
  r.command = 'F';
  r.values[0] = level;
  return BasisModuleP3Send(&r);
}

int BasisModuleSetDipMode(int mode) {
  if (mode < 0 || mode > 2) {
    Log("Bad dip mode(BasisModuleSetDipMode)", 2);
    return 0;
  }
  BasisSendRecord r{};
  r.command = 'M';
  r.values[0] = mode;
  return BasisModuleP3Send(&r);
}

int BasisModuleStopProcess() {
  BasisSendRecord r{};
  r.command = '0';
  return BasisModuleP3Send(&r);
}

// Empties the filter first, so that older readings cannot fill gaps in later short replies. Then
// I/O bits 2, 3 and 5 are set and bits 4 and 6 cleared, with 10 ms between the steps. The results
// are ignored: a return of 1 does not show that the module answered.
int BasisModuleInit() {
  BASIS_TMP_FILTER = BasisTmpFilter{};
  BasisModuleSetIO(0x2C, 1);
  PlatformSleepMs(10);
  BasisModuleSetIO(0x50, 0);
  PlatformSleepMs(10);
  BasisModuleSetFan(5);
  PlatformSleepMs(10);
  BasisModuleSetDipMode(0);
  PlatformSleepMs(10);
  BasisModuleAskStatus(nullptr);
  return 1;
}

int BasisModuleIntVariacIsConnected() { return (BasisModuleLastState.stateWord & 0x1u) ? 1 : 0; }

int BasisModuleExtVariacIsConnected() { return (BasisModuleLastState.stateWord & 0x2u) ? 1 : 0; }

// Either of bits 2 and 3 is enough. Unlike the queries beside it, this one looks at the caller's
// record, and null gives 0.
int BasisModuleVariacIsInWork(const BasisStatus* status) { return status && (status->stateWord & 0xCu) ? 1 : 0; }

// Needs all bits of the mask: with ioWord 0x2 a mask of 0x6 gives 0. An empty mask gives 1.
int BasisModuleIoIsSet(uint32_t mask) { return (BasisModuleLastState.ioWord & mask) == mask ? 1 : 0; }

int BasisModuleGetNebFID(char* name, size_t nameSize, char* serial, size_t serialSize, uint32_t* ethernet) {
  char reply[P2_REPLY_SIZE];
  if (P3Calib(BasisAddress(), 2, reply) != SLAVE_REPLY_FRAME) {
    PlatformSleepMs(10);
    if (P3Calib(BasisAddress(), 2, reply) != SLAVE_REPLY_FRAME) {
      Log("Can not get Full name(BasisModuleGetNebFID)", 2);
      return 0;
    }
  }
  std::string_view s(reply);
  if (s.size() <= 4) {
    Log("Bad SN (BasisModuleGetNebFID)", 2);
    return 0;
  }
  // Three lines: the serial number, the device name (may be empty), the Ethernet number.
  uint32_t number = 0;
  std::string_view deviceName;
  int32_t serialNumber = 0;
  // Scanned through a copy, because a scan moves its view on and s must stay whole for the search
  // for the first line feed.
  std::string_view head = s;
  ScanInt(head, &serialNumber);
  size_t lf = s.find('\n');
  if (lf != std::string_view::npos) {
    std::string_view rest = s.substr(lf + 1);
    // An empty name shows as two line feeds in a row; the second is dropped and the number scanned
    // directly. The lines "57", "" and "99" give the serial text "0057", an empty name and 99.
    if (!rest.empty() && rest.front() == '\n') {
      rest.remove_prefix(1);
      ScanUnsigned(rest, &number);
    } else if (ScanTextUntil(rest, "\n", &deviceName)) {
      ScanUnsigned(rest, &number);
    }
  }
  char nameText[P2_REPLY_SIZE];
  ScanCopy(nameText, sizeof nameText, deviceName);
  Format(serial, serialSize, "%04d", static_cast<int>(serialNumber));
  Format(name, nameSize, "%s %s", "NEB7200", nameText);
  if (ethernet) *ethernet = number;
  return 1;
}

int MeasEnvModuleAskStatus(int32_t* values) {
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  // LOG_VALID is 0 just for the exchange and goes back to 1 before the result is tested, so both
  // returns leave it at 1.
  LOG_VALID = 0;
  int result = P2(BUS_ENV_ADDRESS, nullptr, SLAVE_CMD_STAT, reply, &length);
  LOG_VALID = 1;
  if (result != SLAVE_REPLY_FRAME) return 0;
  if (values) {
    std::string_view s(reply, length);
    for (int i = 0; i < 3 && ScanInt(s, &values[i]); ++i) {
    }
    // Applies to a kept value as well: a reply with two numbers and a caller's 0 in values[2]
    // gives 1.
    if (values[2] <= 0) values[2] = 1;
  }
  return 1;
}
