// The serial remote line: framing of remote command lines and answers on "/dev/ttyS1".
#include "remote/link.h"

#include <cstdlib>
#include <cstring>

#include "core/general.h"
#include "core/log.h"
#include "core/serial.h"
#include "core/variable.h"
#include "platform/platform.h"

RemoteInternStruct REMOTE_INTERN = {'\r', 0, {}, 0, {}, 0, 0, 115200, 0, 0};

namespace {

constexpr int WAITING = 999;
constexpr int FLOOD_LIMIT = 1500;
constexpr int EMPTY_RUN_LIMIT = 16384;  // bytes of a run of empty lines read in one call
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

// Copies the line held in the buffer (ended by a NUL, or by the count) into dst and resets the count;
// cut tells whether it is a learn message that did not fit. An empty line right after an empty line is
// dropped instead (returns 0): it would only set again what the first one set.
int Deliver(char* dst, int cut = 0) {
  RemoteInternStruct& r = REMOTE_INTERN;
  size_t n = strnlen(r.buffer, static_cast<size_t>(r.count < WAITING ? r.count : WAITING));
  r.count = 0;
  if (n == 0 && r.emptyRun) return 0;
  r.emptyRun = n == 0;
  r.learnCut = cut;
  memcpy(dst, r.buffer, n);
  dst[n] = '\0';
  return 1;
}

// Stores one byte of a learn transfer; returns 0 when the buffer is full.
int StoreLearnByte(char c) {
  RemoteInternStruct& r = REMOTE_INTERN;
  if (r.count >= WAITING) return 0;
  r.buffer[r.count++] = c;
  return r.count < WAITING;
}

// How long the learn rule waits for the next byte before it takes the text as ended without its CR:
// 20 character times of the port's speed, at least 50 ms (the wait the transfer starts with); and the
// whole transfer's bound: twice the line time of a full buffer plus three seconds. Both in ticks.
struct LearnTimes {
  uint32_t pause;
  uint32_t whole;
};
LearnTimes LearnTimesFor(int baud) {
  if (baud < 300) baud = 300;
  const uint32_t charUs = 10u * 1000000u / static_cast<uint32_t>(baud);  // 10 bits a character
  uint32_t pauseMs = 20u * charUs / 1000u;
  if (pauseMs < LEARN_WAIT_MS) pauseMs = LEARN_WAIT_MS;
  const uint32_t wholeMs = 2u * static_cast<uint32_t>(WAITING) * charUs / 1000u + 3000u;
  return {pauseMs / 10 + 2, wholeMs / 10 + 1};
}

enum LearnEnd { LEARN_CR, LEARN_FULL, LEARN_PAUSE, LEARN_CLOSED };

// Reads learn bytes into the buffer (store) or drops them (!store) until a CR, a full buffer, a pause
// longer than the port's pacing allows, the whole transfer's bound, or a closed port.
LearnEnd ReadLearnBytes(bool store) {
  const LearnTimes t = LearnTimesFor(REMOTE_INTERN.baud);
  const uint32_t start = PlatformTicks();
  uint32_t last = start;
  for (;;) {
    if (FD_REMOTE_TTY < 0) return LEARN_CLOSED;
    uint8_t b = 0;
    if (ComPortReceiveChar(FD_REMOTE_TTY, &b)) {
      if (b == '\r') return LEARN_CR;
      if (store && !StoreLearnByte(static_cast<char>(b))) return LEARN_FULL;
      last = PlatformTicks();
      if (static_cast<int32_t>(last - start) > static_cast<int32_t>(t.whole)) return LEARN_PAUSE;
      continue;
    }
    const uint32_t now = PlatformTicks();
    if (static_cast<int32_t>(now - last) >= static_cast<int32_t>(t.pause) ||
        static_cast<int32_t>(now - start) > static_cast<int32_t>(t.whole))
      return LEARN_PAUSE;
    PlatformSleepMs(1);
  }
}

// The learn transfer after "LRN name;": the text up to its CR joins the line. The sender's bytes are
// waited for as long as they keep coming at the port's pace, so a text sent with small gaps arrives
// whole; a pause longer than that ends it as the sender's end. A text too long for the buffer is marked
// cut and its rest is read away up to the CR, so that no line of a setup text is executed as a command.
// Returns 1 when the text was cut.
int LearnTransfer() {
  PlatformSleepMs(LEARN_WAIT_MS);
  LearnEnd end = StoreLearnByte('\n') ? ReadLearnBytes(true) : LEARN_FULL;
  if (end != LEARN_FULL) return 0;
  Log("Learn transfer too long, cut (RemotePolling)", 2);
  ReadLearnBytes(false);
  return 1;
}

}  // namespace

int RemoteInit() {
  RemoteInternStruct& r = REMOTE_INTERN;
  int baud = SettingNumber(SETTING_BAUDRATE, 115200);
  int dataBits = SettingNumber(SETTING_DATA_BITS, 8);
  int stopBits = SettingNumber(SETTING_STOP_BITS, 1);
  const int parity = RemoteParityCode(SettingPosition(SETTING_PARITY));
  ComPortSetParameters(FD_REMOTE_TTY, baud, dataBits, stopBits, parity);
  r.baud = baud;
  r.learnCut = 0;
  r.emptyRun = 0;
  switch (SettingPosition(SETTING_EOS)) {
    case 2: r.firstTerminator = '\n'; r.secondTerminator = 0; break;
    case 3: r.firstTerminator = '\n'; r.secondTerminator = '\r'; break;
    default: r.firstTerminator = '\r'; r.secondTerminator = 0; break;
  }
  r.count = 0;
  RemoteResetDescriptions();
  return 1;
}

int RemotePolling(char* dst) {
  RemoteInternStruct& r = REMOTE_INTERN;
  if (FD_REMOTE_TTY < 0) return 0;
  int read = 0;
  int runBytes = 0;
  for (;;) {
    uint8_t byte = 0;
    if (!ComPortReceiveChar(FD_REMOTE_TTY, &byte)) return 0;
    const char c = static_cast<char>(byte);
    if (r.count < 0 || r.count > WAITING) r.count = 0;
    if (r.count < WAITING) {
      if (c == r.firstTerminator) {
        if (r.secondTerminator == 0) {
          if (Deliver(dst)) return 1;
        } else {
          r.buffer[r.count] = '\0';
          r.count = WAITING;
        }
      } else if (c == ';') {
        r.buffer[r.count] = '\0';
        const int cut = strncmp(r.buffer, "LRN ", 4) == 0 ? LearnTransfer() : 0;
        if (Deliver(dst, cut)) return 1;
      } else {
        r.buffer[r.count] = c;
        if (c != '\r' && c != '\n') {
          ++r.count;
          r.emptyRun = 0;
        }
      }
    } else {
      if (c == r.secondTerminator && r.secondTerminator != 0) {
        if (Deliver(dst)) return 1;
      } else {
        r.count = 0;
        Log("Remote message too big! (RemotePolling)", 2);
      }
    }
    // The bytes of a run of empty lines are no flood, which would show a remote error for line noise; a
    // bound of their own keeps an endless run from holding the loop.
    const bool inRun = r.emptyRun && (r.count == 0 || (r.count == WAITING && r.buffer[0] == '\0'));
    if (inRun) {
      if (++runBytes > EMPTY_RUN_LIMIT) return 0;
    } else if (++read > FLOOD_LIMIT) {
      Log("Too many communication on com port! (RemotePolling)", 2);
      return 2;
    }
  }
}

int RemoteSend(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p; ++p)
    if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(*p));
  if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(REMOTE_INTERN.firstTerminator));
  if (FD_REMOTE_TTY >= 0) ComPortSendChar(FD_REMOTE_TTY, static_cast<uint8_t>(REMOTE_INTERN.secondTerminator));
  if (REMOTE_INTERN.lastCode != REMOTE_CODE_E) RemoteSetDescription(text, REMOTE_ANSWER);
  return 1;
}

int RemoteParityCode(int position) {
  // The port reads code 2 as odd and 3 as even parity.
  switch (position) {
    case 2: return 3;
    case 3: return 2;
    default: return 1;
  }
}

int RemoteIsPlainName(const char* name) {
  if (name == nullptr || name[0] == '\0' || name[0] == '-') return 0;
  size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    if (n >= 63 || c == '/' || c < 0x20 || c == 0x7F) return 0;
  }
  if (strcmp(name, ".") == 0 || strstr(name, "..") != nullptr) return 0;
  return 1;
}
