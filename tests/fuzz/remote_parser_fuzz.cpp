// Random remote lines against the command parser, in every state of the unit: it never reads or writes
// outside the line and its argument buffer, the code it finds is 0 or a code of the table whose result
// agrees with the permission bits, and the description ring stays a set of 38-character lines.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "remote/link.h"
#include "remote/parser.h"

namespace {

// Bytes of plausible remote lines, so that a plain random run reaches the table and the arguments.
constexpr char ALPHABET[] = "VNOMSTRPEIDLKGAUXCNR?vnomstren 0123456789;\t\r\n.-";

void Check(bool ok) {
  if (!ok) abort();
}

int Expected(int32_t code, uint32_t flags) {
  int result = '0';
  const bool running = flags & 2u, remote = flags & 1u;
  if (!running && !(code & REMOTE_NO_TEST)) result = 'R';
  if (running && !(code & REMOTE_IN_TEST)) result = 'N';
  if (!remote && !(code & REMOTE_LOCAL)) result = 'r';
  if (remote && !(code & REMOTE_REMOTE)) result = 'l';
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static bool ringReady = false;
  if (!ringReady) RemoteResetDescriptions();
  ringReady = true;
  const uint32_t flags = data[0] & 3u;
  const bool raw = data[0] & 0x80;
  const bool longLine = data[0] & 0x40;

  // The line buffer is exactly the size the callers hand over; guard bytes around both buffers.
  struct Guarded {
    char before[16];
    char buf[REMOTE_TEXT_SIZE];
    char after[16];
  };
  static Guarded text, args;
  memset(&text, 0x5A, sizeof text);
  memset(&args, 0x5A, sizeof args);
  size_t n = 0;
  for (size_t i = 1; i < size && n < REMOTE_TEXT_SIZE - 1; ++i)
    text.buf[n++] = raw ? static_cast<char>(data[i]) : ALPHABET[data[i] % (sizeof ALPHABET - 1)];
  // Some lines fill the whole buffer, as the longest received line does.
  const size_t given = n > 0 ? n : 1;
  if (longLine)
    for (; n < REMOTE_TEXT_SIZE - 1; ++n) text.buf[n] = static_cast<char>(text.buf[n % given] | 1);
  text.buf[n] = '\0';

  int32_t code = -1;
  const int32_t indexBefore = REMOTE_INTERN.ringIndex;
  const int result = RemoteReadCommand(text.buf, &code, args.buf, flags);
  for (char c : text.before) Check(c == 0x5A);
  for (char c : text.after) Check(c == 0x5A);
  for (char c : args.before) Check(c == 0x5A);
  for (char c : args.after) Check(c == 0x5A);
  Check(memchr(args.buf, '\0', sizeof args.buf) != nullptr);

  if (code == 0) {
    Check(result == ':');
  } else {
    Check(RemoteGetCommandString(code) != nullptr);
    Check(result == Expected(code, flags));
  }
  Check((REMOTE_INTERN.ringIndex == indexBefore) == (code == REMOTE_CODE_E));
  for (const auto& line : REMOTE_INTERN.ring) Check(strnlen(line, sizeof line) == 38);
  char shown[REMOTE_RING_WIDTH];
  RemoteGetDescription(data[size - 1], shown);
  Check(strnlen(shown, sizeof shown) < sizeof shown);
  return 0;
}
