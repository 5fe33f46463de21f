// Bounded text formatting shared by every module.
#include "core/format.h"

#include <cstdio>
#include <cstring>

int FormatV(char* dst, size_t size, const char* fmt, va_list ap) {
  if (size == 0) return 0;
  int n = vsnprintf(dst, size, fmt, ap);
  if (n < 0) {
    dst[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the whole text needed: 20 characters into a size of 8 give 20,
  // reported as the 7 stored.
  if (static_cast<size_t>(n) >= size) n = static_cast<int>(size - 1);
  return n;
}

int Format(char* dst, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = FormatV(dst, size, fmt, ap);
  va_end(ap);
  return n;
}

size_t CopyText(char* dst, size_t size, const char* src) {
  if (size == 0) return 0;
  // A null src counts as empty text.
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}

size_t AppendText(char* dst, size_t size, const char* src) {
  if (size == 0) return 0;
  // A dst with no end within size - 1 bytes counts as full: only the terminator is written, in its
  // last byte.
  size_t used = strnlen(dst, size - 1);
  return used + CopyText(dst + used, size - used, src);
}
