// The bus link against a peer that answers with bytes written down here.
#include "bus/link.h"

#include "bus/slaves.h"
#include "core/format.h"
#include "controller/process.h"
#include "tests/support/support.h"
#include "tests/unit/bus_peer.h"

namespace {

using Lines = std::vector<std::string>;

// A frame is 0x02, a length byte, the data, a checksum and an end byte. The data starts with the
// address, then an eight-character command word and the payload. Here the length is 9 (address and
// "SNSTAT :") and the data bytes add up to 711, whose low byte is 0xC7.
const Bytes STAT_TO_EFT = {0x02, 0x09, 0x90, 0x53, 0x4E, 0x53, 0x54, 0x41, 0x54, 0x20, 0x3A, 0xC7, 0x03};
// The payload is the device name, a newline and the serial number, 12 characters. With the address
// and the command word that makes a length of 21, 0x15.
const Bytes INIT_TO_FRONT = {0x02, 0x15, 0x40, 0x53, 0x4E, 0x49, 0x4E, 0x49, 0x54, 0x20, 0x3A, 0x4E, 0x45,
                             0x42, 0x37, 0x32, 0x30, 0x30, 0x0A, 0x30, 0x30, 0x30, 0x30, 0xD7, 0x03};
// A reply has no command word: the address is followed directly by 13 characters of text, so the
// length is 14.
const Bytes BASIS_STAT_REPLY = {0x02, 0x0E, 0xA0, 0x30, 0x20, 0x30, 0x20, 0x33, 0x20,
                                0x31, 0x20, 0x34, 0x20, 0x30, 0x20, 0x30, 0xB8, 0x03};

// A test queues the peer's answers with Reply or Silent in the order the requests will go out,
// makes the call, and then compares the result, the requests the peer saw and the log lines.
// Faults are remembered from one exchange to the next, so a table whose rows expect a first log
// line calls ClearLog and FaultInit before each row.
class LinkTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    SlavesSetDebugId(2);
  }
};

// Both modes add up the data bytes, 0x41 + 0x42 = 0x83. Mode 1 also adds the start byte and the
// length, 0x83 + 2 + 2 = 0x87, and ends with 0x04 where the others end with 0x03.
TEST(LinkFrame, BothModesWithTheirChecksumsAndEndBytes) {
  struct Case {
    int mode;
    Bytes expected;
  } cases[] = {
      {1, {0x02, 0x02, 0x41, 0x42, 0x87, 0x04}},
      {2, {0x02, 0x02, 0x41, 0x42, 0x83, 0x03}},
      {0, {0x02, 0x02, 0x41, 0x42, 0x83, 0x03}},  // any mode but 1 is the slaves' variant
  };
  const uint8_t data[] = {0x41, 0x42};
  for (const auto& c : cases) {
    uint8_t out[8] = {};
    // The result is the frame's size, the data and four bytes around it; 0 means that no frame was
    // built.
    ASSERT_EQ(P1FrameBuild(out, sizeof out, data, 2, c.mode), 6) << c.mode;
    EXPECT_EQ(Bytes(out, out + 6), c.expected) << c.mode;
  }
  // 300 bytes would hold a frame with 256 data bytes, so that refusal comes from the one-byte
  // length and not from the buffer. The last check is the opposite: 2 data bytes need 6, and only
  // 5 are offered.
  uint8_t big[300];
  EXPECT_EQ(P1FrameBuild(big, sizeof big, data, 0, 2), 0);
  EXPECT_EQ(P1FrameBuild(big, sizeof big, big, 256, 2), 0);
  EXPECT_EQ(P1FrameBuild(big, 5, data, 2, 2), 0);
}

TEST_F(LinkTest, RequestsAreTheDocumentedBytesAndRepliesArriveWithoutTheAddress) {
  EXPECT_EQ(PeerFrame(0xA0, "0 0 3 1 4 0 0"), BASIS_STAT_REPLY);  // the peer's own frames are right
  Reply(PeerFrame(0x90, "1 0 0 0 1 0"));
  Reply(BASIS_STAT_REPLY);
  char reply[P2_REPLY_SIZE];
  EXPECT_EQ(P3Status(0x90, reply), 1);
  EXPECT_STREQ(reply, "1 0 0 0 1 0");
  // The exchange leaves its address here, where the log takes the name of the module from.
  EXPECT_EQ(LOG_SLAVE, 0x90);
  uint8_t length = 0;
  EXPECT_EQ(P2(0xA0, nullptr, '1', reply, &length), 1);
  EXPECT_STREQ(reply, "0 0 3 1 4 0 0");
  // The reported length leaves out the address byte: the frame says 14, the caller gets 13.
  EXPECT_EQ(length, 13);
  ASSERT_EQ(peer.requests.size(), 2u);
  EXPECT_EQ(peer.requests[0], STAT_TO_EFT);

  // P3Init takes no payload of its own but builds it from these two globals, so they must be set
  // before the call.
  CopyText(DEVICE_FULL_NAME, "NEB7200");
  CopyText(SERIALNB, "0000");
  Reply(PeerFrame(0x40, "2.10\n1\nFront"));
  EXPECT_EQ(P3Init(0x40, reply), 1);
  EXPECT_EQ(peer.requests.back(), INIT_TO_FRONT);
  EXPECT_TRUE(Logs().empty());
}

TEST_F(LinkTest, BinaryRepliesKeepEveryByte) {
  // The zero byte in the middle would end a C string after one character, so a caller of a binary
  // reply has to go by the length. The checksum is 0x50 + 0x01 + 0x00 + 0x7F = 0xD0.
  Reply({0x02, 0x04, 0x50, 0x01, 0x00, 0x7F, 0xD0, 0x03});
  char reply[P2_REPLY_SIZE];
  uint8_t length = 0;
  EXPECT_EQ(P3Receive(0x50, reply, &length), 1);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{0x01, 0x00, 0x7F}));
}

// For 2, 4 and 5 a lone 0x06 or 0x15 ends the exchange and its value is the result, 6 or 21. So a
// caller that tests only for a result other than 0 would take a refusal for success. For 1, 3, 6
// and 7 the byte is skipped as a bad start, and the wait for a frame then runs out.
TEST_F(LinkTest, SingleByteAnswersOnlyWhereTheCommandAllowsThem) {
  struct Case {
    char command;
    uint8_t answer;
    int result;
  } cases[] = {
      {'2', 0x06, 6}, {'2', 0x15, 21}, {'4', 0x06, 6}, {'5', 0x15, 21},
      {'1', 0x06, 0}, {'3', 0x15, 0},  {'6', 0x06, 0}, {'7', 0x15, 0},
  };
  for (const auto& c : cases) {
    ClearLog();
    FaultInit();  // each case a fault of its own, logged at its start
    Reply({c.answer});
    uint8_t length = 0;
    // The old text shows that the caller's buffer is emptied even when no text arrives.
    char reply[P2_REPLY_SIZE] = "stale";
    EXPECT_EQ(P2(0x90, "x", c.command, reply, &length), c.result) << c.command;
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(reply, "");
    if (c.result == 0) {
      char bad[64];
      snprintf(bad, sizeof bad, "2|Bad first character (P1ComRead) : %02X", c.answer);
      EXPECT_EQ(Logs(), (std::vector<std::string>{bad, "2|Timeout state 0 (P1ComRead)"})) << c.command;
    }
  }
  // A reply frame in answer to SEND is accepted by the link; the callers count it as not acknowledged.
  Reply(PeerFrame(0x90, "?"));
  EXPECT_EQ(P2(0x90, "T", '2', nullptr, nullptr), 1);
}

// A tick is 10 ms, so the limits are 150 ms and, for 0x60, 30 ms. The rows put one answer on the
// limit and one 20 ms past it.
TEST_F(LinkTest, DeadlineIsFifteenTicksAndThreeForTheEnvironmentModule) {
  struct Case {
    int address;
    int delayMs;
    int result;
  } cases[] = {
      {0x90, 150, 1}, {0x90, 170, 0}, {0x60, 30, 1}, {0x60, 50, 0},
  };
  for (const auto& c : cases) {
    Reply(PeerFrame(static_cast<uint8_t>(c.address), "1"), c.delayMs);
    EXPECT_EQ(P2(c.address, nullptr, '1', nullptr, nullptr), c.result) << c.address << " " << c.delayMs;
  }
  // Silent: the reader starts 10 ms after the request and gives up once the tick count is past
  // its deadline.
  ComPortFlush(FD_TTY);  // the late answers
  for (int address : {0x90, 0x60}) {
    ClearLog();
    FaultInit();
    Silent();
    EXPECT_EQ(P2(address, nullptr, '1', nullptr, nullptr), 0);
    const int timeout = address == 0x60 ? 3 : 15;
    // For 15 ticks this gives 10 + 16 * 10 = 170 ms and for 3 ticks 10 + 4 * 10 = 50 ms, the same
    // delays at which the late answers above were missed.
    EXPECT_EQ(peer.clockMs - peer.requestMs.back(), 10u + (timeout + 1u) * 10u);
    EXPECT_EQ(Logs(), std::vector<std::string>{"2|Timeout state 0 (P1ComRead)"});
  }
}

TEST_F(LinkTest, DeadlineSurvivesATickCounterWrap) {
  // The tick count stands 5 below its highest value, so a deadline 15 ticks on has a small number
  // while the present count is huge. A plain comparison of the two would give up at once. The
  // answer comes after 10 ticks, when the count has already passed zero.
  peer.clockMs = (0xFFFFFFFFull - 5) * 10;  // the deadline lies past the wrap
  Reply(PeerFrame(0x90, "1"), 100);
  EXPECT_EQ(P2(0x90, nullptr, '1', nullptr, nullptr), 1);
}

TEST_F(LinkTest, OnlyInitIsRepeatedOnceTenMillisecondsLater) {
  // A well-formed frame from another module, so only the address can make the exchange fail.
  const Bytes foreign = PeerFrame(0x80, "1.0\n1\nx");
  Reply(foreign);
  EXPECT_EQ(P2(0x90, nullptr, '1', nullptr, nullptr), 0);
  EXPECT_EQ(peer.requests.size(), 1u);
  EXPECT_EQ(Logs(), std::vector<std::string>{"2|Not good slave ID (P2)"});

  ClearLog();
  FaultInit();
  Reply(foreign);
  Reply(foreign);
  EXPECT_EQ(P2(0x90, "NEB7200\n0000", '0', nullptr, nullptr), 0);
  // One request from the STAT exchange above, which wasn't repeated, and two from INIT.
  ASSERT_EQ(peer.requests.size(), 3u);
  EXPECT_EQ(peer.requests[1], peer.requests[2]);
  // Each exchange's reader starts 10 ms after its request, the 10 ms pause follows, and the
  // 25-byte frame goes out as a 20-byte piece, 1 ms, and the rest.
  EXPECT_EQ(peer.requestMs[2] - peer.requestMs[1], 21u);
  EXPECT_EQ(CountLogged("2|Not good slave ID (P2)"), 1);  // the fault's start; the repeat is counted

  // The first INIT goes unanswered and the second is answered: the repeat's reply is what the
  // caller gets, and the result is 1.
  Silent();
  Reply(PeerFrame(0x90, "3.02\n812\nEXT-NEB7200 F5"));
  char reply[P2_REPLY_SIZE];
  EXPECT_EQ(P2(0x90, "NEB7200\n0000", '0', reply, nullptr), 1);
  EXPECT_STREQ(reply, "3.02\n812\nEXT-NEB7200 F5");
}

// Each row breaks one part of a reply. A wrong start byte is only skipped and either end byte,
// 0x03 or 0x04, is taken, so those rows still give 1. After a wrong end byte the reader waits for
// one more byte, which is why those rows have two lines: the second tells whether a byte or
// silence followed.
TEST_F(LinkTest, BadRepliesFailTheExchangeWithTheirLogLines) {
  struct Case {
    const char* name;
    Bytes reply;
    int result;
    std::vector<std::string> logs;
  } cases[] = {
      {"empty", {0x02, 0x01, 0x00, 0x00, 0x03}, 0, {"2|Empty reception (P2)"}},
      {"foreign", {0x02, 0x02, 0x80, 0x31, 0xB1, 0x03}, 0, {"2|Not good slave ID (P2)"}},
      {"checksum", {0x02, 0x02, 0x90, 0x31, 0x00, 0x03}, 0, {"2|Bad checksum (P1ComRead)"}},
      {"end byte then one more",
       {0x02, 0x02, 0x90, 0x31, 0xC1, 0x05, 0x00},
       0,
       {"2|Bad END_TRANSMIT (P1ComRead)", "2|Bad END_TRANSMIT 2 (P1ComRead)"}},
      {"end byte then silence",
       {0x02, 0x02, 0x90, 0x31, 0xC1, 0x05},
       0,
       {"2|Bad END_TRANSMIT (P1ComRead)", "2|Timeout state 5 (P1ComRead)"}},
      {"zero length", {0x02, 0x00}, 0, {"2|Bad length (P1ComRead)"}},
      {"stray byte first", {0x33, 0x02, 0x02, 0x90, 0x31, 0xC1, 0x03}, 1, {"2|Bad first character (P1ComRead) : 33"}},
      {"EOT end byte", {0x02, 0x02, 0x90, 0x31, 0xC1, 0x04}, 1, {}},
  };
  for (const auto& c : cases) {
    ClearLog();
    FaultInit();
    Reply(c.reply);
    char reply[P2_REPLY_SIZE] = "stale";
    uint8_t length = 0;
    EXPECT_EQ(P2(0x90, nullptr, '1', reply, &length), c.result) << c.name;
    EXPECT_EQ(Logs(), c.logs) << c.name;
    // A failed exchange must not leave the old text or a length behind, or the caller could take
    // them for the answer.
    EXPECT_STREQ(reply, c.result ? "1" : "") << c.name;
    EXPECT_EQ(length, c.result ? 1 : 0) << c.name;
  }
  EXPECT_EQ(peer.requests.size(), 8u);  // none repeated
}

// A module that answers badly in every exchange: each fault is logged when it starts and, once the module
// has answered well three times in a row, with the number of failed exchanges; exchanges with another
// module in between neither add lines nor end the fault.
TEST_F(LinkTest, ARepeatedBadReplyIsLoggedWhenItStartsAndWhenItEnds) {
  const Bytes good = PeerFrame(0x90, "1");
  // The frame itself is good and the exchange succeeds. The two bytes left over are found only
  // when the port is drained before the next request, which here goes to another module.
  Bytes strayAfter = good;
  strayAfter.insert(strayAfter.end(), {0x55, 0x55});
  const Bytes strayFirst = {0x33, 0x02, 0x02, 0x90, 0x31, 0xC1, 0x03};
  // The row with the end byte and silence raises two faults in each exchange. Each is counted by
  // itself, so two lines open them and two more close them, both with 5.
  struct Case {
    const char* name;
    Bytes reply;
    std::vector<std::string> logs;
  } cases[] = {
      {"silent", {}, {"2|Timeout state 0 (P1ComRead)", "2|Answers again after 5 failed exchanges: Timeout state 0 (P1ComRead)"}},
      {"checksum",
       {0x02, 0x02, 0x90, 0x31, 0x00, 0x03},
       {"2|Bad checksum (P1ComRead)", "2|Answers again after 5 failed exchanges: Bad checksum (P1ComRead)"}},
      {"end byte then silence",
       {0x02, 0x02, 0x90, 0x31, 0xC1, 0x05},
       {"2|Bad END_TRANSMIT (P1ComRead)", "2|Timeout state 5 (P1ComRead)",
        "2|Answers again after 5 failed exchanges: Timeout state 5 (P1ComRead)",
        "2|Answers again after 5 failed exchanges: Bad END_TRANSMIT (P1ComRead)"}},
      {"zero length", {0x02, 0x00}, {"2|Bad length (P1ComRead)", "2|Answers again after 5 failed exchanges: Bad length (P1ComRead)"}},
      {"foreign",
       {0x02, 0x02, 0x80, 0x31, 0xB1, 0x03},
       {"2|Not good slave ID (P2)", "2|Answers again after 5 failed exchanges: Not good slave ID (P2)"}},
      {"empty", {0x02, 0x01, 0x00, 0x00, 0x03}, {"2|Empty reception (P2)", "2|Answers again after 5 failed exchanges: Empty reception (P2)"}},
      {"stray byte first",
       strayFirst,
       {"2|Bad first character (P1ComRead) : 33",
        "2|Answers again after 5 failed exchanges: Bad first character (P1ComRead) : 33"}},
      {"stray bytes after",
       strayAfter,
       {"2|Flush com port! (ComPortFlush) 2", "2|Answers again after 5 failed exchanges: Flush com port! (ComPortFlush) 2"}},
  };
  for (const auto& c : cases) {
    ClearLog();
    FaultInit();
    for (int i = 0; i < 5; ++i) {
      Reply(c.reply);
      P2(0x90, nullptr, '1', nullptr, nullptr);
      // The good answer from 0x80 in between must not count towards the three that end the fault
      // at 0x90.
      Reply(PeerFrame(0x80, "1"));
      EXPECT_EQ(P2(0x80, nullptr, '1', nullptr, nullptr), 1) << c.name;
    }
    // Two good answers end nothing; the third ends the fault (the stray bytes' at the third clean drain
    // after the module's exchange, before the fourth).
    for (int i = 0; i < 4; ++i) {
      // At this point the module has answered well twice, one short of the end of the fault, so no
      // closing line may be there yet.
      if (i == 2) {
        for (const auto& l : Logs()) EXPECT_EQ(l.find("again"), std::string::npos) << c.name << ": " << l;
      }
      Reply(good);
      EXPECT_EQ(P2(0x90, nullptr, '1', nullptr, nullptr), 1) << c.name;
    }
    EXPECT_EQ(Logs(), c.logs) << c.name;
  }
  // The stray bytes were drained before a request to 0x80: their lines still name the module that sent them.
  const std::vector<std::string> error = nebtest::ReadLines("log/error");
  ASSERT_EQ(error.size(), 2u);
  EXPECT_NE(error[0].find("[90] Flush"), std::string::npos) << error[0];
  EXPECT_NE(error[1].find("[90] Answers again"), std::string::npos) << error[1];
}

TEST_F(LinkTest, VariantOneFramesAreReadWithTheirOwnChecksum) {
  Reply({0x02, 0x02, 0x41, 0x42, 0x87, 0x04});
  const uint8_t request[] = {0x01, 0x00, 0x0A};
  uint8_t rx[P1_BUFFER_SIZE];
  // Goes in as the number of request bytes, 3, and comes back as the number of received ones, 2.
  // This layer hands over the data from its first byte on, without checking an address, and puts a
  // zero behind it.
  uint8_t length = 3;
  EXPECT_EQ(P1SendMessage(FD_TTY, request, 10, rx, &length, 1, 1), 1);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(Bytes(rx, rx + 3), (Bytes{0x41, 0x42, 0x00}));
  // Mode 1 again: 0x01 + 0x00 + 0x0A plus start byte and length, 2 + 3, gives 0x10.
  EXPECT_EQ(peer.requests.at(0), (Bytes{0x02, 0x03, 0x01, 0x00, 0x0A, 0x10, 0x04}));
}

TEST_F(LinkTest, TraceOfATracedAddress) {
  SlavesSetDebugId(0x90);
  Reply(PeerFrame(0x90, "1 0 0 0 1 0"));
  Reply({0x06});
  Silent();
  testing::internal::CaptureStdout();
  P3Status(0x90, nullptr);
  P3Send(0x90, "V\n1");
  P2(0x90, nullptr, '1', nullptr, nullptr);
  P2(0x80, nullptr, '1', nullptr, nullptr);  // not traced
  // CharNumber counts the address as well: 11 characters of text give 0C. A newline in a request
  // is shown as [0xA], and an unanswered request is traced as a reply from address 00.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Main to EXT-NEB7200 F (90):\tSNSTAT :\n"
            "EXT-NEB7200 F (90) to Main:\t1 0 0 0 1 0\nCharNumber= 0C\n\n"
            "Main to EXT-NEB7200 F (90):\tSNSEND :V[0xA]1\n"
            "EXT-NEB7200 F to Main:\tACK\n"
            "Main to EXT-NEB7200 F (90):\tSNSTAT :\n"
            "Not NEBM7200 (00) to Main:\t\nCharNumber= 00\n\n");

  // A repeated INIT: the request is traced once, each answer.
  Silent();
  Reply(PeerFrame(0x90, "3.02"));
  testing::internal::CaptureStdout();
  P2(0x90, "x", '0', nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Main to EXT-NEB7200 F (90):\tSNINIT :x\n"
            "Not NEBM7200 (00) to Main:\t\nCharNumber= 00\n\n"
            "EXT-NEB7200 F (90) to Main:\t3.02\nCharNumber= 05\n\n");
}

TEST_F(LinkTest, AddressZeroSendsAndLogsNothing) {
  LOG_SLAVE = 0x33;
  const uint32_t waited = BUS_WAITED_EXCHANGES;
  // Address 0 stands for a module that isn't connected, so the call ends before the port, the
  // counter or LOG_SLAVE is touched.
  EXPECT_EQ(P2(0, "x", '0', nullptr, nullptr), 0);
  EXPECT_EQ(P3Send(0, "x"), 0);  // the wrapper still reports the send failure
  // P3Send has just logged its failure. The log is emptied so that the check below speaks for
  // P3Status alone.
  ClearLog();
  EXPECT_EQ(P3Status(0, nullptr), 0);
  // Takes in whatever was written to the port; without it a request could still be waiting unread
  // and the list would be empty for the wrong reason.
  PeerPump(&peer);
  EXPECT_TRUE(peer.requests.empty());
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(LOG_SLAVE, 0x33);
  EXPECT_EQ(BUS_WAITED_EXCHANGES, waited);

  EXPECT_EQ(P2(0x90, nullptr, '8', nullptr, nullptr), 0);
  EXPECT_EQ(Logs(), std::vector<std::string>{"2|Not a good command (P2)"});
}

TEST_F(LinkTest, WaitedExchangesAreCountedAndAClosedPortIsNoExchange) {
  const uint32_t waited = BUS_WAITED_EXCHANGES;
  Silent();
  P3Status(0x90, nullptr);
  // An unanswered request counts, because the program has waited for it. With the port closed
  // nothing was sent or waited for, so the counter stays where it is.
  EXPECT_EQ(BUS_WAITED_EXCHANGES, waited + 1);
  FD_TTY = -1;
  ClearLog();
  EXPECT_EQ(P3Status(0x90, nullptr), 0);
  EXPECT_EQ(BUS_WAITED_EXCHANGES, waited + 1);
  EXPECT_EQ(Logs(), std::vector<std::string>{"2|ComPort is closed!!! (P1SendMessage)"});
}

TEST_F(LinkTest, PayloadsBeyondTheMessageLimitAreRefusedNotCut) {
  // 246 is the longest payload: with the address and the eight characters of the command word it
  // gives 255, the most the length byte holds. Start byte, length, checksum and end byte bring the
  // frame to 259.
  Bytes payload(246, 'a');
  Reply({0x06});
  EXPECT_EQ(P3nSend(0x90, payload.data(), 246), 1);
  ASSERT_EQ(peer.requests.size(), 1u);
  EXPECT_EQ(peer.requests[0].size(), 259u);
  EXPECT_EQ(peer.requests[0][1], 255);

  ClearLog();
  payload.push_back('b');
  EXPECT_EQ(P3nSend(0x90, payload.data(), 247), 0);
  PeerPump(&peer);
  EXPECT_EQ(peer.requests.size(), 1u);
  ASSERT_GE(Logs().size(), 2u);
  EXPECT_EQ(Logs()[0], "2|Payload too long (P2) : 247");
  EXPECT_EQ(Logs()[1], "2|Slave has a problem with send values (P3nSend) 247");
}

TEST_F(LinkTest, UnacknowledgedSendsLogThePayload) {
  // P2 by itself only returns the 21. The lines checked below come from P3Send, which turns the
  // refusal into 0.
  Reply({0x15});
  EXPECT_EQ(P2(0x90, "V\n1", '2', nullptr, nullptr), 21);
  Reply({0x15});
  EXPECT_EQ(P3Send(0x90, "V\n1"), 0);
  EXPECT_EQ(Logs(), (std::vector<std::string>{"2|Slave has a problem with send values (P3nSend) 3", "2|V[0A]1"}));
  // Refused again, it is counted; acknowledged three times in a row, the failure ends.
  Reply({0x15});
  // A different payload doesn't open a new fault: it adds to the one already running for this
  // module, and no line shows the second text.
  EXPECT_EQ(P3Send(0x90, "V\n2"), 0);
  for (int i = 0; i < 3; ++i) {
    Reply({0x06});
    EXPECT_EQ(P3Send(0x90, "V\n2"), 1);
  }
  EXPECT_EQ(Logs(), (std::vector<std::string>{"2|Slave has a problem with send values (P3nSend) 3", "2|V[0A]1",
                                              "2|Send values acknowledged again (P3nSend) after 2 failed exchanges"}));
  // The rendering is cut once it exceeds 295 characters.
  ClearLog();
  Bytes controls(200, 0x01);
  Reply({0x15});
  P3nSend(0x90, controls.data(), 200);
  ASSERT_EQ(Logs().size(), 2u);
  // Each 0x01 is written as four characters, [01]. After 74 of them the text has 296 characters
  // and is past the limit, so the rest of the 200 bytes is left out; the other 2 characters are
  // the "2|" in front.
  EXPECT_EQ(Logs()[1].size(), 2u + 296u);

  // Four answers for the four calls below, in the same order: both acknowledged, then both
  // refused.
  Reply({0x06});
  Reply({0x06});
  Reply({0x15});
  Reply({0x15});
  ClearLog();
  EXPECT_EQ(P3Stop(0x90), 1);
  EXPECT_EQ(P3LoadF(0x90, 2), 1);
  EXPECT_EQ(Payload(peer.requests.size() - 1), "2");
  EXPECT_EQ(P3Stop(0x90), 0);
  EXPECT_EQ(P3LoadF(0x90, 1), 0);
  EXPECT_EQ(Logs(), (std::vector<std::string>{"2|Slave is not ready to stop (P3Stop)",
                                                 "2|Slave is not ready to load firmware (P3LoadF)"}));
}

std::vector<std::string> WRITES;  // "w<size>" and "s<ms>" in order

// The frame is 4 bytes longer than the data: 16 give exactly one full piece and 37 give 41, two
// full pieces and one byte. The pause follows a full piece even when nothing comes after it.
TEST_F(LinkTest, FramesGoOutInTwentyBytePiecesWithAPauseAfterEachFullOne) {
  struct Case {
    int dataBytes;
    std::vector<std::string> events;
  } cases[] = {
      {9, {"w13"}},
      {16, {"w20", "s1"}},
      {36, {"w20", "s1", "w20", "s1"}},
      {37, {"w20", "s1", "w20", "s1", "w1"}},
  };
  // Both hooks note the call and then pass it on, so the bytes still go out and the peer's clock
  // still moves. They capture nothing, which is why the list is a global.
  PLATFORM_CALLS.write = [](int fd, const void* data, size_t size) -> ssize_t {
    WRITES.push_back(std::string("w").append(std::to_string(size)));
    return write(fd, data, size);
  };
  PLATFORM_CALLS.sleepMs = [](int ms) {
    WRITES.push_back(std::string("s").append(std::to_string(ms)));
    FakeSleepMs(ms);
  };
  const Bytes data(40, 'x');
  for (const auto& c : cases) {
    WRITES.clear();
    EXPECT_EQ(P1ComWrite(FD_TTY, data.data(), c.dataBytes, 2), 1);
    EXPECT_EQ(WRITES, c.events) << c.dataBytes;
  }
  EXPECT_EQ(P1ComWrite(-1, data.data(), 9, 2), 1);  // a closed port: nothing written, still 1
}

TEST_F(LinkTest, StaleBytesAreDrainedBeforeTheRequest) {
  const Bytes stale(150, 0x55);
  // These bytes lie on the port before the request is made, unlike those queued with Reply. Left
  // there, they would be read as the start of the answer.
  PeerDeliver(&peer, stale);
  Reply(PeerFrame(0x90, "1"));
  EXPECT_EQ(P3Status(0x90, nullptr), 1);
  // The count in the lines stops at 100 although 150 bytes were waiting, and the last byte is
  // given in decimal, 0x55 as 85. The exchange still succeeds.
  EXPECT_EQ(Logs(), (std::vector<std::string>{"2|Too many characters on rx! (ComPortFlush) 100",
                                              "2|Last character (ComPortFlush): 85",
                                              "2|Flush com port! (ComPortFlush) 100"}));
}

// The block number travels as decimal text, so 12 is two characters. The command words are five
// characters wide, which is why SERV has a space behind it.
TEST_F(LinkTest, CalibAndServSendTheBlockNumber) {
  Reply(PeerFrame(0x90, "c"));
  Reply(PeerFrame(0x90, "s"));
  char reply[P2_REPLY_SIZE];
  EXPECT_EQ(P3Calib(0x90, 3, reply), 1);
  EXPECT_EQ(P3Serv(0x90, 12, reply), 1);
  EXPECT_EQ(Word(0), "CALIB");
  EXPECT_EQ(Payload(0), "3");
  EXPECT_EQ(Word(1), "SERV ");
  EXPECT_EQ(Payload(1), "12");
}

}  // namespace
