// The serial remote line: framing of remote command lines and answers on "/dev/ttyS1".
#include "execution/remote_link.h"

#include <cstdlib>
#include <cstring>

#include "core/general.h"
#include "core/log.h"
#include "core/serial.h"
#include "core/variable.h"
#include "platform/platform.h"

// Gathers bytes from the serial port into one buffer until a line is complete, and sends answers
// with the configured terminators. REMOTE_INTERN keeps the buffer, its count and the terminators
// between calls, so a line may arrive over several polls. RemoteInit sets port and terminators
// from the settings and drops a partial line; RemotePolling then hands out at most one line per
// call.
RemoteInternStruct REMOTE_INTERN = {'\r', 0, {}, 0, {}, 0, 0};

namespace {

// Both the fill limit and a state: a count of 999 also means that the first terminator came and
// the second is awaited.
constexpr int WAITING = 999;
constexpr int FLOOD_LIMIT = 1500;
constexpr int LEARN_WAIT_MS = 50;

int SettingNumber(int id, int fallback) {
  const Variable* v = GeneralGetVariable(id);
  if (v == nullptr) return fallback;
  char* end = nullptr;
  long n = strtol(v->text, &end, 10);
  return (end == v->text) ? fallback : static_cast<int>(n);
}

int SettingPosition(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v ? VariableGetPositionInList(v, nullptr) : 0;
}

// Copies the line held in the buffer (ended by a NUL, or by the count) into dst and resets the count.
void Deliver(char* dst) {
  RemoteInternStruct& r = REMOTE_INTERN;
  size_t n = strnlen(r.buffer, static_cast<size_t>(r.count < WAITING ? r.count : WAITING));
  memcpy(dst, r.buffer, n);
  dst[n] = '\0';
  r.count = 0;
}

// Stores one byte of a learn transfer; returns 0 when the buffer is full.
int StoreLearnByte(char c) {
  RemoteInternStruct& r = REMOTE_INTERN;
  if (r.count >= WAITING) return 0;
  r.buffer[r.count++] = c;
  return r.count < WAITING;
}

}  // namespace

int RemoteInit() {
  RemoteInternStruct& r = REMOTE_INTERN;
  int baud = SettingNumber(26, 115200);
  int dataBits = SettingNumber(29, 8);
  int stopBits = SettingNumber(30, 1);
  // The parity entry's position goes to the port as its code: "NONE" 1 none, "EVEN" 3 even, "ODD" 2 odd,
  // so that each entry gives the parity its name says.
  int parity = 1;
  switch (SettingPosition(31)) {
    case 2: parity = 3; break;
    case 3: parity = 2; break;
    default: parity = 1; break;
  }
  ComPortSetParameters(FD_REMOTE_TTY, baud, dataBits, stopBits, parity);
  switch (SettingPosition(27)) {
    case 2: r.firstTerminator = '\n'; r.secondTerminator = 0; break;
    case 3: r.firstTerminator = '\n'; r.secondTerminator = '\r'; break;
    default: r.firstTerminator = '\r'; r.secondTerminator = 0; break;
  }
  r.count = 0;
  RemoteResetDescriptions();
  return 1;
}

// Returns 1 with a line in dst (up to 1000 bytes with its NUL), 0 when the port is closed or has
// no more bytes, 2 after 1501 bytes without a complete line. On 0 and 2 dst is untouched and a
// partial line stays buffered.
int RemotePolling(char* dst) {
  RemoteInternStruct& r = REMOTE_INTERN;
  if (FD_REMOTE_TTY < 0) return 0;
  int read = 0;
  for (;;) {
    uint8_t byte = 0;
    if (!ComPortReceiveChar(FD_REMOTE_TTY, &byte)) return 0;
    const char c = static_cast<char>(byte);
    if (r.count < 0 || r.count > WAITING) r.count = 0;
    if (r.count < WAITING) {
      if (c == r.firstTerminator) {
        if (r.secondTerminator == 0) {
          Deliver(dst);
          return 1;
        }
        // The NUL keeps the length while the count serves as the marker: "LN" ends at index 2, the
        // count becomes 999, and the second terminator delivers "LN".
        r.buffer[r.count] = '\0';
        r.count = WAITING;
      } else if (c == ';') {
        // Bytes of an earlier line may lie beyond the count; the NUL keeps them out of the
        // comparison.
        r.buffer[r.count] = '\0';
        if (strncmp(r.buffer, "LRN ", 4) == 0) {
          PlatformSleepMs(LEARN_WAIT_MS);
          // The line feed replaces the semicolon: "LRN A;xy" and a carriage return deliver "LRN
          // A", a line feed and "xy".
          if (StoreLearnByte('\n')) {
            for (;;) {
              uint8_t b = 0;
              if (FD_REMOTE_TTY < 0 || !ComPortReceiveChar(FD_REMOTE_TTY, &b)) break;
              if (b == '\r') break;
              if (!StoreLearnByte(static_cast<char>(b))) break;
            }
          }
        }
        Deliver(dst);
        return 1;
      } else {
        r.buffer[r.count] = c;
        // An uncounted byte is overwritten by the next, so "LN\r\n" gives "LN" when '\n' alone
        // ends a line.
        if (c != '\r' && c != '\n') ++r.count;
      }
    } else {
      if (c == r.secondTerminator && r.secondTerminator != 0) {
        Deliver(dst);
        return 1;
      }
      r.count = 0;
      Log("Remote message too big! (RemotePolling)", 2);
    }
    if (++read > FLOOD_LIMIT) {
      Log("Too many communication on com port! (RemotePolling)", 2);
      return 2;
    }
  }
}

// Returns 1 for any non-empty text, even when the port is closed and nothing goes out.
int RemoteSend(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  for (const char* p = text; *p; ++p)
    if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(*p));
  if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(REMOTE_INTERN.firstTerminator));
  if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(REMOTE_INTERN.secondTerminator));
  if (REMOTE_INTERN.lastCode != REMOTE_CODE_E) RemoteSetDescription(text, REMOTE_ANSWER);
  return 1;
}
