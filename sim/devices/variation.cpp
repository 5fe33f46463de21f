// The voltage variation of the basis module: the plan of its "v" message and the cycles played from it. Before
// the cycles the module reports phase 1 for a moment, then phase 2 while the variac moves to the nominal; each
// cycle is tn seconds at the nominal (phase 3), td periods gliding down to the level (4, none in "Abrupt",
// where the supply jumps), ts periods at the level (5) and ti periods back up (6); after the last cycle phase 0.
#include "sim/devices/variation.h"

#include "sim/devices/device.h"

namespace nebsim {
namespace {

constexpr int NOT_STARTED_MS = 100;
constexpr int ABRUPT_PREPARE_MS = 100;

int Between(long from, long to, long done, long span) { return static_cast<int>(span > 0 ? from + (to - from) * done / span : to); }

}  // namespace

int Variation::Parse(const std::vector<std::string>& f, VariationPlan& p, std::string& why) {
  if (f.size() != 11) return why = "basis SEND \"v\" with " + std::to_string(f.size()) + " lines, 11 expected", 0;
  long v[10] = {};
  for (size_t i = 1; i < f.size(); ++i)
    if (!TextToInt(f[i], v[i - 1])) return why = "basis SEND \"v\": values not numbers", 0;
  p = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]),
       static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7]),
       static_cast<int>(v[8])};
  struct Range { const char* name; long value, min, max; };
  const bool abrupt = p.mode == 1;
  const Range ranges[] = {
      {"nominal", p.nominal, 0, 440},  {"level", p.level, 0, 110},   {"mode", p.mode, 1, 2},
      {"tn", p.tn, 1, 99},             {"td", p.td, abrupt ? 0 : 25, abrupt ? 0 : 999},
      {"ts", p.ts, 1, 999},            {"ti", p.ti, 25, 999},        {"cycles", p.cycles, 1, 9999},
      {"variac", p.variac, 1, 2},      {"long value", v[9], 0, 0},
  };
  for (const Range& r : ranges)
    if (r.value < r.min || r.value > r.max)
      return why = std::string("basis SEND \"v\": ") + r.name + " " + std::to_string(r.value) + " outside " +
                   std::to_string(r.min) + ".." + std::to_string(r.max),
             0;
  return 1;
}

void Variation::Start(const VariationPlan& plan, int hertz, int startVolts, int moveMs, uint64_t nowMs) {
  plan_ = plan;
  if (hertz <= 0 || hertz > 1000) hertz = 50;
  startMs_ = nowMs;
  startVolts_ = startVolts;
  prepareMs_ = NOT_STARTED_MS + (plan.mode == 1 ? ABRUPT_PREPARE_MS : (moveMs > 0 ? moveMs : 1));
  tnMs_ = plan.tn * 1000;
  tdMs_ = plan.td * 1000 / hertz;
  tsMs_ = plan.ts * 1000 / hertz;
  tiMs_ = plan.ti * 1000 / hertz;
  state_ = PLAYING;
}

VariationNow Variation::At(uint64_t nowMs) const {
  VariationNow n;
  const long levelVolts = static_cast<long>(plan_.nominal) * plan_.level / 100;
  if (state_ == IDLE) return n;
  const long t = static_cast<long>(nowMs - startMs_);
  if (state_ == FAILED) {
    n.phase = errorPhase_;
    n.volts = plan_.nominal;
    return n;
  }
  if (t < NOT_STARTED_MS) {
    n.phase = 1;
    n.volts = startVolts_;
    return n;
  }
  if (t < prepareMs_) {
    n.phase = 2;
    n.moving = plan_.mode != 1;
    n.volts = Between(startVolts_, plan_.nominal, t - NOT_STARTED_MS, prepareMs_ - NOT_STARTED_MS);
    return n;
  }
  const long cycle = static_cast<long>(tnMs_) + tdMs_ + tsMs_ + tiMs_;
  const long played = t - prepareMs_;
  const long k = cycle > 0 ? played / cycle : plan_.cycles;
  if (k >= plan_.cycles) {
    n.done = plan_.cycles;
    n.volts = plan_.nominal;
    return n;
  }
  n.done = static_cast<int>(k);
  long in = played - k * cycle;
  if (in < tnMs_) return n.phase = 3, n.volts = plan_.nominal, n;
  in -= tnMs_;
  if (in < tdMs_) return n.phase = 4, n.moving = 1, n.volts = Between(plan_.nominal, levelVolts, in, tdMs_), n;
  in -= tdMs_;
  if (in < tsMs_) return n.phase = 5, n.volts = static_cast<int>(levelVolts), n;
  in -= tsMs_;
  n.phase = 6;
  n.moving = 1;
  n.volts = Between(levelVolts, plan_.nominal, in, tiMs_);
  return n;
}

std::string Variation::Describe(uint64_t nowMs) const {
  const VariationNow n = At(nowMs);
  return "variation " + std::string(state_ == IDLE ? "idle" : state_ == FAILED ? "failed" : "playing") +
         " phase=" + std::to_string(n.phase) + " cycles=" + std::to_string(n.done) + "/" +
         std::to_string(plan_.cycles) + " voltage=" + std::to_string(n.volts) + "\n";
}

}  // namespace nebsim
