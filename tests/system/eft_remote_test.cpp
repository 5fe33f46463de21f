// The EFT/burst parameters from a PC on the remote line, against the real controller and the simulated
// instrument: every parameter set and queried, out-of-range values corrected as the rules say, the
// output aliases, the three-phase binding of the single-phase paths, the ramp kind's short words and the
// peak limit of the plugged module (the full instrument has the extended model; a standard module keeps
// the standard limit).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class EftRemote : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void Start(const std::vector<std::string>& simArgs = {"--scenario", "full"}) {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim(simArgs)) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
    ASSERT_TRUE(pc.Send("REN"));
    ASSERT_EQ(pc.LastResult(), "0");
    ASSERT_TRUE(pc.Send("TST eft"));
    ASSERT_EQ(pc.LastResult(), "0");
  }

  // Sends a command, checks its result, then asks the query and checks its answer.
  void SetAndAsk(const std::string& command, const std::string& result, const std::string& query,
                 const std::string& answer) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(pc.Send(command));
    EXPECT_EQ(pc.LastResult(), result);
    std::string got;
    ASSERT_TRUE(pc.Ask(query + "?", &got)) << "no answer to " << query;
    EXPECT_EQ(got, answer) << query;
  }
};

TEST_F(EftRemote, EveryParameterSetAndQueried) {
  Start();
  struct Case { const char* command; const char* result; const char* query; const char* answer; };
  const Case cases[] = {
      {"VNOM 2000", "0", "VNOM", "2000"},
      {"VNOM 100", "0", "VNOM", "250"},           // below the minimum: the minimum
      {"VNOM 5000", "0", "VNOM", "5000"},         // the extended model goes up to 5100 V
      {"VNOM 6000", "0", "VNOM", "5100"},
      {"POL neg", "0", "POL", "neg"},
      {"POL 0", "0", "POL", "pos"},               // a digit picks the list entry
      {"POL sideways", "3", "POL", "pos"},
      {"TTM 120", "0", "TTM", "120"},
      {"TTM 40000", "0", "TTM", "29999"},
      {"ESF 10.5", "0", "ESF", "10.5"},
      {"ESF 0.5", "0", "ESF", "1.0"},
      {"ESF 2000", "0", "ESF", "1000.0"},
      {"EBD 0.05", "0", "EBD", "0.050"},
      {"EBD 40", "0", "EBD", "30.000"},
      {"EBD abc", "3", "EBD", "30.000"},
      {"SYA 45", "0", "SYA", "45"},
      {"SYA 400", "0", "SYA", "360"},
      {"REP 100", "0", "REP", "100"},
      {"REP 0", "0", "REP", "1"},
      {"TRIG man", "0", "TRIG", "man"},
      {"TRIG auto", "0", "TRIG", "auto"},
      {"SYM power", "0", "SYM", "power"},
      {"MD on", "0", "MD", "on"},
      {"RATM 50", "0", "RATM", "50"},
      {"RATM 100", "0", "RATM", "99"},
      {"SPB 20", "0", "SPB", "20"},
      {"SPB 0", "0", "SPB", "1"},
      // ramp kinds by their short words, and the start and stop of the kind chosen
      {"RAK v", "0", "RAK", "V-Peak"},
      {"RAST 1500", "0", "RAST", "1500"},
      {"RASP 6000", "0", "RASP", "5100"},
      {"RAK F", "0", "RAST", "5.0"},               // the Spike Freq pair, its default start
      {"RASP 20", "0", "RASP", "20.0"},
      {"RAK d", "0", "RAK", "Burst Dur."},
      {"RAST 2", "0", "RAST", "2.000"},
      {"RAK S", "0", "RAK", "Synchro Deg"},        // with power synchronisation
      {"RAST 90", "0", "RAST", "90"},
      {"SYM off", "0", "RAK", "No Ramp"},          // an angle ramp needs power synchronisation
      {"RAK s", "0", "RAK", "No Ramp"},
      {"RAK n", "0", "RAK", "No Ramp"},
      {"RAK x", "3", "RAK", "No Ramp"},
      // outputs and paths
      {"CTO EUT-Power", "0", "CTO", "EUT-Power"},
      {"CL on", "0", "CL", "on"},
      {"CN on", "0", "CN", "on"},
      {"CP on", "0", "CP", "on"},
      {"CLN on", "0", "CLN", "on"},
      {"CLP on", "0", "CLP", "on"},
      {"CNP on", "0", "CNP", "on"},
      {"CLNP off", "0", "CLNP", "off"},
      {"C3P on", "0", "CTO", "CDN-3phase"},
      {"CLN on", "0", "CL2N", "on"},               // with the three-phase output: path L2
      {"CL off", "0", "CL1N", "off"},
      {"CLP on", "0", "CL3N", "on"},
      {"CN3 on", "0", "CN", "on"},
      {"CP3 on", "0", "CP3", "on"},
      {"CNP3 on", "0", "CNP", "on"},
      {"COAL off", "0", "CLNP", "off"},
      {"C3P off", "0", "CTO", "Impulse-Out"},
      {"CIO off", "0", "CL", "on"},                // EUT-Power again: the single-phase path as set before
      {"CLN off", "0", "CTO", "EUT-Power"},
      {"CIO on", "0", "CIO", "Impulse-Out"},
      // codes that are not EFT's
      {"NBR 5", "1", "VNOM", "5100"},
      {"CL12 on", "1", "VNOM", "5100"},
  };
  for (const Case& c : cases) SetAndAsk(c.command, c.result, c.query, c.answer);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

TEST_F(EftRemote, AStandardModuleKeepsTheStandardPeakLimit) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  const std::string scenario = unit.At("standard.scn");
  ASSERT_TRUE(WriteFile(scenario, "base full\neft version=3.02 serial=812 info=\"NEB7200 F4\"\n"));
  Start({"--scenario", scenario});
  SetAndAsk("VNOM 5000", "0", "VNOM", "4400");
  SetAndAsk("RAK V", "0", "RAK", "V-Peak");
  SetAndAsk("RASP 4500", "0", "RASP", "4400");
  unit.Stop();
}

}  // namespace
