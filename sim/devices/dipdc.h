// The dip module's DC-dip test, written from the messages a DC-dip run sends: the test description it takes
// (checked field by field), the dips it makes once started (auto: one per repetition until the test time;
// manual: one per trigger), the ramped dip duration, and the power-fail switch state it reports while the
// output is the PFS one. The dip module (dip.cpp) hands it the messages of a DC test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nebsim {

class DcDipTest {
 public:
  // A 'V' message whose first value is the DC-dip code; 0 with the reason when a value is out of its shape.
  int Take(const std::vector<std::string>& fields, std::string& why);
  // The '1' start with its ticks until the first dip, a 'T' trigger, the '0' stop.
  int Start(long ticks, uint64_t nowMs, std::string& why);
  int Trigger(uint64_t nowMs, std::string& why);
  void Stop(uint64_t nowMs);
  // The sixth RECEI value: 2 during a dip, 1 between dips while a PFS test runs, 0 otherwise.
  int SwitchState(uint64_t nowMs) const;
  // Dips begun by now.
  int Dips(uint64_t nowMs) const;
  std::string Describe(uint64_t nowMs) const;
  bool Taken() const { return taken_; }

 private:
  int32_t DurationOfDip(int n) const;
  // Start of dip n (0-based) in ms, or -1 when there is none.
  int64_t DipStart(int n) const;
  bool taken_ = false, running_ = false;
  int32_t level_ = 0, output_ = 1, testTime_ = 0, duration_ = 0, repetition_ = 1, trigger_ = 1, ramp_ = 0;
  int32_t rampStart_ = 0, rampStop_ = 0, rampStep_ = 0, rampCount_ = 1;
  uint64_t startMs_ = 0, stopMs_ = 0;
  int64_t firstDipMs_ = 0;
  std::vector<uint64_t> triggers_;  // manual dips: the times of the triggers
};

}  // namespace nebsim
