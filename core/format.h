// Bounded writes into fixed-size texts: the one formatting helper every module uses, so a text that
// does not fit is cut at its buffer's end instead of running past it.
#pragma once

#include <cstdarg>
#include <cstddef>

// printf into dst of size bytes, always NUL-terminated; returns the number of characters written
// (less than the full length when the text was cut).
int Format(char* dst, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int FormatV(char* dst, size_t size, const char* fmt, va_list ap);

// Copies src into dst of size bytes, cut to fit, always NUL-terminated; returns the length written.
size_t CopyText(char* dst, size_t size, const char* src);

// Appends src to the NUL-terminated text in dst of size bytes, cut to fit; returns the new length.
size_t AppendText(char* dst, size_t size, const char* src);

template <size_t N>
inline size_t CopyText(char (&dst)[N], const char* src) { return CopyText(dst, N, src); }
