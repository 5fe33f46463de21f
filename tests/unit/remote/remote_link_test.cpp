// The serial remote line on a real pseudo-terminal: the controller's end is the slave (FD_REMOTE_TTY),
// the test plays the PC on the master. Line endings of each terminator setting, the ";" split, the learn
// transfer sent in one burst, paced and too long, a flood that must not hold the loop, and the answer's
// terminator bytes with their ring entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <termios.h>

#include "core/general.h"
#include "core/serial.h"
#include "core/variable.h"
#include "remote/link.h"
#include "remote/parser.h"
#include "tests/unit/core_root.h"

namespace {

using Clock = std::chrono::steady_clock;

using nebtest::Pty;

enum Ending { END_CR, END_LF, END_CRLF };

class RemoteLink : public CoreRoot {
 protected:
  Pty pty;

  void SetUp() override {
    CoreRoot::SetUp();
    ASSERT_GE(pty.slave, 0);
    LogReInit();
    FD_REMOTE_TTY = pty.slave;
    ComPortSetParameters(pty.slave, 115200, 8, 1, 1);
    REMOTE_INTERN.baud = 115200;
    SetEnding(END_CR);
    RemoteResetDescriptions();
  }
  void TearDown() override {
    FD_REMOTE_TTY = -1;
    CoreRoot::TearDown();
  }

  void SetEnding(Ending e) {
    REMOTE_INTERN.firstTerminator = e == END_CR ? '\r' : '\n';
    REMOTE_INTERN.secondTerminator = e == END_CRLF ? '\r' : 0;
    REMOTE_INTERN.count = 0;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int PendingAtUnit() {
    int n = 0;
    return ioctl(pty.slave, FIONREAD, &n) == 0 ? n : -1;
  }
  // Waits (bounded) until the unit's end holds n bytes, so a single poll sees them all.
  bool WaitPending(int n) {
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      if (PendingAtUnit() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Polls as the main loop does until a call gives something other than 0 (bounded); the result and
  // the line.
  int Poll(std::string* line) {
    char dst[REMOTE_TEXT_SIZE];
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      memset(dst, 'q', sizeof dst);
      int r = RemotePolling(dst);
      if (r != 0) {
        *line = r == 1 ? std::string(dst) : std::string();
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  // Every line delivered up to and including "END".
  std::vector<std::string> LinesUntilEnd() {
    std::vector<std::string> lines;
    std::string line;
    while (Poll(&line) == 1) {
      if (line == "END") break;
      lines.push_back(line);
    }
    return lines;
  }

  // What the unit wrote to the PC, read until n bytes came (bounded).
  std::string Answer(size_t n) {
    std::string got;
    auto end = Clock::now() + std::chrono::seconds(5);
    int flags = fcntl(pty.master, F_GETFL);
    fcntl(pty.master, F_SETFL, flags | O_NONBLOCK);
    while (got.size() < n && Clock::now() < end) {
      char buf[64];
      ssize_t r = read(pty.master, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<size_t>(r));
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fcntl(pty.master, F_SETFL, flags);
    return got;
  }

  std::string ErrorLog() { return ReadText(home + "/log/error"); }
};

// A setup text as the learn transfer carries it: LF line ends, about 800 bytes.
std::string SetupText() {
  std::string text = "TST cm\n";
  for (int i = 0; text.size() < 790; ++i) text += "SWT" + std::to_string(i % 8 + 1) + " " + std::to_string(i) + "\n";
  return text;
}

TEST_F(RemoteLink, LineEndingsOfEachTerminatorSetting) {
  struct Case {
    Ending ending;
    const char* bytes;  // then "END" with the setting's ending
    std::vector<std::string> lines;
    bool tooBig;
  } cases[] = {
      {END_CR, "VNOM 1000\r\nREN\r", {"VNOM 1000", "REN"}, false},
      {END_CR, "A\n\nB\r", {"AB"}, false},
      {END_LF, "\rVNOM 5\n", {"VNOM 5"}, false},
      {END_LF, "X\rY\n", {"XY"}, false},
      {END_CRLF, "VNOM 1000\n\r", {"VNOM 1000"}, false},
      {END_CRLF, "LOST\nB" "KEPT\n\r", {"KEPT"}, true},
      {END_CRLF, "ONE\r\n\r", {"ONE"}, false},
      {END_CR, "REN;TST eft;E?\r", {"REN", "TST eft", "E?"}, false},
      {END_LF, "X;Y\n", {"X", "Y"}, false},
  };
  for (const Case& c : cases) {
    SetEnding(c.ending);
    unlink((home + "/log/error").c_str());
    const char* end = c.ending == END_CR ? "END\r" : c.ending == END_LF ? "END\n" : "END\n\r";
    Send(std::string(c.bytes) + end);
    EXPECT_EQ(LinesUntilEnd(), c.lines) << c.bytes;
    EXPECT_EQ(ErrorLog().find("Remote message too big! (RemotePolling)") != std::string::npos, c.tooBig) << c.bytes;
  }
}

TEST_F(RemoteLink, SemicolonLeavesTheNextLineInThePort) {
  Send("X;Y\r");
  ASSERT_TRUE(WaitPending(4));
  std::string line;
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "X");
  EXPECT_EQ(PendingAtUnit(), 2);
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "Y");
}

TEST_F(RemoteLink, LearnTransferInOneBurst) {
  const std::string text = SetupText();
  Send("LRN a.sup;" + text + "\rE?\r");
  std::string line;
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "LRN a.sup\n" + text);
  EXPECT_EQ(REMOTE_INTERN.learnCut, 0);
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "E?");
}

TEST_F(RemoteLink, LearnTransferWithPausesBetweenBytes) {
  // As a UART delivers it: the text trickles in well after the first wait is over.
  const std::string text = SetupText();
  std::thread pc([&] {
    const std::string all = "LRN b.sup;" + text + "\rE?\r";
    for (size_t i = 0; i < all.size(); i += 8) {
      std::string piece = all.substr(i, 8);
      if (write(pty.master, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::string line;
  int r = Poll(&line);
  std::string next;
  int r2 = Poll(&next);
  pc.join();
  ASSERT_EQ(r, 1);
  EXPECT_EQ(line, "LRN b.sup\n" + text);
  ASSERT_EQ(r2, 1);
  EXPECT_EQ(next, "E?");
}

TEST_F(RemoteLink, LearnTextTooLongIsCutAndItsRestNotExecuted) {
  std::string text;
  for (int i = 0; text.size() < 1400; ++i) text += "VNOM " + std::to_string(i) + "\n";
  Send("LRN c.sup;" + text + "\rE?\r");
  std::string line;
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line.size(), 999u);
  EXPECT_EQ(line, ("LRN c.sup\n" + text).substr(0, 999));
  EXPECT_EQ(REMOTE_INTERN.learnCut, 1);
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "E?");
  EXPECT_EQ(REMOTE_INTERN.learnCut, 0);
}

TEST_F(RemoteLink, FloodReturnsAfter1501Bytes) {
  Send(std::string(1600, 'x'));
  ASSERT_TRUE(WaitPending(1600));
  char dst[REMOTE_TEXT_SIZE];
  EXPECT_EQ(RemotePolling(dst), 2);
  EXPECT_EQ(PendingAtUnit(), 1600 - 1501);
  EXPECT_NE(ErrorLog().find("Too many communication on com port! (RemotePolling)"), std::string::npos);
  // The line of 999 characters that filled the buffer was dropped on the next byte.
  EXPECT_NE(ErrorLog().find("Remote message too big! (RemotePolling)"), std::string::npos);
  // The partial line stays and goes on after the flood: 501 characters after the drop, then the rest.
  Send("\rREN\r");
  std::string line;
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, std::string(501 + 99, 'x'));
  ASSERT_EQ(Poll(&line), 1);
  EXPECT_EQ(line, "REN");
}

// A burst of terminators alone (line noise, a terminal's CR LF) is one empty message, which enters the
// ring once; the command behind it is the next message. The burst is more than the flood bound of a call,
// and yet it is no flood.
TEST_F(RemoteLink, ARunOfEmptyLinesIsOneMessage) {
  struct Case {
    Ending ending;
    std::string run;
    const char* command;
  } cases[] = {
      {END_CR, std::string(10000, '\r'), "ID?\r"},
      {END_CR, [] { std::string s; for (int i = 0; i < 5000; ++i) s += "\r\n"; return s; }(), "ID?\r\n"},
      {END_CR, std::string(3000, ';') + std::string(3000, '\r'), "ID?\r"},
      {END_CRLF, [] { std::string s; for (int i = 0; i < 5000; ++i) s += "\n\r"; return s; }(), "ID?\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.run.substr(0, 4)));
    SetEnding(c.ending);
    REMOTE_INTERN.emptyRun = 0;
    RemoteResetDescriptions();
    unlink((home + "/log/error").c_str());
    // The pseudo-terminal holds less than the burst: the PC writes while the unit reads.
    std::thread pc([&] {
      const std::string all = c.run + c.command;
      size_t sent = 0;
      while (sent < all.size()) {
        ssize_t w = write(pty.master, all.data() + sent, all.size() - sent);
        if (w <= 0) return;
        sent += static_cast<size_t>(w);
      }
    });
    std::vector<std::string> lines;
    std::vector<int> results;
    std::string line;
    // Bounded by Poll's own deadline and by the count: a hang or a stream of empty messages ends it.
    while (lines.size() < 20) {
      const int r = Poll(&line);
      if (r == 0) break;
      results.push_back(r);
      lines.push_back(line);
      char text[REMOTE_TEXT_SIZE];
      snprintf(text, sizeof text, "%s", line.c_str());
      char args[REMOTE_TEXT_SIZE];
      int32_t code = 0;
      RemoteReadCommand(text, &code, args, 1);
      if (line == "ID?") break;
    }
    pc.join();
    EXPECT_EQ(lines, (std::vector<std::string>{"", "ID?"}));
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
    // The ring holds the empty line once, then "ID?".
    char ring[REMOTE_RING_WIDTH];
    RemoteGetDescription(1, ring);
    EXPECT_EQ(std::string(ring).substr(6, 10), "No command");
    RemoteGetDescription(0, ring);
    EXPECT_EQ(std::string(ring).substr(6, 3), "ID?");
    RemoteGetDescription(2, ring);
    EXPECT_EQ(std::string(ring).substr(19, 5), "Empty");
    EXPECT_EQ(ErrorLog().find("Too many communication"), std::string::npos);
  }
  // An empty line after a command is again a message of its own.
  SetEnding(END_CR);
  Send("\rX\r\r\rEND\r");
  EXPECT_EQ(LinesUntilEnd(), (std::vector<std::string>{"", "X", ""}));
}

TEST_F(RemoteLink, AnswerTerminatorBytes) {
  struct Case {
    Ending ending;
    std::string bytes;
  } cases[] = {{END_CR, std::string("0\r\0", 3)}, {END_LF, std::string("0\n\0", 3)}, {END_CRLF, "0\n\r"}};
  for (const Case& c : cases) {
    SetEnding(c.ending);
    EXPECT_EQ(RemoteSend("0"), 1);
    EXPECT_EQ(Answer(3), c.bytes);
  }
  // The empty answer of a query whose value is empty: the terminator bytes alone.
  SetEnding(END_CR);
  EXPECT_EQ(RemoteSend(""), 1);
  EXPECT_EQ(Answer(2), std::string("\r\0", 2));
  EXPECT_EQ(RemoteSend(nullptr), 0);
}

TEST_F(RemoteLink, AnswerEntersTheRingExceptForE) {
  char text[REMOTE_TEXT_SIZE] = "ID?";
  char args[REMOTE_TEXT_SIZE];
  int32_t code = 0;
  RemoteReadCommand(text, &code, args, 1);
  RemoteSend("NEB-7200 1.47");
  char line[REMOTE_RING_WIDTH];
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line + 19, "NEB-7200 1.47      ");

  RemoteInternStruct before = REMOTE_INTERN;
  snprintf(text, sizeof text, "E?");
  RemoteReadCommand(text, &code, args, 1);
  RemoteSend("1");
  EXPECT_EQ(memcmp(REMOTE_INTERN.ring, before.ring, sizeof before.ring), 0);
  EXPECT_EQ(REMOTE_INTERN.ringIndex, before.ringIndex);
  Answer(13 + 2 + 1 + 2);

  // A closed port: nothing is read or written, the ring still takes the answer.
  FD_REMOTE_TTY = -1;
  snprintf(text, sizeof text, "SIN?");
  RemoteReadCommand(text, &code, args, 1);
  EXPECT_EQ(RemoteSend("1234"), 1);
  RemoteGetDescription(0, line);
  EXPECT_STREQ(line + 19, "1234               ");
  char dst[REMOTE_TEXT_SIZE];
  EXPECT_EQ(RemotePolling(dst), 0);
}

TEST_F(RemoteLink, InitTakesThePortSettings) {
  ASSERT_EQ(GeneralInitVars(), 1);
  ASSERT_EQ(VariableSetValue(GeneralGetVariable(SETTING_BAUDRATE), "9600", 0, 0.0f), 1);
  ASSERT_EQ(VariableSetValue(GeneralGetVariable(SETTING_EOS), "CR+LF", 0, 0.0f), 1);
  ASSERT_EQ(VariableSetValue(GeneralGetVariable(SETTING_STOP_BITS), "2", 0, 0.0f), 1);
  REMOTE_INTERN.count = 12;
  EXPECT_EQ(RemoteInit(), 1);
  EXPECT_EQ(REMOTE_INTERN.firstTerminator, '\n');
  EXPECT_EQ(REMOTE_INTERN.secondTerminator, '\r');
  EXPECT_EQ(REMOTE_INTERN.count, 0);
  EXPECT_EQ(REMOTE_INTERN.baud, 9600);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  ASSERT_EQ(VariableSetValue(GeneralGetVariable(SETTING_EOS), "LF", 0, 0.0f), 1);
  RemoteInit();
  EXPECT_EQ(REMOTE_INTERN.firstTerminator, '\n');
  EXPECT_EQ(REMOTE_INTERN.secondTerminator, 0);
  GeneralInitVars();
}

// The parity entries give the parity their names say. (Pseudo-terminals keep no parity, so this is read
// from the line settings the port would get.)
TEST(RemoteParity, EntriesGiveTheParityTheyName) {
  struct Case {
    int position;
    bool enabled;
    bool odd;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    termios t{};
    ComPortMakeTermios(&t, -1, 9600, 8, 1, RemoteParityCode(c.position));
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.enabled) << c.position;
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd) << c.position;
  }
}

TEST(RemotePlainName, Names) {
  struct Case {
    const char* name;
    int ok;
  } cases[] = {
      {"a.sup", 1},        {"last_protocol.html", 1}, {"", 0},         {".", 0},       {"..", 0},
      {"a/b", 0},          {"../x", 0},               {"x..y", 0},     {"-rf", 0},     {"a\nb", 0},
      {"tab\tname", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteIsPlainName(c.name), c.ok) << c.name;
  EXPECT_EQ(RemoteIsPlainName(std::string(63, 'n').c_str()), 1);
  EXPECT_EQ(RemoteIsPlainName(std::string(64, 'n').c_str()), 0);
  EXPECT_EQ(RemoteIsPlainName(nullptr), 0);
}

}  // namespace
