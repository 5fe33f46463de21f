// Slave firmware loading against the simulated bootloaders: the image arrives whole, a refused block is
// resent, a slave that refuses for good or goes silent is given up, the older modules' calibration is
// carried over (or the load refused before their firmware is touched), and a panel without firmware is
// recovered at start-up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/firmware/xmodem.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "tests/unit/firmware_root.h"

namespace {

using Lines = std::vector<std::string>;

// Each test puts the simulated module into a state with sim.Set, writes an image file, runs the
// load and then compares three things: the error log, the requests on the simulated bus and the
// image the bootloader kept. The rows of a table share one simulator, so each row sets its module
// up anew before loading.
class FirmwareLoad : public FirmwareRoot {};

// The image as the bootloader keeps it: whole blocks, the last filled up with 0xFF.
std::string Padded(const std::string& image) {
  std::string out = image;
  // Rounds up to whole blocks of 128 bytes: 128 stays 128, 129 becomes 256 and 300 becomes 384.
  out.resize((image.size() + 127) / 128 * 128, '\xFF');
  return out;
}

// The sizes 128 and 129 lie on either side of a block border. A load that ends with 0 must leave
// the module at 3.02; the can and eotack rows fail without a log line.
TEST_F(FirmwareLoad, TransfersEndAsTheBootloaderAnswers) {
  struct Case {
    const char* behaviour;
    size_t size;
    int result;
    const char* version;  // the EFT module's version afterwards
    Lines logs;
  } cases[] = {
      {"normal", 128, 1, "3.10", {}},
      {"normal", 129, 1, "3.11", {}},
      {"nakonce", 300, 1, "3.12", {}},
      {"nakall", 300, 0, "3.02", {"2|Xmodem: block 1 refused 11 times, transfer cancelled (Xmodem)"}},
      {"can", 300, 0, "3.02", {}},
      {"eotack", 300, 0, "3.02", {}},
      {"silent", 300, 0, "3.02", {"2|Xmodem: the slave went silent, transfer cancelled (Xmodem)"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.behaviour) + " " + std::to_string(c.size));
    ASSERT_TRUE(sim.Set("eft", "version", "3.02"));
    ASSERT_TRUE(sim.Set("eft", "xmodem", c.behaviour));
    // Removes the image kept from the previous row, so that the comparison below can't pass on an
    // old file.
    unlink((root + "/sim/firmware-eft.bin").c_str());
    // The row number goes into the version, 3.10 for the first row and 3.11 for the second, so the
    // version read back shows that this row's image was taken.
    const std::string image = FirmwareImage("3.1" + std::to_string(n++), c.size);
    WriteText("eft.bin", image);
    ClearLog();
    EXPECT_EQ(SlavesLoadFirmware(0x90, "eft.bin", "3.02"), c.result);
    EXPECT_EQ(Logs(), c.logs);
    if (c.result) {
      EXPECT_EQ(ReadText(root + "/sim/firmware-eft.bin"), Padded(image));
    }
    // The module is asked again before its version is read, so the check sees what it reports
    // after the load.
    SlavesAskData(SLAVE_EFT);
    EXPECT_STREQ(SlaveGetVersion(SLAVE_EFT), c.version);
  }
  const std::string log = sim.BusLog();
  EXPECT_NE(log.find("eft bootloader NAK block 2"), std::string::npos);  // the block nakonce refused
  EXPECT_EQ(CountOf(log, "eft bootloader NAK block 1"), 11);              // nakall: the first try and 10 resends
  EXPECT_EQ(sim.Violations(), Lines{}) << log;
}

TEST_F(FirmwareLoad, NothingIsSentForAMissingOrEmptyFile) {
  WriteText("empty.bin", "");
  // The request count is taken before both calls. It must not move, which shows that the file is
  // looked at before the bus is used.
  const uint64_t before = sim.RequestCount();
  EXPECT_EQ(Xmodem(0x90, "empty.bin", nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(Xmodem(0x90, "missing.bin", nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(sim.RequestCount(), before);
}

TEST_F(FirmwareLoad, BlockNumbersWrapAfter255) {
  XmodemPacket p{};
  // 32769 bytes: 256 full blocks and a 257th that holds a single z and 127 filler bytes. Block 258
  // lies past the end and gives 2, while a file that can't be opened gives 0.
  WriteText("big.bin", std::string(256 * 128 + 1, 'z'));
  struct Case {
    int n, result;
    uint8_t number, inverse, sum;
  } cases[] = {
      {1, 1, 1, 254, static_cast<uint8_t>(128 * 'z')},
      {256, 1, 0, 255, static_cast<uint8_t>(128 * 'z')},
      {257, 1, 1, 254, static_cast<uint8_t>('z' + 127 * 0xFF)},
      {258, 2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_EQ(XmodemGetPacket("big.bin", c.n, &p), c.result);
    if (c.result != 1) continue;
    // The number on the wire is the block number's low byte, followed by 255 minus it: block 256
    // goes out as 0 and 255. The sum at index 131 follows 3 header and 128 data bytes and is cut
    // to a byte too, so 128 * 122 = 15616 gives 0 and the last block 122 + 127 * 255 = 32507 gives
    // 251.
    XmodemPreparePacket(c.n, &p);
    EXPECT_EQ(p.bytes[0], XMODEM_SOH);
    EXPECT_EQ(p.bytes[1], c.number);
    EXPECT_EQ(p.bytes[2], c.inverse);
    EXPECT_EQ(p.bytes[131], c.sum);
  }
  EXPECT_EQ(XmodemGetPacket("absent.bin", 1, &p), 0);
}

TEST_F(FirmwareLoad, OlderModulesGetTheirCalibrationBack) {
  struct Case {
    const char* device;
    const char* address;
    int count, result;
    Lines sends;  // SEND requests after the bootloader switch
  } cases[] = {
      {"dip", "30", 6, 1,
       {"P[0A]1[0A]101[0A]", "P[0A]2[0A]102[0A]", "P[0A]3[0A]103[0A]", "P[0A]4[0A]104[0A]", "P[0A]5[0A]65[0A]",
        "P[0A]6[0A]106[0A]"}},
      {"dip", "30", 5, 1, {}},  // below the module's minimum: loaded, nothing written back
      {"esd", "50", 18, 1, {}},
      {"cshort", "70", 7, 1,
       {"P[0A]1[0A]101[0A]", "P[0A]2[0A]102[0A]", "P[0A]3[0A]103[0A]", "P[0A]4[0A]104[0A]", "P[0A]5[0A]105[0A]",
        "P[0A]6[0A]106[0A]", "P[0A]7[0A]107[0A]"}},
      {"dip", "30", 65, 0, {}},  // a count beyond any table: refused before the bootloader switch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.count));
    ASSERT_TRUE(sim.Set(c.device, "version", "0110"));
    ASSERT_TRUE(sim.Set(c.device, "orvcount", std::to_string(c.count)));
    ASSERT_TRUE(sim.Set(c.device, "firmware", "ok"));
    WriteText("module.bin", FirmwareImage("2.00", 200));
    // Several rows use the same address and the simulator keeps the requests of earlier rows, so
    // the ones already there are counted and cut off again below.
    const size_t sendsBefore = Requests(c.address, "SEND").size();
    EXPECT_EQ(SlavesLoadFirmware(std::stoi(c.address, nullptr, 16), "module.bin", "0110"), c.result);
    Lines sends = Requests(c.address, "SEND");
    sends.erase(sends.begin(), sends.begin() + static_cast<long>(sendsBefore));
    if (c.result) {
      ASSERT_FALSE(sends.empty());
      // The switch to the bootloader has to come first; the calibration writes follow it. The loop
      // then drops the five characters of "SEND " so that only the payloads are compared.
      EXPECT_EQ(sends.front(), "SEND B");
      sends.erase(sends.begin());
      for (auto& s : sends) s = s.substr(5);
      EXPECT_EQ(sends, c.sends);
    } else {
      // A refused load must not even have sent the switch, since the module would then have left
      // its working firmware.
      EXPECT_EQ(sends, Lines{});
    }
  }
  EXPECT_EQ(sim.Violations(), Lines{});
}

TEST_F(FirmwareLoad, EsdCalibrationIsWrittenInItsOwnNumbering) {
  ASSERT_TRUE(sim.Set("esd", "version", "0130"));
  ASSERT_TRUE(sim.Set("esd", "orvcount", "19"));
  WriteText("esd.bin", FirmwareImage("2.00", 130));
  ASSERT_EQ(SlavesLoadFirmware(0x50, "esd.bin", "0130"), 1);
  Lines sends = Requests("50", "SEND");
  // The switch, 4 single values, 14 pairs, 7 further entries and the closing E make 27 requests.
  // Number 5 is left out, so from index 5 on the number runs one ahead of the index.
  ASSERT_EQ(sends.size(), 1u + 4 + 14 + 7 + 1);
  EXPECT_EQ(sends[1], "SEND P[0A]1[0A]101[0A]");
  EXPECT_EQ(sends[5], "SEND P[0A]6[0A]106[0A]107[0A]");
  EXPECT_EQ(sends[11], "SEND P[0A]12[0A]118[0A]119[0A]");
  // Numbers 6 to 12 carry the seven pairs 106/107 to 118/119, and number 13 starts again with the
  // first pair.
  EXPECT_EQ(sends[12], "SEND P[0A]13[0A]106[0A]107[0A]");
  EXPECT_EQ(sends[19], "SEND P[0A]20[0A]1000[0A]0[0A]");
  EXPECT_EQ(sends.back(), "SEND E[0A]99[0A]");
}

TEST_F(FirmwareLoad, LoaderIsChosenByThePresentVersion) {
  struct Case {
    const char* version;
    const char* first;  // the first request of the load
  } cases[] = {{"2.05", "LOADF 1"}, {"", "LOADF 1"}, {"0205", "CALIB N"}};
  // The version handed to the load decides, not one read from the module: a dotted or empty
  // version starts with LOADF, four digits without a dot with a CALIB request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(sim.Set("eft", "version", c.version[0] ? c.version : "1.00"));
    WriteText("eft.bin", FirmwareImage("3.00", 10));
    const std::string before = sim.BusLog();
    SlavesLoadFirmware(0x90, "eft.bin", c.version);
    const std::string after = sim.BusLog().substr(before.size());
    // Only the log text added by this load is searched. The marker is five characters long, and
    // both expected requests are seven, hence the offsets below.
    const size_t at = after.find("> 90 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(after.substr(at + 5, 7), c.first);
  }
}

TEST_F(FirmwareLoad, PanelWithoutFirmwareIsLoadedAtStartUp) {
  ASSERT_EQ(system(("mkdir -p " + root + "/home/ext/firmware").c_str()), 0);
  const std::string image = FirmwareImage("1.20", 400);
  WriteText(root + "/home/ext/firmware/Front.bin", image);
  ASSERT_TRUE(sim.Set("panel", "firmware", "none"));
  // Clears what the program knows about the slaves, so that the start-up has to find the panel by
  // itself.
  SlavesInternValues = SlavesIntern{};
  SlavesInitBegin();
  EXPECT_EQ(ReadText(root + "/sim/firmware-panel.bin"), Padded(image));
  // 400 bytes fill four blocks, so the bootloader reports 512.
  EXPECT_NE(sim.BusLog().find("panel transfer ended: image of 512 bytes taken, version 1.20"), std::string::npos)
      << sim.BusLog();
  SlavesAskData(SLAVE_FRONT);
  EXPECT_STREQ(SlaveGetVersion(SLAVE_FRONT), "1.20");
}

}  // namespace
