// Basis and environment module drivers against a peer answering with written-down replies.
#include "bus/basis.h"

#include <array>
#include <functional>

#include "bus/link.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "controller/process.h"
#include "tests/unit/bus_peer.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for the driver tests. A test queues the peer's replies first, then calls the driver,
// then looks at the return value, the globals, the requests the peer took and the log.
class BasisTest : public BusTest {
 protected:
  // The drivers keep their last state, filter and slave ids in globals, so each is put back here;
  // otherwise a test's result would depend on the tests run before it.
  void SetUp() override {
    BusTest::SetUp();
    SlavesInternValues = SlavesIntern{};
    SlavesInternValues.debugId = 2;
    // The same address that Basis() puts into its reply frames. Tests set the id to 0 to play a
    // missing module.
    SlaveSetId(SLAVE_BASIS, 0xA0);
    BasisModuleLastState = BasisStatus{};
    BASIS_TMP_FILTER = BasisTmpFilter{};
  }
  void Basis(const std::string& text) { Reply(PeerFrame(0xA0, text)); }
  // The payloads of the requests so far, in sending order, so one comparison checks content, order
  // and number together.
  std::vector<std::string> Payloads() const {
    std::vector<std::string> v;
    for (size_t i = 0; i < peer.requests.size(); ++i) v.push_back(Payload(i));
    return v;
  }
};

TEST_F(BasisTest, StatusRepliesIntoTheLastState) {
  // The first three fields are single characters at offsets 0, 2 and 4, whatever separates them:
  // "E,0;3" gives E, 0, 3. The two words after them are hexadecimal ("3C" is 0x3C), the last two
  // values signed decimal.
  struct Case {
    const char* reply;
    char state[3];
    uint32_t stateWord, ioWord;
    int32_t value1, value2;
  } cases[] = {
      {"0 1 2 3 1 0 0", {'0', '1', '2'}, 3, 1, 0, 0},
      {"E,0;3 3C 2 -5 7", {'E', '0', '3'}, 0x3C, 2, -5, 7},
      {"0 0 0 10", {'0', '0', '0'}, 0x10, 2, -5, 7},  // what the reply lacks keeps its value
  };
  // The rows share one last state and must stay in this order: the third reply ends after its
  // state word, so its 2, -5 and 7 come from the second.
  for (const auto& c : cases) {
    Basis(c.reply);
    BasisStatus record{};
    EXPECT_EQ(BasisModuleAskStatus(&record), 1) << c.reply;
    const BasisStatus& s = BasisModuleLastState;
    EXPECT_EQ(std::string(s.state, 3), std::string(c.state, 3)) << c.reply;
    EXPECT_EQ(s.stateWord, c.stateWord) << c.reply;
    EXPECT_EQ(s.ioWord, c.ioWord) << c.reply;
    EXPECT_EQ(s.value1, c.value1) << c.reply;
    EXPECT_EQ(s.value2, c.value2) << c.reply;
    EXPECT_EQ(record.stateWord, s.stateWord) << c.reply;
  }
  EXPECT_EQ(BasisModuleIntVariacIsConnected(), 0);
  EXPECT_EQ(BasisModuleExtVariacIsConnected(), 0);
  // The last row left 0x10, with the two lowest bits clear, hence the zeros above; 0x3 sets both.
  BasisModuleLastState.stateWord = 0x3;
  EXPECT_EQ(BasisModuleIntVariacIsConnected(), 1);
  EXPECT_EQ(BasisModuleExtVariacIsConnected(), 1);
  BasisStatus working{};
  // This one judges the record it is given, not the last state, and takes null as not working.
  EXPECT_EQ(BasisModuleVariacIsInWork(&working), 0);
  working.stateWord = 0x8;
  EXPECT_EQ(BasisModuleVariacIsInWork(&working), 1);
  EXPECT_EQ(BasisModuleVariacIsInWork(nullptr), 0);
  // Every bit of the mask has to be set: 0x6 holds 0x4, but of 0x5 it has only the 0x4 bit, so the
  // answer is 0.
  BasisModuleLastState.ioWord = 0x6;
  EXPECT_EQ(BasisModuleIoIsSet(0x4), 1);
  EXPECT_EQ(BasisModuleIoIsSet(0x5), 0);
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BasisTest, AFailureRepeatedEveryPassIsLoggedWhenItStartsAndWhenItEnds) {
  Basis("0 1 2 3 1 0 0");
  ASSERT_EQ(BasisModuleAskStatus(nullptr), 1);
  SlaveSetId(SLAVE_BASIS, 0);  // the module went away
  for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(BasisModuleAskStatus(nullptr), 0);
  EXPECT_EQ(BasisModuleLastState.stateWord, 3u);  // the previous status stays
  SlaveSetId(SLAVE_BASIS, 0xA0);
  Basis("0 1 2");  // 5 and 6 characters: too short
  Basis("0 1 2 ");
  for (int pass = 0; pass < 3; ++pass) Basis("0 0 0 1 0 0 0");
  // The two faults are counted apart. Passes 1 and 2 get the short replies, and pass 1 logs the
  // length fault. Pass 3 is the third status received in a row, which ends the first fault with
  // its 5 failures; pass 5 is the third of full length, which ends the length fault with its 2.
  for (int pass = 0; pass < 5; ++pass) BasisModuleAskStatus(nullptr);
  // A short status counts for a status received, and is a fault of its own; each fault ends after three
  // good exchanges in a row with the count of its failures.
  EXPECT_EQ(Logs(), (Lines{"2|No Status (BasisModuleAskStatus)", "2|Status length Fault (BasisModuleAskStatus)",
                           "2|Status received again (BasisModuleAskStatus) after 5 failed exchanges",
                           "2|Status received again (BasisModuleAskStatus) after 2 failed exchanges"}));

  ClearLog();
  SlaveSetId(SLAVE_BASIS, 0);
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(BasisModuleP3Receive(nullptr), 0);
  SlaveSetId(SLAVE_BASIS, 0xA0);
  // Three good receptions are needed here, as fewer would not yet bring the closing log line.
  for (int pass = 0; pass < 3; ++pass) {
    Basis("1");
    EXPECT_EQ(BasisModuleP3Receive(nullptr), 1);
  }
  EXPECT_EQ(Logs(), (Lines{"2|No Reception (BasisModuleP3Receive)",
                           "2|Reception again (BasisModuleP3Receive) after 3 failed exchanges"}));
}

TEST_F(BasisTest, MeasurementValuesInReplyOrder) {
  // In the second row the negative values at indexes 0, 1, 4 and 8 become 0, while temperature and
  // humidity (indexes 10 and 11) keep their sign. The fourth row depends on the third: 230 at
  // index 4 and 100, 99, 4, 2 at indexes 6 to 9 are carried over from it.
  struct Case {
    const char* reply;
    std::array<int32_t, 13> values;
  } cases[] = {
      {"230 50 0 9999 231 50 0 0 5 0 23 32767 0", {230, 50, 0, 9999, 231, 50, 0, 0, 5, 0, 23, 32767, 0}},
      {"-3 -1 12 0 -7 60 110 109 -2 3 -5 -9 1", {0, 0, 12, 0, 0, 60, 110, 109, 0, 3, -5, -9, 1}},
      // 11 values: humidity and the negative-DC flag keep their presets.
      {"229 49 11 0 230 50 100 99 4 2 21", {229, 49, 11, 0, 230, 50, 100, 99, 4, 2, 21, 32767, 0}},
      // 3 values: the voltages and current missing keep the latest ones received; the
      // frequencies and the temperature take their presets.
      {"228 9999 10", {228, 9999, 10, 0, 230, 0, 100, 99, 4, 2, 32767, 32767, 0}},
  };
  for (const auto& c : cases) {
    Basis(c.reply);
    // A fresh zeroed record each time, so a value that was kept can only have come from the
    // driver's own store.
    BasisMeasurement m{};
    ASSERT_EQ(BasisModuleP3Receive(&m), 1) << c.reply;
    for (int i = 0; i < 13; ++i) EXPECT_EQ(m.values[i], c.values[i]) << c.reply << " value " << i;
    EXPECT_EQ(Word(peer.requests.size() - 1), "RECEI");
  }
  // Without the clearing, the empty reply below would bring back 228, the voltage of the last row.
  BasisModuleInit();  // clears the kept values
  Basis("");
  BasisMeasurement m{};
  BasisModuleP3Receive(&m);
  EXPECT_EQ(m.values[BASIS_IN1_VOLTAGE], 0);
}

TEST_F(BasisTest, SendMessagesOfEachLetter) {
  BasisSendRecord sync{'1', 0, {'1'}, {90, 1, 0, 180, 10, 2}};
  // Nine numbers are given but ten go out: the last one, not set here, is sent as 0.
  BasisSendRecord variation{'v', 0, {}, {230, 70, 1, 5, 0, 10, 20, 3, 1}};
  BasisSendRecord timed{'t', 123456, {}, {}};
  // The third argument of SetVariac picks the three fields after the V: 1 gives 1, 3, 4, and 7
  // gives 2, 1, 2. SetIO writes its mask in hexadecimal without a prefix and turns a nonzero value
  // such as 5 into 1.
  struct Case {
    std::function<int()> call;
    const char* payload;
  } cases[] = {
      {[] { return BasisModuleSetPower('1', '2', '0', 90, '3', '2'); }, "W\n1\n2\n0\n90\n3\n2"},
      {[] { return BasisModuleSetVariac(230, 5, 1); }, "V\n1\n3\n4\n230\n5\n0"},
      {[] { return BasisModuleSetVariac(100, 2, 7); }, "V\n2\n1\n2\n100\n2\n0"},
      {[] { return BasisModuleSetIO(0x2C, 1); }, "S\n2C\n1"},
      {[] { return BasisModuleSetIO(0x50, 5); }, "S\n50\n1"},
      {[] { return BasisModuleSetFan(100); }, "F\n100"},
      {[] { return BasisModuleSetDipMode(2); }, "M\n2"},
      {[] { return BasisModuleStopProcess(); }, "0"},
      {[&] { return BasisModuleP3Send(&sync); }, "1\n1\n90\n1\n0\n180\n10\n2"},
      {[&] { return BasisModuleP3Send(&variation); }, "v\n230\n70\n1\n5\n0\n10\n20\n3\n1\n0"},
      {[&] { return BasisModuleP3Send(&timed); }, "t\n123456"},
  };
  for (const auto& c : cases) {
    // 0x06 is the ASCII acknowledge; it is queued before the call because the send returns 1 only
    // once it is acknowledged.
    Reply({0x06});
    EXPECT_EQ(c.call(), 1) << c.payload;
    EXPECT_EQ(Word(peer.requests.size() - 1), "SEND ");
    EXPECT_EQ(Payload(peer.requests.size() - 1), c.payload);
  }
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BasisTest, RefusedSendsSendNothing) {
  // Exactly one log line is expected per call, also in the second row, where '4' and 'x' are both
  // out of the ordinary: the mode is reported and the checking ends there.
  struct Case {
    std::function<int()> call;
    const char* log;
  } cases[] = {
      {[] { return BasisModuleSetPower('3', '2', '0', 90, '3', '2'); }, "2|Bad power con parameter(BasisModulePower)"},
      {[] { return BasisModuleSetPower('1', '4', 'x', 90, '3', '2'); }, "2|Bad power mode parameter(BasisModulePower)"},
      {[] { return BasisModuleSetPower('1', '2', '4', 90, '3', '2'); }, "2|Bad syncro parameter(BasisModulePower)"},
      {[] { return BasisModuleSetPower('1', '2', '0', 90, '2', '2'); }, "2|Bad ctrl_source1 parameter(BasisModulePower)"},
      {[] { return BasisModuleSetPower('1', '2', '0', 90, '3', '5'); }, "2|Bad ctrl_source2 parameter(BasisModulePower)"},
      {[] { return BasisModuleSetDipMode(3); }, "2|Bad dip mode(BasisModuleSetDipMode)"},
  };
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(c.call(), 0) << c.log;
    EXPECT_EQ(Logs(), Lines{c.log});
  }
  BasisSendRecord unknown{'Q', 0, {}, {}};
  EXPECT_EQ(BasisModuleP3Send(&unknown), 0);
  EXPECT_EQ(BasisModuleP3Send(nullptr), 0);
  // The peer is run once more before the check, so that a request sent by mistake would show up in
  // its list.
  PeerPump(&peer);
  EXPECT_TRUE(peer.requests.empty());
}

TEST_F(BasisTest, IoOutputsAreSentOnceMoreWhenNotAcknowledged) {
  // 0x15 is the ASCII negative acknowledge. One refusal followed by an acknowledge still counts as
  // success; two refusals give 0 without a third try, so the two calls make four requests.
  Reply({0x15});
  Reply({0x06});
  EXPECT_EQ(BasisModuleSetIO(0x4, 1), 1);
  Reply({0x15});
  Reply({0x15});
  EXPECT_EQ(BasisModuleSetIO(0x4, 0), 0);
  EXPECT_EQ(Payloads(), (Lines{"S\n4\n1", "S\n4\n1", "S\n4\n0", "S\n4\n0"}));
  // The refusals are one fault, logged when it starts: one acknowledged send in between does not end it.
  EXPECT_EQ(Logs(), (Lines{"2|Slave has a problem with send values (P3nSend) 5", "2|S[0A]4[0A]1"}));
}

TEST_F(BasisTest, StartUpSetUp) {
  // Replies are used up in order: four acknowledges for the outputs, fan and dip mode, then the
  // status for the closing STAT request.
  for (int i = 0; i < 4; ++i) Reply({0x06});
  Basis("0 0 0 1 0 0 0");
  EXPECT_EQ(BasisModuleInit(), 1);
  EXPECT_EQ(Payloads(), (Lines{"S\n2C\n1", "S\n50\n0", "F\n5", "M\n0", ""}));
  EXPECT_EQ(Word(4), "STAT ");
  EXPECT_EQ(BasisModuleLastState.stateWord, 1u);
}

TEST_F(BasisTest, IdentityFromTheBasisModule) {
  // The reply's lines are serial number, name and Ethernet number. The serial is filled up to four
  // digits (17 becomes "0017") and the name follows a fixed "NEB7200 ".
  struct Case {
    const char* reply;
    const char* name;
    const char* serial;
    uint32_t ethernet;
  } cases[] = {
      {"17\nLAB\n4660", "NEB7200 LAB", "0017", 4660},
      {"17\n\n4660", "NEB7200 ", "0017", 4660},
      {"5678\nNAME", "NEB7200 NAME", "5678", 0},
  };
  for (const auto& c : cases) {
    Basis(c.reply);
    // A value no row expects, so the 0 of the third row proves that a missing number is written as
    // 0 and not left alone.
    ETHERNET_NUMBER = 77;
    EXPECT_EQ(BasisModuleGetNebFID(DEVICE_FULL_NAME, SERIALNB, &ETHERNET_NUMBER), 1) << c.reply;
    EXPECT_STREQ(DEVICE_FULL_NAME, c.name) << c.reply;
    EXPECT_STREQ(SERIALNB, c.serial) << c.reply;
    EXPECT_EQ(ETHERNET_NUMBER, c.ethernet) << c.reply;
    EXPECT_EQ(Word(peer.requests.size() - 1), "CALIB");
    EXPECT_EQ(Payload(peer.requests.size() - 1), "2");
  }
  // A name longer than the text is cut to it.
  const std::string longName(80, 'n');
  Basis("9\n" + longName + "\n1");
  EXPECT_EQ(BasisModuleGetNebFID(DEVICE_FULL_NAME, SERIALNB, &ETHERNET_NUMBER), 1);
  EXPECT_EQ(std::string(DEVICE_FULL_NAME), ("NEB7200 " + longName).substr(0, sizeof DEVICE_FULL_NAME - 1));
  EXPECT_EQ(ETHERNET_NUMBER, 1u);

  // A known name to compare with: a reply of the serial number alone is refused, and the name must
  // stay untouched.
  CopyText(DEVICE_FULL_NAME, "NEB7200");
  Basis("1234");
  EXPECT_EQ(BasisModuleGetNebFID(DEVICE_FULL_NAME, SERIALNB, &ETHERNET_NUMBER), 0);
  EXPECT_STREQ(DEVICE_FULL_NAME, "NEB7200");
  EXPECT_EQ(Logs(), Lines{"2|Bad SN (BasisModuleGetNebFID)"});

  ClearLog();
  peer.requests.clear();
  // Two silences, because the driver asks a second time after a time-out before it gives up.
  Silent();
  Silent();
  EXPECT_EQ(BasisModuleGetNebFID(DEVICE_FULL_NAME, SERIALNB, &ETHERNET_NUMBER), 0);
  EXPECT_EQ(peer.requests.size(), 2u);
  // The second time-out in a row continues the first.
  EXPECT_EQ(Logs(), (Lines{"2|Timeout state 0 (P1ComRead)", "2|Can not get Full name(BasisModuleGetNebFID)"}));
}

TEST_F(BasisTest, EnvironmentReadings) {
  // Temperature, humidity and pressure. A pressure of 0 or below is stored as 1, while a negative
  // temperature is kept. The last row sends only the temperature, so 90 and 1 remain from the row
  // before.
  struct Case {
    const char* reply;
    std::array<int32_t, 3> values;
  } cases[] = {
      {"22 40 1013", {22, 40, 1013}},
      {"21 41 0", {21, 41, 1}},
      {"-4 90 -7", {-4, 90, 1}},
      {"20", {20, 90, 1}},
  };
  std::array<int32_t, 3> values = {0, 0, 0};
  for (const auto& c : cases) {
    Reply(PeerFrame(0x60, c.reply));
    EXPECT_EQ(MeasEnvModuleAskStatus(values.data()), 1) << c.reply;
    EXPECT_EQ(values, c.values) << c.reply;
  }
  EXPECT_EQ(peer.requests.at(0).at(2), 0x60);  // asked whatever its record holds
  EXPECT_EQ(SlaveGetId(SLAVE_ENV), 0);
  Silent();
  EXPECT_EQ(MeasEnvModuleAskStatus(values.data()), 0);
  EXPECT_EQ(values, (std::array<int32_t, 3>{20, 90, 1}));
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(LOG_VALID, 1);
}

// The main loop's environment step: the module's reading into the context, kept from pass to pass;
// without it the basis module's temperature and humidity with no pressure; with neither, no change.
TEST_F(BasisTest, EnvironmentReadingReachesTheContext) {
  std::string env, receive;  // the replies of the two modules; "" stays silent
  // Replies are chosen by address (byte 2) and request word (bytes 5 to 9) instead of being
  // queued, since one pass may ask both modules. The texts are captured by reference, so each step
  // changes them by assignment.
  peer.responder = [&](const Bytes& request) {
    const std::string word(request.begin() + 5, request.begin() + 10);
    PeerReply r;
    if (request.at(2) == 0x60 && !env.empty()) r.bytes = PeerFrame(0x60, env);
    if (request.at(2) == 0xA0 && word == "RECEI" && !receive.empty()) r.bytes = PeerFrame(0xA0, receive);
    if (request.at(2) == 0xA0 && word == "STAT ") r.bytes = PeerFrame(0xA0, "0 0 0 1 0 0 0");
    return r;
  };
  ControllerContext ctx{};
  ProcessContextInit(&ctx);
  // All steps run on one context, so their order matters. The third takes 19 and 55 from places 11
  // and 12 of the basis module's reply and sets the pressure to 0; the fourth, with both silent,
  // must leave exactly that.
  struct Step {
    const char* env;
    const char* receive;
    int32_t temperature, humidity, pressure;
  } steps[] = {
      {"22 40 0", "", 22, 40, 1},
      {"21", "", 21, 40, 1},  // a short reply keeps the values of the last one
      {"", "230 50 0 9999 231 50 0 0 5 0 19 55 0", 19, 55, 0},
      {"", "", 19, 55, 0},
      {"23 41 1009", "", 23, 41, 1009},
  };
  for (const auto& s : steps) {
    env = s.env;
    receive = s.receive;
    const uint32_t now = PlatformTicks();
    // Built anew from the current ticks for each step, so that the environment is due in every
    // pass whatever the pass before did to its deadlines.
    MainLoopDeadlines d{now + 1000, now + 1000, now + 1000, now - 1};  // only the environment is due
    MainLoopPass(&ctx, &d);
    EXPECT_EQ(ctx.temperature, s.temperature) << s.env << "|" << s.receive;
    EXPECT_EQ(ctx.humidity, s.humidity) << s.env << "|" << s.receive;
    EXPECT_EQ(ctx.pressure, s.pressure) << s.env << "|" << s.receive;
  }
}

}  // namespace
