// The simulated generator modules: a SEND is checked against its module's letters and their message
// shapes (a wrong shape is a violation, the message is still kept), STAT and RECEI answer what a test
// set, the ESD pulse list as raw bytes; the ESD module's run: its parameter message checked value by
// value, calibration, discharges on the trigger and its pulse list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices.h"

namespace {

struct Bus {
  nebsim::Devices devices;
  std::vector<std::string> violations;

  nebsim::Reply Ask(const char* device, const char* word, const std::string& payload, uint64_t nowMs = 0) {
    nebsim::Device* d = devices.Find(device);
    nebsim::Request req;
    req.address = static_cast<uint8_t>(d->kind.address);
    req.word = word;
    req.payload = payload;
    return devices.Handle(*d, req, nowMs, violations);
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
      {"esd", "V\n2\n0\n0\n0\n0\n0\n4000\n1\n100\n1\n1\n1\n1000\n0\n0\n", true},
      {"esd", "V\n2\n1 2 3", false},  // not the 14 values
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
  // 37 values the common-mode module can run: mains at 50 Hz, 10.00 V for 60 s; then one it cannot.
  std::string cm = "V\n1\n2\n1000\n50\n60\n1\n1\n10\n1\n1";
  for (int i = 11; i <= 34; ++i) cm.append("\n0");
  cm.append("\n0\n0\n1");
  Bus bus;
  bus.Ask("cm", "SEND ", cm);
  bus.Ask("eft", "STOP ", "");
  EXPECT_TRUE(bus.violations.empty());
  EXPECT_EQ(bus.devices.Find("eft")->stops, 1);
  bus.Ask("esd", "SEND ", "Q");
  ASSERT_EQ(bus.violations.size(), 1u);
  EXPECT_EQ(bus.violations[0], "esd (50) SEND \"Q\" is not one of its letters");
  std::string high = cm;
  high.replace(high.find("\n1000\n"), 5, "\n5000");  // above 35.00 V
  bus.Ask("cm", "SEND ", high);
  ASSERT_EQ(bus.violations.size(), 2u);
  EXPECT_EQ(bus.violations[1], "cm (b0) parameter message: voltage 5000");
}

TEST(SimGenerators, StatusAndReceptionAnswerWhatATestSet) {
  Bus bus;
  EXPECT_EQ(bus.Ask("eft", "STAT ", "").text, "1 0 0 0 1 0");  // idle and healthy
  EXPECT_EQ(bus.Ask("esd", "STAT ", "").text, "020");  // idle: a status is never 0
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

// The 14 values of the ESD parameter message as the run sends them.
std::string EsdValues(const std::vector<int>& v) {
  std::string p = "V\n2\n";
  for (int n : v) p += std::to_string(n) + "\n";
  return p;
}

TEST(SimGenerators, EsdParameterMessageIsCheckedValueByValue) {
  struct Case { std::vector<int> values; bool fits; };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 4000, 1, 100, 1, 1, 1, 1000, 1, 1}, true},
      {{7, 4000, 10000, 1000, 5, 4000, 2, 100, 1, 1, 2, 200, 0, 0}, true},
      {{8, 2, 10000, 1000, 3, 4000, 2, 100, 2, 1, 1, 1000, 1, 0}, true},
      {{0, 0, 0, 0, 0, 12000, 1, 100, 1, 2, 1, 1000, 1, 1}, false},      // contact above 10000 V
      {{7, 12000, 8000, 1000, 5, 8000, 1, 100, 1, 2, 1, 1000, 1, 1}, false},  // a contact ramp from 12000 V
      {{0, 0, 0, 0, 0, 4000, 1, 100, 2, 1, 1, 500, 1, 1}, false},       // manual takes 1000 ms
      {{0, 0, 0, 0, 0, 4000, 1, 100, 1, 3, 1, 1000, 1, 1}, false},      // firing takes 2000 ms
      {{0, 4000, 0, 0, 0, 4000, 1, 100, 1, 1, 1, 1000, 1, 1}, false},   // ramp values without a ramp
      {{0, 0, 0, 0, 0, 4000, 1, 100, 1, 1, 1, 1000, 1}, false},         // 13 values
  };
  for (const Case& c : cases) {
    Bus bus;
    bus.Ask("esd", "SEND ", EsdValues(c.values));
    EXPECT_EQ(bus.violations.empty(), c.fits) << EsdValues(c.values) << (bus.violations.empty() ? "" : bus.violations[0]);
  }
}

TEST(SimGenerators, EsdModuleCalibratesDischargesAndReportsItsPulses) {
  Bus bus;
  std::string why;
  auto stat = [&](uint64_t ms) { return bus.Ask("esd", "STAT ", "", ms).text; };
  EXPECT_EQ(stat(0), "020");
  bus.Ask("esd", "SEND ", EsdValues({0, 0, 0, 0, 0, 4000, 1, 3, 1, 1, 1, 200, 1, 1}), 0);
  bus.Ask("esd", "SEND ", "1", 1000);
  EXPECT_EQ(stat(1100), "010");  // calibrating
  EXPECT_EQ(stat(1300), "030");  // ready for the trigger
  bus.Ask("esd", "SEND ", "T", 2000);
  EXPECT_EQ(stat(2100), "040");
  EXPECT_EQ(bus.Ask("esd", "RECEI", "", 2300).text, std::string("\x02\x00\x01\x0f\xa0\x00\x00\x02\x0f\xa0\x00", 11));
  EXPECT_EQ(stat(2450), "020");  // the third discharge ends the series
  EXPECT_EQ(bus.Ask("esd", "RECEI", "", 2500).text, std::string("\x01\x00\x03\x0f\xa0\x00", 6));
  EXPECT_EQ(bus.Ask("esd", "RECEI", "", 2600).text, std::string(1, '\0'));

  // Manual, counting discharges only: a failed one does not count; the button until the trigger.
  bus.Ask("esd", "SEND ", EsdValues({0, 0, 0, 0, 0, 4000, 1, 1, 2, 1, 2, 1000, 1, 1}), 3000);
  ASSERT_EQ(bus.devices.Set(*bus.devices.Find("esd"), "results", "3", why), 1) << why;
  ASSERT_EQ(bus.devices.Set(*bus.devices.Find("esd"), "button", "1", why), 1) << why;
  bus.Ask("esd", "SEND ", "1", 3000);
  EXPECT_EQ(stat(3400), "031");
  bus.Ask("esd", "SEND ", "T", 3500);
  EXPECT_EQ(stat(3600), "030");  // one discharge, failed: the next trigger
  bus.Ask("esd", "SEND ", "T", 3700);
  EXPECT_EQ(stat(3800), "020");
  EXPECT_EQ(bus.Ask("esd", "RECEI", "", 3900).text,
            std::string("\x02\x00\x01\x0f\xa0\x03\x00\x02\x0f\xa0\x00", 11));
  EXPECT_TRUE(bus.violations.empty()) << bus.violations[0];
  bus.Ask("esd", "SEND ", "T", 4000);  // no trigger is taken now
  EXPECT_EQ(bus.violations.size(), 1u);
}

}  // namespace
