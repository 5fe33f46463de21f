// SHA-256 (FIPS 180-4) over files, for the check of a fetched controller program.
#include "core/digest.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// One message's hash in progress. Between calls used stays below 64 and block holds that many
// bytes not yet compressed, while bits counts everything added. Finish pads the message into this
// same state, so each digest needs a fresh object.
struct Sha256 {
  uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block[64] = {};
  size_t used = 0;
  uint64_t bits = 0;
};

uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds the full 64-byte block into state; Add calls it only once used has reached 64.
void Compress(Sha256* h) {
  uint32_t w[64];
  // Words are assembled high byte first by shifts, so the result does not depend on the host's
  // byte order. The casts come first because a byte of 0x80 or more, promoted to int, would not
  // fit after a shift by 24.
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(h->block[4 * i]) << 24 | static_cast<uint32_t>(h->block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(h->block[4 * i + 2]) << 8 | h->block[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h->state[0], b = h->state[1], c = h->state[2], d = h->state[3];
  uint32_t e = h->state[4], f = h->state[5], g = h->state[6], k = h->state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = k + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable takes its neighbour's old value, so e must be formed from d
    // before d is overwritten.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h->state[0] += a;
  h->state[1] += b;
  h->state[2] += c;
  h->state[3] += d;
  h->state[4] += e;
  h->state[5] += f;
  h->state[6] += g;
  h->state[7] += k;
}

// Takes input in pieces of any size. With used at 60 and 10 bytes to add, 4 fill the block,
// Compress runs, and the remaining 6 start the next one.
void Add(Sha256* h, const uint8_t* data, size_t size) {
  h->bits += static_cast<uint64_t>(size) * 8;
  while (size > 0) {
    size_t take = sizeof h->block - h->used;
    if (take > size) take = size;
    memcpy(h->block + h->used, data, take);
    h->used += take;
    data += take;
    size -= take;
    if (h->used == sizeof h->block) {
      Compress(h);
      h->used = 0;
    }
  }
}

void Finish(Sha256* h, uint8_t out[DIGEST_SIZE]) {
  // Saved before padding, because Add counts the padding bytes too.
  uint64_t bits = h->bits;
  const uint8_t one = 0x80;
  Add(h, &one, 1);
  // Zeros run until 8 bytes are left in a block. After a 3-byte message the marker makes used 4
  // and 52 zeros follow; after 60 bytes, 3 zeros complete that block and 56 more go into another.
  const uint8_t zero = 0;
  while (h->used != 56) Add(h, &zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // These 8 bytes bring used from 56 to 64, which triggers the last Compress; state is final only
  // after this call.
  Add(h, length, 8);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h->state[i] >> (24 - 8 * j));
}

void ToText(const uint8_t digest[DIGEST_SIZE], char text[DIGEST_TEXT_SIZE]) {
  static const char HEX[] = "0123456789abcdef";
  for (int i = 0; i < DIGEST_SIZE; ++i) {
    text[2 * i] = HEX[digest[i] >> 4];
    text[2 * i + 1] = HEX[digest[i] & 0x0F];
  }
  text[2 * DIGEST_SIZE] = '\0';
}

}  // namespace

void DigestOfData(const void* data, size_t size, uint8_t out[DIGEST_SIZE]) {
  Sha256 h;
  Add(&h, static_cast<const uint8_t*>(data), size);
  Finish(&h, out);
}

int DigestOfFile(const char* path, char text[DIGEST_TEXT_SIZE]) {
  // Emptied first, so that every failure return leaves an empty string.
  text[0] = '\0';
  FILE* f = PlatformOpenFile(path, "rbe");
  if (f == nullptr) return 0;
  Sha256 h;
  uint8_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) Add(&h, buffer, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it must be asked before fclose. A partly read file yields no digest.
  int ok = ferror(f) == 0;
  fclose(f);
  if (!ok) return 0;
  uint8_t digest[DIGEST_SIZE];
  Finish(&h, digest);
  ToText(digest, text);
  return 1;
}

int DigestReadPublished(const char* path, char text[DIGEST_TEXT_SIZE]) {
  text[0] = '\0';
  FILE* f = PlatformOpenFile(path, "re");
  if (f == nullptr) return 0;
  char line[DIGEST_TEXT_SIZE + 1] = "";
  // One byte more than the digest is requested, to see what follows it; a file of exactly 64
  // digits is accepted too.
  size_t n = fread(line, 1, 2 * DIGEST_SIZE + 1, f);
  fclose(f);
  if (n < 2 * DIGEST_SIZE) return 0;
  for (int i = 0; i < 2 * DIGEST_SIZE; ++i) {
    // The character functions are undefined for negative values, which a plain char may hold.
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (!isxdigit(c)) return 0;
    text[i] = static_cast<char>(tolower(c));
  }
  // A 65th digit would make it some other digest.
  if (n > 2 * DIGEST_SIZE && isxdigit(static_cast<unsigned char>(line[2 * DIGEST_SIZE]))) {
    text[0] = '\0';
    return 0;
  }
  text[2 * DIGEST_SIZE] = '\0';
  return 1;
}
