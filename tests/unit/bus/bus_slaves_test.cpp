// The slave table: discovery, polling of the extensions and the accessors, against simulated
// modules that answer by bus address.
#include "bus/slaves.h"

#include <algorithm>

#include "bus/basis.h"
#include "bus/link.h"
#include "core/format.h"
#include "tests/unit/bus_peer.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the slave table's functions over a pseudo-terminal, where the responder looks up the
// address byte of each request in the plugged map and answers or stays silent. A test fills or
// edits that map, calls discovery, polling or exit, and then compares the return value, the table,
// the request order from Seen and the log lines. Adding or erasing a map entry between two calls
// is how a module is plugged or pulled out. The table and the last basis status are process
// globals, so they are reset before every fixture test. Reply parsing and the accessors are tested
// without the bus.
class SlavesTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    SlavesInternValues = SlavesIntern{};
    SlavesInternValues.debugId = 2;
    BasisModuleLastState = BasisStatus{};
    UseModules();
  }
  // The trailing blank belongs to the expected text, because Seen takes five bytes for the command
  // word. An INIT that gets no answer goes out as two frames, so n counts frames, not calls.
  Lines Inits(int address, int n) {
    char t[16];
    snprintf(t, sizeof t, "%02X INIT ", address);
    return Lines(static_cast<size_t>(n), t);
  }
  static Lines Cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

// Each module answers its first frame, so each address shows up once in the request list.
TEST_F(SlavesTest, DiscoveryFindsTheFixedModulesInOrder) {
  plugged[0x40] = {"2.10\n1\nFront"};
  plugged[0xA0] = {"1.20\n1234\nBasis"};
  plugged[0x90] = {"3.02\n812\nEXT-NEB7200 F5 5kV"};
  plugged[0x80] = {"2.00\n640\nEXT-NEB7200 S"};
  plugged[0x30] = {"1.10\n501\nEXT-NEB7200 D"};
  plugged[0xB0] = {"1.00\n77\nEXT-NEB7200 C"};
  plugged[0x50] = {"1.30\n22\nEXT-NEB7200 E"};  // an extension: left to polling
  // A different value is planted first, so that reading 2 afterwards shows discovery set the debug
  // id itself.
  SlavesInternValues.debugId = 0x55;
  EXPECT_EQ(SlavesInitBegin(), 1);
  EXPECT_EQ(SlavesInitEnd(), 1);
  EXPECT_EQ(Seen(), (Lines{"40 INIT ", "A0 INIT ", "90 INIT ", "80 INIT ", "30 INIT ", "B0 INIT "}));
  EXPECT_EQ(SlavesGetDebugId(), 2);
  EXPECT_EQ(LOG_VALID, 1);
  EXPECT_TRUE(Logs().empty());
  struct Expect {
    int family, address, serial;
    const char* version;
    const char* info;
  } expected[] = {
      {4, 0x40, 1, "2.10", "Front"},       {10, 0xA0, 1234, "1.20", "Basis"},
      {9, 0x90, 812, "3.02", "EXT-NEB7200 F5 5kV"}, {8, 0x80, 640, "2.00", "EXT-NEB7200 S"},
      {3, 0x30, 501, "1.10", "EXT-NEB7200 D"}, {11, 0xB0, 77, "1.00", "EXT-NEB7200 C"},
      {16, 0xA0, 34, "1.20", ""},          {5, 0, 0, "", ""},
  };
  // Family 16 has no request of its own: it takes the basis address and version, and its serial is
  // 1234 - 1200 = 34. It still counts as not connected, since that depends on the basis status,
  // which SetUp cleared. Family 5 stays empty although 0x50 is plugged, because discovery does not
  // ask it.
  for (const auto& e : expected) {
    const SlaveRecord* r = SlavesGetSlave(e.family);
    EXPECT_EQ(r->address, e.address) << e.family;
    EXPECT_EQ(SlaveGetSn(e.family), e.serial) << e.family;
    EXPECT_STREQ(SlaveGetVersion(e.family), e.version) << e.family;
    EXPECT_STREQ(SlaveGetInfo(e.family), e.info) << e.family;
    EXPECT_EQ(SlaveIsConnected(e.family), e.family == 16 ? 0 : e.address != 0) << e.family;
  }
  // The request carries the controller's identity.
  EXPECT_EQ(Payload(0), std::string(DEVICE_FULL_NAME) + "\n" + SERIALNB);

  // After an upload every family is asked again, the extensions too.
  peer.requests.clear();
  SlavesReInitAll();
  // The panel at 0x40 is not asked again. The absent 0x70 and 0x60 cost six frames each, three
  // attempts of two frames, while the plugged modules cost one.
  EXPECT_EQ(Seen(), Cat({{"A0 INIT ", "90 INIT ", "80 INIT ", "30 INIT ", "B0 INIT ", "50 INIT "}, Inits(0x70, 6),
                         Inits(0x60, 6)}));
  EXPECT_EQ(SlaveGetId(SLAVE_ESD), 0x50);
}

TEST_F(SlavesTest, MissingModulesCostThreeAttemptsOfTwoFramesAndStayAtZero) {
  plugged[0xA0] = {"1.20\n1200\nBasis"};
  EXPECT_EQ(SlavesInitBegin(), 1);
  // No panel: asked twice, 200 ms apart, then its firmware load is tried five times.
  EXPECT_EQ(Seen(), Inits(0x40, 12));
  EXPECT_EQ(SlaveGetId(SLAVE_FRONT), 0);
  // The twelve unanswered frames leave no timeout lines here; what is logged is five pairs of
  // detection and upload messages, then the final failure.
  EXPECT_EQ(Logs(), (Lines{"2|NO FRONT detected (SlavesInitBegin)....", "2|Try to Upload Firmware to front",
                              "2|NO FRONT detected (SlavesInitBegin)", "2|Try to Upload Firmware to front...",
                              "2|NO FRONT detected (SlavesInitBegin)", "2|Try to Upload Firmware to front...",
                              "2|NO FRONT detected (SlavesInitBegin)", "2|Try to Upload Firmware to front...",
                              "2|NO FRONT detected (SlavesInitBegin)", "2|Try to Upload Firmware to front...",
                              "2|...failed..."}));
  // The fake clock records every pause asked for, so the wait between the two rounds is checked
  // without real time passing.
  EXPECT_EQ(std::count(peer.sleeps.begin(), peer.sleeps.end(), 200), 1);

  peer.requests.clear();
  ClearLog();
  SlavesInitEnd();
  // The basis answers at once; the four absent generators take 4 x 6 = 24 frames, and none of them
  // leaves a log line.
  EXPECT_EQ(Seen(), Cat({{"A0 INIT "}, Inits(0x90, 6), Inits(0x80, 6), Inits(0x30, 6), Inits(0xB0, 6)}));
  for (int family : {9, 8, 3, 11}) EXPECT_EQ(SlaveGetId(family), 0) << family;
  EXPECT_EQ(SlaveGetSn(SLAVE_VARIAC), 1200);  // not above 1200: the basis number itself
  EXPECT_TRUE(Logs().empty());
}

TEST_F(SlavesTest, PollingSeesExtensionsComeAndGo) {
  SlavesInitBegin();
  ClearLog();
  EXPECT_EQ(SlavesPolling(), 0);
  // An absent extension gets a single INIT per pass, not the three attempts of discovery: 3
  // extensions x 2 frames = 6, on top of the panel's 12.
  EXPECT_EQ(Seen().size(), 12u + 6u);  // panel discovery, then two frames for each absent extension

  // The result tells a first sighting (2) from a later change (1) and from no change (0). The
  // table remembers that a module was seen before, so plugging it in again gives 1.
  struct Step {
    const char* what;
    bool esd;
    int result;
    Lines logs;
  } steps[] = {
      {"first plug", true, 2, {"1|Slave is connected (SlavesPolling) SlaveNb: 5"}},
      {"still there", true, 0, {}},
      {"unplugged", false, 1, {"1|Slave is disconnected (SlavesPolling) SlaveNb: 5"}},
      {"still away", false, 0, {}},
      {"plugged again", true, 1, {"1|Slave is connected (SlavesPolling) SlaveNb: 5"}},
  };
  for (const auto& s : steps) {
    if (s.esd)
      plugged[0x50] = {"1.30\n22\nEXT-NEB7200 E"};
    else
      plugged.erase(0x50);
    ClearLog();
    EXPECT_EQ(SlavesPolling(), s.result) << s.what;
    EXPECT_EQ(Logs(), s.logs) << s.what;
    EXPECT_EQ(SlaveGetId(SLAVE_ESD), s.esd ? 0x50 : 0) << s.what;
  }
  EXPECT_EQ(SlaveGetSn(SLAVE_ESD), 22);
  EXPECT_STREQ(SlaveGetInfo(SLAVE_ESD), "EXT-NEB7200 E");
}

TEST_F(SlavesTest, TheEnvironmentModuleComesAndGoesSilently) {
  // The first round expects 2 for the first sighting, the second expects 1 because the module is
  // already known. Removal gives 1 both times.
  for (int result : {2, 1}) {
    plugged[0x60] = {"1.00\n9\nEXT-NEB7200 AT/RS"};
    EXPECT_EQ(SlavesPolling(), result);
    EXPECT_EQ(SlaveGetId(SLAVE_ENV), 0x60);
    plugged.erase(0x60);
    EXPECT_EQ(SlavesPolling(), 1);
    EXPECT_EQ(SlaveGetId(SLAVE_ENV), 0);
  }
  EXPECT_TRUE(Logs().empty());
}

TEST_F(SlavesTest, AConnectedExtensionThatMissesOneInitIsAskedOnceMore) {
  plugged[0x50] = {"1.30\n22\nEXT-NEB7200 E"};
  plugged[0x70] = {"1.00\n33\nEXT-NEB7200 CShort"};
  EXPECT_EQ(SlavesPolling(), 2);
  peer.requests.clear();
  // ESD misses both frames of one INIT and answers the next: the pass ends there.
  int esdFrames = 0;
  // The original responder is copied before it is replaced, since the new one hands every other
  // request on to it.
  auto modules = peer.responder;
  peer.responder = [&](const Bytes& request) {
    // The address is tested first, so the counter advances on ESD frames alone. Frames one and two
    // make up the missed INIT, and the third frame is answered.
    if (request.at(2) == 0x50 && esdFrames++ < 2) return PeerReply{};
    return modules(request);
  };
  EXPECT_EQ(SlavesPolling(), 0);
  // Three frames to 0x50 and none to the other extensions: the retry uses up this pass, and the
  // connected CShort is not polled in it.
  EXPECT_EQ(Seen(), Inits(0x50, 3));
  EXPECT_EQ(SlaveGetId(SLAVE_ESD), 0x50);
}

TEST_F(SlavesTest, AFirstSightingStaysTheResultOfItsPass) {
  plugged[0x70] = {"1.00\n33\nEXT-NEB7200 CShort"};
  EXPECT_EQ(SlavesPolling(), 2);
  plugged.erase(0x70);
  plugged[0x50] = {"1.30\n22\nEXT-NEB7200 E"};
  // The loss of CShort alone would give 1, but it must not overwrite the 2 already set by ESD.
  EXPECT_EQ(SlavesPolling(), 2);  // ESD appears first, CShort goes later in the same pass
  EXPECT_EQ(SlaveGetId(SLAVE_CSHORT), 0);
}

TEST(SlavesInitReply, FieldsAndTheirLimits) {
  // Fields end at a newline or a tab, and text after the third field is dropped. The version keeps
  // 9 characters and the info 29, the excess being skipped without shifting the next field. A
  // serial that is too large is held at 2147483647.
  struct Case {
    const char* reply;
    const char* version;
    int serial;
    const char* info;
  } cases[] = {
      {"2.05\n77\nEXT-NEB7200 E", "2.05", 77, "EXT-NEB7200 E"},
      {"3.02\t812\tEXT-NEB7200 F5 5kV\nmore", "3.02", 812, "EXT-NEB7200 F5 5kV"},
      {"1.05 1234 info", "1.05 1234", 5, "old"},  // blanks belong to the version
      {"1234567890123\n6\nx", "123456789", 6, "x"},
      {"1.0\n7\n0123456789012345678901234567890123", "1.0", 7, "01234567890123456789012345678"},
      {"1.1\nnot a number", "1.1", 5, "old"},
      {"", "old", 5, "old"},
      {"1.2\n99999999999\ny", "1.2", 2147483647, "y"},
  };
  for (const auto& c : cases) {
    // The record starts with known old values, so a field that is missing or unreadable shows as
    // kept. With "not a number" as the serial, parsing stops there: serial 5 and the old info
    // remain, while the version is already replaced.
    SlaveRecord r{};
    r.serial = 5;
    CopyText(r.version, "old");
    CopyText(r.info, "old");
    SlavesParseInitReply(&r, c.reply);
    EXPECT_STREQ(r.version, c.version) << c.reply;
    EXPECT_EQ(r.serial, c.serial) << c.reply;
    EXPECT_STREQ(r.info, c.info) << c.reply;
  }
}

TEST(SlavesAccessors, NamesFamiliesAndOutOfRange) {
  SlavesInternValues = SlavesIntern{};
  // Family 17 is past the end of the table; reads give defaults, and the write further down is
  // ignored.
  EXPECT_STREQ(SlaveGetVersion(17), "0.00");
  EXPECT_EQ(SlaveGetSn(17), 0);
  EXPECT_STREQ(SlaveGetInfo(-1), "");
  EXPECT_STREQ(SlaveGetName(0), "Not NEBM7200");
  EXPECT_STREQ(SlaveGetName(99), "Not NEBM7200");
  EXPECT_STREQ(SlaveGetName(6), "EXT-NEB7200 AT/RS");
  EXPECT_EQ(SlaveGetFamily("cshort"), 7);
  EXPECT_EQ(SlaveGetFamily("Variac"), 16);
  EXPECT_EQ(SlaveGetFamily("Front x"), 0);
  // The lookup takes the short family names as a whole, not the long names SlaveGetName returns.
  EXPECT_EQ(SlaveGetFamily("EXT-NEB7200 E"), 0);
  // 16 x 16 would not fit in an address byte; the variac maps to the basis address instead.
  EXPECT_EQ(SlaveCreateId(16), 0xA0);
  EXPECT_EQ(SlaveCreateId(9), 0x90);
  // The family is the high half of the address, so 0x93 gives 9.
  EXPECT_EQ(SlaveGetIdFamily(0x93), 9);
  SlaveSetId(17, 0x110);
  EXPECT_EQ(SlaveGetId(17), 0);
  EXPECT_EQ(SlavesGetSlave(17), SlavesGetSlave(0));
  // The variac's presence is the basis module's state bit, whatever its record holds.
  SlaveSetId(16, 0xA0);
  // Bit 0 decides: 2 leaves it clear despite a stored address, and 1 sets it even with the address
  // at zero.
  BasisModuleLastState.stateWord = 2;
  EXPECT_EQ(SlaveIsConnected(16), 0);
  BasisModuleLastState.stateWord = 1;
  SlaveSetId(16, 0);
  EXPECT_EQ(SlaveIsConnected(16), 1);
  EXPECT_EQ(SlaveIsConnected(17), 0);
}

TEST_F(SlavesTest, ExitStopsEveryConnectedModuleInOrder) {
  // Addresses are written straight into the table, so no discovery is needed. Family 3 gets 0x30
  // but is not plugged, which makes its STOP time out.
  for (int family : {4, 10, 9, 6, 3}) SlaveSetId(family, family * 16);
  for (int address : {0x40, 0xA0, 0x90, 0x60}) plugged[address] = {"x"};
  EXPECT_EQ(SlavesExit(), 1);
  // The stop order differs from the order of connection: generators, basis, environment module,
  // and the panel last. The silent 0x30 gets one frame and does not keep the later modules from
  // being stopped.
  EXPECT_EQ(Seen(), (Lines{"90 STOP ", "30 STOP ", "A0 STOP ", "60 STOP ", "40 STOP "}));
  EXPECT_EQ(Logs(), (Lines{"2|Timeout state 0 (P1ComRead)", "2|Slave is not ready to stop (P3Stop)"}));
}

}  // namespace
