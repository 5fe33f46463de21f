// The files in "/var/tmp/" through which the controller and the web program meet, their limits and the
// format of what they hold: the one description both programs build on. A request is one line of
// characters mapped as below, appended together with the separator line; its first word names it and
// its data starts one separator after that word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/format.h"

constexpr const char* EXCHANGE_ACTION = "/var/tmp/vestra.action";          // requests, each ended by "NEXT_COM"
constexpr const char* EXCHANGE_ACTION_TMP = "/var/tmp/vestra.action.tmp";  // a batch the controller took over
constexpr const char* EXCHANGE_FOLLOW = "/var/tmp/vestra.follow";          // a long request being assembled
constexpr const char* EXCHANGE_SEND = "/var/tmp/vestra.send";              // the mirrored screen
constexpr const char* EXCHANGE_CTRLTMP = "/var/tmp/vestra.ctrltmp";        // a screen update being written
constexpr const char* EXCHANGE_REMOTE = "/var/tmp/vestra.remote";          // remote answers
constexpr const char* EXCHANGE_IDENTITY = "/var/tmp/identity";
// Held (flock) by the one web program waiting for a remote answer; holds the last tag given out.
constexpr const char* EXCHANGE_REMOTE_LOCK = "/var/tmp/vestra.remote.lock";

// The files are RAM on the board: past this size nothing more is added to them.
constexpr long EXCHANGE_FILE_MAX = 50000;

// A request holds at most 999 characters (both programs' request buffers have this size).
constexpr size_t EXCHANGE_REQUEST_SIZE = 1000;

// The line that ends every request in the request file.
constexpr std::string_view EXCHANGE_SEPARATOR_LINE = "NEXT_COM\n";

// Where the first line that is the separator line starts in text; npos when none is.
constexpr size_t ExchangeFindSeparatorLine(std::string_view text) {
  for (size_t at = text.find(EXCHANGE_SEPARATOR_LINE); at != std::string_view::npos;
       at = text.find(EXCHANGE_SEPARATOR_LINE, at + 1))
    if (at == 0 || text[at - 1] == '\n') return at;
  return std::string_view::npos;
}

// A request as it is appended to a request file: the request, a line end and the separator line.
// Returns the length written into dst (bounded by size).
inline int ExchangeFormatRequest(char* dst, size_t size, const char* request) {
  return Format(dst, size, "%s\n%.*s", request, static_cast<int>(EXCHANGE_SEPARATOR_LINE.size()),
                EXCHANGE_SEPARATOR_LINE.data());
}

// A request whose answer is awaited carries a tag line, "@" and the tag in decimal, right before its
// separator line; the controller appends each of its answers to "vestra.remote" after the same tag line.
// A tag is never 0. Only the web program writes lines of its own into a request, so a client cannot send
// a tag line (the web program refuses an assembled request holding one).
constexpr char EXCHANGE_TAG_MARK = '@';

// The tag of a tag line ("@<digits>", its line end optional); 0 when the line is none.
constexpr uint32_t ExchangeTagOfLine(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.size() < 2 || line.size() > 11 || line[0] != EXCHANGE_TAG_MARK) return 0;
  uint64_t tag = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    tag = tag * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  return tag <= UINT32_MAX ? static_cast<uint32_t>(tag) : 0;
}

// A tagged request as it is appended to a request file: the request, a line end, the tag line and the
// separator line. Returns the length written into dst (bounded by size).
inline int ExchangeFormatTaggedRequest(char* dst, size_t size, const char* request, uint32_t tag) {
  return Format(dst, size, "%s\n%c%u\n%.*s", request, EXCHANGE_TAG_MARK, static_cast<unsigned>(tag),
                static_cast<int>(EXCHANGE_SEPARATOR_LINE.size()), EXCHANGE_SEPARATOR_LINE.data());
}

// What the web program answers when it did not hand a request on: the request file is at its size
// limit (the controller is not keeping up) or another client's query held the answer file too long.
constexpr const char* EXCHANGE_REFUSED_ANSWER = "Refused: the unit is busy, request not sent\n";

// The characters a form sends between its fields become blanks and a carriage return ends the line, on
// either side of the exchange (the controller also takes ';' as a line end, see ServerGetVestra).
constexpr char ExchangeMapChar(char c) {
  if (c == '&' || c == '+' || c == '=') return ' ';
  if (c == '\r') return '\n';
  return c;
}

// The white space that separates the words of a request.
constexpr bool ExchangeIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the first word of a request lies, and where its data starts: one separator after the word.
struct ExchangeWord {
  size_t begin;   // first character of the word
  size_t end;     // one past its last character
  size_t dataAt;  // first character of the data (the text's length when there is none)
};

constexpr ExchangeWord ExchangeSplitWord(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && ExchangeIsSpace(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && !ExchangeIsSpace(text[end])) ++end;
  return {begin, end, end < text.size() ? end + 1 : text.size()};
}

constexpr std::string_view ExchangeFirstWord(std::string_view text) {
  ExchangeWord w = ExchangeSplitWord(text);
  return text.substr(w.begin, w.end - w.begin);
}
