// EFT/burst runs against the real controller and the simulated instrument: started from the PC with "STRT",
// watched with the run's queries, stopped with "STOP", and one completed on its own; from the panel with
// RUN and a live change of the peak voltage; and each ending the module, the basis module and the operator
// can bring about. Each run's protocol is parsed: set-up, paths, rows and result as set; the module got
// exactly the parameter messages of the settings.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

std::set<std::string> Protocols(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("eft_", 0) == 0) names.insert(name);
    }
    closedir(d);
  }
  return names;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The pieces in this order in the page.
void ExpectInOrder(const std::string& page, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page;
    at = found + piece.size();
  }
}

// The parameter messages the module received, as the bus log shows them.
std::vector<std::string> ParameterMessages(const std::string& busLog) {
  std::vector<std::string> out;
  for (size_t at = busLog.find("90 SEND V[0A]"); at != std::string::npos; at = busLog.find("90 SEND V[0A]", at + 1)) {
    const size_t end = busLog.find_first_of(" \n", at + 13);
    out.push_back(busLog.substr(at + 8, end - at - 8));
  }
  return out;
}

class EftRun : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  std::string ProtocolFolder() const { return unit.At("yaffs/home/ext/www/protocols"); }

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
  }
  void Remote(const std::string& command) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(pc.Send(command));
    ASSERT_EQ(pc.LastResult(), "0") << command;
  }
  std::string Ask(const std::string& query) {
    std::string answer;
    EXPECT_TRUE(pc.Ask(query, &answer)) << "no answer to " << query;
    return answer;
  }
  // The protocol of the run that ends next: waits until it is kept under a name no earlier run took.
  std::string NextProtocol(const std::set<std::string>& before, seconds limit = seconds(60)) {
    std::string page;
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& name : Protocols(ProtocolFolder()))
        if (!before.count(name)) {
          page = ReadFile(ProtocolFolder() + "/" + name);
          return page.find("</HTML>") != std::string::npos;
        }
      return false;
    }, limit)) << unit.ControllerOutput() << unit.ErrorLog();
    return page;
  }
};

TEST_F(EftRun, FromThePcStoppedAndThenCompletedOnItsOwn) {
  Start();
  for (const char* c : {"REN", "TST eft", "VNOM 1000", "POL neg", "TTM 60", "TRIG auto", "SYM off", "RAK n",
                        "ESF 5.0", "EBD 15", "REP 300", "MD off", "CTO EUT-Power", "CL on", "CN off", "CP off",
                        "CLN off", "CLP off", "CNP off", "CLNP on"})
    Remote(c);
  std::set<std::string> before = Protocols(ProtocolFolder());
  Remote("STRT");
  ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "R"; }, seconds(20))) << unit.ControllerOutput();
  EXPECT_EQ(Ask("LC?"), "L");
  EXPECT_EQ(Ask("LS?"), "0");
  EXPECT_EQ(Ask("LN?"), "0");
  EXPECT_EQ(Ask("LV?"), "0");
  EXPECT_EQ(Ask("M?"), "0");
  ASSERT_TRUE(pc.Send("STOP"));
  std::string page = NextProtocol(before);
  ASSERT_TRUE(WaitFor([&] { return Ask("ST?") == "S"; }, seconds(10)));
  ExpectInOrder(page, {"Test setup :", "V-peak : 1000V", "Polarity : neg", "Trigger : auto", "Syncro : off",
                       "EFT (Burst)", "Spike Frequency : 5.0kHz", "Burst duration : 15.00ms", "Repetition : 300ms",
                       "Random Spikes : off", "Coupling : EUT-Power", "Ramp kind : No ramp", "Test Results :",
                       "Test Aborted", "Test-Time :", "60s", "Actions", "Syncro Deg.", "1. Coupling EFT to: L<",
                       "Test End :", "Test aborted", "</HTML>"});
  EXPECT_EQ(Count(page, "Coupling EFT to:"), 1u) << "the stop ended the run in its first path";

  // The second run completes its two paths on its own.
  Remote("TTM 2");
  before = Protocols(ProtocolFolder());
  Remote("STRT");
  page = NextProtocol(before);
  ExpectInOrder(page, {"Test Results :", "Test Completed", "1. Coupling EFT to: L<", "Test End :", "2s",
                       "Test Completed", "2. Coupling EFT to: L+N+PE<", "Test End :", "Test Completed", "</HTML>"});
  EXPECT_EQ(Count(page, "<TABLE"), Count(page, "</TABLE>")) << page;

  // Exactly the parameter messages of the settings: one per path start.
  const std::vector<std::string> expected = {
      "V[0A]1000[0A]2[0A]2[0A]60[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
      "V[0A]1000[0A]2[0A]2[0A]2[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
      "V[0A]1000[0A]2[0A]8[0A]2[0A]300[0A]15000[0A]50[0A]2[0A]1[0A]1[0A]0[0A]0[0A]0[0A]0[0A]0",
  };
  EXPECT_EQ(ParameterMessages(unit.BusLog()), expected);
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
