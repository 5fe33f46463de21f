// The dip module's run as the simulator plays it: the test description ("V") taken and checked against the
// message of its dip kind, the start ("1" with the pause between two dips), the dips the module performs
// (one per repetition period, or one per manual trigger "T"), and the stop ("0"). The dip module of
// dip.cpp holds one and hands it each run letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nebsim {

class DipRunModel {
 public:
  // One run letter's payload lines (letter first) at nowMs; 0 with why for a message the run does not take.
  int Take(const std::vector<std::string>& f, uint64_t nowMs, std::string& why);
  // Dips performed so far in this run (counted up to nowMs while the dips run).
  long Dips(uint64_t nowMs) const;
  // "dips running=0 dips=N kind=K level=L pause=P" for state.txt; a DC test adds " output=O duration=D"
  // (D the duration of the last dip, ramped).
  std::string Describe(uint64_t nowMs) const;
  // The power-fail switch's state while a DC test on the PFS output runs: 2 during a dip, 1 between dips;
  // 0 otherwise.
  int SwitchState(uint64_t nowMs) const;

 private:
  void Finish(uint64_t nowMs);
  bool Dc() const;
  // A DC test's dips: the first after the pause of "1", then one per repetition until the test time;
  // manual ones at their triggers. Start of dip n (from 0) in ms, -1 when there is none.
  int64_t DcDipStart(long n) const;
  long DcDuration(long n) const;

  std::vector<long> values_;  // the last test description
  int running_ = 0;
  int manual_ = 0;
  long pauseTicks_ = 0;
  long dipTicks_ = 0;
  uint64_t startMs_ = 0;
  long done_ = 0;  // dips of the runs before, and the manual ones
  std::vector<uint64_t> triggers_;  // a DC test's manual dips
  uint64_t stopMs_ = 0;
};

// 1 when the 19 values of an AC dip description ("< 1 Period", "> 1 Period", "Option 3.2") are what the
// module takes; else 0 with why.
int AcDipValuesFit(const std::vector<long>& v, std::string& why);
// The same for a DC dip description (dip kind 3): the fixed values, no level on the PFS output, ramp values
// only with a duration ramp.
int DcDipValuesFit(const std::vector<long>& v, std::string& why);

}  // namespace nebsim
