// The voltage variation the simulated basis module plays: its "v" message checked against the shape and
// ranges the controller must send, the phases and finished cycles its status reports in the course of the
// cycles, the variac's output voltage following them, the stop, and an error phase on demand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/devices.h"

namespace {

struct Basis {
  nebsim::Devices devices;
  std::vector<std::string> violations;

  std::string Ask(const char* word, const std::string& payload, uint64_t ms) {
    nebsim::Device* d = devices.Find("basis");
    nebsim::Request req;
    req.address = static_cast<uint8_t>(d->kind.address);
    req.word = word;
    req.payload = payload;
    const nebsim::Reply r = devices.Handle(*d, req, ms, violations);
    return r.kind == nebsim::Reply::ACK ? "ACK" : r.text;
  }
  std::vector<std::string> Words(const char* word, uint64_t ms) {
    std::istringstream in(Ask(word, "", ms));
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
  }
};

TEST(SimVariation, TheMessageMustBeAPlan) {
  struct Case { const char* payload; bool fits; };
  const Case cases[] = {
      {"v\n230\n70\n1\n5\n0\n250\n25\n1\n1\n0", true},
      {"v\n220\n50\n2\n2\n50\n100\n50\n3\n2\n0", true},
      {"v\n230\n70\n1\n5\n0\n250\n25\n1\n1", false},       // the long value missing
      {"v\n230\n70\n1\n5\n25\n250\n25\n1\n1\n0", false},   // a td in "Abrupt"
      {"v\n230\n70\n2\n5\n10\n250\n25\n1\n1\n0", false},   // td below 25 periods
      {"v\n230\n120\n2\n5\n25\n250\n25\n1\n1\n0", false},  // level above 110 %
      {"v\n230\n70\n3\n5\n0\n250\n25\n1\n1\n0", false},
      {"v\n230\n70\n1\n5\n0\n250\n25\n0\n1\n0", false},    // no cycle
      {"v\n230\n70\n1\n5\n0\n250\n25\n1\n3\n0", false},    // no such variac
      {"v\n230\n70\n1\n5\n0\n250\n25\n1\n1\n7", false},
      {"v\n230\nx\n1\n5\n0\n250\n25\n1\n1\n0", false},
  };
  for (const Case& c : cases) {
    Basis b;
    EXPECT_EQ(b.Ask("SEND ", c.payload, 0), "ACK");
    EXPECT_EQ(b.violations.empty(), c.fits) << c.payload;
  }
  Basis b;
  b.Ask("SEND ", cases[0].payload, 0);
  b.Ask("SEND ", cases[0].payload, 10);  // a second plan while the first plays
  EXPECT_EQ(b.violations.size(), 1u);
  b.Ask("SEND ", "0", 20);
  b.Ask("SEND ", cases[0].payload, 30);
  EXPECT_EQ(b.violations.size(), 1u);
}

TEST(SimVariation, PhasesCyclesAndTheVoltageInTheirCourse) {
  // "Adjust", 220 V to 50 %, tn 2 s, td 50, ts 100, ti 50 periods at 50 Hz, two cycles: the variac reaches the
  // nominal after 400 ms, each cycle lasts 2 + 1 + 2 + 1 s.
  Basis b;
  ASSERT_EQ(b.Ask("SEND ", "v\n220\n50\n2\n2\n50\n100\n50\n2\n1\n0", 0), "ACK");
  struct Case { uint64_t ms; int phase, done, volts; bool moving; };
  const Case cases[] = {
      {50, 1, 0, 0, false},        {250, 2, 0, 110, true},       {1400, 3, 0, 220, false},
      {2900, 4, 0, 165, true},     {4400, 5, 0, 110, false},     {5900, 6, 0, 165, true},
      {6500, 3, 1, 220, false},    {12399, 6, 1, 219, true},     {12400, 0, 2, 220, false},
      {60000, 0, 2, 220, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> stat = b.Words("STAT ", c.ms);
    ASSERT_EQ(stat.size(), 7u) << c.ms;
    EXPECT_EQ(stat[5], std::to_string(c.phase)) << c.ms;
    EXPECT_EQ(stat[6], std::to_string(c.done)) << c.ms;
    EXPECT_EQ((std::stoul(stat[3], nullptr, 16) & 0x4) != 0, c.moving) << c.ms;
    const std::vector<std::string> meas = b.Words("RECEI", c.ms);
    ASSERT_EQ(meas.size(), 13u);
    EXPECT_EQ(meas[6], std::to_string(c.volts)) << c.ms;
  }
  // The stop ends it: the status reports no phase again.
  b.Ask("SEND ", "0", 60010);
  EXPECT_EQ(b.Words("STAT ", 60020)[5], "0");
  EXPECT_EQ(b.Words("STAT ", 60020)[6], "0");
  EXPECT_TRUE(b.violations.empty());
}

TEST(SimVariation, AbruptJumpsAndAnErrorPhaseOnDemand) {
  Basis b;
  std::string why;
  ASSERT_EQ(b.Ask("SEND ", "v\n230\n40\n1\n3\n0\n50\n25\n1\n1\n0", 0), "ACK");
  EXPECT_EQ(b.Words("STAT ", 150)[5], "2");
  EXPECT_EQ(b.Words("STAT ", 3250)[5], "5");  // no glide down: from the nominal straight to the level
  EXPECT_EQ(b.Words("RECEI", 3250)[6], "92");
  ASSERT_EQ(b.devices.Set(*b.devices.Find("basis"), "varerror", "13", why), 1) << why;
  EXPECT_EQ(b.Words("STAT ", 3300)[5], "13");
  EXPECT_EQ(b.Words("STAT ", 9000)[5], "13");
  b.Ask("SEND ", "0", 9010);
  EXPECT_EQ(b.Words("STAT ", 9020)[5], "0");
  EXPECT_TRUE(b.violations.empty());
}

}  // namespace
