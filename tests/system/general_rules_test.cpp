// Remote commands of the general groups (power, EUT connection, EUT limits) end in the general rules: the
// PC sets a value, the rules correct what does not fit, the command is still accepted ("E?" answers "0")
// and the query answers the corrected value.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

TEST(GeneralRulesRemote, SetsAreCorrectedByTheRules) {
  UnitRoot unit;
  RemotePc pc;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
  std::string answer;
  ASSERT_TRUE(pc.Send("REN"));
  EXPECT_EQ(pc.LastResult(), "0");

  struct Case {
    const char* set;
    const char* query;
    const char* expected;
  } cases[] = {
      {"PO1 Main", "PO1?", "Main"},
      {"PO2 VS7", "PO2?", "No"},  // one VS7 does not go with the mains on input 1
      {"PO2 Variac", "PO2?", "Variac"},
      {"PS1I 11", "PS2I?", "12"},  // the sources keep their addresses apart
      {"PS2I 7", "PS2I?", "8"},    // and off the reserved one
      {"PS1I?", "PS1I?", "11"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pc.Send(c.set)) << c.set;
    if (std::string(c.set).back() != '?') EXPECT_EQ(pc.LastResult(), "0") << c.set;
    else ASSERT_TRUE(pc.ReadAnswer(&answer)) << c.set;
    ASSERT_TRUE(pc.Ask(c.query, &answer)) << c.query;
    EXPECT_EQ(answer, c.expected) << c.set;
  }
  unit.Stop();
}

}  // namespace
