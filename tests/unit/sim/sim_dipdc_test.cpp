// The simulated dip module's DC test: the descriptions it takes and refuses, its dips in time (after the
// start's pause, one per repetition until the test time, or one per trigger), the ramped duration and the
// power-fail switch state of a PFS test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices/dip_run.h"

namespace {

using nebsim::DcDipValuesFit;
using nebsim::DipRunModel;

// A DC description: mode 3, level 70, output 1, 6 s, 200 ms, every 2 s, the fixed values, High-Z off, auto.
std::vector<long> Dc() { return {3, 70, 1, 6, 200, 2, 1, 0, 0, 1, 0, 0, 2, 1, 0, 0, 0, 0, 0}; }

std::vector<std::string> Letters(const std::vector<long>& v) {
  std::vector<std::string> f{"V"};
  for (long n : v) f.push_back(std::to_string(n));
  return f;
}

TEST(SimDipDC, DescriptionsTakenAndRefused) {
  struct Case { const char* note; int at; long value; int fits; };
  const Case cases[] = {
      {"as built", 0, 3, 1},
      {"level above 120 %", 1, 121, 0},
      {"a fixed value changed", 7, 1, 0},
      {"a level on the PFS output", 2, 2, 0},
      {"a level ramp", 14, 1, 0},
      {"ramp values without a ramp", 16, 400, 0},
      {"repetition 0", 5, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<long> v = Dc();
    v[c.at] = c.value;
    std::string why;
    EXPECT_EQ(DcDipValuesFit(v, why), c.fits) << c.note << ": " << why;
    if (!c.fits) {
      EXPECT_FALSE(why.empty()) << c.note;
    }
  }
  std::vector<long> ramp = Dc();
  ramp[14] = 2;
  std::string why;
  EXPECT_EQ(DcDipValuesFit(ramp, why), 0) << "a duration ramp without its values";
  ramp[15] = 200, ramp[16] = 600, ramp[17] = 200, ramp[18] = 1;
  EXPECT_EQ(DcDipValuesFit(ramp, why), 1) << why;
}

TEST(SimDipDC, DipsInTimeWithTheRampAndTheSwitch) {
  std::vector<long> v = Dc();
  v[1] = 0, v[2] = 2;  // PFS
  v[14] = 2, v[15] = 200, v[16] = 600, v[17] = 200, v[18] = 1;
  DipRunModel m;
  std::string why;
  ASSERT_EQ(m.Take(Letters(v), 0, why), 1) << why;
  ASSERT_EQ(m.Take({"1", "180"}, 1000, why), 1) << why;
  struct At { uint64_t ms; long dips; int switchState; };
  const At times[] = {{1000, 0, 1}, {2799, 0, 1}, {2800, 1, 2}, {2999, 1, 2}, {3000, 1, 1}, {4800, 2, 2},
                      {5199, 2, 2}, {5200, 2, 1}, {6800, 3, 2}, {9000, 3, 1}};
  for (const At& t : times) {
    EXPECT_EQ(m.Dips(t.ms), t.dips) << t.ms;
    EXPECT_EQ(m.SwitchState(t.ms), t.switchState) << t.ms;
  }
  EXPECT_NE(m.Describe(9000).find("dips=3 kind=3 level=0 pause=180 output=2 duration=600"), std::string::npos)
      << m.Describe(9000);
  ASSERT_EQ(m.Take({"0"}, 9500, why), 1);
  EXPECT_EQ(m.Dips(20000), 3);
  EXPECT_EQ(m.SwitchState(20000), 0);

  // Manual: one dip per trigger, none without.
  v = Dc();
  v[13] = 2;
  DipRunModel manual;
  ASSERT_EQ(manual.Take(Letters(v), 0, why), 1) << why;
  ASSERT_EQ(manual.Take({"1", "180"}, 0, why), 1);
  EXPECT_EQ(manual.Dips(60000), 0);
  ASSERT_EQ(manual.Take({"T"}, 61000, why), 1);
  EXPECT_EQ(manual.Dips(61000), 1);
}

}  // namespace
