// The surge module as a test run drives it: "V" takes the path's thirteen parameters (each checked against
// the range the message allows), "1" starts the path, "0" stops it. Running, it fires its pulses itself with
// auto trigger (one every repetition seconds, the first a repetition after the start) or one per "T" once it
// reports itself ready for the manual trigger (STAT s0 = 6, two seconds after the start or the last
// acknowledgement); a fired pulse shows as s4 = 1 until "c" acknowledges it, and RECEI reports its peak
// voltage and current: the set voltage as the simulated EUT passes it (percent), the current through the EUT's
// impedance (ohms), both signed by the polarity. An error set by a test reports s0 = 8 with its reason.
#include "sim/devices.h"

namespace nebsim {
namespace {

constexpr SendShape SURGE_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'D', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""},
                                     {'c', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},  {'t', SEND_LONG, 0, ""},
                                     {'V', SEND_INTS, 13, ""}, {'P', SEND_ANY, 0, ""},   {'E', SEND_ANY, 0, ""}};

// The range of each "V" value: peak voltage, polarity, coupling, repetition, pulses per path, trigger,
// synchronisation, angle, ramp kind, ramp start, stop, step, pulses per step.
struct Range {
  const char* name;
  long min, max;
};
constexpr Range V_RANGES[13] = {{"peak", 1, 5000},     {"polarity", 1, 2},  {"coupling", 0, 4},
                                {"repetition", 3, 99}, {"pulses", 1, 30000}, {"trigger", 1, 2},
                                {"sync", 1, 4},        {"angle", 0, 360},    {"ramp", 0, 3},
                                {"ramp start", 0, 5000}, {"ramp stop", 0, 5000}, {"ramp step", 0, 5000},
                                {"ramp pulses", 0, 99}};

constexpr uint64_t MANUAL_READY_MS = 2000;

class Surge final : public Device {
 public:
  explicit Surge(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    Advance(x.nowMs);
    if (cmd == CMD_STAT) {
      if (!stat.empty()) return FrameReply(Scripted(stat));
      return FrameReply(std::to_string(State(x.nowMs)) + " " + std::to_string(error_) + " 0 0 " +
                        std::to_string(pending_ ? 1 : 0) + " " + std::to_string(fired_));
    }
    if (cmd == CMD_RECEI) {
      if (!recei.empty()) return FrameReply(Scripted(recei));
      return FrameReply(std::to_string(peak_) + " " + std::to_string(current_));
    }
    const std::string& p = req.payload;
    std::string why;
    if (!SendFits(SURGE_SENDS, p, x.who, why)) {
      x.Violation(why);
    } else if (!p.empty()) {
      Take(p, x);
    }
    if (!p.empty()) lastSend[p[0]] = p;
    return AckReply();
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    if (f == "ohms") return SetNumber(ohms_, value, why) && Positive(ohms_, why);
    if (f == "percent") return SetNumber(percent_, value, why);
    if (f == "error") return SetNumber(error_, value, why);
    return NOT_MINE;
  }

  std::string Describe() const override {
    return "surge running=" + std::to_string(running_) + " fired=" + std::to_string(fired_) +
           " peak=" + std::to_string(peak_) + " current=" + std::to_string(current_) + "\n";
  }

 private:
  static int Positive(long n, std::string& why) {
    if (n > 0) return 1;
    why = "ohms must be above 0";
    return 0;
  }

  bool Manual() const { return v_[5] == 2; }

  int State(uint64_t now) const {
    if (error_ != 0) return 8;
    if (!running_) return 1;
    if (Manual() && !pending_ && fired_ < v_[4] && now >= reference_ + MANUAL_READY_MS) return 6;
    return 5;
  }

  // Auto trigger: the next pulse is due a repetition after the last one (or the start), once the one
  // before was acknowledged.
  void Advance(uint64_t now) {
    if (!running_ || Manual() || pending_ || error_ != 0 || fired_ >= v_[4]) return;
    const uint64_t due = reference_ + static_cast<uint64_t>(v_[3]) * 1000;
    if (now >= due) Fire(due);
  }

  void Fire(uint64_t at) {
    pending_ = true;
    ++fired_;
    reference_ = at;
    const long sign = v_[1] == 2 ? -1 : 1;
    peak_ = sign * v_[0] * percent_ / 100;
    current_ = sign * (v_[0] * percent_ / 100) / ohms_;
  }

  void Take(const std::string& p, Exchange& x) {
    const std::vector<std::string> f = Fields(p);
    switch (p[0]) {
      case '0':
        running_ = false;
        pending_ = false;
        break;
      case 'V': {
        for (int i = 0; i < 13; ++i) {
          long n = 0;
          TextToInt(f[i + 1], n);
          if (n < V_RANGES[i].min || n > V_RANGES[i].max)
            x.Violation(x.who + " SEND \"V\": " + V_RANGES[i].name + " " + f[i + 1] + " outside " +
                        std::to_string(V_RANGES[i].min) + ".." + std::to_string(V_RANGES[i].max));
          v_[i] = n;
        }
        haveV_ = true;
        break;
      }
      case '1':
        if (!haveV_) x.Violation(x.who + " SEND \"1\" before any \"V\"");
        running_ = haveV_;
        pending_ = false;
        fired_ = 0;
        reference_ = x.nowMs;
        break;
      case 'T':
        if (running_ && State(x.nowMs) == 6) Fire(x.nowMs);
        break;
      case 'c':
        pending_ = false;
        reference_ = Manual() ? x.nowMs : reference_;
        break;
      default:
        break;
    }
  }

  long v_[13] = {1000, 1, 1, 5, 10, 1, 1, 0, 0, 0, 0, 0, 0};
  bool haveV_ = false;
  bool running_ = false;
  bool pending_ = false;
  long fired_ = 0;
  uint64_t reference_ = 0;
  long peak_ = 0, current_ = 0;
  long ohms_ = 2, percent_ = 100, error_ = 0;
};

}  // namespace

extern const DeviceKind SURGE_KIND = {
    .family = FAMILY_SURGE, .name = "surge", .aliases = "", .address = FAMILY_SURGE << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "2.00", .serial = 640,
    .info = "EXT-NEB7200 S", .stat = "", .recei = "", .make = MakeDevice<Surge>};

}  // namespace nebsim
