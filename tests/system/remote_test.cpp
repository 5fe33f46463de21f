// The remote line end to end: a PC on <root>/dev/pc speaks to the running controller through the
// simulator's null-modem cable. "E?" after good and bad commands, the answer's terminator bytes, remote
// mode on and off with the panel keys it locks, line settings taken from the saved settings and matched
// by the PC, and a stream of random lines that must leave the controller running and answering.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Starts the simulator and the controller in a fresh root and opens the PC end; the controller is ready
// when it answers "E?".
class RemoteLine : public ::testing::Test {
 protected:
  UnitRoot unit;
  RemotePc pc;

  void Start(const RemotePc::Settings& settings = RemotePc::Settings()) {
    ASSERT_TRUE(unit.Ok()) << unit.Error();
    ASSERT_TRUE(unit.StartSim()) << unit.SimOutput();
    ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
    ASSERT_TRUE(pc.Open(unit.At("dev/pc"), settings));
    std::string answer;
    ASSERT_TRUE(WaitFor([&] { return pc.Send("E?") && pc.ReadAnswer(&answer, nullptr, milliseconds(300)); }, seconds(30)))
        << unit.ControllerOutput() << unit.ErrorLog() << unit.SimOutput();
  }

  // Saved general settings (id, text) written as the settings folder of a unit that was set up so.
  void SaveGeneral(const std::vector<std::pair<int, std::string>>& settings) {
    std::filesystem::create_directories(unit.At("yaffs/home/var"));
    ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/version"), "1.02\n"));
    std::vector<std::string> lines(63);
    for (const auto& s : settings) lines[s.first - 1] = std::to_string(s.first) + " 51 1 0 0 0 " + s.second;
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    ASSERT_TRUE(WriteFile(unit.At("yaffs/home/var/general"), text));
  }

  std::string PanelTitle() {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0].substr(0, 20);
  }
  bool KeysTaken() { return ReadFile(unit.At("sim/state.txt")).find("keys-waiting=0") != std::string::npos; }

  void ExpectAlive() {
    EXPECT_TRUE(GroupAlive(unit.ControllerGroup()));
    EXPECT_EQ(unit.ControllerOutput().find("runtime error"), std::string::npos) << unit.ControllerOutput();
    EXPECT_EQ(unit.ControllerOutput().find("Sanitizer"), std::string::npos) << unit.ControllerOutput();
  }
};

TEST_F(RemoteLine, ErrorQueryAfterGoodAndBadCommands) {
  Start();
  std::string answer, raw;
  // The answer ends with CR and a NUL byte under the default terminator.
  ASSERT_TRUE(pc.Send("E?"));
  ASSERT_TRUE(pc.ReadAnswer(&answer, &raw));
  EXPECT_EQ(raw, std::string("0\r\0", 3));

  ASSERT_TRUE(pc.Ask("ID?", &answer));
  EXPECT_EQ(answer.rfind("NEB-7200 ", 0), 0u) << answer;

  struct Case {
    const char* line;
    const char* result;
  } cases[] = {
      {"NOPE 1", ":"},       // not in the table
      {"VNOMAXX 1", ":"},    // header too long
      {"VNOM 230", "r"},     // needs remote mode
      {"ID", "1"},           // identity without "?"
      {"LV", "R"},           // only during a run
      {"REN", "0"},
      {"REN", "l"},          // already in remote mode
      {"PON abc", "3"},      // not a number: nothing switched
      {"PON 7", "3"},
      {"LC", "R"},
      {"GTL", "0"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pc.Send(c.line));
    EXPECT_EQ(pc.LastResult(), c.result) << c.line;
  }
  // "E?" resets the result it answered.
  ASSERT_TRUE(pc.Send("NOPE"));
  EXPECT_EQ(pc.LastResult(), ":");
  EXPECT_EQ(pc.LastResult(), "0");
  // Two commands in one transmission, separated by ";".
  ASSERT_TRUE(pc.Send("NOPE;E?"));
  ASSERT_TRUE(pc.ReadAnswer(&answer));
  EXPECT_EQ(answer, ":");
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, RemoteModeLocksThePanelKeysUntilRun) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return PanelTitle().rfind(" Test", 0) == 0; }, seconds(30))) << unit.Panel();
  const std::string menu1 = PanelTitle();

  ASSERT_TRUE(pc.Send("REN"));
  EXPECT_EQ(pc.LastResult(), "0");
  ASSERT_TRUE(WaitFor([&] { return PanelTitle() != menu1 && !PanelTitle().empty(); }, seconds(10))) << unit.Panel();
  const std::string remoteMenu = PanelTitle();

  // A soft key is taken from the panel and dropped: the remote menu stays.
  ASSERT_TRUE(unit.SimCommand("key F1"));
  ASSERT_TRUE(WaitFor([&] { return KeysTaken(); }, seconds(10)));
  EXPECT_EQ(pc.LastResult(), "0");  // one more round trip: the key has been handled
  EXPECT_EQ(PanelTitle(), remoteMenu);

  // RUN on the panel leaves remote mode: menu 1, and remote-only commands are refused again.
  ASSERT_TRUE(unit.SimCommand("key RUN"));
  ASSERT_TRUE(WaitFor([&] { return PanelTitle() == menu1; }, seconds(10))) << unit.Panel();
  ASSERT_TRUE(pc.Send("STRT"));
  EXPECT_EQ(pc.LastResult(), "r");

  // "GTL" leaves remote mode from the PC.
  ASSERT_TRUE(pc.Send("REN"));
  ASSERT_TRUE(WaitFor([&] { return PanelTitle() == remoteMenu; }, seconds(10))) << unit.Panel();
  ASSERT_TRUE(pc.Send("GTL"));
  EXPECT_EQ(pc.LastResult(), "0");
  ASSERT_TRUE(WaitFor([&] { return PanelTitle() == menu1; }, seconds(10))) << unit.Panel();
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, SavedLineSettingsMatchedByThePc) {
  // 9600 baud, even parity, "CR+LF": the PC must use the same, with the parity the setting names.
  SaveGeneral({{26, "9600"}, {27, "CR+LF"}, {31, "EVEN"}});
  RemotePc::Settings s;
  s.speed = B9600;
  s.parity = 'E';
  s.ending = REMOTE_CR_LF;
  Start(s);
  std::string answer, raw;
  ASSERT_TRUE(pc.Send("E?"));
  ASSERT_TRUE(pc.ReadAnswer(&answer, &raw));
  EXPECT_EQ(raw, "0\n\r");
  ASSERT_TRUE(pc.Ask("idn?", &answer));
  EXPECT_EQ(answer.rfind("NEB-7200 ", 0), 0u) << answer;

  // A PC set to odd parity is not connected at all.
  RemotePc odd;
  RemotePc::Settings o = s;
  o.parity = 'O';
  pc.Close();
  ASSERT_TRUE(odd.Open(unit.At("dev/pc"), o));
  ASSERT_TRUE(odd.Send("E?"));
  EXPECT_FALSE(odd.ReadAnswer(&answer, nullptr, milliseconds(1000)));
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, RandomLinesNeverStopTheController) {
  Start();
  std::mt19937 rng(7200);
  // Random text and bytes, words of the language among them; nothing that ends the program, starts a
  // test, resets the settings or touches files.
  const std::vector<std::string> words = {"VNOM", "REN", "GTL", "PON", "PSV", "E?", "TST", "?", "M", "I",
                                          "AUX", "SETM", "PO1", "CONA", "EUT", "RAST", "CL", "LC", ";", " ", "\t"};
  auto dangerous = [](std::string line) {
    for (auto& c : line) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const char* w : {"KILL", "STRT", "DEF", "LRN", "SET", "DEL", "SUP"})
      if (line.find(w) != std::string::npos) return true;
    return false;
  };
  const int lines = 10000;
  std::string stream;
  int made = 0;
  while (made < lines) {
    std::string line;
    const int parts = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < parts; ++p) {
      switch (rng() % 3) {
        case 0: line += words[rng() % words.size()]; break;
        case 1: line += std::to_string(static_cast<int>(rng() % 2000) - 500); break;
        default:
          for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
            char c = static_cast<char>(rng() % 256);
            if (c != '\r') line += c;
          }
      }
      line += ' ';
    }
    // Every 500th line is far too long for the buffer.
    if (made % 500 == 499) line += std::string(1200 + rng() % 600, 'A' + static_cast<char>(rng() % 26));
    if (dangerous(line)) continue;
    stream += line + "\r";
    ++made;
  }
  // Feed the stream as fast as the line takes it, reading away the answers so that neither end blocks.
  size_t sent = 0;
  auto deadline = std::chrono::steady_clock::now() + seconds(240);
  while (sent < stream.size() && std::chrono::steady_clock::now() < deadline) {
    const size_t n = std::min<size_t>(256, stream.size() - sent);
    ssize_t w = write(pc.Fd(), stream.data() + sent, n);
    if (w > 0) sent += static_cast<size_t>(w);
    char buf[512];
    while (read(pc.Fd(), buf, sizeof buf) > 0) {
    }
    if (w <= 0) std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_EQ(sent, stream.size()) << "the controller stopped taking lines";
  // Still answering afterwards: once the queue is worked off, the identity comes back ("ID?" is not among
  // the random lines) and "E?" answers.
  ASSERT_TRUE(pc.Send(""));
  std::string answer;
  EXPECT_TRUE(WaitFor([&] {
    pc.Send("ID?");
    return pc.ReadAnswer(&answer, nullptr, milliseconds(500)) && answer.rfind("NEB-7200 ", 0) == 0;
  }, seconds(120)));
  // Answers to the repeated "ID?" may still be on their way: the result of "NOPE" is the one-character answer.
  ASSERT_TRUE(pc.Send("NOPE") && pc.Send("E?"));
  std::string result;
  for (int i = 0; i < 20 && result.size() != 1; ++i) {
    if (!pc.ReadAnswer(&result)) break;
  }
  EXPECT_EQ(result, ":");
  ExpectAlive();
  unit.Stop();
}

}  // namespace
