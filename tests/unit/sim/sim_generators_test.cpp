// The simulated generator modules: a SEND is checked against its module's letters and their message
// shapes (a wrong shape is a violation, the message is still kept), STAT and RECEI answer what a test
// set, the ESD pulse list as raw bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices.h"

namespace {

struct Bus {
  nebsim::Devices devices;
  std::vector<std::string> violations;

  nebsim::Reply Ask(const char* device, const char* word, const std::string& payload) {
    nebsim::Device* d = devices.Find(device);
    nebsim::Request req;
    req.address = static_cast<uint8_t>(d->kind.address);
    req.word = word;
    req.payload = payload;
    return devices.Handle(*d, req, 0, violations);
  }
};

TEST(SimGenerators, ASendOfTheWrongShapeIsAViolation) {
  struct Case {
    const char* device;
    std::string payload;
    bool fits;
  } cases[] = {
      {"eft", "V\n1000\n2\n3\n4\n5\n6\n7\n1\n1\n1\n1\n12\n13\n14\n15", true},
      {"eft", "V\n9000\n2\n3\n4\n5\n6\n7\n1\n1\n1\n1\n12\n13\n14\n15", false},  // above the model's peak
      {"eft", "V\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14", false},  // one value short
      {"eft", "V\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n", false},  // a final line feed
      {"eft", "t\n-360000", true},
      {"eft", "1\n0", false},  // a start before the parameters made it ready
      {"eft", "1", false},
      {"eft", "H", true},
      {"eft", "H\n1", false},
      {"eft", "c", false},  // a surge letter
      {"surge", "c", true},
      {"surge", "V\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\nx", false},
      {"cm", "V\n1\n2", false},
      {"cshort", "O\n230\n-5", true},
      {"cshort", "O\n230", false},
      {"cshort", "1\n5", false},  // takes no long value
      {"esd", "V\n2\n1 2 3", true},
      {"esd", "V\nx\n1 2 3", false},
      {"esd", "Q", false},
      {"dip", "V\n1", false},
      {"dip", "1\n250", true},
  };
  for (const auto& c : cases) {
    Bus bus;
    nebsim::Reply r = bus.Ask(c.device, "SEND ", c.payload);
    EXPECT_EQ(r.kind, nebsim::Reply::ACK) << c.device << " " << c.payload;
    EXPECT_EQ(bus.violations.empty(), c.fits) << c.device << " " << c.payload;
    EXPECT_EQ(bus.devices.Find(c.device)->lastSend[c.payload[0]], c.payload);
  }
  std::string cm = "V";
  for (int i = 1; i <= 37; ++i) cm.append("\n").append(std::to_string(i));
  Bus bus;
  bus.Ask("cm", "SEND ", cm);
  bus.Ask("eft", "STOP ", "");
  EXPECT_TRUE(bus.violations.empty());
  EXPECT_EQ(bus.devices.Find("eft")->stops, 1);
  bus.Ask("esd", "SEND ", "Q");
  ASSERT_EQ(bus.violations.size(), 1u);
  EXPECT_EQ(bus.violations[0], "esd (50) SEND \"Q\" is not one of its letters");
}

TEST(SimGenerators, StatusAndReceptionAnswerWhatATestSet) {
  Bus bus;
  EXPECT_EQ(bus.Ask("eft", "STAT ", "").text, "1 0 0 0 1 0");  // idle and healthy
  EXPECT_EQ(bus.Ask("esd", "STAT ", "").text, "000");
  EXPECT_EQ(bus.Ask("esd", "RECEI", "").text, std::string(1, '\0'));  // no pulses
  std::string why;
  ASSERT_EQ(bus.devices.Set(*bus.devices.Find("esd"), "recei", "\\x01\\x00\\x07\\x0f\\xa0\\x00", why), 1) << why;
  EXPECT_EQ(bus.Ask("esd", "RECEI", "").text, std::string("\x01\x00\x07\x0f\xa0\x00", 6));
  ASSERT_EQ(bus.devices.Set(*bus.devices.Find("surge"), "recei", "-4200 9500", why), 1);
  EXPECT_EQ(bus.Ask("surge", "RECEI", "").text, "-4200 9500");
  ASSERT_EQ(bus.devices.Set(*bus.devices.Find("eft"), "stat", "8 3 0 0 1 0", why), 1);
  EXPECT_EQ(bus.Ask("eft", "STAT ", "").text, "8 3 0 0 1 0");
  EXPECT_TRUE(bus.violations.empty());
  EXPECT_EQ(bus.Ask("eft", "RECEI", "").kind, nebsim::Reply::NONE);  // the EFT module has no values to give
  EXPECT_EQ(bus.violations.size(), 1u);
}

}  // namespace
