// Setups and sequences from a PC and the panel, against the real controller and the simulated instrument:
// a setup stored with "SETS" and a sequence and a setup learned with "LRN" (sent in one burst and sent
// slowly), listed with "SUP?", read back byte for byte, refused for bad names; then the sequence run from
// the panel's setup editor, which writes the sequence protocol with a row per step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class SetupsFromAPc : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void Start() {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim({"--scenario", "full"})) << unit.SimOutput();
    ASSERT_TRUE(unit.SimCommand("clock 05 03 12 14 07 09 hold"));
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    std::string answer;
    ASSERT_TRUE(WaitFor([&] { return pc.Send("E?") && pc.ReadAnswer(&answer, nullptr, milliseconds(300)); }, seconds(30)))
        << unit.ControllerOutput() << unit.ErrorLog();
    while (pc.ReadAnswer(&answer, nullptr, milliseconds(500))) {
    }
  }
  std::string Config(const std::string& name) { return ReadFile(unit.At("yaffs/home/ext/config/" + name)); }
  // A soft key, then the screen whose first line starts with title.
  void KeyTo(const char* key, const std::string& title) {
    ASSERT_TRUE(unit.SimCommand(std::string("key ") + key));
    ASSERT_TRUE(WaitFor([&] { return ReadLines(unit.At("sim/panel.txt")).front().rfind(title, 0) == 0; }, seconds(20)))
        << key << "\n" << unit.Panel() << unit.ErrorLog();
  }
};

TEST_F(SetupsFromAPc, StoreLearnListReadBackAndRunASequence) {
  Start();
  ASSERT_TRUE(pc.Send("REN"));
  ASSERT_TRUE(pc.Send("TST eft"));
  ASSERT_TRUE(pc.Send("VNOM 2300"));
  ASSERT_TRUE(pc.Send("TTM 2"));  // the sequence's test is short
  ASSERT_TRUE(pc.Send("SETS first"));
  ASSERT_EQ(pc.LastResult(), "0");
  const std::string first = Config("first.sup");
  ASSERT_EQ(first.rfind("NEB7200\n1.00\nTST eft\nVNOM 2300\n", 0), 0u) << first;

  const std::string sequence = "NEB7200\n1.00\nfirst.sup\nDelay 1\nJumpTo 4\nBreak Cable\nLRN END\n";
  ASSERT_TRUE(pc.SendBytes("LRN seq.ssu;\n" + sequence + "\r"));  // one burst
  ASSERT_EQ(pc.LastResult(), "0");
  EXPECT_EQ(Config("seq.ssu"), sequence);
  const std::string slow = "LRN copy.sup;\n" + first + "\r";
  for (char c : slow) {  // a PC that sends byte by byte, with a pause after each
    ASSERT_TRUE(pc.SendBytes(std::string(1, c)));
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_EQ(pc.LastResult(), "0");
  EXPECT_EQ(Config("copy.sup"), first);

  std::string answer;
  ASSERT_TRUE(pc.Ask("SUP?", &answer));
  EXPECT_EQ(answer, "SUP\ncopy.sup\nfirst.sup\nseq.ssu\nSUP END\n");
  ASSERT_TRUE(pc.Ask("LRN first.sup?", &answer));
  EXPECT_EQ(answer, first + "LRN END\n");
  ASSERT_TRUE(pc.Ask("LRN seq.ssu?", &answer));
  EXPECT_EQ(answer, sequence + "LRN END\n");

  const std::string refused[] = {"SETS a/b", "SETD ../first", "SETS -x", "SETS " + std::string(300, 'n'),
                                 "SETS averyverylongname"};
  for (const std::string& bad : refused) {
    ASSERT_TRUE(pc.Send(bad));
    EXPECT_EQ(pc.LastResult(), "3") << bad;
  }
  ASSERT_TRUE(pc.SendBytes("LRN bad.sup?\r"));
  ASSERT_TRUE(pc.ReadAnswer(&answer));
  EXPECT_EQ(answer, "LRN END\n");
  EXPECT_TRUE(FileExists(unit.At("yaffs/home/ext/config/first.sup")));

  // The sequence from the panel: the setup editor, its sequence list, RUN twice; the break waits for RUN.
  ASSERT_TRUE(pc.Send("GTL"));
  ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(ReadLines(unit.At("sim/panel.txt")).front()); }, seconds(20)));
  KeyTo("F1", " Setup Editor Main");
  KeyTo("F6", " Sequence Setups");
  KeyTo("RUN", " Run Sequence");
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return unit.Panel().find("Press RUN to continue") != std::string::npos; }, seconds(30)))
      << unit.Panel() << unit.ErrorLog();
  KeyTo("RUN", " Sequence finished");
  KeyTo("F1", " Sequence Setups");

  namespace fs = std::filesystem;
  std::string kept;
  for (const auto& e : fs::directory_iterator(unit.At("yaffs/home/ext/www/protocols")))
    if (e.path().filename().string().rfind("sequence_", 0) == 0) kept = e.path().filename().string();
  EXPECT_EQ(kept, "sequence_2012-03-05_14H07M09S.html");
  const std::string page = ReadFile(unit.At("yaffs/home/ext/www/protocols/" + kept));
  EXPECT_NE(page.find("<p>Sequence Setup: seq.ssu </p>"), std::string::npos);
  // Four rows: the test, the delay, the jump over nothing, the break; only the test has a link cell.
  EXPECT_NE(page.find("<td valign=\"top\">first.sup</td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<td valign=\"top\">5</td>"), std::string::npos);
  EXPECT_NE(page.find("<td valign=\"top\">4</td>"), std::string::npos);
  EXPECT_EQ(page.find("<DIV align=\"left\">"), page.rfind("<DIV align=\"left\">"));
  EXPECT_NE(page.find("Sequence Test Completed"), std::string::npos);
  int passed = 0;
  for (size_t at = page.find("<td valign=\"top\">PASS</td>"); at != std::string::npos;
       at = page.find("<td valign=\"top\">PASS</td>", at + 1))
    ++passed;
  EXPECT_EQ(passed, 4) << "every step passed";
  const std::string list = ReadFile(unit.At("yaffs/home/ext/www/protocol_list.html"));
  EXPECT_NE(list.find(kept), std::string::npos) << "listed";
  EXPECT_EQ(unit.Violations(), "");
  unit.Stop();
}

}  // namespace
