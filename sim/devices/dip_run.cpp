// The dip module's run: the test description checked by its dip kind, the dips counted, the stop.
#include "sim/devices/dip_run.h"

#include "sim/devices/device.h"

namespace nebsim {

namespace {

constexpr size_t DIP_VALUES = 19;

int InRange(const std::vector<long>& v, size_t at, long lo, long hi, const char* what, std::string& why) {
  if (v[at] >= lo && v[at] <= hi) return 1;
  why = "dip \"V\" value " + std::to_string(at + 1) + " (" + what + ") " + std::to_string(v[at]) + " not in " +
        std::to_string(lo) + ".." + std::to_string(hi);
  return 0;
}

}  // namespace

int AcDipValuesFit(const std::vector<long>& v, std::string& why) {
  if (v.size() != DIP_VALUES) return why = "dip \"V\" without 19 values", 0;
  const bool option = v[0] == 4;
  // An "Option 3.2" interruption is at level 0 for 3100 ms, without angles or ramp.
  if (option && (v[1] != 0 || v[4] != 3100 || v[6] != 0 || v[7] != 0 || v[8] != 0 || v[14] != 0))
    return why = "dip \"V\" of \"Option 3.2\" not at level 0 for 3100 ms without angles and ramp", 0;
  if (!option && v[6] != 1) return why = "dip \"V\" value 7 not 1 outside \"Option 3.2\"", 0;
  // A second dip exists only inside one period.
  if (v[0] != 1 && v[9] != 2) return why = "dip \"V\" with a second dip outside \"< 1 Period\"", 0;
  return InRange(v, 1, 0, 110, "level", why) && InRange(v, 2, 1, 2, "output", why) &&
         InRange(v, 3, 1, 29999, "test time", why) && InRange(v, 4, 1, 29999, "duration", why) &&
         InRange(v, 5, 1, 9999, "repetition", why) && InRange(v, 7, 0, 360, "begin", why) &&
         InRange(v, 8, 0, 360, "end", why) && InRange(v, 9, 1, 2, "second dip", why) &&
         InRange(v, 10, 0, 360, "begin 2", why) && InRange(v, 11, 0, 360, "end 2", why) &&
         InRange(v, 12, 1, 2, "high-Z", why) && InRange(v, 13, 1, 2, "trigger", why) &&
         InRange(v, 14, 0, 4, "ramp", why) && (v[14] == 0 || InRange(v, 18, 1, 99, "dips per step", why));
}

int DipRunModel::Take(const std::vector<std::string>& f, uint64_t nowMs, std::string& why) {
  const std::string& l = f[0];
  if (l == "V") {
    if (running_) return why = "dip \"V\" while its dips run", 0;
    std::vector<long> v;
    for (size_t i = 1; i < f.size(); ++i) {
      long n = 0;
      if (!TextToInt(f[i], n)) return why = "dip \"V\" value not a number", 0;
      v.push_back(n);
    }
    values_ = v;
    // The AC kinds are checked here; DC dips (3) by their own rows, other kinds only by the letter's shape.
    if (v.size() == DIP_VALUES && (v[0] == 1 || v[0] == 2 || v[0] == 4)) return AcDipValuesFit(v, why);
    return 1;
  }
  if (l == "1") {
    long pause = 0;
    if (f.size() != 2 || !TextToInt(f[1], pause) || pause < 0) return why = "dip \"1\" without a pause", 0;
    if (values_.size() != DIP_VALUES) return 1;  // no description: the module has nothing to run
    running_ = 1;
    manual_ = values_[13] == 2;
    pauseTicks_ = pause;
    dipTicks_ = values_[5] * 100 - pause;  // the repetition period less the pause
    if (dipTicks_ < 0) dipTicks_ = 0;
    startMs_ = nowMs;
    return 1;
  }
  if (l == "T") {
    if (!running_ || !manual_) return why = "dip \"T\" without dips started in manual trigger", 0;
    ++done_;
    return 1;
  }
  if (l == "0") {
    Finish(nowMs);
    return 1;
  }
  return why = "dip SEND \"" + l + "\" is not a run message", 0;
}

void DipRunModel::Finish(uint64_t nowMs) {
  done_ = Dips(nowMs);
  running_ = 0;
}

long DipRunModel::Dips(uint64_t nowMs) const {
  if (!running_ || manual_) return done_;
  // Automatic: one dip at the start of each repetition period.
  const long periodMs = (pauseTicks_ + dipTicks_) * 10;
  if (periodMs <= 0) return done_;
  return done_ + static_cast<long>((nowMs - startMs_) / static_cast<uint64_t>(periodMs)) + 1;
}

std::string DipRunModel::Describe(uint64_t nowMs) const {
  return "dips running=" + std::to_string(running_) + " dips=" + std::to_string(Dips(nowMs)) +
         " kind=" + std::to_string(values_.empty() ? 0 : values_[0]) +
         " level=" + std::to_string(values_.size() > 1 ? values_[1] : 0) + " pause=" + std::to_string(pauseTicks_) +
         "\n";
}

}  // namespace nebsim
