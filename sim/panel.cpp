// The front panel's processor (see panel.h): the text items of the panel protocol applied to an 8 x 40 display.
#include "sim/panel.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace nebsim {
namespace {

// The parts are views into s and live only as long as it does. "a\nb\nc" with maxParts 2 gives "a"
// and "b\nc"; with too few line feeds fewer parts come back, which Apply uses to detect missing
// fields.
std::vector<std::string_view> SplitLines(std::string_view s, size_t maxParts) {
  // The last part takes the rest (texts may hold any byte but a line feed before it).
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    size_t lf = s.find('\n');
    if (lf == std::string_view::npos) break;
    parts.push_back(s.substr(0, lf));
    s = s.substr(lf + 1);
  }
  parts.push_back(s);
  return parts;
}

// The whole text must be digits with an optional leading minus; out is left alone on failure. The
// limit of 11 characters is the length of "-2147483648".
int ParseInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 11) return 0;
  size_t i = 0;
  if (s[0] == '-') i = 1;
  if (i == s.size()) return 0;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  out = static_cast<int>(s[0] == '-' ? -v : v);
  return 1;
}

// Only the form is checked and the value is thrown away, because a field keeps its range as text.
// The text must be used up to its end, so "1.5x" fails.
int ParseFloat(std::string_view s) {
  // "%.3f" form: digits, a point, three digits, optional sign.
  std::string t(s);
  if (t.empty()) return 0;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end && *end == 0;
}

std::string Blank() { return std::string(PANEL_COLUMNS, ' '); }

struct KeyName {
  const char* name;
  int code;
};
// The table serves both directions, name to code and code to name. Code 0 must stay unused, since
// it means no key in the status text.
constexpr KeyName KEY_NAMES[] = {
    {"F1", 1},    {"F2", 2},      {"F3", 3},    {"F4", 4},     {"F5", 5},       {"F6", 6},
    {"RUN", 7},   {"TRIG", 8},    {"N", 9},     {"PE", 10},    {"L", 11},       {"IMPOUT", 12},
    {"PWR1", 13}, {"PWR2", 14},   {"PRINT", 15}, {"MINUS", 16}, {"PLUS", 17},   {"SHUTDOWN", 99},
};

}  // namespace

// Both screens start with rows of full width, so Draw can replace bytes in place and no row
// changes its length.
Panel::Panel() : leds_(PANEL_LEDS, '0') {
  for (auto& l : shown_) l = Blank();
  work_ = shown_;
}

// Column and line count from 1. A start outside the display draws nothing, and text is cut at the
// right edge: "abcd" at column 39 writes only "ab".
void Panel::Draw(int column, int line, std::string_view text) {
  if (line < 1 || line > PANEL_LINES || column < 1 || column > PANEL_COLUMNS) return;
  std::string& l = Target()[line - 1];
  for (size_t i = 0; i < text.size() && column - 1 + static_cast<int>(i) < PANEL_COLUMNS; ++i)
    l[column - 1 + i] = text[i];
}

// Besides drawing, this records the drawn length in the field. A field that may change later must
// therefore be stored after it was drawn, or its old text could not be cleared.
void Panel::DrawField(PanelField& f) {
  std::string text;
  switch (f.kind) {
    case 'a':
    case 'd':
    case 'h':
      text = f.text;
      break;
    case 'c':
      text = f.help;
      break;
    case 'b':
      // Positions count from 1. One outside the list leaves the text empty, so the field is only
      // cleared.
      if (f.position >= 1 && f.position <= static_cast<int>(f.list.size())) text = f.list[f.position - 1];
      break;
    case 'g': {
      // A bar of width columns, filled by the value taken as a percentage.
      int v = f.position < 0 ? 0 : (f.position > 100 ? 100 : f.position);
      // A width of 20 and a value of 35 give 20 * 35 / 100 = 7 filled columns and 13 dashes.
      int fill = f.width * v / 100;
      text = std::string(fill, '#') + std::string(f.width > fill ? f.width - fill : 0, '-');
      break;
    }
    case 'm':
    case 'n': {
      // Time 0 makes Clock return the values as they were set, so the drawn date or time does not
      // advance.
      std::array<int, 6> c = Clock(0);
      char buf[16];
      if (f.kind == 'm') std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", c[0], c[1], c[2]);
      else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", c[3], c[4], c[5]);
      text = buf;
      break;
    }
    case 'p': {
      char buf[16];
      // Widths of 1 to 11 pad the number on the left and fit the buffer; other widths print it at
      // its natural length.
      std::snprintf(buf, sizeof buf, "%*d", f.width > 0 && f.width < 12 ? f.width : 1, f.position);
      text = buf;
      break;
    }
    default:
      return;
  }
  // Clear what the field showed before, then draw its text.
  if (f.drawnLength > 0) Draw(f.column, f.line, std::string(f.drawnLength, ' '));
  Draw(f.column, f.line, text);
  // This may count characters that were cut at the right edge. Clearing is harmless then, since
  // Draw cuts the blanks in the same place.
  f.drawnLength = static_cast<int>(text.size());
}

// Returns 1 when the item was taken, or 0 with the reason. The caller must pass why empty: several
// cases add their general message only if position has not already written a more exact one.
int Panel::Apply(std::string_view item, std::string& why) {
  if (item.empty()) {
    why = "empty panel item";
    return 0;
  }
  const char letter = item[0];
  if (item.size() > 1 && item[1] != '\n') {
    why = "panel item letter not followed by a line feed";
    return 0;
  }
  auto fieldCount = [&](size_t n, std::vector<std::string_view>& parts) {
    // The letter itself is part 0, so n is one more than the number of values. Surplus line feeds
    // do not raise the count; they end up in the last part.
    parts = SplitLines(item, n);
    if (parts.size() != n) {
      why = std::string("panel item \"") + letter + "\" with " + std::to_string(parts.size()) + " lines, " +
            std::to_string(n) + " expected";
      return 0;
    }
    return 1;
  };
  auto position = [&](std::string_view c, std::string_view l, int& column, int& line) {
    if (!ParseInt(c, column) || column < 1 || column > PANEL_COLUMNS) {
      why = std::string("panel item \"") + letter + "\": column \"" + std::string(c) + "\" not 1..40";
      return 0;
    }
    if (!ParseInt(l, line) || line < 1 || line > PANEL_LINES) {
      why = std::string("panel item \"") + letter + "\": line \"" + std::string(l) + "\" not 1..8";
      return 0;
    }
    return 1;
  };
  std::vector<std::string_view> p;
  PanelField f;
  f.kind = letter;
  switch (letter) {
    case 'e':
    case 'f':
    case 'o':
      if (item.size() != 1) {
        why = std::string("panel item \"") + letter + "\" carries data";
        return 0;
      }
      // After 'e' drawing goes to the work copy, and 'f' puts the copy and its fields on show in
      // one step, so a half-built screen is not seen. An 'f' without an 'e' leaves the shown
      // screen alone, and 'o' changes nothing.
      if (letter == 'e') {
        for (auto& l : work_) l = Blank();
        workFields_.clear();
        inUpdate_ = 1;
      } else if (letter == 'f') {
        if (inUpdate_) {
          shown_ = work_;
          shownFields_ = workFields_;
        }
        inUpdate_ = 0;
      }
      return 1;
    case 'd':
    case 'h':
      if (!fieldCount(4, p) || !position(p[1], p[2], f.column, f.line)) return 0;
      if (p[3].find('\n') != std::string_view::npos) {
        why = std::string("panel item \"") + letter + "\": text holds a line feed";
        return 0;
      }
      // The text must end by column 40: 40 characters fit at column 1, while at column 2 they give
      // 1 + 40 = 41 and are refused.
      if (f.column - 1 + static_cast<int>(p[3].size()) > PANEL_COLUMNS) {
        why = std::string("panel item \"") + letter + "\": text runs past column 40";
        return 0;
      }
      f.text = std::string(p[3]);
      Draw(f.column, f.line, f.text);
      // Only 'h' is remembered as a field; the text of 'd' exists just as characters on the
      // screen.
      if (letter == 'h') TargetFields().push_back(f);
      return 1;
    case 'a': {
      if (!fieldCount(10, p)) return 0;
      if (p[1].size() != 1 || p[1][0] < '1' || p[1][0] > '4') {
        why = "panel item \"a\": type \"" + std::string(p[1]) + "\" not 1..4";
        return 0;
      }
      f.type = p[1][0];
      if (!ParseInt(p[2], f.id) || !position(p[3], p[4], f.column, f.line) || !ParseInt(p[5], f.width)) {
        if (why.empty()) why = "panel item \"a\": id or width not a number";
        return 0;
      }
      int dummy = 0;
      // Type 2 takes decimal limits, the other types whole numbers. Minimum and maximum are not
      // compared with each other or with the value.
      bool rangeOk = f.type == '2' ? (ParseFloat(p[6]) && ParseFloat(p[7])) : (ParseInt(p[6], dummy) && ParseInt(p[7], dummy));
      if (!rangeOk) {
        why = "panel item \"a\": range \"" + std::string(p[6]) + "\" .. \"" + std::string(p[7]) + "\" malformed";
        return 0;
      }
      f.minimum = std::string(p[6]);
      f.maximum = std::string(p[7]);
      f.help = std::string(p[8]);
      f.text = std::string(p[9]);
      break;
    }
    case 'b': {
      if (!fieldCount(7, p)) return 0;
      if (!ParseInt(p[1], f.id) || !position(p[2], p[3], f.column, f.line) || !ParseInt(p[5], f.position)) {
        if (why.empty()) why = "panel item \"b\": id or position not a number";
        return 0;
      }
      f.help = std::string(p[4]);
      std::string_view list = p[6];
      while (true) {
        size_t tab = list.find('\t');
        // At the last entry tab is npos and substr takes the rest. An empty list text thus gives
        // one empty entry, and "A\tB" gives two.
        f.list.emplace_back(list.substr(0, tab));
        if (tab == std::string_view::npos) break;
        list = list.substr(tab + 1);
      }
      // This check ensures that the first drawing finds an entry to show.
      if (f.position < 1 || f.position > static_cast<int>(f.list.size())) {
        why = "panel item \"b\": position " + std::to_string(f.position) + " outside its list of " +
              std::to_string(f.list.size());
        return 0;
      }
      f.width = 0;
      break;
    }
    case 'c': {
      if (!fieldCount(5, p)) return 0;
      if (!ParseInt(p[1], f.id) || !ParseInt(p[2], f.width) || !ParseInt(p[3], f.line) || f.line < 1 ||
          f.line > PANEL_LINES) {
        why = "panel item \"c\": id, width or line malformed";
        return 0;
      }
      // The panel lays a list out itself: its lines one below the other from the first one's line, in the
      // order they came, two columns in; lines that would reach the soft-key rows are not shown.
      int before = 0;
      for (const auto& other : TargetFields()) before += other.kind == 'c' ? 1 : 0;
      f.line += before;
      f.column = 2;
      f.help = std::string(p[4]);
      if (f.line <= PANEL_LINES - 2) DrawField(f);
      // A line too low to be drawn is stored as well, so it still counts for the position of those
      // that follow.
      TargetFields().push_back(f);
      return 1;
    }
    case 'g': {
      if (!fieldCount(5, p)) return 0;
      if (!ParseInt(p[1], f.position) || !position(p[2], p[3], f.column, f.line) || !ParseInt(p[4], f.width)) {
        if (why.empty()) why = "panel item \"g\": value or width not a number";
        return 0;
      }
      break;
    }
    case 'm':
    case 'n':
    case 'p': {
      if (!fieldCount(5, p)) return 0;
      if (!position(p[1], p[2], f.column, f.line) || !ParseInt(p[3], f.width) || !ParseInt(p[4], f.position)) {
        if (why.empty()) why = std::string("panel item \"") + letter + "\": width or extra not a number";
        return 0;
      }
      break;
    }
    case 'i': {
      if (!fieldCount(2, p)) return 0;
      int n = 0;
      if (!ParseInt(p[1], n) || n < 1) {
        why = "panel item \"i\": cursor \"" + std::string(p[1]) + "\" not a position of 1 or more";
        return 0;
      }
      cursor_ = n;
      return 1;
    }
    case 'j': {
      if (!fieldCount(3, p)) return 0;
      int c = 0, b = 0;
      if (!ParseInt(p[1], c) || !ParseInt(p[2], b) || c < 0 || c > 100 || b < 0 || b > 100) {
        why = "panel item \"j\": contrast or brightness not 0..100";
        return 0;
      }
      contrast_ = c;
      brightness_ = b;
      return 1;
    }
    case 'k': {
      if (!fieldCount(2, p)) return 0;
      // The string must name all LEDs at once; a single LED cannot be changed alone.
      if (p[1].size() != PANEL_LEDS || p[1].find_first_not_of("0134") != std::string_view::npos) {
        why = "panel item \"k\": LED string \"" + std::string(p[1]) + "\" is not 17 of 0, 1, 3, 4";
        return 0;
      }
      leds_ = std::string(p[1]);
      return 1;
    }
    case 'l': {
      if (!fieldCount(7, p)) return 0;
      std::array<int, 6> v{};
      // The order is day, month, year, hour, minute, second. Zero passes for each of them, and day
      // 0 has a meaning of its own in Clock.
      static constexpr int LIMIT[6] = {31, 12, 99, 23, 59, 59};
      for (int i = 0; i < 6; ++i) {
        if (p[i + 1].size() != 2 || !ParseInt(p[i + 1], v[i]) || v[i] < 0 || v[i] > LIMIT[i]) {
          why = "panel item \"l\": clock value \"" + std::string(p[i + 1]) + "\" malformed";
          return 0;
        }
      }
      SetClock(v, clockSetMs_, clockRunning_);
      return 1;
    }
    case 'r': {
      if (!fieldCount(3, p)) return 0;
      int id = 0;
      if (!ParseInt(p[1], id)) {
        why = "panel item \"r\": id not a number";
        return 0;
      }
      // The changed value lands on the shown screen and on one being built.
      for (auto* list : {&shownFields_, &workFields_}) {
        for (auto& field : *list) {
          // Just the kinds 'a' and 'b' can change their value. An id found on neither screen is
          // still accepted and changes nothing.
          if (field.id != id || (field.kind != 'a' && field.kind != 'b')) continue;
          if (field.kind == 'a') field.text = std::string(p[2]);
          else if (!ParseInt(p[2], field.position)) {
            why = "panel item \"r\": list position not a number";
            return 0;
          }
          // DrawField picks its screen by inUpdate_, so the flag is set to suit the list in hand
          // and then put back. Without this a shown field would be drawn into the screen being
          // built.
          int saved = inUpdate_;
          inUpdate_ = list == &workFields_;
          DrawField(field);
          inUpdate_ = saved;
        }
      }
      return 1;
    }
    case 'q':
      why = "panel item \"q\" belongs to the web mirror only";
      return 0;
    default:
      why = std::string("unknown panel item \"") + std::string(item.substr(0, 1)) + "\"";
      return 0;
  }
  // Drawing comes first so that the stored copy knows its drawn length, which a later 'r' needs to
  // clear the old text.
  DrawField(f);
  TargetFields().push_back(f);
  return 1;
}

// One edit can wait at a time; a second one before EditText has consumed the first replaces it.
// StatusText announces it by adding 100 to the key.
void Panel::SetEdit(int id, std::string_view value) {
  editWaiting_ = 1;
  editId_ = id;
  editValue_ = std::string(value);
}

void Panel::SetClock(const std::array<int, 6>& v, uint64_t nowMs, int running) {
  clock_ = v;
  clockSetMs_ = nowMs;
  clockRunning_ = running;
}

std::array<int, 6> Panel::Clock(uint64_t nowMs) const {
  if (clock_[0] == 0 || !clockRunning_ || nowMs <= clockSetMs_) return clock_;  // day 0: the panel has no clock
  std::tm t{};
  t.tm_mday = clock_[0];
  t.tm_mon = clock_[1] - 1;
  // tm_year counts from 1900, so year 24 becomes 124, which is 2024.
  t.tm_year = 100 + clock_[2];
  t.tm_hour = clock_[3];
  t.tm_min = clock_[4];
  t.tm_sec = clock_[5];
  // Working in UTC avoids daylight-saving jumps, and gmtime_r carries into the next day, month or
  // year. Set to 31.12.24 23:59:59 and read 2000 ms later, the clock gives 1.1.25 00:00:01.
  time_t s = timegm(&t) + static_cast<time_t>((nowMs - clockSetMs_) / 1000);
  std::tm r{};
  gmtime_r(&s, &r);
  return {r.tm_mday, r.tm_mon + 1, r.tm_year % 100, r.tm_hour, r.tm_min, r.tm_sec};
}

// Each consuming call hands out one key, the oldest first; a call with consume 0 only looks.
std::string Panel::StatusText(uint64_t nowMs, int consume) {
  int key = keys_.empty() ? 0 : keys_.front();
  if (consume && !keys_.empty()) keys_.pop_front();
  // Key 3 with an edit waiting reads 103, and an edit without a key reads 100. The offset stays
  // until EditText takes the edit.
  if (editWaiting_) key += 100;
  std::array<int, 6> c = Clock(nowMs);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d", key, cursor_, c[0], c[1], c[2], c[3], c[4], c[5]);
  return buf;
}

std::string Panel::EditText(int consume) {
  std::string out = std::to_string(editId_) + "\n" + editValue_ + "\n" + std::to_string(cursor_);
  // Only the waiting mark is cleared; id and value stay until the next SetEdit.
  if (consume) editWaiting_ = 0;
  return out;
}

// The rows go out as raw panel bytes, followed by the LED digits; Utf8FileText gives the readable
// form.
std::string Panel::FileText() const {
  std::string out;
  for (const auto& l : shown_) out += l + "\n";
  out += leds_ + "\n";
  return out;
}

std::string Panel::Utf8FileText() const {
  std::string out;
  for (const auto& l : shown_) out += PanelTextToUtf8(l) + "\n";
  out += PanelLedsText(leds_) + "\n";
  return out;
}

// Accepts names in either case, a few short forms and the codes themselves, so "run" and "7" both
// give 7. The result is 0 for a name it does not know.
int PanelKeyCode(std::string_view name) {
  std::string up;
  for (char c : name) up.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  for (const auto& k : KEY_NAMES)
    if (up == k.name) return k.code;
  if (up == "IMP" || up == "IMP_OUT") return 12;
  if (up == "+") return 17;
  if (up == "-") return 16;
  int n = 0;
  if (ParseInt(up, n) && ((n >= 1 && n <= 17) || n == 99)) return n;
  return 0;
}

const char* PanelKeyName(int code) {
  for (const auto& k : KEY_NAMES)
    if (k.code == code) return k.name;
  return "?";
}

std::string PanelByteToUtf8(unsigned char c) {
  // Code page 437 for 0x80..0xA4, then the panel's own glyphs.
  static const char* const CP437[] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
      "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
      "á", "í", "ó", "ú", "ñ"};
  // Each byte yields one character, with "?" for those without a glyph, so the columns of a
  // converted row stay aligned.
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  if (c >= 0x80 && c <= 0xA4) return CP437[c - 0x80];
  switch (c) {
    case 0xA5: return "°";
    case 0xA6: return "↑";
    case 0xA7: return "↓";
    case 0xA8: return "←";
    case 0xA9: return "→";
    case 0xAA: return "↵";
    case 0xE3: return "─";
    case 0xE4: return "│";
    case 0xE5: return "│";
    case 0xE6: return "┐";
    case 0xE7: return "┌";
    case 0xEA: return "─";
    case 0xEB: return "┘";
    case 0xEC: return "└";
    case 0xEF: return "◐";
    case 0xF0: return "◑";
    case 0xF1: return "☼";
    case 0xF2: return "☀";
    default: return "?";
  }
}

std::string PanelTextToUtf8(std::string_view text) {
  std::string out;
  // The loop variable is unsigned because a plain char may be negative from 0x80 up and would miss
  // the table.
  for (unsigned char c : text) out += PanelByteToUtf8(c);
  return out;
}

const char* PanelLedName(int index) {
  static const char* const NAMES[PANEL_LEDS] = {"ON", "DIP", "SRG", "ESD", "EFT", "P1",   "TRG",  "VAR", "P2",
                                                "N",  "PE",  "L",   "HV",  "BEEP", "LINE", "MF", "CM"};
  // The order is that of the characters in the LED string of item 'k'.
  return index >= 0 && index < PANEL_LEDS ? NAMES[index] : "?";
}

std::string PanelLedsText(std::string_view leds) {
  std::string out = "LEDs:";
  for (size_t i = 0; i < leds.size(); ++i) {
    const char c = leds[i];
    const char* state = c == '0' ? "off" : c == '1' ? "on" : c == '3' ? "blink" : c == '4' ? "pulse" : "?";
    out += std::string(" ") + PanelLedName(static_cast<int>(i)) + "=" + state;
  }
  return out;
}

}  // namespace nebsim
