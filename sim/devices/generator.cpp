// The generator modules driven by the test runs that are not modelled in a file of their own (common mode,
// ESD, short disturbance): STAT answers the status a test set (an idle, healthy module by default), RECEI the
// values a test set (short-disturbance values, the ESD pulse list as raw bytes), and every SEND is checked
// against the family's letters and their message shapes, kept per letter and acknowledged.
#include <span>

#include "sim/devices.h"

namespace nebsim {
namespace {

// Calibration written back after a firmware change has a format of its own.
#define WRITE_BACK {'P', SEND_ANY, 0, ""}, {'E', SEND_ANY, 0, ""}

constexpr SendShape CM_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},
                                  {'t', SEND_LONG, 0, ""},  {'V', SEND_INTS, 37, ""}, WRITE_BACK};
constexpr SendShape CSHORT_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'1', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""},
                                      {'V', SEND_INTS, 10, ""}, {'O', SEND_INTS, 2, ""},   WRITE_BACK};
constexpr SendShape ESD_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'1', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""},
                                   {'V', SEND_NUMBER_TEXT, 0, ""}, WRITE_BACK};

struct GeneratorSends {
  Family family;
  std::span<const SendShape> shapes;
};
constexpr GeneratorSends GENERATOR_SENDS[] = {{FAMILY_CM, CM_SENDS},
                                              {FAMILY_CSHORT, CSHORT_SENDS},
                                              {FAMILY_ESD, ESD_SENDS}};

std::span<const SendShape> SendsOf(Family family) {
  for (const GeneratorSends& g : GENERATOR_SENDS)
    if (g.family == family) return g.shapes;
  return {};
}

class Generator final : public Device {
 public:
  explicit Generator(const DeviceKind& k) : Device(k), sends_(SendsOf(k.family)) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    if (cmd == CMD_STAT) return FrameReply(Scripted(stat));
    if (cmd == CMD_RECEI) {
      // The ESD module's list is binary: without one set it reports no pulses (a count byte 0).
      if (recei.empty() && family == FAMILY_ESD) return FrameReply(std::string(1, '\0'));
      if (recei.empty()) return x.NotServed(req);
      return FrameReply(Scripted(recei));
    }
    std::string why;
    if (!SendFits(sends_, req.payload, x.who, why)) x.Violation(why);
    if (!req.payload.empty()) lastSend[req.payload[0]] = req.payload;
    return AckReply();
  }

 private:
  std::span<const SendShape> sends_;
};

}  // namespace

constexpr unsigned GENERATOR_TRAITS = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH;

extern const DeviceKind CM_KIND = {
    .family = FAMILY_CM, .name = "cm", .aliases = "", .address = FAMILY_CM << 4, .traits = GENERATOR_TRAITS,
    .version = "1.00", .serial = 77, .info = "EXT-NEB7200 C", .stat = "1 0 0 0 0", .recei = "",
    .make = MakeDevice<Generator>};

extern const DeviceKind ESD_KIND = {
    .family = FAMILY_ESD, .name = "esd", .aliases = "", .address = FAMILY_ESD << 4, .traits = GENERATOR_TRAITS,
    .version = "1.30", .serial = 22, .info = "EXT-NEB7200 E", .stat = "000", .recei = "",
    .make = MakeDevice<Generator>};

extern const DeviceKind CSHORT_KIND = {
    .family = FAMILY_CSHORT, .name = "cshort", .aliases = "shortdisturbance", .address = FAMILY_CSHORT << 4,
    .traits = GENERATOR_TRAITS, .version = "1.00", .serial = 33, .info = "EXT-NEB7200 CShort", .stat = "1 0",
    .recei = "0 0 0 0 0", .make = MakeDevice<Generator>};

}  // namespace nebsim
