// The simulator's device interface: a family registered with one row is found by address and name, gets the
// module protocol every module shares, and answers, takes fields and faults through its own operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices.h"

namespace {

// A family of the test's own: STAT reports a level a "set" field changes, a fault of its own flips a flag.
class Probe final : public nebsim::Device {
 public:
  explicit Probe(const nebsim::DeviceKind& k) : Device(k) {}
  nebsim::Reply Answer(const nebsim::Request& req, int cmd, nebsim::Exchange& x) override {
    if (cmd == nebsim::CMD_STAT) return nebsim::FrameReply("level " + std::to_string(level) + (tripped ? " T" : ""));
    return x.NotServed(req);
  }
  int Set(const std::string& f, std::string_view value, std::string& why) override {
    if (f == "level") return nebsim::SetNumber(level, value, why);
    return nebsim::NOT_MINE;
  }
  int Fault(const std::string& kind, int on) override {
    if (kind != "trip") return nebsim::NOT_MINE;
    tripped = on;
    return 1;
  }
  int level = 3, tripped = 0;
};

const nebsim::DeviceKind PROBE_KIND = {
    .family = static_cast<nebsim::Family>(12), .name = "probe", .aliases = "tester", .address = 0xC0,
    .traits = nebsim::DEV_IDENTITY | nebsim::DEV_BLOCKS, .version = "4.56", .serial = 99, .info = "Probe",
    .stat = "", .recei = "", .make = nebsim::MakeDevice<Probe>};

nebsim::Reply Ask(nebsim::Devices& devices, const char* word, const char* payload, std::vector<std::string>& v) {
  nebsim::Request req;
  req.address = 0xC0;
  req.word = word;
  req.payload = payload;
  nebsim::Device* d = devices.ByAddress(req.address);
  if (!d) return {};
  return devices.Handle(*d, req, 0, v);
}

TEST(SimDevices, OneRowPlugsAFamilyIn) {
  const nebsim::DeviceKind* const kinds[] = {&PROBE_KIND};
  nebsim::Devices devices(kinds);
  ASSERT_NE(devices.ByAddress(0xC0), nullptr);
  EXPECT_EQ(devices.Find("Tester"), devices.ByAddress(0xC0));
  EXPECT_EQ(devices.ByAddress(0xA0), nullptr);
  std::vector<std::string> v;

  // The module protocol answers for it from its row.
  nebsim::Reply r = Ask(devices, "INIT ", "NEB\n1", v);
  EXPECT_EQ(r.kind, nebsim::Reply::FRAME);
  EXPECT_EQ(r.text, "4.56\n99\nProbe");
  EXPECT_EQ(Ask(devices, "CALIB", "1", v).text, "0 0 0 0");

  // Its own operations.
  nebsim::Device& d = *devices.Find("probe");
  std::string why;
  EXPECT_EQ(devices.Set(d, "level", "7", why), 1);
  EXPECT_EQ(d.Fault("trip", 1), 1);
  EXPECT_EQ(Ask(devices, "STAT ", "", v).text, "level 7 T");
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(Ask(devices, "RECEI", "", v).kind, nebsim::Reply::NONE);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], "probe (c0) does not take \"RECEI\"");

  // Fields the family does not have are refused by the registry, naming the family.
  EXPECT_EQ(devices.Set(d, "temp", "1", why), 0);
  EXPECT_EQ(why, "unknown field \"temp\" for probe");
  EXPECT_EQ(devices.Set(d, "level", "x", why), 0);
  EXPECT_EQ(why, "\"x\" is not a number");
}

}  // namespace
