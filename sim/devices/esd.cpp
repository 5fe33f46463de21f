// The ESD module as a run drives it: the parameter message "V" checked value by value, the start "1" with
// its calibration, discharges on the trigger "T" (a series at the interval in automatic mode, one per
// trigger in manual mode and for firing), the module's own trigger button, the stop "0", and the pulse
// list RECEI reports: one count byte, then per discharge since the last read its number and charge
// voltage (16 bits each, high byte first) and its result byte. Error and limitation states are status
// texts a test sets (`stat`).
#include <deque>

#include "sim/devices.h"

namespace nebsim {
namespace {

constexpr SendShape ESD_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'1', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""},
                                   {'V', SEND_NUMBER_TEXT, 0, ""}, {'P', SEND_ANY, 0, ""}, {'E', SEND_ANY, 0, ""}};

// The state nibble of the status word.
enum Nibble { CALIBRATING = 1, IDLE = 2, READY = 3, DISCHARGING = 4, NEXT = 7 };
constexpr int CONTACT = 2, FIRING = 3, MANUAL = 2, DISCHARGE_ONLY = 2;
constexpr int RAMP_VOLTAGE = 7, RAMP_POLARITY = 8;
constexpr size_t RECORDS_PER_REPLY = 50;  // what one reply frame carries

// The 14 values of the parameter message, in message order.
struct EsdSettings {
  long rampKind, rampStart, rampStop, rampStep, rampCount, voltage, polarity, count, trigger, type, counter,
      interval, beepTrigger, beepFail;
};

struct Record {
  int pulse, voltage, result;
};

class Esd final : public Device {
 public:
  explicit Esd(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    Advance(x.nowMs);
    if (cmd == CMD_STAT) {
      if (!stat.empty()) return FrameReply(Scripted(stat));
      char text[8];
      snprintf(text, sizeof text, "%03X", (nibble_ << 4) | (button_ ? 1 : 0));
      return FrameReply(text);
    }
    if (cmd == CMD_RECEI) {
      if (!recei.empty()) return FrameReply(Scripted(recei));
      return FrameReply(TakeRecords());
    }
    const std::string& p = req.payload;
    std::string why;
    if (!SendFits(ESD_SENDS, p, x.who, why)) x.Violation(why);
    if (!p.empty()) lastSend[p[0]] = p;
    if (p == "0") Stop();
    if (p == "1") Start(x);
    if (p == "T") Trigger(x);
    if (!p.empty() && p[0] == 'V') Parameters(p, x);
    return AckReply();
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    if (f == "calibms") return SetNumber(calibMs_, value, why);
    if (f == "button") return SetNumber(button_, value, why);
    if (f == "results") return NumberList(value, 10, 255, results_) ? 1 : (why = "not a list of result bytes", 0);
    return NOT_MINE;
  }

  std::string Describe() const override {
    return "esd nibble=" + std::to_string(nibble_) + " pulses=" + std::to_string(pulse_) +
           " voltage=" + std::to_string(voltage_) + "\n";
  }

 private:
  void Stop() {
    nibble_ = IDLE;
    running_ = false;
  }

  void Start(Exchange& x) {
    if (!haveSettings_) x.Violation(x.who + " SEND \"1\" before the parameter message \"V\"");
    pulse_ = good_ = 0;
    records_.clear();
    voltage_ = static_cast<int>(s_.rampKind == RAMP_VOLTAGE ? s_.rampStart : s_.voltage);
    polarity_ = static_cast<int>(s_.rampKind == RAMP_POLARITY ? s_.rampStart : s_.polarity);
    nibble_ = CALIBRATING;
    readyAt_ = x.nowMs + static_cast<uint64_t>(calibMs_);
    running_ = false;
  }

  void Trigger(Exchange& x) {
    button_ = 0;  // the button is let go once the trigger is taken
    if (nibble_ != READY && nibble_ != NEXT) {
      x.Violation(x.who + " SEND \"T\" while the module does not accept a trigger");
      return;
    }
    Discharge();
    if (Finished()) return;
    if (s_.trigger == MANUAL || s_.type == FIRING) {
      nibble_ = s_.type == FIRING ? NEXT : READY;
      return;
    }
    nibble_ = DISCHARGING;
    running_ = true;
    nextAt_ = x.nowMs + static_cast<uint64_t>(s_.interval);
  }

  // Checks the message value by value: its number, then 14 integers, each followed by a line feed.
  void Parameters(const std::string& p, Exchange& x) {
    std::vector<std::string> f = Fields(p);
    auto bad = [&](const std::string& what) { x.Violation(x.who + " SEND \"" + Escape(p) + "\": " + what); };
    if (f.size() != 17 || f[1] != "2" || !f[16].empty() || !IntLines(std::vector<std::string>(f.begin(), f.end() - 1), 2))
      return bad("not \"V\", 2 and 14 integers each followed by a line feed");
    long v[14];
    for (int i = 0; i < 14; ++i) TextToInt(f[2 + i], v[i]);
    EsdSettings s{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]};
    const long max = s.type == CONTACT ? 10000 : 16000;
    if (s.rampKind != 0 && s.rampKind != RAMP_VOLTAGE && s.rampKind != RAMP_POLARITY) return bad("ramp kind");
    if (s.rampKind == RAMP_VOLTAGE && (s.rampStart < 2000 || s.rampStart > max || s.rampStop < 2000 ||
                                       s.rampStop > max || s.rampStep < 1 || s.rampCount < 1))
      return bad("voltage ramp outside the module's range");
    if (s.rampKind == RAMP_POLARITY && (s.rampStart < 1 || s.rampStart > 2 || s.rampCount < 1))
      return bad("polarity ramp");
    if (s.rampKind == 0 && (s.rampStart || s.rampStop || s.rampStep || s.rampCount)) return bad("ramp values without a ramp");
    if (s.voltage < 2000 || s.voltage > max) return bad("charge voltage outside the module's range");
    if (s.polarity < 1 || s.polarity > 2 || s.trigger < 1 || s.trigger > 2 || s.type < 1 || s.type > 3 ||
        s.counter < 1 || s.counter > 2 || s.beepTrigger < 0 || s.beepTrigger > 1 || s.beepFail < 0 || s.beepFail > 1)
      return bad("a choice outside its list");
    if (s.count < 1 || s.count > 30000 || s.interval < 50 || s.interval > 30000) return bad("count or interval");
    if (s.type == FIRING && (s.interval != 2000 || s.rampKind != 0)) return bad("firing takes 2000 ms and no ramp");
    if (s.trigger == MANUAL && s.type != FIRING && s.interval != 1000) return bad("manual trigger takes 1000 ms");
    s_ = s;
    haveSettings_ = true;
  }

  void Advance(uint64_t now) {
    if (nibble_ == CALIBRATING && now >= readyAt_) nibble_ = READY;
    while (running_ && now >= nextAt_) {
      Discharge();
      if (Finished()) break;
      nextAt_ += static_cast<uint64_t>(s_.interval);
    }
  }

  void Discharge() {
    int result = 0;
    if (!results_.empty()) {
      result = results_.front();
      results_.erase(results_.begin());
    }
    ++pulse_;
    records_.push_back({pulse_, voltage_, result});
    lastResult_ = result;
    if (result != 0) return;
    ++good_;
    RampStep();
  }

  // The module's own ramp: after every n-th good discharge the next step.
  void RampStep() {
    const long n = s_.rampCount;
    if (s_.rampKind == 0 || n < 1 || pulse_ % n != 0) return;
    if (s_.rampKind == RAMP_POLARITY) {
      polarity_ = polarity_ == 1 ? 2 : 1;
      return;
    }
    const bool rising = s_.rampStart < s_.rampStop;
    const long v = voltage_ + (rising ? s_.rampStep : -s_.rampStep);
    voltage_ = static_cast<int>(rising ? (v > s_.rampStop ? s_.rampStop : v) : (v < s_.rampStop ? s_.rampStop : v));
  }

  bool Finished() {
    const bool done = pulse_ >= s_.count && (lastResult_ == 0 || s_.counter != DISCHARGE_ONLY);
    if (done) {
      running_ = false;
      nibble_ = IDLE;
    }
    return done;
  }

  std::string TakeRecords() {
    const size_t n = records_.size() < RECORDS_PER_REPLY ? records_.size() : RECORDS_PER_REPLY;
    std::string out(1, static_cast<char>(n));
    for (size_t i = 0; i < n; ++i) {
      const Record& r = records_.front();
      out += static_cast<char>((r.pulse >> 8) & 0xFF);
      out += static_cast<char>(r.pulse & 0xFF);
      out += static_cast<char>((r.voltage >> 8) & 0xFF);
      out += static_cast<char>(r.voltage & 0xFF);
      out += static_cast<char>(r.result);
      records_.pop_front();
    }
    return out;
  }

  EsdSettings s_{};
  bool haveSettings_ = false, running_ = false;
  int nibble_ = IDLE, button_ = 0;
  int pulse_ = 0, good_ = 0, voltage_ = 0, polarity_ = 1, lastResult_ = 0;
  long calibMs_ = 300;
  uint64_t readyAt_ = 0, nextAt_ = 0;
  std::vector<int> results_;
  std::deque<Record> records_;
};

}  // namespace

extern const DeviceKind ESD_KIND = {
    .family = FAMILY_ESD, .name = "esd", .aliases = "", .address = FAMILY_ESD << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH, .version = "1.30", .serial = 22,
    .info = "EXT-NEB7200 E", .stat = "", .recei = "", .make = MakeDevice<Esd>};

}  // namespace nebsim
