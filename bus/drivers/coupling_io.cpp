// The external power source VS7 and the coupling I/O module: the VS7 message and its exchange in mode-1
// frames, starting, stopping and judging a source, and the coupling I/O module's ASCII commands with the
// speed change of the bus port around each of them.
#include "bus/drivers/coupling_io.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bus/drivers/power.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/serial.h"
#include "core/variable.h"
#include "platform/platform.h"

namespace {

constexpr std::array<const char*, 8> VS7_WORDS = {"START", "STOP ", "TSTP ", "STAT ", "CDAT ", "SDAT ", "LSDAT",
                                                  "DSDAT"};
constexpr int VS7_TRACE_ADDRESS = 1;  // the trace address that prints the VS7 exchanges
constexpr int BUS_BAUD = 115200;
constexpr int ECM_BAUD = 9600;
constexpr int ECM_TIMEOUT_TICKS = 10;

bool TickPassed(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0; }

// The answer-state rule of a failed exchange: a source that answered before is counted down to
// "disconnected" and logged once; a source regarded as disconnected stays quiet.
void LostAnswer(VS7State* s, const char* disconnected, const char* error) {
  if (s->answerState == 0) return;
  ++s->answerState;
  if (s->answerState > 2) {
    s->answerState = 0;
    Log(disconnected, 2);
  }
  Log(error, 2);
}

// A list of 16-bit values as the source takes them ("H;L" joined by ";"); the payload length.
int Values(const int* values, int n, uint8_t* out) {
  uint8_t* p = out;
  for (int i = 0; i < n; ++i) p = VS7ParameterToString(values[i], p);
  return n > 0 ? static_cast<int>(p - out) - 1 : 0;  // no ";" after the last value
}

int SendValues(VS7State* s, int command, const int* values, int n) {
  uint8_t payload[4 * VS7_TSTP_VALUES];
  int length = Values(values, n, payload);
  return VS7(s->address, command, length ? payload : nullptr, nullptr, length);
}

int SendTstp(VS7State* s, int voltage, int frequency) {
  int values[VS7_TSTP_VALUES] = {};
  if (voltage != 0 || frequency != 0) {
    values[0] = VS7_MODE_230V_17HZ;
    values[1] = s->polarity;
    VS7ParametersToTSTP(voltage, frequency, &values[3], &values[2]);
  }
  return SendValues(s, VS7_TSTP, values, VS7_TSTP_VALUES);
}

void Trace(const char* text, const uint8_t* bytes, int n, const char* format, const char* end) {
  printf("%s", text);
  for (int i = 0; i < n; ++i) printf(format, bytes[i]);
  printf("%s", end);
  fflush(stdout);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hexadecimal number of text (1 to 4 digits); -1 when a character is not a digit.
int Hex(std::string_view text) {
  if (text.empty() || text.size() > 4) return -1;
  int v = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The PFS outputs' word in POWER is what the module was given last, whoever wrote it (the power switching
// or a run that writes the module directly), so that an unchanged value is never written twice and a
// changed one always is.
void NoteWrite(std::string_view t) {
  if (t == "aaa$07") {
    POWER.lastCouplingOutput = 0;
  } else if (t.size() == 10 && t.substr(0, 4) == "aaa#" && Hex(t.substr(4, 2)) == ECM_PFS_MODULE &&
             Hex(t.substr(6, 2)) == 0 && Hex(t.substr(8, 2)) >= 0) {
    POWER.lastCouplingOutput = Hex(t.substr(8, 2));
  }
}

}  // namespace

int VS7(int address, int command, const uint8_t* payload, uint8_t* reply, int length) {
  if (command < VS7_START || command > VS7_DSDAT) {
    Log("Not a good command (VS7)", 2);
    return 0;
  }
  if (reply) memset(reply, 0, VS7_REPLY_SIZE);
  LOG_SLAVE = 1;
  if (payload == nullptr) length = 0;
  else if (length == 0) length = static_cast<int>(strnlen(reinterpret_cast<const char*>(payload), 255));
  if (length < 0 || length > 255 - VS7_HEADER_SIZE) return 0;
  uint8_t msg[P1_BUFFER_SIZE];
  msg[0] = 0x01;
  msg[1] = static_cast<uint8_t>((address >> 8) & 0xFF);
  msg[2] = static_cast<uint8_t>(address & 0xFF);
  memcpy(msg + 3, VS7_WORDS[static_cast<size_t>(command - 1)], 5);
  msg[8] = reply ? '?' : ':';
  if (length) memcpy(msg + VS7_HEADER_SIZE, payload, static_cast<size_t>(length));
  const int msgLength = VS7_HEADER_SIZE + length;
  const bool traced = SlavesGetDebugId() == VS7_TRACE_ADDRESS;
  if (traced) Trace("Main to VS7:\t", msg, msgLength, "[%02X]", "\n");

  uint8_t rx[P1_BUFFER_SIZE];
  uint8_t rxLength = static_cast<uint8_t>(msgLength);
  LOG_VALID = 0;
  int result = P1SendMessage(FD_TTY, msg, VS7_TIMEOUT_TICKS, rx, &rxLength, P1_MODE_VS7, 1);
  LOG_VALID = 1;
  if (traced) {
    if (result == SLAVE_REPLY_ACK) printf("VS7 to Main:\tACK\n");
    else if (result == SLAVE_REPLY_NAK) printf("VS7 to Main:\tNAK\n");
    else Trace("VS7 to Main:\t", rx, rxLength, "[%X]", "\n\n");
    fflush(stdout);
  }
  if (result == SLAVE_REPLY_FAILED) return 0;
  if (reply == nullptr) return result == SLAVE_REPLY_FRAME ? 0 : result;
  if (result != SLAVE_REPLY_FRAME || rxLength == 0) return 0;
  // The reply echoes the header; the sender check is the source's own rule (either address byte).
  if (rxLength < VS7_HEADER_SIZE || rx[0] != 0x01 || (rx[1] != msg[1] && rx[2] != msg[2])) return 0;
  // The status data is binary (0x00 bytes inside), so it is copied by length.
  memcpy(reply, rx + VS7_HEADER_SIZE, static_cast<size_t>(rxLength - VS7_HEADER_SIZE));
  return SLAVE_REPLY_FRAME;
}

int VS7Start(VS7State* s) {
  if (s == nullptr) return 0;
  int program = s->mode;
  int done = 1;
  if (s->mode == VS7_MODE_230V_50HZ || s->mode == VS7_MODE_115V_60HZ || s->mode == VS7_MODE_115V_400HZ) {
    s->polarity = 0;
  } else if (s->mode == VS7_MODE_230V_17HZ) {
    s->polarity = 0;
    done = SendTstp(s, 0, 0) == SLAVE_REPLY_ACK;
  } else {
    s->polarity = s->frequency > 14 ? 0 : (s->voltage >= 0 ? 1 : 2);
    program = VS7_MODE_230V_17HZ;
    done = SendTstp(s, s->voltage, s->frequency) == SLAVE_REPLY_ACK;
  }
  if (!done) return 0;
  if (SendValues(s, VS7_START, &program, 1) != SLAVE_REPLY_ACK) return 0;
  s->running = 1;
  return 1;
}

int VS7Stop(VS7State* s) {
  if (s == nullptr) return 0;
  int result = VS7(s->address, VS7_STOP, nullptr, nullptr, 0);
  if (result == 0) {
    LostAnswer(s, "VS7: disconnected (VS7Stop)", "VS7: Stop error (VS7Stop)");
    return 0;
  }
  s->answerState = 1;
  if (result != SLAVE_REPLY_ACK) return 0;
  s->running = 0;
  return 1;
}

int VS7Status(VS7State* s) {
  if (s == nullptr) return VS7_STATUS_NO_ANSWER;
  uint8_t r[VS7_REPLY_SIZE];
  if (VS7(s->address, VS7_STAT, nullptr, r, 0) != SLAVE_REPLY_FRAME) {
    LostAnswer(s, "VS7: disconnected (VS7Status)", "VS7: Status error (VS7Status)");
    return VS7_STATUS_NO_ANSWER;
  }
  s->answerState = 1;
  const int outputMode = VS7String2BToParameter(r);
  const int polarity = VS7String2BToParameter(r + 4);
  s->statusValue2 = 100 * r[8] + r[10];
  s->statusValue1 = 100 * r[12] + r[14];
  const int error = r[22];
  if (outputMode == 0) {
    if (r[24] == 1) {
      s->running = 0;
      return VS7_STATUS_OFF;
    }
    return VS7_STATUS_OTHER;
  }
  if (outputMode != (s->mode & 0xFF)) return VS7_STATUS_OTHER;
  int result = polarity == s->polarity ? VS7_STATUS_OK : VS7_STATUS_OTHER;
  if (s->polarity == 1) {
    const int difference = r[8] - s->voltage / 10;
    if (difference > s->voltage / 200 + 1 || -difference > s->voltage / 200 + 1) result = VS7_STATUS_OTHER;
  }
  if (error != 0) {
    LogF(2, "%s %d", "VS7: Stop because error nb (VS7Status):", error);
    VS7Stop(s);
    return VS7_STATUS_OTHER;
  }
  return result;
}

int VS7StopIfCondition(VS7State* s, int mask) {
  if (s == nullptr || !(VS7Status(s) & mask)) return 0;
  VS7Stop(s);
  return 1;
}

int VS7IsConnected(int input) {
  VS7State s{};
  Variable* v = GeneralGetVariable(input == 1 ? SETTING_VS7_ADDRESS1 : SETTING_VS7_ADDRESS2);
  s.address = v ? VariableGetIntValue(v) : 0;
  uint8_t reply[VS7_REPLY_SIZE];
  return VS7(s.address, VS7_STAT, nullptr, reply, 0) == SLAVE_REPLY_FRAME ? 1 : VS7_STATUS_NO_ANSWER;
}

int VS7GetTimeToWaitStartInSec(const VS7State* s) {
  if (s == nullptr) return 4;
  if (s->mode == VS7_MODE_230V_50HZ || s->mode == VS7_MODE_115V_60HZ || s->mode == VS7_MODE_115V_400HZ) return 3;
  if (s->mode == VS7_MODE_230V_17HZ) return 7;
  if (s->frequency > 0) return s->frequency <= 39 ? 7 : 3;
  // DC: the higher the level, the longer it takes to ramp; a negative level ramps as long as its size.
  const int v = s->voltage < 0 ? -s->voltage : s->voltage;
  static constexpr int STEPS[] = {50, 100, 150, 200, 250};
  for (int i = 0; i < 5; ++i)
    if (v <= STEPS[i]) return 2 + i;
  return 7;
}

int VS7InitData(VS7State* s) {
  if (s) *s = VS7State{};
  return 1;
}

int VS7ParametersToTSTP(int voltage, int frequency, int* voltageOut, int* frequencyOut) {
  if (frequency > 14) {
    *voltageOut = voltage * 1414 / 1000;
    *frequencyOut = (frequency > 400 ? 400 : frequency) * 10;
  } else {
    *voltageOut = voltage;  // sent as a 16-bit two's complement value when negative
    *frequencyOut = 0;
  }
  return 1;
}

uint8_t* VS7ParameterToString(int value, uint8_t* buffer) {
  const auto v = static_cast<uint16_t>(value);
  buffer[0] = static_cast<uint8_t>(v >> 8);
  buffer[1] = ';';
  buffer[2] = static_cast<uint8_t>(v & 0xFF);
  buffer[3] = ';';
  return buffer + 4;
}

int VS7String2BToParameter(const uint8_t* s) { return 256 * s[0] + s[2]; }

int VS7String1BToParameter(const uint8_t* s) { return s[0]; }

int ECMSendReceive(const char* command, char* answer) {
  if (command == nullptr) return 0;
  int result = 1;
  ComPortSetParameters(FD_TTY, ECM_BAUD, 8, 1, 0);
  PlatformSleepMs(10);
  ComPortSendString(FD_TTY, reinterpret_cast<const uint8_t*>(command), static_cast<int>(strlen(command)));
  NoteWrite(command);
  // The text must have left the port before its speed changes again: at 9600 baud a byte takes more than
  // a millisecond on the wire.
  ComPortDrain(FD_TTY);
  PlatformSleepMs(static_cast<int>(strlen(command)) * 11 * 1000 / ECM_BAUD + 10);
  if (answer) {
    answer[0] = '\0';
    PlatformSleepMs(10);
    int taken = -1;  // -1 until the "@" came
    const uint32_t deadline = PlatformTicks() + ECM_TIMEOUT_TICKS;
    while (taken < ECM_ANSWER_SIZE - 1) {
      if (TickPassed(PlatformTicks(), deadline) || FD_TTY < 0) break;
      uint8_t c = 0;
      if (ComPortReceiveChar(FD_TTY, &c) != 1) {
        PlatformSleepMs(10);
        continue;
      }
      if (taken < 0 && c != '@') continue;
      if (taken < 0) taken = 0;
      answer[taken++] = static_cast<char>(c);
    }
    if (taken == ECM_ANSWER_SIZE - 1) {
      answer[taken] = '\0';
    } else {
      Log("ECM Timeout (ECMSendReceive)", 2);
      answer[0] = '\0';
      result = 0;
    }
    ++BUS_WAITED_EXCHANGES;
  }
  ComPortSetParameters(FD_TTY, BUS_BAUD, 8, 1, 0);
  return result;
}

int ECMSendReset() {
  ECMSendReceive("aaa$07", nullptr);
  return 1;
}

int ECMSendNewAddress(int oldAddress, int newAddress) {
  char text[16];
  Format(text, sizeof text, "aaa%%%02X%02X", oldAddress & 0xFF, newAddress & 0xFF);
  ECMSendReceive(text, nullptr);
  return 1;
}

int ECMSendValue(int address, int channel, int value) {
  char text[16];
  Format(text, sizeof text, "aaa#%02X%02X%02X", address & 0xFF, channel & 0xFF, value & 0xFF);
  ECMSendReceive(text, nullptr);
  return 1;
}

int ECMSendDigOut(int address, int value) { return ECMSendValue(address, 0, value); }

int ECMAsk(int address, int reg, int* value) {
  char text[16];
  Format(text, sizeof text, "aaa@%02X%02X", address & 0xFF, reg & 0xFF);
  char answer[ECM_ANSWER_SIZE];
  if (!ECMSendReceive(text, answer)) return 0;
  const std::string_view a(answer);
  if (a.size() != 5) return 0;
  const int module = Hex(a.substr(1, 2));
  const int v = Hex(a.substr(3, 2));
  if (module < 0 || v < 0 || module != (address & 0xFF)) return 0;
  if (value) *value = v;
  return 1;
}

int ECMCommand(const char* text) {
  if (text == nullptr) return 0;
  // Works on the caller's text as it is: the pass-through never edits it, and refuses what is not hex.
  const std::string_view t(text);
  switch (t.size()) {
    case 2:
      if (t != "07") return 0;
      return ECMSendReset();
    case 4:
    case 5: {
      std::string_view pairs = t;
      if (t.size() == 5) {
        if (t[0] != '%') return 0;
        pairs.remove_prefix(1);
      }
      const int oldAddress = Hex(pairs.substr(0, 2));
      const int newAddress = Hex(pairs.substr(2, 2));
      if (oldAddress < 0 || newAddress < 0) return 0;
      return ECMSendNewAddress(oldAddress, newAddress);
    }
    case 6:
    case 7: {
      const int address = Hex(t.substr(0, 2));
      const int value = Hex(t.substr(4));  // characters 3 and 4 are not read
      if (address < 0 || value < 0) return 0;
      return ECMSendValue(address, 0, value & 0xFF);
    }
    default:
      return 0;
  }
}
