// The self test's verdicts: the surge generator's internal resistance of one coupling path, and the texts
// of the EFT run's error classes.
#include <gtest/gtest.h>

#include <string>

#include "execution/selftest.h"

namespace {

struct SurgeCase {
  int32_t v1, v2, i1, i2;
  int status;
};

TEST(SelfTestVerdicts, SurgeInternalResistanceOfBothPolaritiesBetweenTheLimits) {
  const SurgeCase cases[] = {
      {4000, -4000, 2000, -2000, SELF_TEST_PASSED},  // 2.0 both ways; the sign of a negative pulse is no matter
      {4000, 4000, 1500, 2000, SELF_TEST_FAILED},    // 2.67
      {4000, 4000, 2000, 1500, SELF_TEST_FAILED},    // the negative one alone out of range
      {3600, 4400, 2000, 2000, SELF_TEST_PASSED},    // 1.8 and 2.2: both limits belong to the range
      {3598, 4000, 2000, 2000, SELF_TEST_FAILED},    // 1.799
      {4000, 4000, 0, 2000, SELF_TEST_FAILED},       // no current: no quotient, whatever the voltage
      {0, 0, 0, 0, SELF_TEST_FAILED},                // no surge module: every peak 0
  };
  for (const SurgeCase& c : cases) {
    char text[160];
    EXPECT_EQ(TestFctsProcessSurge_processResults(c.v1, c.v2, c.i1, c.i2, text, sizeof text), c.status)
        << c.v1 << "/" << c.i1 << " " << c.v2 << "/" << c.i2;
  }
  char text[160];
  TestFctsProcessSurge_processResults(4000, -4000, 2000, -2000, text, sizeof text);
  EXPECT_STREQ(text, "V=4000 I=2000 Ri=2.000000 <br> V=-4000 I=-2000 Ri=2.000000\n");
  TestFctsProcessSurge_processResults(0, 0, 0, 0, text, sizeof text);
  EXPECT_STREQ(text, "V=0 I=0 Ri=0.000000 <br> V=0 I=0 Ri=0.000000\n");
}

TEST(SelfTestVerdicts, EftErrorClassesByTheirText) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Passed"}, {0x100, "No high-voltage"}, {0x1800, "No burst detection!"}, {0x1500, "Bad parameters"},
      {0x600, "Unknown error"}, {SELF_TEST_EFT_NOT_RUN, "Unknown error"}, {0x18FF, "Unknown error"}};
  for (const auto& [error, text] : cases) EXPECT_STREQ(TestFctsEftErrorText(error), text) << std::hex << error;
}

}  // namespace
