// Benchmark of an EFT run on a whole simulated unit: the period of the run's full cycle (the EFT module's
// status is asked once per full cycle; its requests in the simulator's bus log give the period) against the
// 0.2 s it is meant to take, and the round trip of "ST?" on the remote line during the run against the same
// query outside a run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Round trips of the query in ms.
std::vector<double> RoundTrips(RemotePc& pc, const char* query, int rounds) {
  std::vector<double> out;
  std::string answer;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (!pc.Ask(query, &answer)) continue;
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return out;
}

bool Command(RemotePc& pc, const char* line) { return pc.Send(line) && pc.LastResult() == "0"; }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 50;
  UnitRoot unit;
  RemotePc pc;
  if (!unit.Ok() || !unit.StartSim({"--scenario", "full"}) || unit.StartController() != 0 ||
      !pc.Open(unit.At("dev/pc")) || !pc.WaitForController()) {
    fprintf(stderr, "the unit did not start: %s\n", unit.Error().c_str());
    return 1;
  }
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "TTM 600", "TRIG auto", "SYM off", "RAK n", "CIO on"})
    if (!Command(pc, c)) {
      fprintf(stderr, "%s refused\n", c);
      return 1;
    }
  const double outside = Median(RoundTrips(pc, "ST?", rounds));
  const size_t logBefore = unit.BusLog().size();
  if (!Command(pc, "STRT")) return fprintf(stderr, "STRT refused\n"), 1;
  std::string answer;
  while (!(pc.Ask("ST?", &answer) && answer == "R")) {
  }
  const double during = Median(RoundTrips(pc, "ST?", rounds));
  pc.Send("STOP");
  // The full cycles of the run: the EFT module's status requests.
  std::istringstream log(unit.BusLog().substr(logBefore));
  std::vector<double> periods;
  long last = -1;
  for (std::string line; std::getline(log, line);) {
    if (line.find("> 90 STAT") == std::string::npos) continue;
    const long ms = atol(line.c_str());
    if (last >= 0) periods.push_back(static_cast<double>(ms - last));
    last = ms;
  }
  printf("EFT run: full cycle %.0f ms (median of %zu, meant 200 ms); \"ST?\" round trip %.1f ms during the run, "
         "%.1f ms outside a run (medians of %d)\n",
         Median(periods), periods.size(), during, outside, rounds);
  unit.Stop();
  return 0;
}
