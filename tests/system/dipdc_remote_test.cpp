// The DC voltage dip parameters from a PC on the remote line, against the real controller and the simulated
// instrument: every parameter set and queried, values corrected as the rules say, the ramp values of the
// current ramp kind, the one-letter ramp kinds ("V" names a kind this mode has not), codes that are not the
// mode's, and the modes that need a VS7 source on both inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/system/mode_run.h"

using namespace nebtest;

namespace {

class DipDCRemote : public ModeRunTest {
 protected:
  DipDCRemote() : ModeRunTest("dipdc") {}

  void StartInMode() {
    Start();
    Remote("REN");
    Remote("TST dipdc");
  }

  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  void Run(const Case& c) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(pc.Send(c.command));
    EXPECT_EQ(pc.LastResult(), c.result);
    std::string got;
    ASSERT_TRUE(pc.Ask(std::string(c.query) + "?", &got)) << "no answer to " << c.query;
    EXPECT_EQ(got, c.answer) << c.query;
  }
};

TEST_F(DipDCRemote, EveryParameterSetAndQueried) {
  StartInMode();
  std::string mode;
  ASSERT_TRUE(pc.Ask("TST?", &mode));
  EXPECT_EQ(mode, "dipdc");
  const Case cases[] = {
      {"MO Volt dips", "0", "MO", "Volt dips"},
      {"VNOM 48", "0", "VNOM", "48"},
      {"VNOM 5", "0", "VNOM", "10"},
      {"VNOM 400", "0", "VNOM", "300"},
      {"VNOM 100", "0", "VNOM", "100"},
      {"LVL 40", "0", "LVL", "40"},
      {"LVL 5", "0", "LVL", "10"},              // 0.5 V is below the 10 V a dip keeps
      {"LVL 150", "0", "LVL", "100"},
      {"MD on", "0", "MD", "off"},              // High-Z belongs to the interruptions
      {"TTM 120", "0", "TTM", "120"},
      {"TTM 40000", "0", "TTM", "29999"},
      {"NBR 500", "0", "NBR", "500"},
      {"NBR 0", "0", "NBR", "1"},
      {"REP 10", "0", "REP", "10"},
      {"TTM 5", "0", "TTM", "10"},              // not below the repetition
      {"REP 2", "0", "REP", "2"},
      {"TRIG man", "0", "TRIG", "man"},
      {"TRIG auto", "0", "TRIG", "auto"},
      {"TRIG x", "3", "TRIG", "auto"},
      {"RACA 7", "0", "RACA", "7"},
      {"RACA 200", "0", "RACA", "99"},
      {"RAST 50", "0", "RAST", "50"},           // no ramp: the level values
      {"RASE 0", "0", "RASE", "1"},
      {"RAK d", "0", "RAK", "Duration"},
      {"RAST 500", "0", "RAST", "500"},         // the duration values
      {"RASP 40000", "0", "RASP", "29999"},
      {"RASE 100", "0", "RASE", "100"},
      {"RAK V", "3", "RAK", "Duration"},        // no level ramp in this mode
      {"RAK n", "0", "RAK", "No Ramp"},
      {"MO Volt var.", "0", "MO", "Volt var."},
      {"LVL 50", "0", "LVL", "80"},
      {"MO PFS", "0", "MO", "PFS"},
      {"NBR 700", "0", "REP", "2"},
      {"NBR 2000", "0", "REP", "3"},            // the switch needs 2.4 s: 3 s
      {"RAK D", "0", "RAK", "No Ramp"},         // a ramp is not in this mode
      {"MO Short Int.", "0", "MO", "Short Int."},
      {"MD on", "0", "MD", "on"},
      {"MO Sideways", "3", "MO", "Short Int."},
      // codes that are not the mode's
      {"CL on", "1", "MO", "Short Int."},
      {"POL neg", "1", "MO", "Short Int."},
  };
  for (const Case& c : cases) Run(c);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(DipDCRemote, DippingToALevelNeedsBothSources) {
  StartInMode();
  Run({"MO Volt dips", "0", "MO", "Volt dips"});
  ASSERT_TRUE(unit.SimCommand("unplug vs7"));
  Run({"MO Volt var.", "0", "MO", "Short Int."});
  Run({"MO PFS", "0", "MO", "PFS"});
  unit.Stop();
}

}  // namespace
