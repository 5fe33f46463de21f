// The environment module: its STAT reports temperature, humidity and air pressure; it takes nothing else.
#include "sim/devices.h"

namespace nebsim {
namespace {

// The readings hold still between calls to Set; unlike a running generator, nothing here depends
// on x.nowMs.
class Environment final : public Device {
 public:
  explicit Environment(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    if (cmd != CMD_STAT) return x.NotServed(req);
    // A scripted status wins over the readings, so values given through Set stay hidden while
    // `stat` has text.
    if (!stat.empty()) return FrameReply(Scripted(stat));
    // The order is fixed: with the starting values the reply is "22 40 1013".
    return FrameReply(std::to_string(temp_) + " " + std::to_string(hum_) + " " + std::to_string(press_));
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    if (f == "temp") return SetNumber(temp_, value, why);
    if (f == "hum") return SetNumber(hum_, value, why);
    if (f == "press") return SetNumber(press_, value, why);
    return NOT_MINE;
  }

 private:
  int temp_ = 22, hum_ = 40, press_ = 1013;
};

}  // namespace

// `extern` gives the const object external linkage; the empty .stat lets Answer report the live
// readings.
extern const DeviceKind ENV_KIND = {
    .family = FAMILY_ENV, .name = "env", .aliases = "environment ats", .address = FAMILY_ENV << 4,
    .traits = DEV_IDENTITY | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "1.00", .serial = 9,
    .info = "EXT-NEB7200 AT/RS", .stat = "", .recei = "", .make = MakeDevice<Environment>};

}  // namespace nebsim
