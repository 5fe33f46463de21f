// The controller's bus link against the instrument simulator: each fault the simulator injects into a
// module's answer ends the exchange as the link requires, with its log lines, and the simulator finds
// nothing wrong in what the link sends.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/drivers/modules.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/fault_log.h"
#include "sim/sim.h"
#include "tests/support/scratch.h"
#include "tests/unit/bus_log.h"

namespace {

using Lines = std::vector<std::string>;

class LinkAgainstSim : public ::testing::Test {
 protected:
  void SetUp() override {
    BusLogScratchFolder();
    ASSERT_TRUE(dir_.Ok()) << dir_.Error();
    root_ = dir_.Path();
    std::string error;
    ASSERT_TRUE(sim_.Start(root_, "full", &error)) << error;
    FD_TTY = open(sim_.BusPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(FD_TTY, 0);
    termios t{};
    tcgetattr(FD_TTY, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(FD_TTY, TCSANOW, &t);
    SlavesSetDebugId(2);
    LOG_VALID = 1;
  }
  void TearDown() override {
    if (FD_TTY >= 0) close(FD_TTY);
    FD_TTY = -1;
    sim_.Stop();
  }
  nebtest::ScratchDir dir_{"bus_sim_link"};  // before the simulator: removed after it stopped
  nebsim::Sim sim_;
  std::string root_;
};

TEST_F(LinkAgainstSim, InjectedFaultsFailTheExchangeWithTheirLogLines) {
  struct Case {
    const char* fault;  // for the next request to the basis module only
    char command;
    int result;
    Lines logs;
    const char* reply;
  } cases[] = {
      {"none", '1', 1, {}, "0 0 0 1 0 0 0"},
      {"silent", '1', 0, {"2|Timeout state 0 (P1ComRead)"}, ""},
      {"nak", '1', 0, {"2|Bad first character (P1ComRead) : 15", "2|Timeout state 0 (P1ComRead)"}, ""},
      {"nak", '2', 21, {}, ""},
      {"badsum", '1', 0, {"2|Bad checksum (P1ComRead)"}, ""},
      {"badend", '1', 0, {"2|Bad END_TRANSMIT (P1ComRead)", "2|Timeout state 5 (P1ComRead)"}, ""},
      {"badend2", '1', 0, {"2|Bad END_TRANSMIT (P1ComRead)", "2|Bad END_TRANSMIT 2 (P1ComRead)"}, ""},
      {"wrongaddr", '1', 0, {"2|Not good slave ID (P2)"}, ""},
      {"empty", '1', 0, {"2|Empty reception (P2)"}, ""},
      {"length0", '1', 0, {"2|Bad length (P1ComRead)"}, ""},
      // INIT alone is repeated once: the second frame is answered.
      {"silent", '0', 1, {"2|Timeout state 0 (P1ComRead)"}, "1.20\n1234\nBasis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + c.command);
    ASSERT_TRUE(sim_.Command(std::string("fault basis ") + c.fault + " times 1"));
    ClearLog();
    FaultInit();  // each case a fault of its own, logged at its start
    const uint64_t requests = sim_.RequestCount();
    char reply[P2_REPLY_SIZE] = "stale";
    const char* payload = c.command == '2' ? "F\n5" : c.command == '0' ? "NEB7200\n0000" : nullptr;
    EXPECT_EQ(P2(0xA0, payload, c.command, reply, nullptr), c.result);
    EXPECT_EQ(Logs(), c.logs);
    EXPECT_STREQ(reply, c.reply);
    EXPECT_EQ(sim_.RequestCount() - requests, c.command == '0' ? 2u : 1u);
    // What a bad answer left on the line is drained by the next exchange.
    ASSERT_EQ(P3Status(0xA0, nullptr), 1);
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(LinkAgainstSim, UnpluggingAndRepluggingAnExtensionIsSeenByTheNextPoll) {
  SlavesInternValues = SlavesIntern{};
  ASSERT_TRUE(sim_.Command("unplug cshort"));
  ASSERT_TRUE(sim_.Command("unplug env"));
  struct Step {
    const char* fault;
    int result, address;
  } steps[] = {
      {"unplug", 0, 0}, {"replug", 2, 0x50}, {"unplug", 1, 0}, {"replug", 1, 0x50},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(sim_.Command(std::string("fault esd ") + s.fault));
    ClearLog();
    EXPECT_EQ(SlavesPolling(), s.result) << s.fault;
    EXPECT_EQ(SlaveGetId(SLAVE_ESD), s.address) << s.fault;
    const char* line = s.address ? "1|Slave is connected (SlavesPolling) SlaveNb: 5"
                                 : "1|Slave is disconnected (SlavesPolling) SlaveNb: 5";
    EXPECT_EQ(Logs(), s.result ? Lines{line} : Lines{}) << s.fault;
  }
  EXPECT_EQ(SlaveGetSn(SLAVE_ESD), 22);
  EXPECT_STREQ(SlaveGetVersion(SLAVE_ESD), "1.30");
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(LinkAgainstSim, TheGeneratorDriversMessagesFitTheModules) {
  for (int family : {SLAVE_DIP, SLAVE_ESD, SLAVE_CSHORT, SLAVE_SURGE, SLAVE_EFT, SLAVE_CM}) SlaveSetId(family, family * 16);
  // The EFT and surge modules check their parameters: messages they can run.
  EftSendRecord eft{'V', 0, {1000, 1, 1, 60, 300, 15000, 50, 2, 1, 1, 0, 0, 0, 0, 0}};
  EXPECT_EQ(EftModuleP3Send(&eft), 1);
  EXPECT_EQ(EftModuleSendType('t', 1000), 1);
  SurgeSendRecord surge{'V', 0, {1000, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(SurgeModuleP3Send(&surge), 1);
  DipSendRecord dip{};
  dip.command = 'V';
  EXPECT_EQ(DipModuleP3Send(&dip), 1);
  EXPECT_EQ(DipModuleSendStart(50), 1);
  EXPECT_EQ(DipModuleSetPFSState(2), 1);
  // The common-mode generators check their parameters too: a fixed 150 kHz, and mains short bursts.
  CmSendRecord cm{'V', 0, {2, 1, 1000, 150000, 60, 1, 1, 10}, {}, {}};
  cm.b[0] = cm.b[1] = cm.b[28] = 1;
  EXPECT_EQ(CmModuleP3Send(&cm), 1);
  CShortSendRecord cshort{'V', 0, {1, 230, 500, 60, 20, 100, 0, 0, 1, 1}, {}};
  EXPECT_EQ(CShortModuleP3Send(&cshort), 1);
  EXPECT_EQ(CShortModuleSendVS7Output(1, 2), 1);
  EXPECT_EQ(EsdModuleP3Send('V', 2, "0\n0\n0\n0\n0\n4000\n1\n100\n1\n1\n1\n1000\n1\n1\n"), 1);

  int32_t values[6] = {};
  EXPECT_EQ(EftModuleAskStatus(values), 1);
  EXPECT_EQ(values[4], 1);
  ASSERT_EQ(sim_.Set("surge", "recei", "-4200 9500"), 1);
  EXPECT_EQ(SurgeModuleP3Receive(values), 1);
  EXPECT_EQ(values[0], 4200);
  EXPECT_EQ(values[1], 9000);
  ASSERT_EQ(sim_.Set("esd", "recei", "\\x02\\x00\\x01\\x0f\\xa0\\x00\\x00\\x02\\x00\\x00\\x01"), 1);
  EsdPulseList list{};
  EXPECT_EQ(EsdModuleP3Receive(&list), 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.first[0], 1);
  EXPECT_EQ(list.second[0], 4000);
  EXPECT_EQ(list.second[1], 0);
  EXPECT_EQ(list.byte[1], 1);
  EXPECT_EQ(EsdModuleAskStatus(), 0x20u);  // idle
  EXPECT_EQ(EftModuleP3Stop(), 1);

  EXPECT_EQ(sim_.LastSend("cm", 'V').substr(0, 21), "V\n2\n1\n1000\n150000\n60\n");
  EXPECT_EQ(sim_.LastSend("cshort", 'O'), "O\n1\n2");
  EXPECT_EQ(sim_.Violations(), Lines{});
}

}  // namespace
