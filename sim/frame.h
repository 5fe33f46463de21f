// Bus framing as the slaves see it: building reply frames and cutting the byte stream from the controller into
// frames by their length byte. Written from the wire format alone; it shares no code with the controller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nebsim {

constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t EOT = 0x04;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;

// Checksum of a frame: 8-bit sum of the data; the external-source variant (mode 1) also counts STX and L.
uint8_t FrameChecksum(std::string_view data, int mode);

// A whole frame (STX, L, data, checksum, end byte) for 1..255 data bytes; empty for any other length.
std::string FrameBuild(std::string_view data, int mode);

// One complete frame or a framing fault cut from the stream.
struct RawFrame {
  std::string bytes;  // every byte of the frame as received (STX to end byte)
  std::string data;   // the L data bytes
  uint8_t length = 0;
  uint8_t checksum = 0;
  uint8_t end = 0;
};

// Cuts the controller's byte stream into frames. Bytes arrive in any pieces; the frame ends where its length
// byte says (never by scanning for end bytes, since a checksum may equal one). A partial frame is dropped after
// an idle gap, as the slaves' receivers do.
class FrameParser {
 public:
  enum Event { NONE, FRAME, STRAY };
  // Feeds one byte received at time nowMs. FRAME: frame() holds a complete frame. STRAY: a byte outside any
  // frame. An unfinished frame idle for IDLE_GAP_MS is dropped first (TakePartial reports it).
  Event Feed(uint8_t byte, uint64_t nowMs);
  // Drops an unfinished frame that has been idle for the gap (call it when the line is quiet).
  void Expire(uint64_t nowMs);
  // 1 and the bytes of an unfinished frame that was dropped since the last call; 0 otherwise.
  int TakePartial(std::string& out);
  int Busy() const { return state_ != 0; }
  uint64_t LastByteMs() const { return lastMs_; }
  const RawFrame& frame() const { return frame_; }
  // Long enough that a controller descheduled between its 20-byte pieces is not cut, short enough that a
  // frame is dropped before the controller's 150 ms answer time-out ends and it sends again.
  static constexpr uint64_t IDLE_GAP_MS = 100;

 private:
  int state_ = 0;  // 0 start, 1 length, 2 data, 3 checksum, 4 end
  RawFrame frame_;
  RawFrame building_;
  std::string partial_;
  int dropped_ = 0;
  uint64_t lastMs_ = 0;
};

// A mode-2 request (address, "SN", command word, ":", payload) split into its parts.
struct Request {
  uint8_t address = 0;
  std::string word;     // the five-character command word as received
  std::string payload;  // bytes after ':'
};

// Checks the request layout; returns 1 and fills req, or 0 with the reason in why.
int RequestParse(std::string_view data, Request& req, std::string& why);

// The command words, in the order of COMMAND_WORDS.
enum CommandWord { CMD_INIT, CMD_STAT, CMD_SEND, CMD_RECEI, CMD_LOADF, CMD_STOP, CMD_CALIB, CMD_SERV, CMD_COUNT };
// The CommandWord of a known word, -1 otherwise.
int CommandIndex(std::string_view word);
extern const char* const COMMAND_WORDS[CMD_COUNT];

// A printable copy: bytes below 0x20 and above 0x7E as "[%02X]".
std::string Escape(std::string_view bytes);
// Hex dump "02 09 40 ...".
std::string HexDump(std::string_view bytes);

}  // namespace nebsim
