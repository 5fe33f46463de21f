// The common-mode mode against the real controller and the simulated instrument: every test type set up
// from a PC on the remote line of a fresh unit, runs with the internal module and with the external
// short-disturbance unit and its source, started with "STRT" and stopped with "STOP" or ending on their
// own, each end (completed, aborted, EUT failed, module error, source error, emergency stop) with what the
// generators received and the protocol the run wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr const char* PROTOCOL = "yaffs/home/ext/www/protocols/last_protocol.html";

class CmRun : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void Start(const std::vector<std::string>& simArgs = {"--scenario", "full"}) {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim(simArgs)) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
    for (const char* line : {"REN", "TST cm", "PO1 No", "PO2 No"}) {
      ASSERT_TRUE(pc.Send(line));
      ASSERT_EQ(pc.LastResult(), "0") << line;
    }
  }

  void Commands(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      ASSERT_TRUE(pc.Send(line));
      ASSERT_EQ(pc.LastResult(), "0") << line;
    }
  }

  // The bus requests to an address since the log's start, as the log writes them.
  std::vector<std::string> Sent(const std::string& address) const {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(unit.At("sim/bus.log"))) {
      const size_t at = line.find(" > " + address + " ");
      if (at != std::string::npos) out.push_back(line.substr(at + 6));
    }
    return out;
  }

  // Waits for the run's end: its protocol is complete once the result is in.
  bool RunEnded(seconds timeout = seconds(30)) {
    return WaitFor([&] { return ReadFile(unit.At(PROTOCOL)).find("Stop time :") != std::string::npos; }, timeout);
  }
};

TEST_F(CmRun, FixedFrequencyRunOnTheInternalModule) {
  Start();
  Commands({"MO Freq. Range", "MO3 Fix", "ESF 15", "MD 500", "VNOM 12.5", "TTM 2"});
  ASSERT_TRUE(pc.Send("STRT"));
  ASSERT_TRUE(RunEnded()) << unit.BusLog().substr(0, 20000);
  std::cerr << ReadFile(unit.At(PROTOCOL));
  for (const auto& l : Sent("B0")) std::cerr << l << "\n";
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
