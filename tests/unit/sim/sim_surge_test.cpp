// The simulated surge module as a run drives it: the parameters checked against their ranges, pulses fired
// with auto trigger every repetition or one per manual trigger once it reports itself ready, each pulse
// shown until acknowledged, its peaks from the set voltage and the simulated EUT, its error and its stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices.h"

namespace {

struct Bus {
  nebsim::Devices devices;
  std::vector<std::string> violations;

  std::string Ask(const char* word, const std::string& payload, uint64_t ms) {
    nebsim::Device* d = devices.Find("surge");
    nebsim::Request req;
    req.address = static_cast<uint8_t>(d->kind.address);
    req.word = word;
    req.payload = payload;
    const nebsim::Reply r = devices.Handle(*d, req, ms, violations);
    return r.kind == nebsim::Reply::ACK ? "ACK" : r.text;
  }
  void Set(const char* field, const char* value) {
    std::string why;
    ASSERT_EQ(devices.Set(*devices.Find("surge"), field, value, why), 1) << why;
  }
};

// "V" with peak, polarity, coupling, repetition, pulses and trigger; no synchronisation and no ramp.
std::string V(int peak, int polarity, int repetition, int pulses, int trigger) {
  return "V\n" + std::to_string(peak) + "\n" + std::to_string(polarity) + "\n1\n" + std::to_string(repetition) +
         "\n" + std::to_string(pulses) + "\n" + std::to_string(trigger) + "\n1\n0\n0\n0\n0\n0\n0";
}

TEST(SimSurge, ParametersAreCheckedAgainstTheirRanges) {
  struct Case { std::string payload; size_t violations; };
  const Case cases[] = {
      {V(4100, 1, 3, 1, 1), 0},
      {V(5001, 1, 3, 1, 1), 1},
      {V(1000, 3, 2, 1, 1), 2},
      {"V\n1000\n1\n5\n5\n10\n1\n1\n0\n0\n0\n0\n0\n0", 1},  // coupling 5
      {"V\n1000\n1\n1\n5\n10\n1\n2\n361\n3\n0\n360\n90\n5", 1},  // angle 361
      {"1\n0", 1},  // a start before any parameters
  };
  for (const Case& c : cases) {
    Bus bus;
    EXPECT_EQ(bus.Ask("SEND ", c.payload, 0), "ACK");
    EXPECT_EQ(bus.violations.size(), c.violations) << c.payload;
  }
}

TEST(SimSurge, AutoTriggerFiresEveryRepetitionUntilThePulsesAreDone) {
  Bus bus;
  bus.Set("percent", "90");
  bus.Set("ohms", "4");
  bus.Ask("SEND ", V(2000, 2, 3, 2, 1), 0);
  EXPECT_EQ(bus.Ask("STAT ", "", 10), "1 0 0 0 0 0");
  bus.Ask("SEND ", "1\n0", 100);
  struct Step { const char* word; const char* payload; uint64_t ms; const char* answer; };
  const Step steps[] = {
      {"STAT ", "", 3099, "5 0 0 0 0 0"},  {"STAT ", "", 3100, "5 0 0 0 1 1"}, {"STAT ", "", 4000, "5 0 0 0 1 1"},
      {"RECEI", "", 4010, "-1800 -450"},   {"SEND ", "c", 4020, "ACK"},        {"STAT ", "", 6099, "5 0 0 0 0 1"},
      {"STAT ", "", 6100, "5 0 0 0 1 2"},  {"SEND ", "c", 6200, "ACK"},        {"STAT ", "", 20000, "5 0 0 0 0 2"},
      {"SEND ", "0", 20010, "ACK"},        {"STAT ", "", 20020, "1 0 0 0 0 2"},
  };
  for (const Step& s : steps) EXPECT_EQ(bus.Ask(s.word, s.payload, s.ms), s.answer) << s.ms;
  EXPECT_TRUE(bus.violations.empty());
}

TEST(SimSurge, ManualTriggerWaitsUntilTheModuleIsReady) {
  Bus bus;
  bus.Ask("SEND ", V(1000, 1, 5, 2, 2), 0);
  bus.Ask("SEND ", "1\n0", 0);
  struct Step { const char* word; const char* payload; uint64_t ms; const char* answer; };
  const Step steps[] = {
      {"SEND ", "T", 1000, "ACK"},         {"STAT ", "", 1999, "5 0 0 0 0 0"},  // too early: nothing fired
      {"STAT ", "", 2000, "6 0 0 0 0 0"},  {"SEND ", "T", 2100, "ACK"},         {"STAT ", "", 2200, "5 0 0 0 1 1"},
      {"RECEI", "", 2300, "1000 500"},     {"SEND ", "c", 2500, "ACK"},         {"STAT ", "", 4499, "5 0 0 0 0 1"},
      {"STAT ", "", 4500, "6 0 0 0 0 1"},
  };
  for (const Step& s : steps) EXPECT_EQ(bus.Ask(s.word, s.payload, s.ms), s.answer) << s.ms;
  bus.Set("error", "3");
  EXPECT_EQ(bus.Ask("STAT ", "", 4600), "8 3 0 0 0 1");
  EXPECT_TRUE(bus.violations.empty());
}

}  // namespace
