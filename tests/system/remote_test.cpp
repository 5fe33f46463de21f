// The remote line end to end: a PC on <root>/dev/pc speaks to the running controller through the
// simulator's null-modem cable. "E?" after good and bad commands, the answer's terminator bytes, remote
// mode on and off with the panel keys it locks, line settings taken from the saved settings and matched
// by the PC, a table of lines whose answers and results must be what the generated command reference says,
// EUT power switched by the panel's power keys and by the PC, and a stream of random lines that must leave
// the controller running and answering.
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

#include "tests/support/remote_reference.h"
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
    // Every "E?" of the wait is answered: read the late answers away until the line is quiet.
    while (pc.ReadAnswer(&answer, nullptr, milliseconds(500))) {
    }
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
  // Presses a panel key and waits until the panel's status reply has reported it to the controller.
  bool PressKey(const std::string& name, int code) {
    const std::string reply = "< 40 FRAME " + std::to_string(code) + " ";
    auto reported = [&] {
      int n = 0;
      for (const auto& line : ReadLines(unit.At("sim/bus.log"))) n += line.find(reply) != std::string::npos;
      return n;
    };
    const int before = reported();
    return unit.SimCommand("key " + name) && WaitFor([&] { return reported() > before; }, seconds(10));
  }

  bool ControllerRunning() { return unit.ControllerRunning(); }

  void ExpectAlive() {
    EXPECT_TRUE(ControllerRunning());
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
      {"LV", "r"},           // only during a run, and in remote mode: the mode check comes last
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

  // "KILL" passes in local mode and ends the controller program.
  ASSERT_TRUE(pc.Send("KILL"));
  EXPECT_TRUE(WaitFor([&] { return !ControllerRunning(); }, seconds(60))) << unit.ControllerOutput();
  // The orderly stop archived the logs, with the line that tells why.
  std::string archived;
  for (const auto& entry : std::filesystem::directory_iterator(unit.At("yaffs/home/ext/savelog")))
    archived += ReadFile(entry.path().string() + "/action");
  EXPECT_NE(archived.find("Remote KILL"), std::string::npos);
  unit.Stop();
}

// Each line goes out as the PC sends it; what it must give is read from the reference the build wrote
// from the command table: the result from the header's acceptance (or "Unknown header" for one it does not
// list), else from the "refused with `X`" of the cell the case names; the answer of a query from the
// reference's first quoted text, or the value the previous line set. A line the reference gives no answer
// must give none: the next answer on the line is that of "E?".
// 10,000 lone CRs are one empty message: the "ID?" behind them is answered at once, with its own answer,
// and the empty message left its result for "E?" before it.
TEST_F(RemoteLine, ABurstOfEmptyLinesKeepsTheLineListening) {
  Start();
  ASSERT_TRUE(pc.SendBytes(std::string(10000, '\r') + "E?\rID?\r"));
  std::string answer;
  // The wait only guards against a hang: one line is taken every other pass of the main loop.
  ASSERT_TRUE(pc.ReadAnswer(&answer, nullptr, seconds(30)));
  EXPECT_EQ(answer, ":");  // an empty line is a header that is not known
  ASSERT_TRUE(pc.ReadAnswer(&answer, nullptr, seconds(30)));
  EXPECT_EQ(answer.rfind("NEB-7200 ", 0), 0u) << answer;
  EXPECT_EQ(unit.ErrorLog().find("Too many communication"), std::string::npos);
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, AnswersAndResultsAreWhatTheReferenceSays) {
  RemoteReference ref;
  std::string error;
  ASSERT_TRUE(ReadRemoteReference(BinaryPath("remote-commands.md"), &ref, &error)) << error;
  Start();

  enum Refusal { NOT_REFUSED, BY_ARGUMENT, TODAY };
  enum Reply { NO_REPLY, QUOTED_PREFIX, SOME_TEXT, VALUE_SET, EMPTY_REPLY };
  struct Case {
    const char* line;
    Refusal refusal;
    Reply reply;
  } cases[] = {
      {"ID?", NOT_REFUSED, QUOTED_PREFIX},
      {"idn?", NOT_REFUSED, QUOTED_PREFIX},  // an alias, in lower case
      {"SIN?", NOT_REFUSED, SOME_TEXT},
      {"FID?", NOT_REFUSED, SOME_TEXT},
      {"ID", BY_ARGUMENT, NO_REPLY},         // command error: identity without "?"
      {"NOPE 1", NOT_REFUSED, NO_REPLY},     // unknown header
      {":", NOT_REFUSED, NO_REPLY},
      {"VNOM 230", NOT_REFUSED, NO_REPLY},   // remote mode only
      {"GTL", NOT_REFUSED, NO_REPLY},
      {"ST?", NOT_REFUSED, NO_REPLY},
      {"REN", NOT_REFUSED, NO_REPLY},
      {"REN", NOT_REFUSED, NO_REPLY},        // local mode only
      {"LC", NOT_REFUSED, NO_REPLY},         // during a test only
      {"TST eft", NOT_REFUSED, NO_REPLY},
      {"VNOM 2300", NOT_REFUSED, NO_REPLY},  // a test parameter of the mode that takes them
      {"VNOM?", NOT_REFUSED, VALUE_SET},
      {"TST dipdc", NOT_REFUSED, NO_REPLY},
      {"VNOM 30", NOT_REFUSED, NO_REPLY},    // the DC-dip mode takes its own
      {"SETS first", NOT_REFUSED, NO_REPLY},
      {"PSV abc", BY_ARGUMENT, NO_REPLY},
      {"PON 7", BY_ARGUMENT, NO_REPLY},
      {"TST nosuch", BY_ARGUMENT, NO_REPLY},
      {"ST?", NOT_REFUSED, QUOTED_PREFIX},
      {"LN?", NOT_REFUSED, QUOTED_PREFIX},
      {"SETM?", NOT_REFUSED, QUOTED_PREFIX},
      {"EUTD?", NOT_REFUSED, EMPTY_REPLY},   // no EUT description yet: the empty answer, never silence
      {"CONA Acme Labs", NOT_REFUSED, NO_REPLY},
      {"CONA?", NOT_REFUSED, VALUE_SET},
      {"POAB 12", NOT_REFUSED, NO_REPLY},
      {"poab?", NOT_REFUSED, VALUE_SET},
      {"GTL", NOT_REFUSED, NO_REPLY},
      {"CONA?", NOT_REFUSED, NO_REPLY},      // local mode again
  };
  bool remote = false;
  std::string lastValue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    const size_t blank = line.find(' ');
    std::string header = line.substr(0, blank);
    const bool query = !header.empty() && header.back() == '?';
    if (query) header.pop_back();
    const ReferenceCommand* row = ref.Find(header);

    std::string expected;
    if (row == nullptr)
      expected = ref.ResultWithText("Unknown header");
    else if (remote && !row->remote)
      expected = ref.ResultWithText("Only on local mode");
    else if (!remote && !row->local)
      expected = ref.ResultWithText("Only on remote mode");
    else if (!row->outside)
      expected = ref.ResultWithText("Only on RUN mode");
    else if (c.refusal == BY_ARGUMENT)
      expected = RefusedWith(row->argument);
    else if (c.refusal == TODAY)
      expected = RefusedWith(row->today);
    else
      expected = ref.ResultWithText("OK");
    ASSERT_FALSE(expected.empty()) << "the reference does not say what it gives";

    ASSERT_TRUE(pc.Send(line));
    std::string answer;
    if (c.reply != NO_REPLY) {
      std::string raw;
      ASSERT_TRUE(pc.ReadAnswer(&answer, &raw)) << "no answer";
      if (c.reply == EMPTY_REPLY) {
        EXPECT_EQ(raw, std::string("\r\0", 2));
      } else if (c.reply == QUOTED_PREFIX) {
        const auto quoted = QuotedTexts(row->answer);
        ASSERT_FALSE(quoted.empty()) << row->answer;
        EXPECT_EQ(answer.rfind(quoted[0], 0), 0u) << answer << " against " << row->answer;
      } else if (c.reply == VALUE_SET) {
        EXPECT_EQ(answer, lastValue);
      } else {
        EXPECT_FALSE(answer.empty());
      }
    }
    EXPECT_EQ(pc.LastResult(), expected);
    if (row != nullptr && expected == ref.ResultWithText("OK")) {
      if (row->header == "REN") remote = true;
      if (row->header == "GTL") remote = false;
      if (!query && blank != std::string::npos) lastValue = line.substr(blank + 1);
    }
  }
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, RemoteModeLocksThePanelKeysUntilRun) {
  Start();
  ASSERT_TRUE(WaitFor([&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return !lines.empty() && IsMainMenuTitle(lines[0]);
  }, seconds(30))) << unit.Panel();
  const std::string menu1 = PanelTitle();

  ASSERT_TRUE(pc.Send("REN"));
  EXPECT_EQ(pc.LastResult(), "0");
  ASSERT_TRUE(WaitFor([&] { return PanelTitle() != menu1 && !PanelTitle().empty(); }, seconds(10))) << unit.Panel();
  const std::string remoteMenu = PanelTitle();

  // A soft key is taken from the panel and dropped: the remote menu stays.
  ASSERT_TRUE(PressKey("F1", 1));
  EXPECT_EQ(pc.LastResult(), "0");  // one more round trip: the key has been handled
  EXPECT_EQ(PanelTitle(), remoteMenu);

  // RUN on the panel leaves remote mode: menu 1, and remote-only commands are refused again.
  ASSERT_TRUE(PressKey("RUN", 7));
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

// The simulated EUT follows the power keys on the panel (local mode) and "PON" from the PC (remote mode):
// the input the basis module connects, as sim/state.txt shows it, the PWR LEDs and "PON?".
TEST_F(RemoteLine, PowerKeysAndPonSwitchTheEut) {
  Start();
  ASSERT_TRUE(WaitFor(
      [&] {
        auto lines = ReadLines(unit.At("sim/panel.txt"));
        return !lines.empty() && IsMainMenuTitle(lines[0]);
      },
      seconds(30)))
      << unit.Panel();
  auto eut = [&](int input) {
    const std::string line = input ? "eut power=on input=" + std::to_string(input) : "eut power=off input=0";
    return WaitFor([&] { return ReadFile(unit.At("sim/state.txt")).find(line) != std::string::npos; }, seconds(10));
  };
  auto leds = [&] {
    auto lines = ReadLines(unit.At("sim/panel.txt"));
    return lines.size() >= 9 && lines[8].size() >= 9 ? lines[8].substr(5, 1) + lines[8].substr(8, 1) : std::string();
  };
  ASSERT_TRUE(eut(0)) << ReadFile(unit.At("sim/state.txt"));
  struct Case {
    const char* key;  // a panel key (name, code), or null for the PC's line
    int code;
    const char* line;
    int input;  // what feeds the EUT afterwards
  } cases[] = {
      {"PWR1", 13, nullptr, 1},   {"PWR2", 14, nullptr, 2},  {"PWR2", 14, nullptr, 0},
      {nullptr, 0, "REN", 0},     {nullptr, 0, "PON 1", 1},  {nullptr, 0, "PON 2", 2},
      {nullptr, 0, "PON 241", 1}, {nullptr, 0, "PON 241", 0}, {nullptr, 0, "PON 242", 2},
      {nullptr, 0, "PON 242", 0}, {nullptr, 0, "PON 2", 2},  {nullptr, 0, "PON 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : c.line);
    if (c.key) {
      ASSERT_TRUE(PressKey(c.key, c.code)) << unit.BusLog();
    } else {
      ASSERT_TRUE(pc.Send(c.line));
      EXPECT_EQ(pc.LastResult(), "0");
    }
    EXPECT_TRUE(eut(c.input)) << ReadFile(unit.At("sim/state.txt"));
    EXPECT_TRUE(WaitFor([&] { return leds() == std::string(c.input == 1 ? "10" : c.input == 2 ? "01" : "00"); },
                        seconds(10)))
        << leds();
    if (!c.key) {
      std::string answer;
      ASSERT_TRUE(pc.Ask("PON?", &answer));
      EXPECT_EQ(answer, std::to_string(c.input));
    }
  }
  EXPECT_EQ(unit.Violations(), "");
  ExpectAlive();
  unit.Stop();
}

// The parity is left out: the host's pseudo-terminals do not keep a parity setting (the mapping of the
// parity entries is checked by the link's unit test).
TEST_F(RemoteLine, SavedLineSettingsMatchedByThePc) {
  // 9600 baud, two stop bits, "CR+LF": the PC must use the same.
  SaveGeneral({{26, "9600"}, {27, "CR+LF"}, {30, "2"}});
  RemotePc::Settings s;
  s.speed = B9600;
  s.stop = 2;
  s.ending = REMOTE_CR_LF;
  Start(s);
  std::string answer, raw;
  ASSERT_TRUE(pc.Send("E?"));
  ASSERT_TRUE(pc.ReadAnswer(&answer, &raw));
  EXPECT_EQ(raw, "0\n\r");
  ASSERT_TRUE(pc.Ask("idn?", &answer));
  EXPECT_EQ(answer.rfind("NEB-7200 ", 0), 0u) << answer;

  // A PC left at one stop bit is not connected at all.
  RemotePc other;
  RemotePc::Settings o = s;
  o.stop = 1;
  pc.Close();
  ASSERT_TRUE(other.Open(unit.At("dev/pc"), o));
  ASSERT_TRUE(other.Send("E?"));
  EXPECT_FALSE(other.ReadAnswer(&answer, nullptr, milliseconds(1000)));
  ExpectAlive();
  unit.Stop();
}

TEST_F(RemoteLine, RandomLinesNeverStopTheController) {
  Start();
  std::mt19937 rng(7200);
  // Random text and bytes, words of the language among them; nothing that ends the program, starts a
  // test, switches EUT power or moves the variac (each takes its pauses; their own tests show them),
  // resets the settings or touches files.
  const std::vector<std::string> words = {"VNOM", "E?", "TST", "?", "M", "I",
                                          "AUX", "SETM", "PO1", "CONA", "EUT", "RAST", "CL", "LC", ";", " ", "\t"};
  auto dangerous = [](std::string line) {
    for (auto& c : line) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const char* w : {"KILL", "STRT", "DEF", "LRN", "SET", "DEL", "SUP", "PON", "PSV"})
      if (line.find(w) != std::string::npos) return true;
    return false;
  };
  auto randomLine = [&] {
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
    return line;
  };
  // The unit takes about 25 lines a second in local mode (one line every other main-loop pass, each pass
  // polling the modules) and fewer in remote mode, where every command ends with the whole menu sent to
  // the panel; so the end-to-end run is kept to 800 lines in local and 200 in remote mode. The 10,000-line
  // run goes through the same link, parser and dispatch in process (remote_stream_test).
  // Ten batches of 100 lines, each followed by "ID?" ("ID?" is not among the random lines): the unit must
  // work the batch off and answer with its identity before the next batch goes out.
  std::string seen;
  int made = 0;
  for (int batch = 0; batch < 10; ++batch) {
    std::string stream = batch == 8 ? "REN\r" : "";
    for (int n = 0; n < 100;) {
      std::string line = randomLine();
      // Every 100th line is far too long for the buffer.
      if (n == 50) line += std::string(1200 + rng() % 600, static_cast<char>('A' + rng() % 26));
      if (dangerous(line)) continue;
      stream += line + "\r";
      ++n;
      ++made;
    }
    stream += "\rID?\r";
    // Feed the batch as fast as the line takes it, reading away the answers so that neither end blocks.
    size_t sent = 0;
    bool identified = false;
    auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (!identified && std::chrono::steady_clock::now() < deadline) {
      if (sent < stream.size()) {
        ssize_t w = write(pc.Fd(), stream.data() + sent, std::min<size_t>(256, stream.size() - sent));
        if (w > 0) sent += static_cast<size_t>(w);
      }
      char buf[512];
      ssize_t r = read(pc.Fd(), buf, sizeof buf);
      if (r > 0) {
        seen.append(buf, static_cast<size_t>(r));
        identified = seen.find("NEB-7200 ") != std::string::npos;
        if (seen.size() > 400) seen.erase(0, seen.size() - 400);
      } else {
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    ASSERT_TRUE(identified) << "batch " << batch << ": no identity; last bytes from the unit: "
                            << ::testing::PrintToString(seen);
    seen.clear();
  }
  EXPECT_EQ(made, 1000);
  ASSERT_TRUE(pc.Send("GTL"));
  EXPECT_EQ(pc.LastResult(), "0");
  ASSERT_TRUE(pc.Send("NOPE"));
  EXPECT_EQ(pc.LastResult(), ":");
  ExpectAlive();
  unit.Stop();
}

}  // namespace
