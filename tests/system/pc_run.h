// What the system tests of a test mode's runs share: a unit started with the full simulated instrument and
// a PC on the remote line, the PC's commands and queries, the mode's protocols kept under their dated names
// and the next one waited for, and a page's pieces checked in their order.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

namespace nebtest {

// The protocols of the folder whose names start with prefix ("eft_").
inline std::set<std::string> ProtocolNames(const std::string& folder, const std::string& prefix) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(prefix, 0) == 0) names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// The pieces in this order in the page.
inline void ExpectInOrder(const std::string& page, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page;
    at = found + piece.size();
  }
}

class PcRun : public ::testing::Test {
 public:
  UnitRoot unit;
  RemotePc pc;

  explicit PcRun(std::string protocolPrefix) : prefix_(std::move(protocolPrefix)) {}

  std::string ProtocolFolder() const { return unit.At("yaffs/home/ext/www/protocols"); }
  std::set<std::string> Protocols() const { return ProtocolNames(ProtocolFolder(), prefix_); }

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    ASSERT_TRUE(pc.WaitForController()) << unit.ControllerOutput() << unit.ErrorLog();
  }
  // Answers that came after their query's deadline (while the run was ending) are dropped.
  void Drain() {
    std::string answer;
    while (pc.ReadAnswer(&answer, nullptr, std::chrono::milliseconds(300))) {
    }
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
  std::string NextProtocol(const std::set<std::string>& before,
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::string page;
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& name : Protocols())
        if (!before.count(name)) {
          page = ReadFile(ProtocolFolder() + "/" + name);
          return page.find("</HTML>") != std::string::npos;
        }
      return false;
    }, limit)) << unit.ControllerOutput() << unit.ErrorLog();
    return page;
  }

 private:
  std::string prefix_;
};

}  // namespace nebtest
