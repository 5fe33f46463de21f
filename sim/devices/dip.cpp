// The dip module: its state, status and power-switch characters, the dip message letters it takes, its
// hardware word (CALIB "1"), and the calibration written back to it after a firmware change.
#include "sim/devices.h"
#include "sim/devices/dip_run.h"

namespace nebsim {
namespace {

// The run's letters: start, stop, trigger and the dip parameters.
constexpr SendShape RUN_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},
                                   {'t', SEND_LONG, 0, ""},  {'V', SEND_INTS, 19, ""}};

// Splits its work between simple characters held here and a DipRunModel that follows the dips.
// Answer sorts the requests, and Send sorts the letters: run letters are checked against RUN_SENDS
// before they reach run_, while "W" and "X" set the switch characters directly.
class Dip final : public Device {
 public:
  explicit Dip(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    const std::string& p = req.payload;
    // Handled before the other letters because Send would refuse these two. Their content is
    // stored unchecked, and now_ does not move.
    if (cmd == CMD_SEND && !p.empty() && (p[0] == 'P' || p[0] == 'E')) {
      lastSend[p[0]] = p;  // calibration written back after a firmware change
      return AckReply();
    }
    if (cmd == CMD_STAT) {
      // A text set by a test wins while it lasts. With stat set to "x|", the first request gets
      // "x" and the next falls back to the three characters.
      if (!stat.empty()) return FrameReply(Scripted(stat));
      return FrameReply(std::string() + state_ + " " + status_ + " " + power_);
    }
    if (cmd == CMD_RECEI) return FrameReply(Scripted(recei));
    std::string why;
    // Must be set before Send, which passes it to run_. Describe uses it too, so automatic dips
    // are counted up to this moment and not up to the time of the description.
    now_ = x.nowMs;
    // A refused message is reported, yet it is still stored in lastSend and acknowledged.
    if (!Send(p, why)) x.Violation(why);
    if (!p.empty()) lastSend[p[0]] = p;
    return AckReply();
  }

  int Calib(const std::string& block, Reply& r) override {
    if (block != "1") return 0;
    r = FrameReply("0 0 0 0 0 " + std::to_string(hw_));
    return 1;
  }

  // "W" with "1" makes this 1; with "N" or "X" the module does not hold the switching and the
  // result is -1.
  int SwitchedInput() const override { return power_ >= '0' && power_ <= '2' ? power_ - '0' : -1; }

  std::string Describe() const override {
    return std::string("dip power=") + power_ + " pfs=" + pfs_ + "\n" + run_.Describe(now_);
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
      // "t" ends here once its shape is right, because run_ would refuse it as not a run message.
      return l == "t" ? 1 : run_.Take(f, now_, why);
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

  char state_ = '0', status_ = '0', power_ = 'N';
  int hw_ = 1;
  char pfs_ = '0';
  DipRunModel run_;
  uint64_t now_ = 0;  // of the last SEND
};

}  // namespace

// The family number is the high nibble of the address, so 3 << 4 gives 0x30. stat is left empty so
// that the module's own characters answer STAT.
extern const DeviceKind DIP_KIND = {
    .family = FAMILY_DIP, .name = "dip", .aliases = "", .address = FAMILY_DIP << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "1.10", .serial = 501,
    .info = "EXT-NEB7200 D", .stat = "", .recei = "0 0 0 0 0 0", .make = MakeDevice<Dip>};

}  // namespace nebsim
