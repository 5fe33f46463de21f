// The simulator on its bus pty, driven as the controller drives it: frames written to <root>/dev/ttyS2 and the
// answers read back, with the state the simulator keeps (display, logs, violations).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "sim/frame.h"
#include "sim/panel.h"
#include "sim/sim.h"
#include "tests/support/scratch.h"

namespace {

std::string Hex(const std::string& h) {
  std::string out;
  std::istringstream in(h);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16)));
  return out;
}

std::string Request(uint8_t address, const std::string& word, const std::string& payload) {
  return nebsim::FrameBuild(std::string(1, static_cast<char>(address)) + "SN" + word + ":" + payload, 2);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A temporary unit root with the simulator started on it, and the bus port opened as the controller opens it.
class SimBus : public ::testing::Test {
 protected:
  void SetUp() override { Begin("full"); }
  void Begin(const std::string& scenario) {
    ASSERT_TRUE(dir_.Ok()) << dir_.Error();
    root_ = dir_.Path();
    std::string error;
    ASSERT_TRUE(sim_.Start(root_, scenario, &error)) << error;
    fd_ = open((root_ + "/dev/ttyS2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(fd_, TCSANOW, &t);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    sim_.Stop();
    dir_.Remove();
  }

  void Write(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

  // Reads one answer: a lone byte, or a frame complete by its length byte; "" when none came in time.
  std::string ReadAnswer(int timeoutMs = 2000) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!got.empty() && got[0] != nebsim::STX && (got[0] != '@' || got.size() >= 5)) return got;
      if (got.size() >= 2 && got.size() >= static_cast<size_t>(static_cast<uint8_t>(got[1])) + 4) return got;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 20);
      char c;
      while (read(fd_, &c, 1) == 1) got.push_back(c);
    }
    return got;
  }
  std::string Exchange(const std::string& frame) {
    Write(frame);
    return ReadAnswer();
  }
  // Waits until the exchange log holds the text, so that silence can be asserted afterwards.
  bool LogHas(const std::string& text) {
    return sim_.WaitFor([&] { return sim_.BusLog().find(text) != std::string::npos; }, 3000);
  }
  std::string Pending() {
    std::string got;
    char c;
    while (read(fd_, &c, 1) == 1) got.push_back(c);
    return got;
  }

  nebtest::ScratchDir dir_{"sim_bus_test"};  // before the simulator: removed after it stopped
  nebsim::Sim sim_;
  std::string root_;
  int fd_ = -1;
};

TEST(SimFrame, ChecksumsAndGoldenFrames) {
  EXPECT_EQ(nebsim::FrameChecksum("AB", 1), 0x87);
  EXPECT_EQ(nebsim::FrameChecksum("AB", 2), 0x83);
  EXPECT_EQ(Request(0x40, "STAT ", ""), Hex("02 09 40 53 4e 53 54 41 54 20 3a 77 03"));
  EXPECT_EQ(Request(0x30, "SEND ", "W\nN"), Hex("02 0c 30 53 4e 53 45 4e 44 20 3a 57 0a 4e 04 03"));
  EXPECT_EQ(Request(0xA0, "SEND ", "V\n1\n3\n4\n230\n18\n0"),
            Hex("02 19 a0 53 4e 53 45 4e 44 20 3a 56 0a 31 0a 33 0a 34 0a 32 33 30 0a 31 38 0a 30 1d 03"));
  EXPECT_EQ(Request(0x40, "INIT ", "NEB7200\n0000"),
            Hex("02 15 40 53 4e 49 4e 49 54 20 3a 4e 45 42 37 32 30 30 0a 30 30 30 30 d7 03"));
  EXPECT_EQ(nebsim::FrameBuild(std::string(), 2), "");
  EXPECT_EQ(nebsim::FrameBuild(std::string(256, 'x'), 2), "");
}

TEST(SimFrame, ParserGoesByTheLengthByteAndDropsIdleFragments) {
  nebsim::FrameParser p;
  // The checksum of this frame is 0x04, an end byte: only the length byte says where the frame ends.
  std::string f = Hex("02 0c 30 53 4e 53 45 4e 44 20 3a 57 0a 4e 04 03");
  int frames = 0;
  for (char c : f) frames += p.Feed(static_cast<uint8_t>(c), 1) == nebsim::FrameParser::FRAME;
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(p.frame().data, std::string("0SNSEND :W\nN"));
  EXPECT_EQ(p.frame().checksum, 0x04);
  // Half a frame, then silence: dropped, and the next STX starts a fresh frame.
  for (char c : f.substr(0, 6)) p.Feed(static_cast<uint8_t>(c), 100);
  std::string partial;
  EXPECT_EQ(p.Feed(nebsim::STX, 100 + nebsim::FrameParser::IDLE_GAP_MS), nebsim::FrameParser::NONE);
  EXPECT_TRUE(p.TakePartial(partial));
  EXPECT_EQ(partial, f.substr(0, 6));
  EXPECT_EQ(p.Feed('x', 101 + nebsim::FrameParser::IDLE_GAP_MS), nebsim::FrameParser::NONE);  // the length byte
}

TEST_F(SimBus, GoldenReplies) {
  ASSERT_TRUE(sim_.Command("clock 3 3 11 9 5 7 hold"));
  EXPECT_EQ(Exchange(Hex("02 09 40 53 4e 53 54 41 54 20 3a 77 03")),
            Hex("02 11 40 30 20 31 20 33 20 33 20 31 31 20 39 20 35 20 37 ee 03"));
  EXPECT_EQ(Exchange(Hex("02 09 a0 53 4e 53 54 41 54 20 3a d7 03")),
            Hex("02 0e a0 30 20 30 20 30 20 31 20 30 20 30 20 30 b1 03"));
  EXPECT_EQ(Exchange(Request(0xA0, "CALIB", "2")), nebsim::FrameBuild("\xA0" "17\nLAB\n4660", 2));
  EXPECT_EQ(Exchange(Request(0x40, "INIT ", "NEB7200\n0000")), nebsim::FrameBuild("\x40" "2.10\n1\nFront", 2));
  EXPECT_EQ(Exchange(Request(0x30, "CALIB", "1")), Hex("02 0c 30 30 20 30 20 30 20 30 20 30 20 31 f1 03"));
  ASSERT_TRUE(sim_.Set("env", "temp", "23"));
  ASSERT_TRUE(sim_.Set("env", "hum", "45"));
  EXPECT_EQ(Exchange(Hex("02 09 60 53 4e 53 54 41 54 20 3a 97 03")), Hex("02 0b 60 32 33 20 34 35 20 31 30 31 33 33 03"));
  EXPECT_EQ(Exchange(Request(0x30, "SEND ", "W\nN")), "\x06");
  EXPECT_EQ(sim_.ViolationCount(), 0);
  EXPECT_EQ(ReadFile(root_ + "/sim/violations.log"), "");
}

TEST_F(SimBus, BadFramesAreRecordedAndNotAnswered) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* violation;
    bool answered;  // well-framed requests with a bad payload still get their answer
  };
  std::string stat = Hex("02 09 40 53 4e 53 54 41 54 20 3a 77 03");
  std::string badSum = stat;
  badSum[11] = 0x78;
  std::string badEnd = stat;
  badEnd[12] = 0x05;
  const Case cases[] = {
      {"bad checksum", badSum, "bad checksum", false},
      {"bad end byte", badEnd, "bad end byte", false},
      {"length 0", Hex("02 00 00 03"), "length 0", false},
      {"unknown address", Request(0x41, "STAT ", ""), "unknown address 41", false},
      {"unknown word", Request(0x40, "STATS", ""), "unknown command word", false},
      {"no SN", nebsim::FrameBuild("\x40XXSTAT :", 2), "SN", false},
      {"stat with payload", Request(0xA0, "STAT ", "x"), "carries a payload", true},
      {"panel q item", Request(0x40, "SEND ", "q\n1"), "web mirror only", true},
      {"basis W out of range", Request(0xA0, "SEND ", "W\n3\n0\n0\n0\n1\n1"), "out of range", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int before = sim_.ViolationCount();
    uint64_t requests = sim_.RequestCount();
    Write(c.bytes);
    ASSERT_TRUE(sim_.WaitRequests(requests, 1, 3000));
    ASSERT_TRUE(sim_.WaitFor([&] { return sim_.ViolationCount() == before + 1; }, 3000));
    EXPECT_NE(sim_.Violations().back().find(c.violation), std::string::npos) << sim_.Violations().back();
    if (c.answered) EXPECT_NE(ReadAnswer(), "");
    else EXPECT_EQ(Pending(), "");
  }
  // A frame cut short is dropped once the line is idle.
  int before = sim_.ViolationCount();
  Write(stat.substr(0, 7));
  ASSERT_TRUE(sim_.WaitFor([&] { return sim_.ViolationCount() == before + 1; }, 3000));
  EXPECT_NE(sim_.Violations().back().find("unfinished frame"), std::string::npos);
  std::string answer = Exchange(stat);
  ASSERT_GE(answer.size(), 3u);
  EXPECT_EQ(answer[2], '\x40');
  std::string file = ReadFile(root_ + "/sim/violations.log");
  EXPECT_EQ(static_cast<int>(std::count(file.begin(), file.end(), '\n')), sim_.ViolationCount());
}

TEST_F(SimBus, KeyIsReportedInOneStatusAndEditsAreFetched) {
  ASSERT_TRUE(sim_.PressKey("F1"));
  ASSERT_TRUE(sim_.PressKey("RUN"));
  auto key = [&]() {
    std::string a = Exchange(Request(0x40, "STAT ", ""));
    return a.size() > 4 ? std::atoi(a.substr(3).c_str()) : -1;
  };
  EXPECT_EQ(key(), 1);
  EXPECT_EQ(key(), 7);
  EXPECT_EQ(key(), 0);
  ASSERT_TRUE(sim_.Command("cursor 3"));
  EXPECT_EQ(Exchange(Request(0x40, "STAT ", "")).substr(3, 4), "0 3 ");
  ASSERT_TRUE(sim_.Command("edit 12 5"));
  ASSERT_EQ(Exchange(Request(0x40, "SEND ", "i\n2")), "\x06");
  EXPECT_EQ(key(), 100);
  EXPECT_EQ(key(), 100);  // announced until fetched
  EXPECT_EQ(Exchange(Request(0x40, "RECEI", "")), nebsim::FrameBuild("\x40" "12\n5\n2", 2));
  EXPECT_EQ(key(), 0);
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, DisplayIsRebuiltFromAnUpdate) {
  auto send = [&](const std::string& item) { EXPECT_EQ(Exchange(Request(0x40, "SEND ", item)), "\x06") << item; };
  send("e");
  send("d\n1\n1\n Test                                   ");
  send("d\n3\n4\nTime");
  send("a\n1\n12\n20\n4\n5\n0\n60\n- Time in minutes \n5min");
  send("b\n14\n10\n5\nhelp\n2\nOff\tOn");
  send("k\n10000000000000004");
  // Until the end of the update the previous screen stays shown.
  EXPECT_EQ(sim_.PanelLine(1), std::string(40, ' '));
  send("i\n1");
  send("f");
  EXPECT_EQ(sim_.PanelLine(1), " Test                                   ");
  EXPECT_EQ(sim_.PanelLine(4).substr(2, 4), "Time");
  EXPECT_EQ(sim_.PanelLine(4).substr(19, 4), "5min");
  EXPECT_EQ(sim_.PanelLine(5).substr(9, 3), "On ");
  EXPECT_EQ(sim_.PanelLeds(), "10000000000000004");
  send("r\n12\n7min");
  EXPECT_EQ(sim_.PanelLine(4).substr(19, 4), "7min");
  // A partial redraw outside an update lands at once.
  send("d\n1\n8\nSoft keys");
  EXPECT_EQ(sim_.PanelLine(8).substr(0, 9), "Soft keys");
  std::string file = ReadFile(root_ + "/sim/panel.txt");
  EXPECT_EQ(file.substr(0, 41), " Test                                   \n");
  EXPECT_EQ(file.substr(8 * 41), "10000000000000004\n");
  // Beside it the same display for a person.
  std::string readable = ReadFile(root_ + "/sim/panel.utf8.txt");
  EXPECT_EQ(readable.substr(0, 41), " Test                                   \n");
  EXPECT_NE(readable.find("\nLEDs: ON=on DIP=off "), std::string::npos) << readable;
  EXPECT_NE(readable.find(" CM=pulse\n"), std::string::npos) << readable;
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, ThePortMayBeClosedAndOpenedAgain) {
  const std::string stat = Request(0xA0, "STAT ", "");
  ASSERT_NE(Exchange(stat), "");
  close(fd_);
  fd_ = open((root_ + "/dev/ttyS2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd_, 0);
  EXPECT_EQ(Exchange(stat), Hex("02 0e a0 30 20 30 20 30 20 31 20 30 20 30 20 30 b1 03"));
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, NoiseOnTheLineIsReportedAndTheNextRequestAnswered) {
  std::mt19937 rng(11);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>(rng() & 0xFF));
  Write(noise);
  ASSERT_TRUE(sim_.WaitFor([&] { return sim_.ViolationCount() > 0; }, 3000));
  // Resynchronised by the idle gap: a request (repeated while the noise drains) gets its answer.
  const std::string good = Hex("02 0e a0 30 20 30 20 30 20 31 20 30 20 30 20 30 b1 03");
  std::string answer;
  for (int i = 0; i < 10 && answer.find(good) == std::string::npos; ++i) answer = Exchange(Request(0xA0, "STAT ", ""));
  EXPECT_NE(answer.find(good), std::string::npos);
}

TEST_F(SimBus, AbsentDevicesStaySilent) {
  ASSERT_TRUE(sim_.Plug("env", 0));
  Write(Request(0x60, "STAT ", ""));
  ASSERT_TRUE(LogHas("- 60 absent"));
  EXPECT_EQ(Pending(), "");
  ASSERT_TRUE(sim_.Plug("env", 1));
  EXPECT_EQ(Exchange(Request(0x60, "STAT ", "")).substr(2, 1), "\x60");
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, FaultsAreAnsweredAsInjected) {
  const std::string stat = Request(0xA0, "STAT ", "");
  const std::string good = Hex("02 0e a0 30 20 30 20 30 20 31 20 30 20 30 20 30 b1 03");
  ASSERT_TRUE(sim_.Command("fault basis nak"));
  EXPECT_EQ(Exchange(stat), "\x15");
  ASSERT_TRUE(sim_.Command("fault basis badsum"));
  std::string a = Exchange(stat);
  ASSERT_EQ(a.size(), good.size());
  EXPECT_NE(a[a.size() - 2], good[good.size() - 2]);
  ASSERT_TRUE(sim_.Command("fault basis badend"));
  a = Exchange(stat);
  ASSERT_EQ(a.size(), good.size());
  EXPECT_EQ(a.back(), 0x05);
  ASSERT_TRUE(sim_.Command("fault basis wrongaddr"));
  a = Exchange(stat);
  EXPECT_EQ(static_cast<uint8_t>(a[2]), 0xB0);
  ASSERT_TRUE(sim_.Command("fault basis empty"));
  EXPECT_EQ(Exchange(stat), nebsim::FrameBuild(std::string(1, '\0') + "0 0 0 1 0 0 0", 2));
  ASSERT_TRUE(sim_.Command("fault basis length0"));
  EXPECT_EQ(Exchange(stat), Hex("02 00 00 03"));
  ASSERT_TRUE(sim_.Command("fault basis badend2"));
  // The answers are read whole: the bytes after the frame come with it.
  auto readAll = [&](size_t want) {
    std::string got = ReadAnswer();
    for (int i = 0; got.size() < want && i < 100; ++i) got += ReadAnswer(20);
    return got;
  };
  Write(stat);
  std::string badEnd2 = good;
  badEnd2.back() = 0x05;
  EXPECT_EQ(readAll(good.size() + 1), badEnd2 + std::string(1, '\0'));  // one byte after the bad end byte
  ASSERT_TRUE(sim_.Command("fault basis stray 150"));
  Write(stat);
  EXPECT_EQ(readAll(good.size() + 150), good + std::string(150, '\x55'));
  ASSERT_TRUE(sim_.Command("fault basis late 40"));
  EXPECT_EQ(Exchange(stat), good);
  EXPECT_TRUE(LogHas("(late)"));
  ASSERT_TRUE(sim_.Command("fault basis silent"));
  Write(stat);
  ASSERT_TRUE(LogHas("- A0 silent"));
  EXPECT_EQ(Pending(), "");
  // A fault for the next request only: the INIT repeated after a miss is answered.
  ASSERT_TRUE(sim_.Command("fault basis silent times 1"));
  Write(Request(0xA0, "INIT ", "NEB7200\n0000"));
  ASSERT_TRUE(LogHas("- A0 silent"));
  EXPECT_EQ(Exchange(Request(0xA0, "INIT ", "NEB7200\n0000")).substr(2, 5), "\xA0" "1.20");
  ASSERT_TRUE(sim_.Command("fault basis late 30 times 2"));
  EXPECT_EQ(Exchange(stat), good);
  EXPECT_EQ(Exchange(stat), good);
  EXPECT_EQ(Exchange(stat), good);
  const std::string log = sim_.BusLog();
  size_t lateAnswers = 0;
  for (size_t at = log.find("(late)"); at != std::string::npos; at = log.find("(late)", at + 1)) ++lateAnswers;
  EXPECT_EQ(lateAnswers, 3u);  // the one above and two of these three
  ASSERT_TRUE(sim_.Command("fault basis none"));
  // The basis inputs in its state and I/O words: emergency stop (I/O 2), EUT-fail input (I/O 1), variac
  // regulation error (state 0x10).
  const struct {
    const char* fault;
    const char* status;
  } inputs[] = {
      {"estop 1", "0 0 0 1 2 0 0"}, {"eutfail 1", "0 0 0 1 3 0 0"}, {"variac 1", "0 0 0 11 3 0 0"},
      {"estop 0", "0 0 0 11 1 0 0"}, {"eutfail 0", "0 0 0 11 0 0 0"}, {"variac 0", "0 0 0 1 0 0 0"},
  };
  for (const auto& in : inputs) {
    ASSERT_TRUE(sim_.Command(std::string("fault basis ") + in.fault));
    EXPECT_EQ(Exchange(stat), nebsim::FrameBuild(std::string("\xA0") + in.status, 2)) << in.fault;
  }
  EXPECT_EQ(sim_.ViolationCount(), 0);
  std::string why;
  EXPECT_FALSE(sim_.Command("fault basis sideways", &why));
  EXPECT_NE(why.find("unknown fault"), std::string::npos);
}

TEST_F(SimBus, ScriptedRepliesAndVariacMotion) {
  ASSERT_TRUE(sim_.Set("eft", "stat", "8 3 0 0 1 0|1 0 0 0 1 0"));
  EXPECT_EQ(Exchange(Request(0x90, "STAT ", "")), nebsim::FrameBuild("\x90" "8 3 0 0 1 0", 2));
  EXPECT_EQ(Exchange(Request(0x90, "STAT ", "")), nebsim::FrameBuild("\x90" "1 0 0 0 1 0", 2));
  EXPECT_EQ(Exchange(Request(0x90, "STAT ", "")), nebsim::FrameBuild("\x90" "1 0 0 0 1 0", 2));
  // Binary replies through escapes: one ESD pulse record.
  ASSERT_TRUE(sim_.Set("esd", "recei", "\\x01\\x00\\x01\\x0f\\xa0\\x01"));
  EXPECT_EQ(Exchange(Request(0x50, "RECEI", "")), nebsim::FrameBuild(Hex("50 01 00 01 0f a0 01"), 2));
  // While the internal variac moves, its working bit shows in the state word.
  ASSERT_TRUE(sim_.Set("basis", "variactime", "60000"));
  EXPECT_EQ(Exchange(Request(0xA0, "SEND ", "V\n1\n3\n4\n200\n18\n0")), "\x06");
  EXPECT_EQ(Exchange(Request(0xA0, "STAT ", "")), nebsim::FrameBuild("\xA0" "0 0 0 5 0 0 0", 2));
  ASSERT_TRUE(sim_.Set("basis", "variactime", "0"));
  EXPECT_EQ(Exchange(Request(0xA0, "STAT ", "")), nebsim::FrameBuild("\xA0" "0 0 0 1 0 0 0", 2));
  std::string m = Exchange(Request(0xA0, "RECEI", ""));
  EXPECT_NE(m.find(" 200 "), std::string::npos);
  EXPECT_EQ(sim_.LastSend("basis", 'V'), "V\n1\n3\n4\n200\n18\n0");
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, ControlFifoTakesCommands) {
  {
    std::ofstream fifo(root_ + "/sim/control");
    fifo << "key F2\nset basis in1v 231\nbogus\n";
  }
  ASSERT_TRUE(sim_.WaitFor(
      [&] {
        std::string log = ReadFile(root_ + "/sim/control.log");
        return std::count(log.begin(), log.end(), '\n') == 3;
      },
      3000));
  std::string log = ReadFile(root_ + "/sim/control.log");
  EXPECT_NE(log.find("ok key F2"), std::string::npos);
  EXPECT_NE(log.find("error unknown command \"bogus\": bogus"), std::string::npos);
  EXPECT_EQ(sim_.PanelKeysWaiting(), 1);
  std::string m = Exchange(Request(0xA0, "RECEI", ""));
  EXPECT_EQ(m.substr(3, 7), "231 50 ");
}

TEST_F(SimBus, RemoteCableRelaysOnlyWithMatchingLineSettings) {
  auto openRaw = [](const std::string& path, speed_t speed) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
  };
  int ctl = openRaw(root_ + "/dev/ttyS1", B9600);
  int pc = openRaw(root_ + "/dev/pc", B9600);
  ASSERT_GE(ctl, 0);
  ASSERT_GE(pc, 0);
  auto readAll = [](int fd, size_t want) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 20);
      char buf[64];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  };
  ASSERT_EQ(write(pc, "*IDN?\r", 6), 6);
  EXPECT_EQ(readAll(ctl, 6), "*IDN?\r");
  ASSERT_EQ(write(ctl, "OK\r", 3), 3);
  EXPECT_EQ(readAll(pc, 3), "OK\r");
  // The PC end switches to another speed: nothing passes, and the log says why.
  close(pc);
  pc = openRaw(root_ + "/dev/pc", B19200);
  ASSERT_EQ(write(ctl, "lost", 4), 4);
  EXPECT_TRUE(LogHas("line settings differ: ttyS1 9600 8N1, pc 19200 8N1"));
  EXPECT_TRUE(LogHas("4 bytes dropped"));
  char c;
  EXPECT_EQ(read(pc, &c, 1), -1);
  close(ctl);
  close(pc);
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

TEST_F(SimBus, CouplingIoCommandsBetweenFrames) {
  // The coupling I/O modules listen at 9600 baud, the frames pass at any speed.
  termios t{};
  tcgetattr(fd_, &t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(fd_, TCSANOW, &t);
  // Write channel 0 of the C-Short adapter, read it back; then a read of a module that is not there.
  Write("aaa#2000AA");
  EXPECT_EQ(Exchange("aaa@2000"), "@20AA");
  uint64_t requests = sim_.RequestCount();
  Write("aaa@4100");
  ASSERT_TRUE(sim_.WaitRequests(requests, 1, 3000));
  EXPECT_EQ(Pending(), "");
  ASSERT_TRUE(sim_.Set("ecm", "read", "55"));
  EXPECT_EQ(Exchange("aaa@2000"), "@2055");
  // A frame right after a command is still a frame.
  EXPECT_EQ(Exchange("aaa$07" + Request(0x30, "SEND ", "W\nN")), "\x06");
  EXPECT_EQ(sim_.ViolationCount(), 0);
  // Anything else outside a frame is reported once when the line goes idle.
  Write(Hex("ff fe 01 00"));
  ASSERT_TRUE(sim_.WaitFor([&] { return sim_.ViolationCount() == 1; }, 3000));
  EXPECT_NE(sim_.Violations()[0].find("ff fe 01 00"), std::string::npos);
}

TEST_F(SimBus, CouplingIoCommandAtAnotherSpeedIsAViolation) {
  Write("aaa#0600AA");  // the port is at 115200 baud
  ASSERT_TRUE(sim_.WaitFor([&] { return sim_.ViolationCount() == 1; }, 3000));
  EXPECT_NE(sim_.Violations()[0].find("coupling I/O command at 115200 8N1, 9600 8N1 expected"), std::string::npos);
}

TEST_F(SimBus, ExternalSourceAnswersAndFeedsItsInput) {
  // START with program 1 to the source at address 258 (none there), then to the one at 10.
  Write(Hex("02 0C 01 01 02 53 54 41 52 54 3A 00 3B 01 16 04"));
  ASSERT_TRUE(LogHas("source 258 START:"));
  ASSERT_TRUE(LogHas("(absent)"));
  EXPECT_EQ(Pending(), "");
  const std::string header = std::string("\x01\x00\x0A", 3);
  EXPECT_EQ(Exchange(nebsim::FrameBuild(header + "START:" + std::string("\x00;\x01", 3), 1)), "\x06");
  ASSERT_TRUE(sim_.Set("vs7", "current:10", "5"));
  EXPECT_EQ(Exchange(nebsim::FrameBuild(header + "STAT ?", 1)),
            Hex("02 22 01 00 0A 53 54 41 54 20 3F 00 3B 01 3B 00 3B 00 3B 17 3B 00 3B 00 3B 05 3B 00 3B 00 3B 00 3B "
                "00 3B 00 AB 04"));
  // A DC user level of -48 V on input 1: TSTP with 8, polarity 2, frequency 0, the voltage as two's complement.
  std::string tstp;
  const int values[17] = {8, 2, 0, 0xFFD0};
  for (int i = 0; i < 17; ++i) {
    if (i) tstp.push_back(';');
    tstp += std::string(1, static_cast<char>(values[i] >> 8)) + ";" + std::string(1, static_cast<char>(values[i] & 0xFF));
  }
  EXPECT_EQ(Exchange(nebsim::FrameBuild(header + "TSTP :" + tstp, 1)), "\x06");
  EXPECT_EQ(Exchange(nebsim::FrameBuild(header + "START:" + std::string("\x00;\x08", 3), 1)), "\x06");
  std::string m = Exchange(Request(0xA0, "RECEI", ""));
  EXPECT_EQ(m.substr(3, 5), "48 0 ");
  EXPECT_EQ(m.substr(m.size() - 4, 2), " 1");  // the negative-DC flag
  EXPECT_EQ(Exchange(nebsim::FrameBuild(header + "STOP :", 1)), "\x06");
  m = Exchange(Request(0xA0, "RECEI", ""));
  EXPECT_EQ(m.substr(3, 7), "0 9999 ");
  EXPECT_EQ(sim_.ViolationCount(), 0);
}

// Sends a file to a bootloader the way the controller does and returns the bootloader's answers in order.
std::string XmodemBlock(int n, const std::string& data) {
  std::string block = "\x01";
  block.push_back(static_cast<char>(n & 0xFF));
  block.push_back(static_cast<char>(255 - (n & 0xFF)));
  std::string payload = data;
  payload.resize(128, '\xFF');
  block += payload;
  block.push_back(static_cast<char>(nebsim::FrameChecksum(payload, 2)));
  return block;
}

TEST_F(SimBus, BootloaderTakesAnXmodemImage) {
  // A 129-byte image: two blocks, the second with one byte and 127 fill bytes.
  std::string image = "SIMVER=2.06\n" + std::string(117, 'x');
  ASSERT_EQ(image.size(), 129u);
  // Without LOADF the module's bootloader is closed: the wake-up goes unanswered.
  Write(Hex("01 00 ff 90 90"));
  ASSERT_TRUE(LogHas("no bootloader answers"));
  EXPECT_EQ(Pending(), "");
  Write("\x18");  // the controller gives up with CAN
  ASSERT_TRUE(LogHas("cancel (CAN)"));
  EXPECT_EQ(sim_.ViolationCount(), 0);
  EXPECT_EQ(Exchange(Request(0x90, "LOADF", "1")), "\x06");
  EXPECT_EQ(Exchange(Request(0x90, "LOADF", "2")), "\x06");
  EXPECT_EQ(Exchange(Hex("01 00 ff 90 90")), "\x15");
  EXPECT_EQ(Exchange(XmodemBlock(1, image.substr(0, 128))), "\x06");
  EXPECT_EQ(Exchange(XmodemBlock(3, image.substr(128))), "\x15");  // a block out of order is refused
  EXPECT_EQ(Exchange(XmodemBlock(2, image.substr(128))), "\x06");
  EXPECT_EQ(Exchange("\x04"), "\x15");
  EXPECT_EQ(Exchange("\x04"), "\x06");
  ASSERT_TRUE(LogHas("version 2.06"));
  EXPECT_EQ(ReadFile(root_ + "/sim/firmware-eft.bin"), image + std::string(127, '\xFF'));
  std::string init = Exchange(Request(0x90, "INIT ", "NEB7200\n0017"));
  EXPECT_NE(init.find("2.06\n812"), std::string::npos);
  EXPECT_EQ(sim_.ViolationCount(), 1);  // the block out of order
  // A module with two processors: "u" opens the second one's loader at address 5.
  Write(Request(0x05, "LOADF", "1"));
  ASSERT_TRUE(LogHas("- 05 absent"));
  EXPECT_EQ(Exchange(Request(0x80, "SEND ", "u")), "\x06");
  EXPECT_EQ(Exchange(Request(0x05, "LOADF", "1")), "\x06");
  EXPECT_EQ(Exchange(Hex("01 00 ff 05 05")), "\x15");
  EXPECT_EQ(Exchange(XmodemBlock(1, "second")), "\x06");
  EXPECT_EQ(Exchange("\x04"), "\x15");
  EXPECT_EQ(Exchange("\x04"), "\x06");
  ASSERT_TRUE(LogHas("second transfer ended: image of 128 bytes"));
  // A front panel without firmware is silent to INIT and its bootloader answers at once.
  ASSERT_TRUE(sim_.Set("panel", "firmware", "none"));
  Write(Request(0x40, "INIT ", "NEB7200\n0017"));
  ASSERT_TRUE(LogHas("40 no firmware"));
  EXPECT_EQ(Pending(), "");
  ASSERT_TRUE(sim_.Set("panel", "xmodem", "can"));
  EXPECT_EQ(Exchange(Hex("01 00 ff 40 40")), "\x15");
  EXPECT_EQ(Exchange(XmodemBlock(1, "x")), "\x18");
}

TEST(SimScenario, EmptyAndFileScenarios) {
  nebtest::ScratchDir dir("sim_scn_test");
  ASSERT_TRUE(dir.Ok()) << dir.Error();
  std::string root = dir.Path();
  {
    std::ofstream f(root + "/scn");
    f << "# panel and basis only\npanel version=2.20\nbasis serial=1300 name=\"LAB 2\"\nfault basis nak\n";
  }
  nebsim::Sim sim;
  std::string error;
  ASSERT_TRUE(sim.Start(root, root + "/scn", &error)) << error;
  EXPECT_NE(sim.BusLog().find("plugged: panel basis"), std::string::npos) << sim.BusLog();
  sim.Stop();
  ASSERT_TRUE(sim.Start(root, "empty", &error)) << error;
  EXPECT_NE(sim.BusLog().find("plugged: none"), std::string::npos);
  sim.Stop();
  {
    std::ofstream f(root + "/bad");
    f << "toaster colour=red\n";
  }
  EXPECT_FALSE(sim.Start(root, root + "/bad", &error));
  EXPECT_NE(error.find("bad:1: unknown device"), std::string::npos) << error;
}

}  // namespace
