// The EFT/burst module as a run drives it: the parameter message checked against its fifteen values and the
// limits of the model, ready once it has them, bursts produced from the start while not held (one burst
// period per manual trigger), the path finished after the test time or the triggered bursts, an error state
// a test sets ("set eft error N"), the self-test step's answer ("set eft selftest N") and the stop. STAT
// answers "state reason bursts peak 1 0" unless a test scripted it ("set eft stat ...").
#include <string>

#include "sim/devices.h"

namespace nebsim {
namespace {

constexpr SendShape EFT_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'D', SEND_ALONE, 0, ""}, {'H', SEND_ALONE, 0, ""},
                                   {'S', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},
                                   {'t', SEND_LONG, 0, ""},  {'V', SEND_INTS, 15, ""}, {'P', SEND_ANY, 0, ""},
                                   {'E', SEND_ANY, 0, ""}};

enum State { IDLE = 1, READY = 4, RUNNING = 5, PATH_DONE = 7, ERROR = 8 };

// The ranges of the fifteen values (the peak's maximum is the model's).
struct Range {
  const char* name;
  long min, max;
};
constexpr Range RANGES[15] = {
    {"peak", 200, 5100},  {"polarity", 1, 2},     {"coupling", 0, 8},       {"test time", 1, 29999},
    {"repetition", 1, 100000}, {"burst", 1, 100000}, {"spike frequency", 1, 10000}, {"random", 1, 2},
    {"trigger", 1, 2},    {"synchronisation", 1, 2}, {"ramp", 0, 3},       {"ramp start", 0, 100000},
    {"ramp stop", 0, 100000}, {"ramp time", 0, 100000}, {"spikes", 0, 10000},
};
constexpr long STANDARD_PEAK_MAX = 4400;
constexpr char EXTENDED_MODEL[] = "EXT-NEB7200 F5";

class EftModule final : public Device {
 public:
  explicit EftModule(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    Advance(x.nowMs);
    if (cmd == CMD_STAT) {
      if (!stat.empty()) return FrameReply(Scripted(stat));
      const int reason = state_ == ERROR ? error_ : selfTestReason_;
      return FrameReply(std::to_string(state_) + " " + std::to_string(reason) + " " + std::to_string(bursts_) + " " +
                        std::to_string(values_[0]) + " 1 0");
    }
    if (cmd == CMD_RECEI) return x.NotServed(req);
    std::string why;
    if (!req.payload.empty()) lastSend[req.payload[0]] = req.payload;
    if (!SendFits(EFT_SENDS, req.payload, x.who, why)) {
      x.Violation(why);
      return AckReply();
    }
    Take(req.payload, x);
    return AckReply();
  }

  int Set(const std::string& field, std::string_view value, std::string& why) override {
    if (field == "error") {
      if (!SetNumber(error_, value, why)) return 0;
      if (error_ != 0) state_ = ERROR;
      else if (state_ == ERROR) state_ = IDLE;
      return 1;
    }
    if (field == "selftest") return SetNumber(selfTestResult_, value, why);
    return NOT_MINE;
  }

  std::string Describe() const override {
    return "eft state=" + std::to_string(state_) + " bursts=" + std::to_string(bursts_) + " triggers=" +
           std::to_string(triggers_) + " held=" + std::to_string(held_) + " parameters=" + std::to_string(messages_) +
           " peak=" + std::to_string(values_[0]) + " coupling=" + std::to_string(values_[2]) + "\n";
  }

 private:
  void Take(const std::string& payload, Exchange& x) {
    const char letter = payload[0];
    if (state_ == ERROR && letter != '0') return;
    switch (letter) {
      case 'V': {
        const std::vector<std::string> f = Fields(payload);
        long v[15] = {};
        for (int i = 0; i < 15; ++i) TextToInt(f[i + 1], v[i]);
        const long peakMax = info.rfind(EXTENDED_MODEL, 0) == 0 ? RANGES[0].max : STANDARD_PEAK_MAX;
        for (int i = 0; i < 15; ++i) {
          const long max = i == 0 ? peakMax : RANGES[i].max;
          if (v[i] < RANGES[i].min || v[i] > max)
            x.Violation(x.who + " " + RANGES[i].name + " " + std::to_string(v[i]) + " outside " +
                        std::to_string(RANGES[i].min) + ".." + std::to_string(max));
        }
        for (int i = 0; i < 15; ++i) values_[i] = v[i];
        ++messages_;
        // A change while running takes effect at once; otherwise the module gets ready.
        if (state_ != RUNNING) state_ = READY;
        break;
      }
      case '1':
        if (state_ != READY) {
          x.Violation(x.who + " started while not ready");
          break;
        }
        state_ = RUNNING;
        startMs_ = lastMs_ = x.nowMs;
        runMs_ = 0;
        bursts_ = triggers_ = 0;
        held_ = 0;
        break;
      case '0':
        state_ = error_ != 0 ? ERROR : IDLE;
        held_ = 0;
        ++stops;
        break;
      case 'H':
        held_ = !held_;
        break;
      case 'T':
        if (state_ != RUNNING || values_[8] != 2) {
          x.Violation(x.who + " triggered outside a manual run");
          break;
        }
        ++triggers_;
        ++bursts_;
        break;
      case 'S':
        selfTestReason_ = selfTestResult_;
        break;
      default:
        break;
    }
  }

  // Bursts and the end of the path as time goes by.
  void Advance(uint64_t nowMs) {
    if (state_ != RUNNING) return;
    if (!held_) runMs_ += nowMs - lastMs_;
    lastMs_ = nowMs;
    const long repetition = values_[4] > 0 ? values_[4] : 1;
    if (values_[8] == 1) {
      bursts_ = static_cast<long>(runMs_ / static_cast<uint64_t>(repetition));
      if (runMs_ >= static_cast<uint64_t>(values_[3]) * 1000) state_ = PATH_DONE;
    } else if (triggers_ >= values_[3] * 1000 / repetition) {
      state_ = PATH_DONE;
    }
  }

  int state_ = IDLE;
  long values_[15] = {};
  long bursts_ = 0, triggers_ = 0, messages_ = 0;
  int held_ = 0;
  long error_ = 0, selfTestResult_ = 0, selfTestReason_ = 0;
  uint64_t startMs_ = 0, lastMs_ = 0, runMs_ = 0;
};

}  // namespace

extern const DeviceKind EFT_KIND = {
    .family = FAMILY_EFT, .name = "eft", .aliases = "", .address = FAMILY_EFT << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "3.02", .serial = 812,
    .info = "EXT-NEB7200 F5 5kV", .stat = "", .recei = "", .make = MakeDevice<EftModule>};

}  // namespace nebsim
