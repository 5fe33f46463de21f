// The voltage variation parameters from a PC on the remote line, against the real controller and the simulated
// instrument: the mode chosen with "TST var", every parameter set and queried, values outside their ranges
// limited, the tn rule of "Abrupt" after a remote set, and the codes that are not the mode's refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/system/pc_unit.h"

using namespace nebtest;

namespace {

TEST(VarRemote, EveryParameterSetAndQueried) {
  UnitRoot unit;
  RemotePc pc;
  ASSERT_TRUE(StartUnitForPc(unit, pc));
  ASSERT_TRUE(pc.Send("REN"));
  ASSERT_EQ(pc.LastResult(), "0");
  ASSERT_TRUE(pc.Send("TST var"));
  ASSERT_EQ(pc.LastResult(), "0");
  std::string answer;
  ASSERT_TRUE(pc.Ask("TST?", &answer));
  EXPECT_EQ(answer, "var");

  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"VATN 10", "0", "VATN", "10"},
      {"VATN 150", "0", "VATN", "99"},
      {"VATN 0", "0", "VATN", "2"},        // the least is 1 s, and 2 s in "Abrupt" at 70 %
      {"VAL 40", "0", "VATN", "3"},        // below half the nominal "Abrupt" needs 3 s
      {"VAL 120", "0", "VAL", "110"},
      {"VAL -5", "0", "VAL", "0"},
      {"VAL 70", "0", "VAL", "70"},
      {"VAMD Adjust", "0", "VAMD", "Adjust"},
      {"VATN 1", "0", "VATN", "1"},        // no least tn in "Adjust"
      {"VAMD 0", "0", "VATN", "2"},        // a digit picks the list entry; back in "Abrupt" tn is raised
      {"VAMD 1", "0", "VAMD", "Adjust"},
      {"VAMD Abrupt", "0", "VAMD", "Abrupt"},
      {"VAMD sideways", "3", "VAMD", "Abrupt"},
      {"VAMD adjust", "0", "VAMD", "Adjust"},
      {"VNOM 220", "0", "VNOM", "220"},
      {"VNOM 500", "0", "VNOM", "400"},
      {"VATD 10", "0", "VATD", "25"},
      {"VATD 500", "0", "VATD", "500"},
      {"VATD 1000", "0", "VATD", "999"},
      {"VATS 0", "0", "VATS", "1"},
      {"VATS 300", "0", "VATS", "300"},
      {"VATI 1000", "0", "VATI", "999"},
      {"VATI 40", "0", "VATI", "40"},
      {"NBR 5", "0", "NBR", "5"},
      {"NBR 0", "0", "NBR", "1"},
      {"NBR 10000", "0", "NBR", "9999"},
      {"NBR many", "3", "NBR", "9999"},
      // codes that are not the mode's
      {"POL neg", "1", "NBR", "9999"},
      {"CL on", "1", "NBR", "9999"},
      {"RAK V", "1", "NBR", "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(pc.Send(c.command));
    EXPECT_EQ(pc.LastResult(), c.result);
    std::string got;
    ASSERT_TRUE(pc.Ask(std::string(c.query) + "?", &got)) << "no answer to " << c.query;
    EXPECT_EQ(got, c.answer) << c.query;
  }
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
