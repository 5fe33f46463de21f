// Generator module drivers against a peer answering with written-down replies: the bytes each SEND puts
// on the wire, the presets and clamps of the STAT and RECEI replies, the ESD pulse list read by its
// length, the status error lines and the refusals that send nothing.
#include "bus/drivers/modules.h"
#include "core/fault_log.h"

#include <functional>
#include <string>
#include <vector>

#include "bus/link.h"
#include "bus/slaves.h"
#include "tests/unit/bus_peer.h"

namespace {

using Lines = std::vector<std::string>;

// These are the addresses as they appear in the first data byte of a frame. The fixture derives
// the same values from the family numbers.
constexpr int DIP = 0x30, ESD = 0x50, CSHORT = 0x70, SURGE = 0x80, EFT = 0x90, CM = 0xB0;

// The drivers take no address: they look it up by family, so the fixture registers all six modules
// before each test. A test then queues the peer's answer, calls a driver and compares the result,
// the whole frame on the wire and the log lines, leaving out those of the link's reader.
class ModulesTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    // Starts from empty slave data, so that nothing from an earlier test remains. It must come
    // before the ids are set, as it would wipe them.
    SlavesInternValues = SlavesIntern{};
    SlavesInternValues.debugId = 2;
    // The family number is the high half of the address byte, so family * 16 gives it: 3 becomes
    // 0x30.
    for (int family : {SLAVE_DIP, SLAVE_ESD, SLAVE_CSHORT, SLAVE_SURGE, SLAVE_EFT, SLAVE_CM})
      SlaveSetId(family, family * 16);
  }
  void Answer(int address, const std::string& text) { Reply(PeerFrame(static_cast<uint8_t>(address), text)); }
  // The single bytes 0x06 and 0x15 are the link's acknowledge and refusal, sent bare without a
  // frame.
  void Ack() { Reply({0x06}); }
  void Nak() { Reply({0x15}); }
  // The drivers' lines, without the link's own line for an answer that did not come.
  static Lines DriverLogs() {
    Lines out;
    for (const std::string& l : Logs())
      if (l.find("(P1ComRead)") == std::string::npos) out.push_back(l);
    return out;
  }
};

// A message is the letter followed by its values, each after a newline. Whether values follow
// depends on the letter and not on the arguments: an EFT 1 carries its long, while for H the 5 is
// dropped.
TEST_F(ModulesTest, EachSendPutsTheMessageOfItsLetterOnTheWire) {
  EftSendRecord eft{};
  eft.command = 'V';
  for (int i = 0; i < EFT_SEND_VALUES; ++i) eft.values[i] = i + 1;
  SurgeSendRecord surge{};
  surge.command = 'V';
  // Starts at -3 so that the sign is covered too: the thirteen values run from -3 to 9.
  for (int i = 0; i < SURGE_SEND_VALUES; ++i) surge.values[i] = i - 3;
  DipSendRecord dip{};
  dip.command = 'V';
  for (int i = 0; i < DIP_SEND_VALUES; ++i) dip.values[i] = 10 * i;
  CmSendRecord cm{};
  cm.command = 'V';
  for (int i = 0; i < CM_SEND_A; ++i) cm.a[i] = i + 1;
  // A ten-digit value in the fourth place shows that it isn't cut to 16 bits on its way into the
  // text.
  cm.a[3] = 2000000000;
  // The 77 must not turn up in the expected message: these two fields are part of the record but
  // not of the V command.
  cm.notSent[0] = cm.notSent[1] = 77;
  for (int i = 0; i < CM_SEND_B; ++i) cm.b[i] = 101 + i;  // B1 is 101
  CShortSendRecord cshort{};
  cshort.command = 'V';
  for (int i = 0; i < CSHORT_SEND_VALUES; ++i) cshort.values[i] = i;
  // Likewise the 99 must stay out of V; the output values go with the letter O, in a message of
  // their own.
  cshort.vs7Output[0] = 99;
  struct Case {
    const char* what;
    std::function<int()> send;
    int address;
    std::string payload;
  } cases[] = {
      {"eft V", [&] { return EftModuleP3Send(&eft); }, EFT, "V\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15"},
      {"eft 1", [] { return EftModuleSendType('1', -123456); }, EFT, "1\n-123456"},
      {"eft H", [] { return EftModuleSendType('H', 5); }, EFT, "H"},
      {"surge V", [&] { return SurgeModuleP3Send(&surge); }, SURGE, "V\n-3\n-2\n-1\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9"},
      {"surge c", [] { return SurgeModuleSendType('c', 1); }, SURGE, "c"},
      {"surge t", [] { return SurgeModuleSendType('t', 360000); }, SURGE, "t\n360000"},
      {"dip V", [&] { return DipModuleP3Send(&dip); }, DIP,
       "V\n0\n10\n20\n30\n40\n50\n60\n70\n80\n90\n100\n110\n120\n130\n140\n150\n160\n170\n180"},
      {"dip start", [] { return DipModuleSendStart(250); }, DIP, "1\n250"},
      {"dip stop", [] { return DipModuleSendStop(); }, DIP, "0"},
      {"dip trig", [] { return DipModuleSendTrig(); }, DIP, "T"},
      {"dip power", [] { return DipModulePower('2'); }, DIP, "W\n2"},
      {"dip power off", [] { return DipModulePower('N'); }, DIP, "W\nN"},
      {"dip pfs", [] { return DipModuleSetPFSState(1); }, DIP, "X\n1"},
      // A1 to A8 (A4 the long), B1, B2, then B3 B11 B19, B4 B12 B20, ... B10 B18 B26, then B27 to B29.
      {"cm V", [&] { return CmModuleP3Send(&cm); }, CM,
       "V\n1\n2\n3\n2000000000\n5\n6\n7\n8\n101\n102\n103\n111\n119\n104\n112\n120\n105\n113\n121\n106\n114\n122\n"
       "107\n115\n123\n108\n116\n124\n109\n117\n125\n110\n118\n126\n127\n128\n129"},
      {"cm 1", [] { return CmModuleSendType('1', 7); }, CM, "1\n7"},
      {"cshort V", [&] { return CShortModuleP3Send(&cshort); }, CSHORT, "V\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9"},
      {"cshort O", [] { return CShortModuleSendVS7Output(230, -5); }, CSHORT, "O\n230\n-5"},
      {"cshort 1 takes no long", [] { return CShortModuleSendType('1', 99); }, CSHORT, "1"},
      {"esd V", [] { return EsdModuleP3Send('V', 2, "1 2 3 4"); }, ESD, "V\n2\n1 2 3 4"},
      {"esd T", [] { return EsdModuleP3Send('T', 9, "x"); }, ESD, "T"},
  };
  for (const auto& c : cases) {
    // Cleared for each row so that exactly one request is left to compare.
    peer.requests.clear();
    Ack();
    EXPECT_EQ(c.send(), 1) << c.what;
    ASSERT_EQ(peer.requests.size(), 1u) << c.what;
    // Compares the whole frame, so the address, the length and the checksum are checked along with
    // the text.
    EXPECT_EQ(peer.requests[0], PeerFrame(static_cast<uint8_t>(c.address), "SNSEND :" + c.payload)) << c.what;
  }
  EXPECT_TRUE(DriverLogs().empty());
}

// Each driver knows its own letters, so one that is valid for another module is refused as well.
// An unknown letter or a null record gives 0 without a log line, whereas the two dip calls with a
// checked argument log the bad value.
TEST_F(ModulesTest, ALetterNotInTheTableOrABadArgumentSendsNothing) {
  EftSendRecord eft{};
  eft.command = 'Q';
  SurgeSendRecord surge{};
  surge.command = 'H';  // an EFT letter, not a surge one
  DipSendRecord dip{};
  dip.command = 'Q';
  CmSendRecord cm{};
  cm.command = 'D';
  CShortSendRecord cshort{};
  cshort.command = 't';
  struct Case {
    const char* what;
    std::function<int()> send;
    Lines logs;
  } cases[] = {
      {"eft", [&] { return EftModuleP3Send(&eft); }, {}},
      {"eft type", [] { return EftModuleSendType('Q', 1); }, {}},
      {"surge", [&] { return SurgeModuleP3Send(&surge); }, {}},
      {"dip", [&] { return DipModuleP3Send(&dip); }, {}},
      {"cm", [&] { return CmModuleP3Send(&cm); }, {}},
      {"cshort", [&] { return CShortModuleP3Send(&cshort); }, {}},
      {"cshort type", [] { return CShortModuleSendType('Q', 1); }, {}},
      {"esd", [] { return EsdModuleP3Send('Q', 2, "x"); }, {}},
      {"null eft", [] { return EftModuleP3Send(nullptr); }, {}},
      {"null cm", [] { return CmModuleP3Send(nullptr); }, {}},
      {"dip power", [] { return DipModulePower('3'); }, {"2|Bad power parameter(DipModulePower)"}},
      {"dip power nul", [] { return DipModulePower('\0'); }, {"2|Bad power parameter(DipModulePower)"}},
      {"dip pfs", [] { return DipModuleSetPFSState(3); }, {"2|Bad power parameter(DipModuleSetPFSState)"}},
      {"dip pfs negative", [] { return DipModuleSetPFSState(-1); }, {"2|Bad power parameter(DipModuleSetPFSState)"}},
  };
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(c.send(), 0) << c.what;
    EXPECT_EQ(DriverLogs(), c.logs) << c.what;
  }
  // Holds for all the rows together, since the list was not cleared in between.
  EXPECT_TRUE(peer.requests.empty());
}

TEST_F(ModulesTest, AnUnacknowledgedSendLogsTheFailureLines) {
  EftSendRecord eft{};
  eft.command = 'V';
  eft.values[0] = 1;
  Nak();
  EXPECT_EQ(EftModuleP3Send(&eft), 0);
  // One value of 1 and fourteen zeros. The length 31 in the line before is the letter and 15 times
  // a newline and a digit; in the log each newline is shown as [0A].
  const std::string eftText = "V[0A]1" + std::string("[0A]0").append("[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0[0A]0");
  EXPECT_EQ(DriverLogs(), (Lines{"2|Slave has a problem with send values (P3nSend) 31", "2|" + eftText}));

  // The ESD driver also logs the message itself.
  ClearLog();
  // No answer at all gives the same driver lines as a refusal. The reader's timeout line is there
  // too, but DriverLogs leaves it out.
  Silent();
  EXPECT_EQ(EsdModuleP3Send('1', 0, nullptr), 0);
  EXPECT_EQ(DriverLogs(), (Lines{"2|Slave has a problem with send values (P3nSend) 1", "2|1",
                           "2|No ACK to send (EsdModuleP3Send), Send message:", "2|1"}));

  // A module that is not connected is not addressed, and the failure is the same.
  ClearLog();
  peer.requests.clear();
  SlaveSetId(SLAVE_SURGE, 0);
  EXPECT_EQ(SurgeModuleSendType('T', 0), 0);
  EXPECT_TRUE(peer.requests.empty());
  EXPECT_EQ(DriverLogs(), (Lines{"2|Slave has a problem with send values (P3nSend) 1", "2|T"}));

  // A message longer than a frame carries is refused whole, never cut into another command.
  ClearLog();
  CmSendRecord cm{};
  cm.command = 'V';
  // The longest text the record can be made to give here: the letter and 37 values of 11
  // characters, each with its newline, 1 + 37 * 12 = 445. The link takes 246.
  for (int32_t& a : cm.a) a = -2000000000;
  for (int32_t& b : cm.b) b = -2000000000;
  EXPECT_EQ(CmModuleP3Send(&cm), 0);
  EXPECT_TRUE(peer.requests.empty());
  const Lines logs = DriverLogs();
  // The third line is the start of the payload, which isn't compared here.
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0], "2|Payload too long (P2) : 445");
  EXPECT_EQ(logs[1], "2|Slave has a problem with send values (P3nSend) 445");
}

// The driver writes its presets first and then overwrites as many as the reply has values for. So
// "3 8 2" changes the first three of the EFT record and the fifth stays 1. Values beyond the
// record are ignored, and a text without a number leaves the presets as they are.
TEST_F(ModulesTest, StatusRepliesFillTheirPresetsAndShortRepliesKeepThem) {
  using Ask = int (*)(int32_t*);
  struct Case {
    const char* what;
    Ask ask;
    int address;
    const char* reply;
    std::vector<int32_t> values;
  } cases[] = {
      {"eft empty", EftModuleAskStatus, EFT, "", {1, 0, 0, 0, 1, 0}},
      {"eft short", EftModuleAskStatus, EFT, "3 8 2", {3, 8, 2, 0, 1, 0}},
      {"eft surplus", EftModuleAskStatus, EFT, "0 1 2 3 4 5 6", {0, 1, 2, 3, 4, 5}},
      {"surge empty", SurgeModuleAskStatus, SURGE, "", {1, 0, 0, 0, 0, 0}},
      {"surge", SurgeModuleAskStatus, SURGE, "6 0 0 0 1 0", {6, 0, 0, 0, 1, 0}},
      {"cm long", CmModuleAskStatus, CM, "2 0 0 70000", {2, 0, 0, 70000, 0}},
      {"cm empty", CmModuleAskStatus, CM, "x", {1, 0, 0, 0, 0}},
      {"cshort short", CShortModuleAskStatus, CSHORT, "5", {5, 0}},
  };
  for (const auto& c : cases) {
    Answer(c.address, c.reply);
    // Filled with -7, which no row expects, so an entry the driver doesn't write shows up.
    std::vector<int32_t> v(c.values.size(), -7);
    EXPECT_EQ(c.ask(v.data()), 1) << c.what;
    EXPECT_EQ(v, c.values) << c.what;
    Answer(c.address, c.reply);
    EXPECT_EQ(c.ask(nullptr), 1) << c.what;  // a reply without an output record is still a status
  }
  EXPECT_TRUE(DriverLogs().empty());
}

TEST_F(ModulesTest, AMissingStatusIsLoggedWhenItStartsAndWhenItEnds) {
  struct Case {
    std::function<int()> ask;
    int address;
    const char* name;
  } cases[] = {
      {[] { return EftModuleAskStatus(nullptr); }, EFT, "EftModuleAskStatus"},
      {[] { return SurgeModuleAskStatus(nullptr); }, SURGE, "SurgeModuleAskStatus"},
      {[] { return CmModuleAskStatus(nullptr); }, CM, "CmModuleAskStatus"},
      {[] { return CShortModuleAskStatus(nullptr); }, CSHORT, "CShortModuleAskStatus"},
      {[] { return DipModuleAskStatus(nullptr); }, DIP, "DipModuleAskStatus"},
      {[] { return static_cast<int>(EsdModuleAskStatus() != 0); }, ESD, "EsdModuleAskStatus"},
  };
  for (const auto& c : cases) {
    ClearLog();
    for (int pass = 0; pass < 3; ++pass) {
      Silent();
      EXPECT_EQ(c.ask(), 0) << c.name;
    }
    // The fault ends once the module has answered three times in a row.
    for (int pass = 0; pass < FAULT_END_AFTER; ++pass) {
      // The ESD module has to answer with a word other than 0 here, because 0 would look like a
      // missing status. The price is the extra error line expected below.
      Answer(c.address, c.address == ESD ? "F00" : "8 0 0");
      EXPECT_EQ(c.ask(), 1) << c.name;
    }
    Lines expected{std::string("2|No Status (") + c.name + ")"};
    // The status error is logged at the first answer that carries it, before the fault has ended.
    if (c.address == ESD) expected.push_back("2|ESDMODULE Status error (EsdModuleAskStatus): F00");
    expected.push_back(std::string("2|Status received again (") + c.name + ") after 3 failed exchanges");
    EXPECT_EQ(DriverLogs(), expected) << c.name;
  }
}

// The three characters stand at places 0, 2 and 4 of the reply, with the blanks skipped: "0 8 N"
// gives 08N. The middle one carries the error.
TEST_F(ModulesTest, DipStatusKeepsItsThreeCharactersAndLogsAStatusErrorWhenItStarts) {
  char state[DIP_STATUS_CHARS] = {'x', 'x', 'x'};
  Answer(DIP, "0 8 N");
  EXPECT_EQ(DipModuleAskStatus(state), 1);
  EXPECT_EQ(std::string(state, 3), "08N");
  Answer(DIP, "E 3 1");
  Answer(DIP, "E 3 1");
  // The same 3 twice gives one line, and the change to 4 a second one. The 9 that comes later adds
  // none, and the 3 after it is logged again.
  Answer(DIP, "E 4 1");
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(DipModuleAskStatus(state), 1);
  EXPECT_EQ(std::string(state, 3), "E41");
  Answer(DIP, "1");  // what the reply lacks keeps its character
  EXPECT_EQ(DipModuleAskStatus(state), 1);
  EXPECT_EQ(std::string(state, 3), "141");
  Answer(DIP, "0 9 N");
  Answer(DIP, "0 3 N");
  EXPECT_EQ(DipModuleAskStatus(state), 1);
  EXPECT_EQ(DipModuleAskStatus(state), 1);
  EXPECT_EQ(DriverLogs(), (Lines{"2|DIPMODULE Status error (DipModuleAskStatus): 3",
                           "2|DIPMODULE Status error (DipModuleAskStatus): 4",
                           "2|DIPMODULE Status error (DipModuleAskStatus): 3"}));
}

// At most three characters are read as one hex number, so 1A3F gives 0x1A3 and 0F gives 0xF. 0F
// sets bits without an error line, unlike 1A3 and 800. A module that reports 000 gives the same
// result as one that doesn't answer; only the log tells them apart.
TEST_F(ModulesTest, EsdStatusIsTheHexWordOfTheFirstThreeCharacters) {
  struct Case {
    const char* reply;
    uint32_t word;
    Lines logs;
  } cases[] = {
      {"1A3F", 0x1A3, {"2|ESDMODULE Status error (EsdModuleAskStatus): 1A3"}},
      {"000", 0, {}},
      {"0F", 0xF, {}},
      {"800 1", 0x800, {"2|ESDMODULE Status error (EsdModuleAskStatus): 800"}},
  };
  for (const auto& c : cases) {
    ClearLog();
    Answer(ESD, c.reply);
    EXPECT_EQ(EsdModuleAskStatus(), c.word) << c.reply;
    EXPECT_EQ(DriverLogs(), c.logs) << c.reply;
  }
}

// Surge readings lose their sign and are held to 9000: -4200 becomes 4200 and 9500 becomes 9000.
// In the cshort record only the first value is held, to 0 up to 350; the -6 behind it passes
// unchanged, and a sixth value is dropped.
TEST_F(ModulesTest, ReceivedValuesArePresetToZeroAndClamped) {
  using Receive = int (*)(int32_t*);
  struct Case {
    const char* what;
    Receive receive;
    int address;
    const char* reply;  // null: no reply
    int result;
    std::vector<int32_t> values;
    Lines logs;
  } cases[] = {
      {"surge", SurgeModuleP3Receive, SURGE, "-4200 9500", 1, {4200, 9000}, {}},
      {"surge extremes", SurgeModuleP3Receive, SURGE, "-2147483648 2147483647", 1, {9000, 9000}, {}},
      {"surge short", SurgeModuleP3Receive, SURGE, "12", 1, {12, 0}, {}},
      {"surge none", SurgeModuleP3Receive, SURGE, nullptr, 0, {0, 0}, {"2|No Reception (SurgeModuleP3Receive)"}},
      {"cshort high", CShortModuleP3Receive, CSHORT, "400 1 2 3 4 5", 1, {350, 1, 2, 3, 4}, {}},
      {"cshort low", CShortModuleP3Receive, CSHORT, "-5 -6", 1, {0, -6, 0, 0, 0}, {}},
      {"cshort none", CShortModuleP3Receive, CSHORT, nullptr, 0, {0, 0, 0, 0, 0},
       {"2|No Reception (CShortModuleP3Receive)"}},
      {"dip short", DipModuleP3Receive, DIP, "1 2 3", 1, {1, 2, 3, 0, 0, 0}, {}},
      {"dip none", DipModuleP3Receive, DIP, nullptr, 0, {0, 0, 0, 0, 0, 0}, {"2|No Reception (DipModuleP3Receive)"}},
  };
  for (const auto& c : cases) {
    ClearLog();
    if (c.reply) Answer(c.address, c.reply);
    else Silent();
    // Filled with -7 again: after a missing reply the record must read 0 and not hold what was
    // there before.
    std::vector<int32_t> v(c.values.size(), -7);
    EXPECT_EQ(c.receive(v.data()), c.result) << c.what;
    EXPECT_EQ(v, c.values) << c.what;
    EXPECT_EQ(DriverLogs(), c.logs) << c.what;
  }
  // The two clamped readings need a record: without one nothing is asked.
  peer.requests.clear();
  EXPECT_EQ(SurgeModuleP3Receive(nullptr), 0);
  EXPECT_EQ(CShortModuleP3Receive(nullptr), 0);
  EXPECT_TRUE(peer.requests.empty());
}

// A pulse list: the count byte, then per pulse the first value i * 256 and the second 0xFF - i (each
// high byte first, so zero bytes sit inside the list) and a result byte, 0 on even pulses.
std::string Pulses(int count, int records) {
  std::string s(1, static_cast<char>(count));
  for (int i = 0; i < records; ++i)
    s += {static_cast<char>(i), '\0', '\0', static_cast<char>(0xFF - i), static_cast<char>(i % 2 ? 0x80 : 0)};
  return s;
}

TEST_F(ModulesTest, EsdPulseListIsReadByItsLength) {
  EsdPulseList list{};
  Answer(ESD, Pulses(25, 25));  // 126 bytes: more pulses than the list keeps
  EXPECT_EQ(EsdModuleP3Receive(&list), 1);
  // A list that is complete but too long is still a success: the first 20 pulses are kept and the
  // cut is logged.
  EXPECT_EQ(list.count, ESD_PULSES_MAX);
  for (int i = 0; i < ESD_PULSES_MAX; ++i) {
    EXPECT_EQ(list.first[i], i * 256) << i;
    EXPECT_EQ(list.second[i], 0xFF - i) << i;
    EXPECT_EQ(list.byte[i], i % 2 ? 0x80 : 0) << i;
  }
  EXPECT_EQ(DriverLogs(), Lines{"2|ESD pulse list of 25 pulses cut to 20 (EsdModuleP3Receive)"});
  ClearLog();

  // Three pulses need 1 + 3 * 5 = 16 bytes, and this reply has 1 + 2 * 5 + 4 = 15. The whole list
  // is refused; the two complete pulses are not handed over.
  Answer(ESD, Pulses(3, 2) + "abcd");  // 15 bytes, 16 needed
  EXPECT_EQ(EsdModuleP3Receive(&list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.first[0], 0);
  EXPECT_EQ(DriverLogs(), Lines{"2|Reception Fault in number of pulses (EsdModuleP3Receive)"});

  ClearLog();
  // A count left from before, to show that a reply without pulses sets it back to 0.
  list.count = 5;
  Answer(ESD, Pulses(0, 0));  // one byte 0: no pulses
  EXPECT_EQ(EsdModuleP3Receive(&list), 1);
  EXPECT_EQ(list.count, 0);
  Answer(ESD, Pulses(1, 1));
  // Without a list the reply is still received and counts as a success; the pulses are just not
  // stored.
  EXPECT_EQ(EsdModuleP3Receive(nullptr), 1);
  Silent();
  EXPECT_EQ(EsdModuleP3Receive(&list), 0);
  EXPECT_EQ(DriverLogs(), Lines{"2|No Reception (EsdModuleP3Receive)"});
}

// Bits are numbered from 1 and taken from the sixth value: 5 is binary 101, so bits 1 and 3 are
// set and bit 2 is not. -1 has all 32 bits set, which covers the sign bit. A reply with five
// values and a missing one both read as 0.
TEST_F(ModulesTest, DipHardwareWordBits) {
  struct Case {
    const char* reply;  // null: no reply
    int bit;
    int value;
  } cases[] = {
      {"0 0 0 0 0 5", 1, 1}, {"0 0 0 0 0 5", 2, 0}, {"0 0 0 0 0 5", 3, 1}, {"0 0 0 0 0", 1, 0},
      {"9 9 9 9 9 -1", 32, 1}, {nullptr, 1, 0},
  };
  for (const auto& c : cases) {
    peer.requests.clear();
    if (c.reply) Answer(DIP, c.reply);
    else Silent();
    EXPECT_EQ(DipModuleECO_HwMod(c.bit), c.value) << (c.reply ? c.reply : "none") << " bit " << c.bit;
    ASSERT_EQ(peer.requests.size(), 1u);
    // The module is asked on each call; the bit number isn't part of the request, which names
    // block 1 in all rows.
    EXPECT_EQ(peer.requests[0], PeerFrame(DIP, "SNCALIB:1"));
  }
  // Without a dip module it stays silent and off the bus.
  peer.requests.clear();
  SlaveSetId(SLAVE_DIP, 0);
  // The 0 here can't be told from a bit that is not set, so a caller who needs to know must check
  // for the module first.
  EXPECT_EQ(DipModuleECO_HwMod(1), 0);
  EXPECT_TRUE(peer.requests.empty());
  EXPECT_TRUE(DriverLogs().empty());
}

// STOP has no payload. The acknowledged call comes first, so the single log line can only belong
// to the refused one. Each module gets its own line although the text is the same for all, because
// faults are kept by module and the log is emptied for each row.
TEST_F(ModulesTest, StopIsAcknowledgedOrLogged) {
  struct Case {
    int (*stop)();
    int address;
  } cases[] = {{EftModuleP3Stop, EFT}, {SurgeModuleP3Stop, SURGE}, {DipModuleP3Stop, DIP},
               {CmModuleP3Stop, CM},   {EsdModuleP3Stop, ESD}};
  for (const auto& c : cases) {
    ClearLog();
    peer.requests.clear();
    Ack();
    EXPECT_EQ(c.stop(), 1);
    Nak();
    EXPECT_EQ(c.stop(), 0);
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(peer.requests[0], PeerFrame(static_cast<uint8_t>(c.address), "SNSTOP :"));
    EXPECT_EQ(DriverLogs(), Lines{"2|Slave is not ready to stop (P3Stop)"});
  }
}

}  // namespace
