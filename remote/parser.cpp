// The remote command language's vocabulary and parser. Every remote line, from the serial line, the web
// or a setup file, is one header with an optional argument or a trailing "?"; the parser finds its code,
// checks when it is allowed, and notes the line in the description ring. It never executes anything.
#include "remote/parser.h"

#include <array>
#include <cstring>
#include <strings.h>
#include <string_view>

#include "core/context.h"
#include "core/format.h"
#include "remote/link.h"

namespace {

constexpr int HEADER_MAX = 5;
constexpr int RING_TEXT = 38;     // characters of a ring line
constexpr int RING_RESULT_AT = 19;  // index of the result column

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Pads the ring line to its full width with blanks from position from.
void PadLine(char* line, int from) {
  for (int i = from; i < RING_TEXT; ++i) line[i] = ' ';
  line[RING_TEXT] = '\0';
}

// Writes text (at most max characters) into the result column of line, padded to the full width.
void SetResultColumn(char* line, const char* text, int max) {
  int n = 0;
  while (n < max && text[n] != '\0') {
    line[RING_RESULT_AT + n] = text[n];
    ++n;
  }
  PadLine(line, RING_RESULT_AT + n);
}

}  // namespace

int RemoteSetDescription(const char* text, int32_t code) {
  RemoteInternStruct& r = REMOTE_INTERN;
  int index = r.ringIndex;
  if (index < 0 || index >= REMOTE_RING_LINES) index = 0;
  char line[REMOTE_RING_WIDTH];
  memcpy(line, r.ring[index], sizeof line);
  line[REMOTE_RING_WIDTH - 1] = '\0';
  // Keep the first 19 characters of the current line (forms 2 and 3); pad in case it was shorter.
  size_t kept = strnlen(line, RING_RESULT_AT);
  for (size_t i = kept; i < RING_RESULT_AT; ++i) line[i] = ' ';

  if (text != nullptr && code != REMOTE_ANSWER) {
    Format(line, sizeof line, "%02dH%02d:", RTC_VALUES[RTC_HOUR] % 100, RTC_VALUES[RTC_MINUTE] % 100);
    const char* cmd = text;
    if (IsLineEnd(*cmd)) ++cmd;
    int count = 0;
    while (count < 14 && cmd[count] != '\0' && !IsLineEnd(cmd[count])) ++count;
    char column[14];
    if (count == 0)
      CopyText(column, "No command");
    else if (count <= 12)
      Format(column, sizeof column, "%.*s", count, cmd);
    else
      Format(column, sizeof column, "%.10s...", cmd);
    int at = 6;
    for (const char* c = column; *c; ++c) line[at++] = *c;
    for (; at < RING_RESULT_AT; ++at) line[at] = ' ';
    SetResultColumn(line, RemoteErrorText(code), 19);
  } else if (code == REMOTE_ANSWER) {
    SetResultColumn(line, text ? text : "", 18);
  } else {
    SetResultColumn(line, RemoteErrorText(code), 19);
  }
  // A display line: the line ends of a multi-line answer ("SUP?", "LRN") show as blanks.
  for (size_t i = 0; i < sizeof line && line[i] != '\0'; ++i)
    if (static_cast<unsigned char>(line[i]) < 0x20) line[i] = ' ';
  memcpy(r.ring[index], line, sizeof line);
  return 1;
}

int RemoteGetDescription(int n, char* dst) {
  const RemoteInternStruct& r = REMOTE_INTERN;
  int index = ((r.ringIndex - n) % REMOTE_RING_LINES + REMOTE_RING_LINES) % REMOTE_RING_LINES;
  CopyText(dst, REMOTE_RING_WIDTH, r.ring[index]);
  return 1;
}

void RemoteResetDescriptions() {
  RemoteInternStruct& r = REMOTE_INTERN;
  for (int i = 0; i < REMOTE_RING_LINES; ++i) {
    r.ringIndex = i;
    r.ring[i][0] = '\0';
    RemoteSetDescription("", REMOTE_EMPTY);
  }
  r.ringIndex = 0;
  r.lastCode = 0;
}

int RemoteReadCommand(char* text, int32_t* code, char* args, uint32_t flags) {
  args[0] = '\0';
  text[REMOTE_TEXT_SIZE - 1] = '\0';
  text[999] = '\0';
  *code = 0;

  // The header is the first word; the argument what follows the white space, up to the line's end.
  const char* p = text;
  while (*p && IsBlank(*p)) ++p;
  const char* headerStart = p;
  while (*p && !IsBlank(*p)) ++p;
  std::string_view header(headerStart, static_cast<size_t>(p - headerStart));
  while (*p && IsBlank(*p)) ++p;
  const char* argStart = p;
  while (*p && !IsLineEnd(*p)) ++p;
  if (header.empty()) argStart = p;
  Format(args, REMOTE_TEXT_SIZE, "%.*s", static_cast<int>(p - argStart), argStart);

  int result = REMOTE_UNKNOWN_HEADER;
  if (!header.empty() && header.size() <= HEADER_MAX) {
    if (header.back() == '?') {
      header.remove_suffix(1);
      CopyText(args, REMOTE_TEXT_SIZE, "?");
    }
    int32_t found = header.empty() ? 0 : RemoteFindCode(header);
    if (found != 0) {
      *code = found;
      result = REMOTE_OK;
      const bool running = (flags & FLAG_RUNNING) != 0;
      const bool remote = (flags & FLAG_REMOTE) != 0;
      if (!running && !(found & REMOTE_NO_TEST)) result = REMOTE_ONLY_IN_RUN;
      if (running && !(found & REMOTE_IN_TEST)) result = REMOTE_NOT_IN_RUN;
      if (!remote && !(found & REMOTE_LOCAL)) result = REMOTE_ONLY_REMOTE;
      if (remote && !(found & REMOTE_REMOTE)) result = REMOTE_ONLY_LOCAL;
    }
  }

  REMOTE_INTERN.lastCode = *code;
  if (*code != REMOTE_CODE_E) {
    REMOTE_INTERN.ringIndex = (REMOTE_INTERN.ringIndex + 1) % REMOTE_RING_LINES;
    RemoteSetDescription(text, result);
  }
  return result;
}
