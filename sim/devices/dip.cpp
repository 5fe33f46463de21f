// The dip module: its state, status and power-switch characters, the dip message letters it takes, its
// hardware word (CALIB "1"), and the calibration written back to it after a firmware change.
#include "sim/devices.h"
#include "sim/devices/dipdc.h"

#include <cstdlib>

namespace nebsim {
namespace {

// The run's letters: start, stop, trigger and the dip parameters.
constexpr SendShape RUN_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},
                                   {'t', SEND_LONG, 0, ""},  {'V', SEND_INTS, 19, ""}};

class Dip final : public Device {
 public:
  explicit Dip(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    const std::string& p = req.payload;
    nowMs_ = x.nowMs;
    if (cmd == CMD_SEND && !p.empty() && (p[0] == 'P' || p[0] == 'E')) {
      lastSend[p[0]] = p;  // calibration written back after a firmware change
      return AckReply();
    }
    if (cmd == CMD_STAT) {
      if (!stat.empty()) return FrameReply(Scripted(stat));
      return FrameReply(std::string() + state_ + " " + status_ + " " + power_);
    }
    if (cmd == CMD_RECEI && dc_.SwitchState(nowMs_) > 0)
      return FrameReply("0 0 0 0 0 " + std::to_string(dc_.SwitchState(nowMs_)));
    if (cmd == CMD_RECEI) return FrameReply(Scripted(recei));
    std::string why;
    if (!Send(p, why)) x.Violation(why);
    if (!p.empty()) lastSend[p[0]] = p;
    return AckReply();
  }

  int Calib(const std::string& block, Reply& r) override {
    if (block != "1") return 0;
    r = FrameReply("0 0 0 0 0 " + std::to_string(hw_));
    return 1;
  }

  int SwitchedInput() const override { return power_ >= '0' && power_ <= '2' ? power_ - '0' : -1; }

  std::string Describe() const override {
    return std::string("dip power=") + power_ + " pfs=" + pfs_ + "\n" + dc_.Describe(nowMs_);
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    if (f == "state") return SetChar(state_, value, why);
    if (f == "status") return SetChar(status_, value, why);
    if (f == "power") return SetChar(power_, value, why);
    if (f == "hw") return SetNumber(hw_, value, why);
    return NOT_MINE;
  }

 private:
  int Send(const std::string& p, std::string& why) {
    std::vector<std::string> f = Fields(p);
    const std::string& l = f[0];
    if (l == "0" || l == "T" || l == "1" || l == "t" || l == "V") {
      if (!SendFits(RUN_SENDS, p, "dip", why)) return 0;
      return DcTest(f, why);
    }
    if (l == "W" && f.size() == 2 && IsOneOf(f[1], "012NX")) {
      power_ = f[1][0];
      return 1;
    }
    if (l == "X" && f.size() == 2 && IsOneOf(f[1], "012")) {
      pfs_ = f[1][0];
      return 1;
    }
    why = "dip SEND \"" + Escape(p) + "\" is not a dip message";
    return 0;
  }

  // The DC-dip test takes a "V" of the DC code and the start, trigger and stop after it.
  int DcTest(const std::vector<std::string>& f, std::string& why) {
    if (f[0] == "V" && f[1] != "3") dc_ = DcDipTest{};
    if (f[0] == "V" && f[1] == "3") return dc_.Take(f, why);
    if (!dc_.Taken()) return 1;
    if (f[0] == "1") return dc_.Start(std::strtol(f[1].c_str(), nullptr, 10), nowMs_, why);
    if (f[0] == "T") return dc_.Trigger(nowMs_, why);
    if (f[0] == "0") dc_.Stop(nowMs_);
    return 1;
  }

  DcDipTest dc_;
  uint64_t nowMs_ = 0;
  char state_ = '0', status_ = '0', power_ = 'N';
  int hw_ = 1;
  char pfs_ = '0';
};

}  // namespace

extern const DeviceKind DIP_KIND = {
    .family = FAMILY_DIP, .name = "dip", .aliases = "", .address = FAMILY_DIP << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "1.10", .serial = 501,
    .info = "EXT-NEB7200 D", .stat = "", .recei = "0 0 0 0 0 0", .make = MakeDevice<Dip>};

}  // namespace nebsim
