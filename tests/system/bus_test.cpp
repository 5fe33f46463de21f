// The instrument bus end to end: the real controller against a full simulated instrument and against an
// empty bus, judged from what the simulator saw on the bus and from the controller's logs.
#include <chrono>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

using Lines = std::vector<std::string>;

// The requests of the simulator's exchange log ("> A0 INIT ..."), without their time stamps.
Lines Requests(const UnitRoot& unit) {
  Lines out;
  for (const auto& l : ReadLines(unit.At("sim/bus.log"))) {
    size_t at = l.find("> ");
    if (at != std::string::npos) out.push_back(l.substr(at + 2));
  }
  return out;
}

int CountStarting(const Lines& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

int CountEnding(const Lines& lines, const std::string& suffix) {
  int n = 0;
  for (const auto& l : lines) n += l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0;
  return n;
}

// The text logged most often (without time and address) and how often; a failure that repeats in every
// pass would be there hundreds of times.
std::pair<std::string, int> MostRepeated(const Lines& lines) {
  std::map<std::string, int> count;
  for (const auto& l : lines) {
    size_t at = l.find("] ");
    ++count[at == std::string::npos ? l : l.substr(at + 2)];
  }
  std::pair<std::string, int> most{"", 0};
  for (const auto& [text, n] : count)
    if (n > most.second) most = {text, n};
  return most;
}

// The bus addresses in the order of their first INIT.
std::string InitOrder(const Lines& requests) {
  std::string order;
  for (const auto& r : requests) {
    if (r.size() < 7 || r.compare(2, 5, " INIT") != 0) continue;
    std::string a = r.substr(0, 2);
    if (order.find(a) == std::string::npos) order += (order.empty() ? "" : " ") + a;
  }
  return order;
}

}  // namespace

TEST(Bus, AFullInstrumentIsFoundAndItsExtensionsArePolled) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  // The first polling pass (5 s after start) identifies the plugged extensions.
  ASSERT_TRUE(WaitFor([&] { return CountStarting(Requests(unit), "60 INIT") >= 2; }, seconds(40)))
      << unit.BusLog() << unit.ControllerOutput();
  const Lines requests = Requests(unit);
  // Front panel first, then the fixed modules in their order, then the extensions by polling.
  EXPECT_EQ(InitOrder(requests), "40 A0 90 80 30 B0 50 70 60") << unit.BusLog();
  // The basis module is in the table: it got its identity request and its start-up set-up.
  EXPECT_GE(CountStarting(requests, "A0 CALIB 2"), 1) << unit.BusLog();
  EXPECT_GE(CountStarting(requests, "A0 SEND S[0A]2C[0A]1"), 1) << unit.BusLog();
  EXPECT_GE(CountStarting(requests, "A0 SEND F[0A]5"), 1) << unit.BusLog();
  // The identity it holds (serial 17, name LAB) is what the controller introduces itself with afterwards.
  EXPECT_EQ(CountStarting(requests, "40 INIT NEB7200[0A]0000"), 1) << unit.BusLog();
  EXPECT_GE(CountStarting(requests, "50 INIT NEB7200 LAB[0A]0017"), 1) << unit.BusLog();
  const Lines action = ReadLines(unit.At("yaffs/home/log/action"));
  EXPECT_EQ(CountEnding(action, "Slave is connected (SlavesPolling) SlaveNb: 5"), 1) << unit.ActionLog();
  EXPECT_EQ(CountEnding(action, "Slave is connected (SlavesPolling) SlaveNb: 7"), 1) << unit.ActionLog();
  const Lines error = ReadLines(unit.At("yaffs/home/log/error"));
  EXPECT_EQ(CountEnding(error, "No Status (BasisModuleAskStatus)"), 0) << unit.ErrorLog();
  EXPECT_EQ(CountEnding(error, "NO FRONT detected (SlavesInitBegin)...."), 0) << unit.ErrorLog();

  // Unplugged, the ESD module is noticed by the next poll; plugged in again, by the one after.
  ASSERT_TRUE(unit.SimCommand("unplug esd"));
  ASSERT_TRUE(WaitFor(
      [&] {
        return CountEnding(ReadLines(unit.At("yaffs/home/log/action")),
                           "Slave is disconnected (SlavesPolling) SlaveNb: 5") == 1;
      },
      seconds(20)))
      << unit.ActionLog();
  ASSERT_TRUE(unit.SimCommand("plug esd"));
  ASSERT_TRUE(WaitFor(
      [&] {
        return CountEnding(ReadLines(unit.At("yaffs/home/log/action")),
                           "Slave is connected (SlavesPolling) SlaveNb: 5") == 2;
      },
      seconds(20)))
      << unit.ActionLog();
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
  EXPECT_EQ(unit.Violations(), "");
}

TEST(Bus, AnEmptyBusStartsAndLogsEachAbsentModuleOnce) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSim({"--scenario", "empty"})) << unit.SimOutput();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  // Two polling passes: two INIT frames to each extension per pass.
  ASSERT_TRUE(WaitFor([&] { return CountStarting(Requests(unit), "60 INIT") >= 4; }, seconds(40)))
      << unit.BusLog() << unit.ControllerOutput();
  const Lines requests = Requests(unit);
  // Every fixed module was asked three times with two frames each; nothing else is sent to them.
  for (const char* address : {"A0", "90", "80", "30", "B0"}) {
    EXPECT_EQ(CountStarting(requests, std::string(address) + " INIT"), 6) << address << "\n" << unit.BusLog();
    EXPECT_EQ(CountStarting(requests, address), 6) << address << "\n" << unit.BusLog();
  }
  EXPECT_EQ(CountStarting(requests, "40 INIT"), 12) << unit.BusLog();
  // The main loop asked the absent basis module in every pass; its absence is logged once.
  const Lines error = ReadLines(unit.At("yaffs/home/log/error"));
  EXPECT_EQ(CountEnding(error, "No Status (BasisModuleAskStatus)"), 1) << unit.ErrorLog();
  EXPECT_LE(CountEnding(error, "No Reception (BasisModuleP3Receive)"), 1) << unit.ErrorLog();
  EXPECT_EQ(CountEnding(error, "NO FRONT detected (SlavesInitBegin)...."), 1) << unit.ErrorLog();
  EXPECT_EQ(CountEnding(error, "Can not get Full name(BasisModuleGetNebFID)"), 1) << unit.ErrorLog();
  // The absent panel too: its status (asked in every pass) and its texts (sent with every screen).
  EXPECT_EQ(CountEnding(error, "No Status (LCDAskStatus)"), 1) << unit.ErrorLog();
  // Nothing else is logged in every pass: the most repeated lines are the panel's five firmware loads.
  EXPECT_LE(MostRepeated(error).second, 5) << MostRepeated(error).first << "\n" << unit.ErrorLog();
  const Lines action = ReadLines(unit.At("yaffs/home/log/action"));
  EXPECT_EQ(CountEnding(action, "(SlavesPolling) SlaveNb: 5"), 0) << unit.ActionLog();
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
  EXPECT_EQ(unit.Violations(), "");
}
