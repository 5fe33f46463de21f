// SHA-256 against the standard's vectors, a file's digest, and the published digest as a digest file
// gives it.
#include <gtest/gtest.h>

#include <string>

#include "core/digest.h"
#include "tests/unit/core_root.h"

namespace {

class Digest : public CoreRoot {};

// The lengths exercise the padding of SHA-256's 64-byte blocks. 56 bytes leave no room for the
// length field, so the padding needs a second block; a million bytes fill 15625 blocks exactly, so
// the padding takes a block of its own.
TEST_F(Digest, FilesGiveTheStandardDigests) {
  struct Case {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    WriteText("program", c.data);
    char text[DIGEST_TEXT_SIZE];
    ASSERT_EQ(DigestOfFile("program", text), 1);
    EXPECT_STREQ(text, c.digest) << c.data.size() << " bytes";
  }
  char text[DIGEST_TEXT_SIZE];
  // A missing file is a failure, unlike an empty one, which has a digest.
  EXPECT_EQ(DigestOfFile("missing", text), 0);
}

// Capital digits come back in lower case, the form DigestOfFile writes, so the two texts can be
// compared directly. The digits may be followed by a file name, a line end or nothing, but 63
// digits, or a 65th directly after them, are refused.
TEST_F(Digest, APublishedDigestIsSixtyFourHexDigitsFirst) {
  const std::string hex = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  const char* lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string notHex = hex;
  notHex[0] = 'z';
  struct Case {
    std::string content;
    const char* published;  // null: refused
  } cases[] = {
      {hex + "  nebm7200\n", lower},
      {hex + "\n", lower},
      {hex, lower},
      {hex.substr(0, 63) + "\n", nullptr},
      {hex + "0\n", nullptr},
      {notHex + "\n", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    WriteText("nebm7200.sha256", c.content);
    char text[DIGEST_TEXT_SIZE];
    EXPECT_EQ(DigestReadPublished("nebm7200.sha256", text), c.published ? 1 : 0) << c.content;
    if (c.published) {
      EXPECT_STREQ(text, c.published);
    }
  }
  char text[DIGEST_TEXT_SIZE];
  EXPECT_EQ(DigestReadPublished("missing.sha256", text), 0);
}

}  // namespace
