// The dip module's DC-dip test: the 19 values of its description, its dips in time, the ramped duration and
// the power-fail switch state.
#include "sim/devices/dipdc.h"

#include <cstdlib>

namespace nebsim {
namespace {

// Checks a DC dip description and works out from it, for a given time, how many dips have begun,
// how long each lasts and what the switch shows. Take must succeed before Start, and Trigger needs
// a running manual test. Nothing advances by itself: Dips, SwitchState and Describe recompute
// their results from the start, stop and trigger times. Dip numbers count from 0.
struct Range {
  const char* what;
  long min, max;
};
// The 19 values of a DC test, in order; the fixed ones have min equal to max.
constexpr Range DC_VALUES[19] = {
    {"dip mode", 3, 3},       {"level", 0, 120},        {"output", 1, 2},         {"test time", 1, 29999},
    {"duration", 1, 29999},   {"repetition", 1, 9999},  {"value 7", 1, 1},        {"value 8", 0, 0},
    {"value 9", 0, 0},        {"value 10", 1, 1},       {"value 11", 0, 0},       {"value 12", 0, 0},
    {"High-Z", 1, 2},         {"trigger", 1, 2},        {"ramp code", 0, 2},      {"ramp start", 0, 29999},
    {"ramp stop", 0, 29999},  {"ramp step", 0, 29999},  {"ramp count", 0, 99},
};

bool Number(const std::string& s, long& n) {
  // Without this test strtol would stop at once on the terminator and an empty line would pass as
  // 0.
  if (s.empty()) return false;
  char* end = nullptr;
  n = std::strtol(s.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

}  // namespace

int DcDipTest::Take(const std::vector<std::string>& f, std::string& why) {
  // f[0] is the letter "V".
  if (f.size() != 20) return why = "dip DC \"V\" with " + std::to_string(f.size() - 1) + " values, not 19", 0;
  // Values are collected here and copied to the members only after the last check, so a refused
  // description leaves the earlier one in force.
  long v[19];
  for (int i = 0; i < 19; ++i) {
    if (!Number(f[i + 1], v[i]) || v[i] < DC_VALUES[i].min || v[i] > DC_VALUES[i].max)
      return why = std::string("dip DC \"V\": ") + DC_VALUES[i].what + " \"" + f[i + 1] + "\" out of its range", 0;
  }
  if (v[14] == 1) return why = "dip DC \"V\": a level ramp in a DC test", 0;
  if (v[14] == 2 && (v[15] < 1 || v[16] < 1 || v[17] < 1 || v[18] < 1))
    return why = "dip DC \"V\": a duration ramp without its values", 0;
  // The table has already ruled out negative values, so the OR is zero only when all four are
  // zero.
  if (v[14] == 0 && (v[15] | v[16] | v[17] | v[18]) != 0) return why = "dip DC \"V\": ramp values without a ramp", 0;
  if (v[2] == 2 && v[1] != 0) return why = "dip DC \"V\": a level on the PFS output", 0;
  level_ = static_cast<int32_t>(v[1]);
  output_ = static_cast<int32_t>(v[2]);
  testTime_ = static_cast<int32_t>(v[3]);
  duration_ = static_cast<int32_t>(v[4]);
  repetition_ = static_cast<int32_t>(v[5]);
  trigger_ = static_cast<int32_t>(v[13]);
  ramp_ = static_cast<int32_t>(v[14]);
  rampStart_ = static_cast<int32_t>(v[15]);
  rampStop_ = static_cast<int32_t>(v[16]);
  rampStep_ = static_cast<int32_t>(v[17]);
  // DurationOfDip divides by this count, so 0, which a test without a ramp sends, is stored as 1.
  rampCount_ = v[18] > 0 ? static_cast<int32_t>(v[18]) : 1;
  taken_ = true;
  return 1;
}

int DcDipTest::Start(long ticks, uint64_t nowMs, std::string& why) {
  if (!taken_) return why = "dip DC start \"1\" before its \"V\"", 0;
  if (ticks < 0) return why = "dip DC start \"1\" with a negative delay", 0;
  running_ = true;
  startMs_ = nowMs;
  stopMs_ = 0;
  // A tick is 10 ms: a delay of 100 ticks at 5000 puts the first dip at 6000.
  firstDipMs_ = static_cast<int64_t>(nowMs) + ticks * 10;
  triggers_.clear();
  return 1;
}

int DcDipTest::Trigger(uint64_t nowMs, std::string& why) {
  if (!running_ || trigger_ != 2) return why = "dip DC trigger \"T\" outside a manual test", 0;
  triggers_.push_back(nowMs);
  return 1;
}

void DcDipTest::Stop(uint64_t nowMs) {
  // A second stop keeps the first stop time, so the dip count stays fixed once the test has ended.
  if (running_) stopMs_ = nowMs;
  running_ = false;
}

// The duration moves one step after every rampCount_ dips and is held at the stop value. From 100
// to 200 with step 40 and count 2, dips 0 and 1 last 100, 2 and 3 last 140, 4 and 5 last 180, and
// later ones 200 instead of 220.
int32_t DcDipTest::DurationOfDip(int n) const {
  if (ramp_ != 2) return duration_;
  const int32_t steps = n / rampCount_;
  const bool rising = rampStart_ < rampStop_;
  int32_t d = rising ? rampStart_ + steps * rampStep_ : rampStart_ - steps * rampStep_;
  if ((rising && d > rampStop_) || (!rising && d < rampStop_)) d = rampStop_;
  return d;
}

// Returns -1 when there is no such dip. The test time runs from the start, not from the first dip:
// started at 5000 with the first dip at 6000, repetition 5 and test time 10, dips fall at 6000 and
// 11000, and 16000 is past the limit of 15000.
int64_t DcDipTest::DipStart(int n) const {
  if (trigger_ == 2) return n < static_cast<int>(triggers_.size()) ? static_cast<int64_t>(triggers_[n]) : -1;
  const int64_t at = firstDipMs_ + static_cast<int64_t>(n) * repetition_ * 1000;
  return at < static_cast<int64_t>(startMs_) + static_cast<int64_t>(testTime_) * 1000 ? at : -1;
}

int DcDipTest::Dips(uint64_t nowMs) const {
  if (startMs_ == 0 && !running_) return 0;
  const uint64_t until = running_ ? nowMs : stopMs_;
  int n = 0;
  // The loop header does all the work. A dip counts from the moment it begins, and -1 ends the
  // walk before the cast to unsigned could turn it into a huge time.
  for (int64_t at = DipStart(0); at >= 0 && static_cast<uint64_t>(at) <= until; at = DipStart(++n)) {
  }
  return n;
}

int DcDipTest::SwitchState(uint64_t nowMs) const {
  if (!running_ || output_ != 2) return 0;
  const int n = Dips(nowMs);
  // The test of n keeps DipStart from being asked for dip -1. A dip begun at 6000 with duration
  // 500 gives 2 up to 6499 and 1 from 6500 on.
  if (n > 0 && nowMs < static_cast<uint64_t>(DipStart(n - 1)) + static_cast<uint64_t>(DurationOfDip(n - 1))) return 2;
  return 1;
}

std::string DcDipTest::Describe(uint64_t nowMs) const {
  if (!taken_) return {};
  const int n = Dips(nowMs);
  return "dipdc " + std::string(running_ ? "running" : "stopped") + " dips=" + std::to_string(n) +
         " level=" + std::to_string(level_) + " output=" + std::to_string(output_) +
         " duration=" + std::to_string(n > 0 ? DurationOfDip(n - 1) : DurationOfDip(0)) + "\n";
}

}  // namespace nebsim
