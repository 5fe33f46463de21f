// What every device does unless its family says otherwise, and the text helpers the families share.
#include "sim/devices/device.h"

namespace nebsim {

// Supplies the default behaviour of a device, which answers from its settable reply texts, and the
// helpers that turn payloads and settings into values. Numbers pass through TextToInt, and
// SendFits combines the line and number checks to test a whole message. The setters return 1 or 0
// and write their target only on success. FAULT_NAMES is indexed by FaultKind, so its entries must
// keep the enum's order: FAULT_NAK is 3 and finds "nak".
const char* const FAULT_NAMES[FAULT_COUNT] = {"none",   "silent",  "late",  "nak",     "badsum", "badend",
                                              "wrongaddr", "badend2", "empty", "length0", "stray"};

Reply FrameReply(std::string text) {
  Reply r;
  r.kind = Reply::FRAME;
  r.text = std::move(text);
  return r;
}

Reply AckReply() {
  Reply r;
  r.kind = Reply::ACK;
  return r;
}

Reply Exchange::NotServed(const Request& req) {
  // The empty reply returned after the complaint has kind NONE, which is what keeps the module
  // silent.
  Violation(who + " does not take \"" + req.word + "\"");
  return {};
}

// The texts are copied from the row into strings of the device, so a test can change them without
// touching the row. kind stays a reference, so the row must outlive the device.
Device::Device(const DeviceKind& k)
    : kind(k), family(k.family), name(k.name), version(k.version), info(k.info), serial(k.serial),
      stat(k.stat), recei(k.recei) {}

// The modules not modelled yet: settable replies, every letter message acknowledged.
Reply Device::Answer(const Request& req, int cmd, Exchange& x) {
  if (cmd == CMD_STAT) return FrameReply(Scripted(stat));
  if (cmd == CMD_RECEI) {
    if (recei.empty()) return x.NotServed(req);
    return FrameReply(Scripted(recei));
  }
  // The test also guards payload[0]. An empty SEND is recorded as a violation but still
  // acknowledged.
  if (req.payload.empty()) x.Violation(x.who + " SEND without a message");
  else lastSend[req.payload[0]] = req.payload;
  return AckReply();
}

// A backslash at the very end is kept as it is, and an unknown escape yields the character after
// the backslash. "\x41" becomes "A"; if the two characters after "x" do not parse, the "x" is
// output and they follow as plain text.
std::string Unescape(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 >= t.size()) {
      out.push_back(t[i]);
      continue;
    }
    char c = t[++i];
    long v = 0;
    if (c == 'n') out.push_back('\n');
    else if (c == 't') out.push_back('\t');
    else if (c == 'x' && i + 2 < t.size() && TextToInt(t.substr(i + 1, 2), v, 16)) {
      out.push_back(static_cast<char>(v));
      i += 2;
    } else out.push_back(c);
  }
  return out;
}

// Takes an optional sign and then digits up to the end; a lone sign, a blank or any other
// character fails. out is written only on success, so callers may keep a default in it.
int TextToInt(std::string_view s, long& out, int base) {
  if (s.empty() || s.size() > 20) return 0;
  size_t i = 0;
  int neg = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  long v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    // Tested before the multiplication, so with a 64-bit long v stays below about 2^44 and cannot
    // overflow.
    if (v > (1L << 40)) return 0;
    v = v * base + d;
  }
  out = neg ? -v : v;
  return 1;
}

int IsInt(std::string_view s) {
  long v = 0;
  return TextToInt(s, v);
}

int IsOneOf(const std::string& s, const char* set) {
  return s.size() == 1 && std::string_view(set).find(s[0]) != std::string_view::npos;
}

// The result has at least one element, so callers may read f[0] even for an empty payload. A line
// feed at the end adds an empty last line.
std::vector<std::string> Fields(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    size_t lf = s.find('\n');
    out.emplace_back(s.substr(0, lf));
    if (lf == std::string_view::npos) break;
    s = s.substr(lf + 1);
  }
  return out;
}

int IntLines(const std::vector<std::string>& f, size_t from) {
  for (size_t i = from; i < f.size(); ++i)
    if (!IsInt(f[i])) return 0;
  return 1;
}

int SendFits(std::span<const SendShape> shapes, const std::string& p, const std::string& who, std::string& why) {
  const SendShape* shape = nullptr;
  // The loop does not stop at a match, so if a letter had two rows the later one would count.
  for (const SendShape& s : shapes)
    if (!p.empty() && s.letter == p[0]) shape = &s;
  bool fits = false;
  if (shape) {
    std::vector<std::string> f = Fields(p);
    const bool letterLine = f[0].size() == 1;
    switch (shape->kind) {
      case SEND_ALONE:
        fits = p.size() == 1;
        break;
      case SEND_LONG:
        fits = letterLine && f.size() == 2 && IsInt(f[1]);
        break;
      case SEND_INTS:
        // The letter's own line is the extra one: a count of 19 needs 20 lines.
        fits = letterLine && f.size() == static_cast<size_t>(shape->count) + 1 && IntLines(f, 1);
        break;
      case SEND_CHAR:
        fits = letterLine && f.size() == 2 && IsOneOf(f[1], shape->chars);
        break;
      case SEND_NUMBER_TEXT:
        // Three lines are a minimum, because the text after the number may itself contain line
        // feeds.
        fits = letterLine && f.size() >= 3 && IsInt(f[1]);
        break;
      case SEND_ANY:
        fits = true;
        break;
    }
  }
  if (fits) return 1;
  why = who + " SEND \"" + Escape(p) + "\" is not " + (shape ? "the shape of its letter" : "one of its letters");
  return 0;
}

// Uses up the caller's string: "a|b" returns "a" and leaves "b", which then has no bar and is
// returned unchanged from then on. "a|" leaves an empty string after the first call.
std::string Scripted(std::string& text) {
  size_t bar = text.find('|');
  if (bar == std::string::npos) return text;
  std::string first = text.substr(0, bar);
  text.erase(0, bar + 1);
  return first;
}

namespace {

// Refuses a field's value: why becomes the quoted value and what it is not.
int Refuse(std::string_view value, const char* isNot, std::string& why) {
  std::string text(1, '"');
  text.append(value).append("\" is not ").append(isNot);
  why = std::move(text);
  return 0;
}

}  // namespace

int SetNumberText(long& out, std::string_view value, std::string& why) {
  if (!TextToInt(value, out)) return Refuse(value, "a number", why);
  return 1;
}

int SetChar(char& target, std::string_view value, std::string& why) {
  if (value.size() != 1) return Refuse(value, "one character", why);
  target = value[0];
  return 1;
}

int SetHex(unsigned& target, std::string_view value, std::string& why) {
  long n = 0;
  if (!TextToInt(value, n, 16)) return Refuse(value, "hexadecimal", why);
  target = static_cast<unsigned>(n);
  return 1;
}

// An empty item, as in "6,,7", fails in TextToInt. On failure out keeps the items read before the
// bad one, so callers must check the result before using it.
int NumberList(std::string_view rest, int base, long max, std::vector<int>& out) {
  out.clear();
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    long a = 0;
    if (!TextToInt(rest.substr(0, comma), a, base) || a < 0 || a > max) return 0;
    out.push_back(static_cast<int>(a));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return 1;
}

}  // namespace nebsim
