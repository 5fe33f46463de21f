// 10,000 random lines on the remote line, taken in process the way the main loop takes them: the message
// polling reads the line from a real pseudo-terminal and parses it, the dispatch executes it and answers
// on the line. Nothing may crash or corrupt memory (the sanitizers watch), and the line still answers
// afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "controller/connect.h"
#include "core/general.h"
#include "panel/interface.h"
#include "core/serial.h"
#include "remote/dispatch.h"
#include "remote/link.h"
#include "core/test_mode.h"
#include "modes/modes.h"
#include "tests/unit/core_root.h"

namespace {

using Clock = std::chrono::steady_clock;

class RemoteStream : public CoreRoot {
 protected:
  nebtest::Pty pty;
  int master = -1;
  int slave = -1;
  ControllerContext ctx{};

  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    master = pty.master;
    ASSERT_GE(master, 0);
    slave = pty.slave;
    ASSERT_GE(slave, 0);
    FD_REMOTE_TTY = slave;
    ASSERT_EQ(GeneralInitVars(), 1);
    TestModeSetTable(TEST_MODE_TABLE);
    for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) TestModeGet(mode)->initVars();
    RemoteInit();
    ctx = ControllerContext{};
    ctx.menu = 1;
    ctx.testMode = 1;
    ctx.fileWord = "eft";
  }
  void TearDown() override {
    FD_REMOTE_TTY = -1;
    CoreRoot::TearDown();
  }

  // One pass of the main loop's message step, for the remote line only.
  void Pass() {
    if (InterfaceGetMessage(&ctx, SOURCE_REMOTE) == MESSAGE_REMOTE) RemoteCommand(&ctx, InterfaceGetRemote(), 7);
  }
};

TEST_F(RemoteStream, TenThousandRandomLines) {
  std::mt19937 rng(7201);
  const std::vector<std::string> words = {"VNOM", "REN", "GTL", "PON", "PSV", "E?", "TST", "?", "M", "I", "AUX",
                                          "SETM", "PO1", "CONA", "EUT", "RAST", "RAK", "CL", "LC", "ID", "POL",
                                          "TRIG", "VMAX", "BTR", "PONS", ";", " ", "\t", "\n"};
  auto dangerous = [](std::string line) {
    for (auto& c : line) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const char* w : {"KILL", "STRT", "DEF", "LRN", "SET", "DEL", "SUP"})
      if (line.find(w) != std::string::npos) return true;
    return false;
  };
  std::string stream;
  for (int made = 0; made < 10000;) {
    std::string line;
    for (int p = 1 + static_cast<int>(rng() % 4); p > 0; --p) {
      switch (rng() % 3) {
        case 0: line += words[rng() % words.size()]; break;
        case 1: line += std::to_string(static_cast<int>(rng() % 3000) - 1000); break;
        default:
          for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
            const char c = static_cast<char>(rng() % 256);
            if (c != '\r') line += c;
          }
      }
      line += ' ';
    }
    if (made % 100 == 99) line += std::string(900 + rng() % 900, static_cast<char>('a' + rng() % 26));
    if (dangerous(line)) continue;
    stream += line + "\r";
    ++made;
  }
  stream += "GTL\rNOPE\rE?\rID?\r";

  // The PC: writes the stream as the line takes it and collects every answer until the identity comes.
  const std::string identity = "NEB-7200 ";
  std::atomic<bool> identified{false};
  std::string answers;
  std::thread pc([&] {
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    size_t sent = 0;
    auto end = Clock::now() + std::chrono::seconds(120);
    while (!identified && Clock::now() < end) {
      bool idle = true;
      if (sent < stream.size()) {
        ssize_t w = write(master, stream.data() + sent, std::min<size_t>(512, stream.size() - sent));
        if (w > 0) {
          sent += static_cast<size_t>(w);
          idle = false;
        }
      }
      char buf[512];
      ssize_t r = read(master, buf, sizeof buf);
      if (r > 0) {
        answers.append(buf, static_cast<size_t>(r));
        idle = false;
        if (answers.find(identity, answers.size() > static_cast<size_t>(r) + 16 ? answers.size() - r - 16 : 0) !=
            std::string::npos)
          identified = true;
      }
      if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  auto end = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < end && !identified) Pass();
  pc.join();
  ASSERT_TRUE(identified) << "no identity after the stream; last answers: " << answers.substr(answers.size() > 200 ? answers.size() - 200 : 0);
  const size_t at = answers.rfind(identity);
  ASSERT_GE(at, 3u);
  EXPECT_EQ(answers.substr(at - 3, 3), std::string(":\r\0", 3));
  EXPECT_EQ(ctx.flags & FLAG_REMOTE, 0u);
  // The stream was executed, not skipped: its queries were answered along the way.
  size_t count = 0;
  for (size_t p = answers.find(std::string("\r\0", 2)); p != std::string::npos; p = answers.find(std::string("\r\0", 2), p + 2))
    ++count;
  EXPECT_GT(count, 200u);
}

}  // namespace
