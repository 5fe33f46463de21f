// The SHA-256 digest of a file, as the self-update checks a fetched program against the digest published
// beside it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int DIGEST_SIZE = 32;
constexpr int DIGEST_TEXT_SIZE = 2 * DIGEST_SIZE + 1;  // lower-case hexadecimal and its end

// SHA-256 of size bytes of data into out.
void DigestOfData(const void* data, size_t size, uint8_t out[DIGEST_SIZE]);
// SHA-256 of a whole file (a path of the working directory or a board path), as lower-case hexadecimal,
// into text. Returns 1, or 0 when the file cannot be read.
int DigestOfFile(const char* path, char text[DIGEST_TEXT_SIZE]);
// The digest that a digest file publishes: the first 64 hexadecimal digits of its first line (the form
// "sha256sum" writes, the file name after them ignored), in lower case. Returns 1, or 0 when the file is
// missing or does not start with 64 hexadecimal digits.
int DigestReadPublished(const char* path, char text[DIGEST_TEXT_SIZE]);
