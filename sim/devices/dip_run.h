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
  // "dips running=0 dips=N kind=K level=L pause=P" for state.txt.
  std::string Describe(uint64_t nowMs) const;

 private:
  void Finish(uint64_t nowMs);

  std::vector<long> values_;  // the last test description
  int running_ = 0;
  int manual_ = 0;
  long pauseTicks_ = 0;
  long dipTicks_ = 0;
  uint64_t startMs_ = 0;
  long done_ = 0;  // dips of the runs before, and the manual ones
};

// 1 when the 19 values of an AC dip description ("< 1 Period", "> 1 Period", "Option 3.2") are what the
// module takes; else 0 with why.
int AcDipValuesFit(const std::vector<long>& v, std::string& why);

}  // namespace nebsim
