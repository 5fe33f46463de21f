// Number scanning for module replies. Reads numbers the way the C scanf conversions " %d", " %X"
// and " %u" do (leading white space skipped, optional sign or "0x"), but an out-of-range number
// saturates instead of being undefined. Each function advances the view past what it read and
// returns 1, or returns 0 with the view and the output untouched when no number is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline bool ScanIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline void ScanSkipSpace(std::string_view& s) {
  while (!s.empty() && ScanIsSpace(s.front())) s.remove_prefix(1);
}

inline int ScanDigit(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Reads an optionally signed number in base 10 or 16 as a saturated magnitude and its sign.
inline int ScanNumber(std::string_view& s, int base, bool allowMinus, bool* negative, uint64_t* magnitude) {
  std::string_view t = s;
  ScanSkipSpace(t);
  *negative = false;
  if (!t.empty() && (t.front() == '+' || (allowMinus && t.front() == '-'))) {
    *negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (base == 16 && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') && ScanDigit(t[2], 16) >= 0)
    t.remove_prefix(2);
  if (t.empty() || ScanDigit(t.front(), base) < 0) return 0;
  uint64_t v = 0;
  while (!t.empty() && ScanDigit(t.front(), base) >= 0) {
    if (v < (1ull << 40)) v = v * static_cast<unsigned>(base) + static_cast<unsigned>(ScanDigit(t.front(), base));
    t.remove_prefix(1);
  }
  *magnitude = v;
  s = t;
  return 1;
}

inline int ScanInt(std::string_view& s, int32_t* out) {
  bool negative = false;
  uint64_t m = 0;
  if (!ScanNumber(s, 10, true, &negative, &m)) return 0;
  if (negative)
    *out = m > 2147483648ull ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(m));
  else
    *out = m > 2147483647ull ? INT32_MAX : static_cast<int32_t>(m);
  return 1;
}

inline int ScanUnsignedBase(std::string_view& s, int base, uint32_t* out) {
  bool negative = false;
  uint64_t m = 0;
  if (!ScanNumber(s, base, false, &negative, &m)) return 0;
  *out = m > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(m);
  return 1;
}

inline int ScanHex(std::string_view& s, uint32_t* out) { return ScanUnsignedBase(s, 16, out); }
inline int ScanUnsigned(std::string_view& s, uint32_t* out) { return ScanUnsignedBase(s, 10, out); }

// Reads a run of characters that are none of the stop characters (at least one), as "%[^...]".
inline int ScanTextUntil(std::string_view& s, std::string_view stops, std::string_view* out) {
  size_t n = s.find_first_of(stops);
  if (n == std::string_view::npos) n = s.size();
  if (n == 0) return 0;
  *out = s.substr(0, n);
  s.remove_prefix(n);
  return 1;
}

// Copies a scanned text into a fixed-size field, cut to fit, always terminated.
inline void ScanCopy(char* dst, size_t size, std::string_view v) {
  if (size == 0) return;
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = v[i];
  dst[n] = '\0';
}
