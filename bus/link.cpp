// Link layer of the instrument bus. The controller is the only master: every exchange is one
// request frame and at most one answer, awaited here synchronously. Owns the frame format, the
// reader's state machine, the addressed command message, its trace and the P3 wrappers. A bad answer is
// a fault of the module addressed (LOG_SLAVE): logged when it starts and when the module answers well
// again (core/fault_log.h), so a module failing in every pass does not flood the error log.
#include "bus/link.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bus/slaves.h"
#include "core/context.h"
#include "core/fault_log.h"
#include "core/format.h"
#include "core/log.h"
#include "core/serial.h"
#include "platform/platform.h"

// Counted here, read by the main loop: a pass that did no waiting exchange pauses one tick.
uint32_t BUS_WAITED_EXCHANGES = 0;

void BusIdle(uint32_t waitedBefore) {
  if (BUS_WAITED_EXCHANGES == waitedBefore) PlatformSleepMs(10);
}

namespace {

struct SlaveCommandWord {
  char character;
  const char* word;  // exactly five characters on the wire
  int singleByte;    // whether a lone ACK or NAK is a valid answer
};

constexpr std::array<SlaveCommandWord, 8> SLAVE_COMMANDS = {{
    {'0', "INIT ", 0},
    {'1', "STAT ", 0},
    {'2', "SEND ", 1},
    {'3', "RECEI", 0},
    {'4', "LOADF", 1},
    {'5', "STOP ", 1},
    {'6', "CALIB", 0},
    {'7', "SERV ", 0},
}};

const SlaveCommandWord* FindCommand(char c) {
  for (const auto& cmd : SLAVE_COMMANDS)
    if (cmd.character == c) return &cmd;
  return nullptr;
}

// Tick deadlines are compared by signed difference so that a wrap of the counter does not stall them.
bool TickPassed(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0; }

// Trace rendering of message bytes: control bytes as "[0x%X]", the others as they are.
void TraceBytes(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    if (bytes[i] < 0x20)
      printf("[0x%X]", bytes[i]);
    else
      putchar(bytes[i]);
  }
}

void TraceRequest(int address, const uint8_t* msg, int n) {
  printf("Main to %s (%02X):\t", SlaveGetName(address / 16), address & 0xFF);
  TraceBytes(msg + 1, n - 1);
  putchar('\n');
  fflush(stdout);
}

void TraceAnswer(int address, int result, const uint8_t* rx, int n) {
  if (result == SLAVE_REPLY_ACK) {
    printf("%s to Main:\tACK\n", SlaveGetName(address / 16));
  } else if (result == SLAVE_REPLY_NAK) {
    printf("%s to Main:\tNAK\n", SlaveGetName(address / 16));
  } else {
    printf("%s (%02X) to Main:\t", SlaveGetName(rx[0] / 16), rx[0]);
    if (n > 1) TraceBytes(rx + 1, n - 1);
    printf("\nCharNumber= %02X\n\n", n);
  }
  fflush(stdout);
}

}  // namespace

int P1FrameBuild(uint8_t* out, size_t outSize, const uint8_t* data, int length, int mode) {
  if (length < 1 || length > 255 || outSize < static_cast<size_t>(length) + 4) return 0;
  const bool vs7 = mode == P1_MODE_VS7;
  uint8_t sum = 0;
  out[0] = BUS_STX;
  out[1] = static_cast<uint8_t>(length);
  if (vs7) sum = static_cast<uint8_t>(out[0] + out[1]);
  for (int i = 0; i < length; ++i) {
    out[2 + i] = data[i];
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  out[length + 2] = sum;
  out[length + 3] = vs7 ? BUS_EOT : BUS_ETX;
  return length + 4;
}

int P1ComWrite(int fd, const uint8_t* data, int length, int mode) {
  uint8_t frame[P1_BUFFER_SIZE + 4];
  int n = P1FrameBuild(frame, sizeof frame, data, length, mode);
  if (fd < 0 || n == 0) return 1;
  // The serial layer writes 20-byte pieces with a 1 ms pause after each full piece.
  ComPortSendString(fd, frame, n);
  return 1;
}

namespace {

// Where a frame being read stands: the byte that comes next.
enum FrameReadState : int {
  FRAME_START = 0,       // STX (or, for a single-byte answer, ACK or NAK)
  FRAME_LENGTH = 1,      // the number of data bytes
  FRAME_DATA = 2,        // the data bytes
  FRAME_CHECKSUM = 3,    // the checksum
  FRAME_END = 4,         // ETX or EOT
  FRAME_END_AGAIN = 5,   // a wrong end byte came: one byte more ends the exchange as failed
};
constexpr int FRAME_PENDING = -1;  // the frame needs more bytes

struct FrameRead {
  bool vs7;         // the VS7 sums STX and the length into the checksum too
  bool singleByte;  // an ACK or NAK may answer instead of a frame
  bool badStart;    // a byte came before the answer's first byte (noted once per exchange)
  int state;        // FrameReadState
  int expected;
  int received;
  uint8_t sum;
  uint8_t checksum;
};

// The next byte of the port, waited for up to the deadline; a pause of a tick after every ten empty reads
// (counted across the whole exchange in emptyReads). 0 at the deadline.
int NextByte(int fd, uint32_t deadline, int* emptyReads, uint8_t* c) {
  for (;;) {
    if (TickPassed(PlatformTicks(), deadline)) return 0;
    if (fd >= 0 && ComPortReceiveChar(fd, c) == 1) return 1;
    if (++*emptyReads >= 10) {
      PlatformSleepMs(10);
      *emptyReads = 0;
    }
  }
}

int FrameFailed(uint8_t* buffer, uint8_t* length, int kind, const char* why) {
  buffer[0] = 0;
  *length = 0;
  FaultNote(LOG_SLAVE, kind, why);
  return SLAVE_REPLY_FAILED;
}

// The answer's first byte: bytes before it are one fault of the exchange, and an answer that starts
// cleanly ends that fault.
void FrameStarted(const FrameRead& f) {
  if (!f.badStart) FaultEnd(LOG_SLAVE, FAULT_FIRST_BYTE, nullptr);
}

// Takes one byte into the frame. Returns FRAME_PENDING, or the SlaveReply that ends the exchange.
int FrameTake(FrameRead& f, uint8_t c, uint8_t* buffer, uint8_t* length) {
  switch (f.state) {
    case FRAME_START:
      if (f.singleByte && (c == BUS_ACK || c == BUS_NAK)) {
        FrameStarted(f);
        return c == BUS_ACK ? SLAVE_REPLY_ACK : SLAVE_REPLY_NAK;
      }
      if (c == BUS_STX) {
        FrameStarted(f);
        f.sum = f.vs7 ? c : 0;
        f.state = FRAME_LENGTH;
      } else if (!f.badStart) {
        char why[64];
        Format(why, sizeof why, "Bad first character (P1ComRead) : %02X", c);
        FaultNote(LOG_SLAVE, FAULT_FIRST_BYTE, why);
        f.badStart = true;
      }
      return FRAME_PENDING;
    case FRAME_LENGTH:
      // A frame always carries 1 to 255 data bytes; a zero length would never reach the end of
      // its data and run the store past the buffer, so it ends the exchange as a bad frame.
      if (c == 0) {
        buffer[0] = 0;
        FaultNote(LOG_SLAVE, FAULT_LENGTH, "Bad length (P1ComRead)");
        return SLAVE_REPLY_FAILED;
      }
      f.expected = c;
      if (f.vs7) f.sum = static_cast<uint8_t>(f.sum + c);
      f.received = 0;
      f.state = FRAME_DATA;
      return FRAME_PENDING;
    case FRAME_DATA:
      buffer[f.received++] = c;  // expected <= 255 < P1_BUFFER_SIZE
      f.sum = static_cast<uint8_t>(f.sum + c);
      *length = static_cast<uint8_t>(f.received);
      if (f.received >= f.expected) f.state = FRAME_CHECKSUM;
      return FRAME_PENDING;
    case FRAME_CHECKSUM:
      f.checksum = c;
      f.state = FRAME_END;
      return FRAME_PENDING;
    case FRAME_END:
      if (c == BUS_ETX || c == BUS_EOT) {
        if (f.checksum != f.sum) return FrameFailed(buffer, length, FAULT_CHECKSUM, "Bad checksum (P1ComRead)");
        buffer[f.received] = 0;
        buffer[P1_BUFFER_SIZE - 1] = 0;
        return SLAVE_REPLY_FRAME;
      }
      FaultNote(LOG_SLAVE, FAULT_END_BYTE, "Bad END_TRANSMIT (P1ComRead)");
      f.state = FRAME_END_AGAIN;
      return FRAME_PENDING;
    default:
      return FrameFailed(buffer, length, FAULT_END_BYTE_AGAIN, "Bad END_TRANSMIT 2 (P1ComRead)");
  }
}

}  // namespace

int P1ComRead(int fd, uint8_t* buffer, int timeoutTicks, uint8_t* length, int mode, int singleByte) {
  FrameRead frame{mode == P1_MODE_VS7, singleByte != 0, false, FRAME_START, 0, 0, 0, 0};
  int emptyReads = 0;
  *length = 0;
  buffer[0] = 0;
  const uint32_t deadline = PlatformTicks() + static_cast<uint32_t>(timeoutTicks);
  for (;;) {
    uint8_t c = 0;
    if (!NextByte(fd, deadline, &emptyReads, &c)) {
      buffer[0] = 0;
      *length = 0;
      char why[64];
      Format(why, sizeof why, "Timeout state %d (P1ComRead)", frame.state);
      FaultNote(LOG_SLAVE, FAULT_TIMEOUT, why);
      return SLAVE_REPLY_FAILED;
    }
    int reply = FrameTake(frame, c, buffer, length);
    if (reply != FRAME_PENDING) return reply;
  }
}

namespace {

// The module of the exchange before: bytes still waiting before a request are what it sent late or
// after its answer, so they are its fault.
int PREVIOUS_DEVICE = 0;

}  // namespace

int P1SendMessage(int fd, const uint8_t* data, int timeoutTicks, uint8_t* buffer, uint8_t* length, int mode,
                  int singleByte) {
  if (fd < 0) {
    *length = 0;
    FaultNote(LOG_SLAVE, FAULT_PORT, "ComPort is closed!!! (P1SendMessage)");
    return SLAVE_REPLY_FAILED;
  }
  ComPortFlushNoted(fd, PREVIOUS_DEVICE);
  P1ComWrite(fd, data, *length, mode);
  PlatformSleepMs(10);
  int result = P1ComRead(fd, buffer, timeoutTicks, length, mode, singleByte);
  PREVIOUS_DEVICE = LOG_SLAVE;
  ++BUS_WAITED_EXCHANGES;
  return result;
}

namespace {

// The addressed command with an explicit payload length (P2 and the SEND wrappers).
int P2Exchange(int address, const void* payload, size_t payloadLength, char command, char* reply,
               uint8_t* length) {
  if (address == 0) return SLAVE_REPLY_FAILED;
  if (reply) reply[0] = '\0';  // no stale text after an ACK, a NAK or a failure
  const SlaveCommandWord* cmd = FindCommand(command);
  if (cmd == nullptr) {
    Log("Not a good command (P2)", 2);
    return SLAVE_REPLY_FAILED;
  }
  LOG_SLAVE = static_cast<uint8_t>(address);
  if (payload == nullptr) payloadLength = 0;
  *length = 0;
  if (payloadLength > static_cast<size_t>(P2_PAYLOAD_MAX)) {
    // The message would not fit one frame; a cut message would be a different command.
    LogF(2, "Payload too long (P2) : %zu", payloadLength);
    return SLAVE_REPLY_FAILED;
  }
  uint8_t msg[P1_BUFFER_SIZE];
  msg[0] = static_cast<uint8_t>(address & 0xFF);
  memcpy(msg + 1, "SN", 2);
  memcpy(msg + 3, cmd->word, 5);
  msg[8] = ':';
  if (payloadLength) memcpy(msg + P2_HEADER_SIZE, payload, payloadLength);
  const int msgLength = P2_HEADER_SIZE + static_cast<int>(payloadLength);

  const bool traced = SlavesGetDebugId() == address;
  if (traced) TraceRequest(address, msg, msgLength);
  const int timeout = address == BUS_ENV_ADDRESS ? BUS_ENV_TIMEOUT_TICKS : BUS_TIMEOUT_TICKS;

  for (int attempt = 0;; ++attempt) {
    uint8_t rx[P1_BUFFER_SIZE];
    rx[0] = 0;
    uint8_t rxLength = static_cast<uint8_t>(msgLength);
    int result = P1SendMessage(FD_TTY, msg, timeout, rx, &rxLength, P1_MODE_P2, cmd->singleByte);
    if (traced) TraceAnswer(address, result, rx, rxLength);
    bool ok = result != SLAVE_REPLY_FAILED;
    if (result == SLAVE_REPLY_FRAME && rx[0] == 0) {
      FaultNote(address, FAULT_EMPTY, "Empty reception (P2)");
      ok = false;
    } else if (result == SLAVE_REPLY_FRAME && rx[0] != msg[0]) {
      FaultNote(address, FAULT_ADDRESS, "Not good slave ID (P2)");
      ok = false;
    }
    if (ok) {
      // A NAK answers the link but refuses the command: a module that NAKs everything is still failing.
      if (result != SLAVE_REPLY_NAK) FaultClear(address);
      if (reply && rxLength != 0) {
        memcpy(reply, rx + 1, rxLength - 1u);
        reply[rxLength - 1] = '\0';
        *length = static_cast<uint8_t>(rxLength - 1);
      }
      return result;
    }
    if (command != SLAVE_CMD_INIT || attempt > 0) return SLAVE_REPLY_FAILED;
    PlatformSleepMs(10);
  }
}

}  // namespace

int P2(int address, const void* payload, char command, char* reply, uint8_t* length) {
  uint8_t localLength = 0;
  if (length == nullptr) length = &localLength;
  size_t payloadLength = 0;
  if (payload) payloadLength = *length ? *length : strlen(static_cast<const char*>(payload));
  return P2Exchange(address, payload, payloadLength, command, reply, length);
}

int P3LogSendFailure(int device, const uint8_t* data, int n) {
  char first[80];
  Format(first, sizeof first, "%s %d", "Slave has a problem with send values (P3nSend)", n);
  if (!FaultNote(device, FAULT_SEND, first)) return 1;
  char text[300];
  size_t used = 0;
  text[0] = '\0';
  for (int i = 0; i < n && used <= 295; ++i) {
    char piece[8];
    if (data[i] < 0x20)
      Format(piece, sizeof piece, "[%02X]", data[i]);
    else
      Format(piece, sizeof piece, "%c", data[i]);
    used = AppendText(text, sizeof text, piece);
  }
  return Log(text, 2);
}

int P3Init(int address, char* reply) {
  char payload[P2_PAYLOAD_MAX + 1];
  Format(payload, sizeof payload, "%s\n%s", DEVICE_FULL_NAME, SERIALNB);
  LOG_VALID = 0;
  int result = P2(address, payload, SLAVE_CMD_INIT, reply, nullptr);
  LOG_VALID = 1;
  return result != SLAVE_REPLY_FAILED ? 1 : 0;
}

int P3Status(int address, char* reply) { return P2(address, nullptr, SLAVE_CMD_STAT, reply, nullptr); }

int P3Receive(int address, char* reply, uint8_t* length) {
  if (length) *length = 0;
  return P2(address, nullptr, SLAVE_CMD_RECEI, reply, length);
}

int P3nSend(int address, const uint8_t* data, int n) {
  if (n < 0 || data == nullptr) n = 0;
  uint8_t length = 0;
  int result = P2Exchange(address, data, static_cast<size_t>(n), SLAVE_CMD_SEND, nullptr, &length);
  if (result == SLAVE_REPLY_ACK) {
    FaultEnd(address, FAULT_SEND, "Send values acknowledged again (P3nSend)");
    return 1;
  }
  P3LogSendFailure(address, data, n);
  return 0;
}

int P3Send(int address, const char* text) {
  if (text == nullptr) return 0;
  size_t n = strlen(text);
  return P3nSend(address, reinterpret_cast<const uint8_t*>(text), static_cast<int>(n));
}

int P3Stop(int address) {
  if (P2(address, nullptr, SLAVE_CMD_STOP, nullptr, nullptr) == SLAVE_REPLY_ACK) return 1;
  Log("Slave is not ready to stop (P3Stop)", 2);
  return 0;
}

int P3LoadF(int address, int n) {
  char payload[2] = {static_cast<char>('0' + n), '\0'};
  if (P2(address, payload, SLAVE_CMD_LOADF, nullptr, nullptr) == SLAVE_REPLY_ACK) return 1;
  Log("Slave is not ready to load firmware (P3LoadF)", 2);
  return 0;
}

int P3Calib(int address, int n, char* reply) {
  char payload[16];
  Format(payload, sizeof payload, "%d", n);
  return P2(address, payload, SLAVE_CMD_CALIB, reply, nullptr);
}

int P3Serv(int address, int n, char* reply) {
  char payload[16];
  Format(payload, sizeof payload, "%d", n);
  return P2(address, payload, SLAVE_CMD_SERV, reply, nullptr);
}
