// What the run tests read of a run: the protocols the unit keeps (by the file-name prefix of the mode), the
// next one a run writes, pieces of a page in order, and the parameter messages a module received as the
// simulator's bus log shows them.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

namespace nebtest {

inline std::set<std::string> Protocols(const std::string& folder, const std::string& prefix) {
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

// The protocol kept under a name none of before took, once it is a whole page; "" when none came in time.
inline std::string NextProtocol(const std::string& folder, const std::string& prefix,
                                const std::set<std::string>& before, std::chrono::seconds limit) {
  std::string page;
  WaitFor([&] {
    for (const std::string& name : Protocols(folder, prefix))
      if (!before.count(name)) {
        page = ReadFile(folder + "/" + name);
        return page.find("</HTML>") != std::string::npos;
      }
    return false;
  }, limit);
  return page;
}

inline size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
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

// The payloads of the SEND messages to a bus address starting with a letter, as the bus log writes them
// (line feeds as [0A]).
inline std::vector<std::string> SentMessages(const std::string& busLog, const std::string& address, char letter) {
  std::vector<std::string> out;
  const std::string mark = " > " + address + " SEND " + letter;
  for (size_t at = busLog.find(mark); at != std::string::npos; at = busLog.find(mark, at + 1)) {
    const size_t begin = at + mark.size() - 1;
    const size_t end = busLog.find_first_of(" \n", begin);
    out.push_back(busLog.substr(begin, end - begin));
  }
  return out;
}

// A unit with the full instrument and a PC on its remote line, as the run tests drive it.
class RunTestUnit : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  std::string ProtocolFolder() const { return unit.At("yaffs/home/ext/www/protocols"); }

  void Start(const std::vector<std::string>& simArgs = {"--scenario", "full"}) {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim(simArgs)) << unit.SimOutput();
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
};

}  // namespace nebtest
