// What the system tests of a test mode's runs share: the unit with its simulated instrument and the PC on
// the remote line, the commands and queries a PC sends, and the mode's kept protocols, the next one read
// once it is whole.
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

// The kept protocols of a mode: the files whose name starts with its word and "_".
inline std::set<std::string> Protocols(const std::string& folder, const std::string& word) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(word + "_", 0) == 0) names.insert(name);
    }
    closedir(d);
  }
  return names;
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

// The payloads of the SEND messages to a bus address that start with a letter, as the simulator's bus log
// writes them (line feeds as [0A]).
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

class ModeRunTest : public ::testing::Test {
 public:
  explicit ModeRunTest(const char* word) : word_(word) {}
  UnitRoot unit;
  RemotePc pc;

  std::string ProtocolFolder() const { return unit.At("yaffs/home/ext/www/protocols"); }
  std::set<std::string> Protocols() const { return nebtest::Protocols(ProtocolFolder(), word_); }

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
  std::string NextProtocol(const std::set<std::string>& before, std::chrono::seconds limit = std::chrono::seconds(60)) {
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
  std::string PanelLine(size_t line) const {
    const std::vector<std::string> lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.size() > line ? lines[line] : std::string();
  }
  std::string SimState() const { return ReadFile(unit.At("sim/state.txt")); }
  bool EutPowerOn() const { return SimState().find("eut power=on") != std::string::npos; }

 private:
  std::string word_;
};

}  // namespace nebtest
