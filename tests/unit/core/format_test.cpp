/*
 * Checks that a six-byte buffer keeps five characters plus terminator, and returned lengths count
 * stored text.
 */
#include "core/format.h"

#include <gtest/gtest.h>

TEST(Format, CutsAtTheBufferEnd) {
  char small[6];
  EXPECT_EQ(Format(small, sizeof small, "%s-%d", "abcdef", 7), 5);
  EXPECT_STREQ(small, "abcde");
  EXPECT_EQ(CopyText(small, "xy"), 2u);
  EXPECT_EQ(AppendText(small, sizeof small, "1234567"), 5u);
  EXPECT_STREQ(small, "xy123");
}
