// The voltage variation the basis module plays after its "v" message: the plan the message carries, checked
// against the shape and ranges of the message, and the course of the cycles in time (the phase and the count
// of finished cycles that the basis status reports, and the voltage the variac gives the EUT at each moment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nebsim {

struct VariationPlan {
  int nominal = 0, level = 0, mode = 0, tn = 0, td = 0, ts = 0, ti = 0, cycles = 0, variac = 0;
};

// What the basis module reports and gives while a variation plays.
struct VariationNow {
  int phase = 0;   // 1, 2 before the cycles, 3 at the nominal, 4 down, 5 at the level, 6 back up, 0 done
  int done = 0;    // cycles finished
  int volts = 0;   // the variac's output
  int moving = 0;  // the variac is moving (a transition)
};

class Variation {
 public:
  // The fields of a SEND "v" (the letter first): 1 when they are the plan of a variation, else 0 and why.
  static int Parse(const std::vector<std::string>& fields, VariationPlan& plan, std::string& why);
  // Starts the plan at nowMs; hertz counts the periods (the variac input's), startVolts is where the variac
  // stands, moveMs how long it takes to reach the nominal before the first cycle.
  void Start(const VariationPlan& plan, int hertz, int startVolts, int moveMs, uint64_t nowMs);
  // SEND "0": the variation stops where it is.
  void Stop() { state_ = IDLE; }
  // From now on the module reports an error phase (until the stop).
  void Fail(int phase) {
    if (state_ != IDLE) state_ = FAILED, errorPhase_ = phase;
  }
  int Active() const { return state_ != IDLE; }
  int Variac() const { return plan_.variac; }
  VariationNow At(uint64_t nowMs) const;
  // Its line for sim/state.txt ("variation phase=... cycles=... voltage=...").
  std::string Describe(uint64_t nowMs) const;

 private:
  enum State { IDLE, PLAYING, FAILED } state_ = IDLE;
  VariationPlan plan_;
  uint64_t startMs_ = 0;
  int startVolts_ = 0, prepareMs_ = 0;
  int tnMs_ = 0, tdMs_ = 0, tsMs_ = 0, tiMs_ = 0;
  int errorPhase_ = 0;
};

}  // namespace nebsim
