// Bus framing as the slaves see it (see frame.h).
#include "sim/frame.h"

#include <cstdio>

namespace nebsim {

// Each word is exactly five characters, with a trailing space where needed, because RequestParse
// cuts five bytes and CommandIndex compares them whole. The order must follow CommandWord, whose
// values are the indexes here.
const char* const COMMAND_WORDS[CMD_COUNT] = {"INIT ", "STAT ", "SEND ", "RECEI", "LOADF", "STOP ", "CALIB", "SERV "};

uint8_t FrameChecksum(std::string_view data, int mode) {
  unsigned sum = 0;
  for (unsigned char c : data) sum += c;
  // For 9 data bytes mode 1 adds 2 + 9 = 11 to the sum before it is cut to 8 bits.
  if (mode == 1) sum += STX + static_cast<unsigned>(data.size());
  return static_cast<uint8_t>(sum & 0xFF);
}

std::string FrameBuild(std::string_view data, int mode) {
  // The length travels in one byte, so 255 data bytes is the most a frame can carry.
  if (data.empty() || data.size() > 255) return {};
  std::string out;
  out.push_back(static_cast<char>(STX));
  out.push_back(static_cast<char>(data.size()));
  out.append(data);
  out.push_back(static_cast<char>(FrameChecksum(data, mode)));
  out.push_back(static_cast<char>(mode == 1 ? EOT : ETX));
  return out;
}

void FrameParser::Expire(uint64_t nowMs) {
  // The gap counts from the last byte, not from the start of the frame. The subtraction is
  // unsigned, so times passed in must not run backwards.
  if (state_ != 0 && nowMs - lastMs_ >= IDLE_GAP_MS) {
    // Only the latest dropped frame is kept: a second drop before TakePartial replaces the first.
    partial_ = building_.bytes;
    dropped_ = 1;
    state_ = 0;
    building_ = RawFrame();
  }
}

int FrameParser::TakePartial(std::string& out) {
  if (!dropped_) return 0;
  out = partial_;
  dropped_ = 0;
  return 1;
}

FrameParser::Event FrameParser::Feed(uint8_t byte, uint64_t nowMs) {
  // This must come before lastMs_ is updated, or the gap would always measure as zero.
  Expire(nowMs);
  lastMs_ = nowMs;
  switch (state_) {
    case 0:
      // The state stays 0, so the parser skips bytes until the next STX.
      if (byte != STX) return STRAY;
      building_ = RawFrame();
      building_.bytes.push_back(static_cast<char>(byte));
      state_ = 1;
      return NONE;
    case 1:
      building_.bytes.push_back(static_cast<char>(byte));
      building_.length = byte;
      state_ = byte == 0 ? 3 : 2;  // a zero length has no data: checksum and end byte follow
      return NONE;
    case 2:
      building_.bytes.push_back(static_cast<char>(byte));
      building_.data.push_back(static_cast<char>(byte));
      if (building_.data.size() >= building_.length) state_ = 3;
      return NONE;
    case 3:
      building_.bytes.push_back(static_cast<char>(byte));
      building_.checksum = byte;
      state_ = 4;
      return NONE;
    default:
      building_.bytes.push_back(static_cast<char>(byte));
      building_.end = byte;
      // Checksum and end byte are stored here without being compared; that is left to the caller.
      // frame_ keeps this frame until the next one completes.
      frame_ = building_;
      building_ = RawFrame();
      state_ = 0;
      return FRAME;
  }
}

int CommandIndex(std::string_view word) {
  for (int i = 0; i < CMD_COUNT; ++i)
    if (word == COMMAND_WORDS[i]) return i;
  return -1;
}

int RequestParse(std::string_view data, Request& req, std::string& why) {
  if (data.size() < 9) {
    why = "request shorter than its 9-byte header";
    return 0;
  }
  // The parts are filled before the remaining checks, so a request refused below still leaves its
  // address, word and payload in req.
  req.address = static_cast<uint8_t>(data[0]);
  req.word = std::string(data.substr(3, 5));
  req.payload = std::string(data.substr(9));
  if (data.substr(1, 2) != "SN") {
    why = "header does not carry \"SN\"";
    return 0;
  }
  if (CommandIndex(req.word) < 0) {
    why = "unknown command word \"" + Escape(req.word) + "\"";
    return 0;
  }
  if (data[8] != ':') {
    why = "no ':' after the command word";
    return 0;
  }
  // 9 header bytes and 246 payload bytes make 255, the largest value of the length byte.
  if (req.payload.size() > 246) {
    why = "payload of " + std::to_string(req.payload.size()) + " bytes exceeds 246";
    return 0;
  }
  return 1;
}

std::string Escape(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[%02X]", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string HexDump(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    if (!out.empty()) out.push_back(' ');
    out += hex;
  }
  return out;
}

}  // namespace nebsim
