// Serial ports on real pseudo-terminals: the line-parameter codes as the port's termios shows them, the
// start-up open with its failures, draining, block writes in pieces (at the write seam) and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "core/serial.h"
#include "tests/unit/core_root.h"

namespace {

using nebtest::Pty;

// Waits (bounded) until fd has n bytes to read.
bool WaitReadable(int fd, int n) {
  // Bytes written to one end of a pseudo-terminal may reach the other a little later, so the count
  // is polled each millisecond. After five seconds the wait gives up with false instead of hanging
  // the test run.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int pending = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (ioctl(fd, FIONREAD, &pending) == 0 && pending >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class Serial : public CoreRoot {
 protected:
  // The two descriptors are globals that outlive a test. At -1 they count as closed, so the
  // ComPortExit in TearDown does not close a number left over from an earlier test.
  void SetUp() override {
    CoreRoot::SetUp();
    FD_TTY = -1;
    FD_REMOTE_TTY = -1;
    LogReInit();
  }
  // ComPortExit also runs after tests that opened no port or have already called it, so it has to
  // cope with closed ports.
  void TearDown() override {
    ComPortExit();
    CoreRoot::TearDown();
  }
};

}  // namespace

// One table: what the port shows after ComPortSetParameters, and the settings as applied. A pseudo-
// terminal keeps the speed, stop bits, odd/even and the fixed flags; recent kernels force CS8 and clear
// PARENB on it, so those two are checked on the settings handed to the port.
TEST_F(Serial, LineParameterCodesReachTheTermios) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  struct Case {
    int speed, data, stop, parity;
    speed_t baud;
    tcflag_t size, stopBit, parityBits;
  };
  // Odd codes are part of the table. Parity 2 means odd and 3 even, while 0, 1 and 4 mean none; 2
  // stop bits set CSTOPB, but 3 does not; 7 data bits give CS7, but 5 falls back to CS8. The
  // unlisted speeds 300 and 0 fall back to 115200.
  const Case cases[] = {
      {1200, 8, 1, 0, B1200, CS8, 0, 0},         {2400, 8, 1, 0, B2400, CS8, 0, 0},
      {4800, 8, 1, 0, B4800, CS8, 0, 0},         {9600, 7, 2, 2, B9600, CS7, CSTOPB, PARENB | PARODD},
      {19200, 8, 1, 3, B19200, CS8, 0, PARENB},  {38400, 5, 3, 1, B38400, CS8, 0, 0},
      {57600, 8, 1, 4, B57600, CS8, 0, 0},       {115200, 8, 1, 0, B115200, CS8, 0, 0},
      {230400, 8, 1, 0, B230400, CS8, 0, 0},     {460800, 7, 1, 3, B460800, CS7, 0, PARENB},
      {921600, 8, 2, 2, B921600, CS8, CSTOPB, PARENB | PARODD},
      {300, 8, 1, 0, B115200, CS8, 0, 0},        {0, 8, 1, 0, B115200, CS8, 0, 0},
  };
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // VMIN and VTIME get unusual values, so that the checks in the loop can tell whether
  // ComPortSetParameters leaves them alone.
  before.c_cc[VMIN] = 5;
  before.c_cc[VTIME] = 7;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " data " + std::to_string(c.data) + " stop " + std::to_string(c.stop) +
                 " parity " + std::to_string(c.parity));
    EXPECT_EQ(ComPortSetParameters(pty.slave, c.speed, c.data, c.stop, c.parity), 1);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.baud);
    EXPECT_EQ(cfgetispeed(&t), c.baud);
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stopBit);
    EXPECT_EQ(t.c_cflag & PARODD, c.parityBits & PARODD);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cflag & 0x8000u, 0u) << "only the bus port has the extra bit";
    EXPECT_EQ(t.c_iflag, static_cast<tcflag_t>(IGNBRK));
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 5);
    EXPECT_EQ(t.c_cc[VTIME], 7);

    // ComPortMakeTermios fills a structure without passing it through the kernel, so the character
    // size and PARENB can be compared here for each case.
    termios applied = t;
    ComPortMakeTermios(&applied, pty.slave, c.speed, c.data, c.stop, c.parity);
    EXPECT_EQ(applied.c_cflag & CSIZE, c.size);
    EXPECT_EQ(applied.c_cflag & (PARENB | PARODD), c.parityBits);
  }
  EXPECT_EQ(ReadText("log/error"), "");
  // Both calls return 1, the same as a successful one, so the return value does not show a
  // failure. Only one error line is expected from the two.
  EXPECT_EQ(ComPortSetParameters(-1, 9600, 8, 1, 0), 1);
  int notATerminal = open("log/action", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(ComPortSetParameters(notATerminal, 9600, 8, 1, 0), 1);
  close(notATerminal);
  EXPECT_EQ(ReadText("log/error"), "00:00:00 : [00] Com Port Set Parameters Error.\n");
}

TEST_F(Serial, StartUpOpensBothPortsCloseOnExecAndLogsAMissingOne) {
  Pty bus;
  ASSERT_GE(bus.slave, 0);
  // The link below the unit root makes the pseudo-terminal stand in for /dev/ttyS2. /dev/ttyS1 is
  // left out on purpose, so one port opens and the other fails in the same start-up.
  ASSERT_EQ(system(("mkdir -p " + root + "/dev && ln -s " + bus.slavePath + " " + root + "/dev/ttyS2").c_str()), 0);
  ComPortInit();
  ASSERT_GE(FD_TTY, 0);
  EXPECT_LT(FD_REMOTE_TTY, 0);
  EXPECT_EQ(ComPortGetState(FD_TTY), 1);
  EXPECT_EQ(ComPortGetState(FD_REMOTE_TTY), 0);
  // Close-on-exec is a flag of the descriptor (F_GETFD) and keeps the port out of programs started
  // later. Non-blocking is a flag of the open file (F_GETFL), hence the two different queries.
  EXPECT_TRUE(fcntl(FD_TTY, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(FD_TTY, F_GETFL) & O_NONBLOCK);
  termios t{};
  // Line settings belong to the terminal, not to a descriptor, so bus.slave shows what ComPortInit
  // set through FD_TTY.
  ASSERT_EQ(tcgetattr(bus.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  // Comparing the whole mask with CS8 checks eight data bits, one stop bit and no parity at once.
  EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & 0x8000u, 0x8000u);
  EXPECT_EQ(ReadText("log/error"), "00:00:00 : [00] Not open : /dev/ttyS1 (ComPortOpen)\n");
}

TEST_F(Serial, DrainReadsAHundredBytesAndDiscardsTheRest) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  // This also turns off line mode (ICANON). In line mode the bytes below would not count as
  // readable, since they contain no newline.
  ComPortSetParameters(pty.slave, 115200, 8, 1, 0);
  ComPortFlush(pty.slave);
  EXPECT_EQ(ReadText("log/error"), "") << "nothing waiting, nothing logged";

  // The single 'Z' at the end tells where reading stopped: the hundredth byte is an 'a' (97),
  // while a drain that read all 150 would report 'Z' (90).
  std::string bytes(149, 'a');
  bytes += 'Z';
  ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), 150);
  ASSERT_TRUE(WaitReadable(pty.slave, 150));
  ComPortFlush(pty.slave);
  int pending = -1;
  ASSERT_EQ(ioctl(pty.slave, FIONREAD, &pending), 0);
  // The 50 bytes beyond the hundred must be gone as well, although they are not part of the logged
  // count.
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(ReadText("log/error"),
            "00:00:00 : [00] Too many characters on rx! (ComPortFlush) 100\n"
            "00:00:00 : [00] Last character (ComPortFlush): 97\n"
            "00:00:00 : [00] Flush com port! (ComPortFlush) 100\n");

  // Below a hundred bytes only the count is logged, without the warning and the last character.
  ASSERT_EQ(write(pty.master, "xyz", 3), 3);
  ASSERT_TRUE(WaitReadable(pty.slave, 3));
  WriteText("log/error", "");
  ComPortFlush(pty.slave);
  EXPECT_EQ(ReadText("log/error"), "00:00:00 : [00] Flush com port! (ComPortFlush) 3\n");
}

TEST_F(Serial, BlocksGoOutInPiecesOfTwentyWithAPauseAfterEachFullPiece) {
  FakeSeam seam;
  uint8_t block[64] = {};
  struct Case {
    int length;
    const char* events;
  };
  // In the event text "w20" is a write of 20 bytes and "s1" a pause. 45 bytes go out as 20, 20 and
  // 5; 40 bytes end with a pause because the last piece is full too; length 0 makes no write at
  // all.
  for (const Case& c : {Case{45, "w20 s1 w20 s1 w5 "}, Case{40, "w20 s1 w20 s1 "}, Case{7, "w7 "}, Case{0, ""}}) {
    SEAM.events.clear();
    ComPortSendString(3, block, c.length);
    EXPECT_EQ(SEAM.events, c.events) << c.length;
  }
  // A port that takes fewer bytes than offered still gets every byte.
  SEAM.events.clear();
  // With at most 8 bytes taken per write, the first piece of 20 goes out as 8, 8 and 4. The pause
  // follows the whole piece, not each short write, and the last 5 bytes come after it.
  SEAM.maxWrite = 8;
  ComPortSendString(3, block, 25);
  EXPECT_EQ(SEAM.events, "w8 w8 w4 s1 w5 ");
}

TEST_F(Serial, NothingIsSentOrReadAfterExit) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  FD_TTY = pty.slave;
  // The second port gets its own descriptor through dup, so ComPortExit can close both without
  // closing one number twice.
  FD_REMOTE_TTY = dup(pty.slave);
  pty.slave = -1;  // owned by the ports now
  ComPortExit();
  EXPECT_EQ(ComPortGetState(FD_TTY), 0);
  EXPECT_EQ(ComPortGetState(FD_REMOTE_TTY), 0);
  // The seam is set up after the exit, so the empty event list at the end speaks for the calls
  // below: no write and no pause was even attempted.
  FakeSeam seam;
  uint8_t byte = 0;
  const uint8_t text[] = "hello";
  ComPortSendChar(FD_TTY, 'x');
  ComPortSendString(FD_TTY, text, 5);
  ComPortSendString(FD_REMOTE_TTY, text, 5);
  EXPECT_EQ(ComPortReceiveChar(FD_TTY, &byte), 0);
  EXPECT_EQ(ComPortReceiveChar(FD_REMOTE_TTY, &byte), 0);
  EXPECT_EQ(SEAM.events, "");
}
