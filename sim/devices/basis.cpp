// The basis module: its status (connection, mode, switches, I/O register, emergency stop, EUT failure), the 13
// measured values of its power inputs, variac and EUT, the variac's moves, and its identity block. Also the
// internal variac, which has no address of its own and only shows in the basis status. The voltage variation
// it plays after a "v" message is sim/devices/variation.cpp.
#include <array>
#include <cstdio>

#include "sim/devices.h"
#include "sim/devices/variation.h"

namespace nebsim {
namespace {

class Basis final : public Device {
 public:
  explicit Basis(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    lastNowMs_ = x.nowMs;
    if (cmd == CMD_STAT) return FrameReply(stat.empty() ? Status(x) : Scripted(stat));
    if (cmd == CMD_RECEI) return FrameReply(recei.empty() ? Measurement(x) : Scripted(recei));
    // A relay that does not switch: the switching to its input is refused.
    if (stuckRelay_ != 0 && req.payload.size() >= 3 && req.payload[0] == 'W' && req.payload[2] == '0' + stuckRelay_)
      return Reply{Reply::NAK, ""};
    std::string why;
    if (!Send(req.payload, x.nowMs, why)) x.Violation(why + " (\"" + Escape(req.payload) + "\")");
    if (!req.payload.empty()) lastSend[req.payload[0]] = req.payload;
    return AckReply();
  }

  int Calib(const std::string& block, Reply& r) override {
    if (block != "2") return 0;
    r = FrameReply(std::to_string(idSerial_) + "\n" + name_ + "\n" + std::to_string(ethernet_));
    return 1;
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    static constexpr const char* MEAS[13] = {"in1v", "in1f", "in2v", "in2f", "varinv", "varinf", "varoutv",
                                             "eutv", "euti", "nv",   "temp", "hum",   "negdc"};
    for (size_t i = 0; i < meas_.size(); ++i)
      if (f == MEAS[i]) return SetNumber(meas_[i], value, why);
    if (f == "c1") return SetChar(c1_, value, why);
    if (f == "c2") return SetChar(c2_, value, why);
    if (f == "c3") return SetChar(c3_, value, why);
    if (f == "sw") return SetHex(sw_, value, why);
    if (f == "io") return SetHex(outputs_, value, why);
    if (f == "v1") return SetNumber(v1_, value, why);
    if (f == "v2") return SetNumber(v2_, value, why);
    if (f == "estop") return SetNumber(estop_, value, why);
    if (f == "eutfail") return SetNumber(eutFail_, value, why);
    if (f == "variacerror" || f == "regulation") return SetNumber(regulationError_, value, why);
    if (f == "extvariac") return SetNumber(extVariac_, value, why);
    if (f == "idserial") return SetNumber(idSerial_, value, why);
    if (f == "variactime") return SetNumber(moveMs_, value, why);
    if (f == "eutload") return SetNumber(eutLoad_, value, why);
    if (f == "name") return name_ = std::string(value.substr(0, 40)), 1;
    if (f == "ethernet") return SetNumber(ethernet_, value, why);
    if (f == "varerror") {
      int phase = 0;
      if (!SetNumber(phase, value, why)) return 0;
      variation_.Fail(phase);
      return 1;
    }
    return NOT_MINE;
  }

  int Fault(const std::string& k, int on) override {
    if (k == "estop") estop_ = on;
    else if (k == "eutfail") eutFail_ = on;
    else if (k == "variac" || k == "regulation") regulationError_ = on;
    else if (k == "overcurrent") overcurrent_ = on;
    else if (k == "eutbroken") eutBroken_ = on;
    else if (k == "relay1" || k == "relay2") stuckRelay_ = on ? k[5] - '0' : 0;
    else return NOT_MINE;
    return 1;
  }

  std::string Describe() const override {
    return "basis estop=" + std::to_string(estop_) + " eutfail=" + std::to_string(eutFail_) +
           " variacerror=" + std::to_string(regulationError_) + " connection=" + c2_ + " mode=" + c3_ + "\n" +
           "eut power=" + (eutInput_ ? "on" : "off") + " input=" + std::to_string(eutInput_) +
           " voltage=" + std::to_string(eutVolts_) + " current=" + std::to_string(eutCurrent_) +
           " overcurrent=" + std::to_string(overcurrent_) + " broken=" + std::to_string(eutBroken_) + "\n" +
           variation_.Describe(lastNowMs_);
  }

 private:
  int Moving(uint64_t now) const { return variacMoving_ && now < moveStartMs_ + static_cast<uint64_t>(moveMs_); }

  std::string Status(Exchange& x) const {
    const Device* variac = x.bus.Find(FAMILY_VARIAC);
    unsigned sw = sw_ & ~0x33u;
    if (variac && variac->plugged) sw |= 1;
    if (extVariac_) sw |= 2;
    if (regulationError_) sw |= 0x10;
    if (Moving(x.nowMs)) sw |= variacMoving_ == 1 ? 0x4 : 0x8;
    int v1 = v1_, v2 = v2_;
    if (variation_.Active()) {
      const VariationNow n = variation_.At(x.nowMs);
      v1 = n.phase;
      v2 = n.done;
      if (n.moving) sw |= variation_.Variac() == 1 ? 0x4 : 0x8;
    }
    unsigned io = (outputs_ & ~3u) | (eutFail_ ? 1u : 0u) | (estop_ ? 2u : 0u);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c %c %c %X %X %d %d", c1_, c2_, c3_, sw, io, v1, v2);
    return buf;
  }

  std::string Measurement(Exchange& x) {
    std::array<int, 13> m = meas_;
    if (variacMoving_ == 1 && Moving(x.nowMs) && moveMs_ > 0) {
      const long done = static_cast<long>(x.nowMs - moveStartMs_);
      m[6] = variacFrom_ + static_cast<int>((variacTo_ - variacFrom_) * done / moveMs_);
    }
    // A variation drives the variac, which feeds the EUT whichever input the relays or the dip module connect.
    const bool varying = variation_.Active();
    if (varying) m[6] = variation_.At(x.nowMs).volts;
    for (const InputFeed& feed : x.bus.Feeds()) {
      if (feed.input != 1 && feed.input != 2) continue;
      const size_t at = feed.input == 1 ? 0 : 2;
      m[at] = feed.volts < 0 ? -feed.volts : feed.volts;
      m[at + 1] = feed.hertz;
      if (feed.input == 1) m[12] = feed.volts < 0;
    }
    // The EUT: fed by the input the basis relays connect, or the dip module's switch while it holds the
    // switching; a load whose current follows the voltage, unless a test set the current.
    const Device* dip = x.bus.Find(FAMILY_DIP);
    const int dipInput = dip && dip->plugged ? dip->SwitchedInput() : -1;
    eutInput_ = c3_ != '0' ? c2_ - '0' : (dipInput > 0 ? dipInput : 0);
    const int fed = eutInput_ == 1 ? m[0] : eutInput_ == 2 ? m[2] : 0;
    if (m[7] < 0) m[7] = eutBroken_ ? 0 : (varying && eutInput_ ? m[6] : fed);
    if (m[8] < 0) m[8] = eutLoad_ > 0 && !eutBroken_ ? m[7] * 10 / eutLoad_ : 0;
    if (overcurrent_ && eutInput_) m[8] = 10 * 100;  // 100 A: above any current limit
    eutVolts_ = m[7];
    eutCurrent_ = m[8];
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
      if (i) out.push_back(' ');
      out += std::to_string(m[i]);
    }
    return out;
  }

  int Send(const std::string& p, uint64_t now, std::string& why) {
    std::vector<std::string> f = Fields(p);
    const std::string& l = f[0];
    auto need = [&](size_t n) {
      if (f.size() != n) {
        why = "basis SEND \"" + l + "\" with " + std::to_string(f.size()) + " lines, " + std::to_string(n) + " expected";
        return 0;
      }
      return 1;
    };
    if (l == "0") {
      variation_.Stop();
      return need(1);
    }
    if (l == "1") {
      if (!need(8)) return 0;
      if (f[1].size() != 1 || !IntLines(f, 2)) return why = "basis SEND \"1\": malformed values", 0;
      return 1;
    }
    if (l == "F" || l == "M" || l == "t") {
      if (!need(2)) return 0;
      long v = 0;
      if (!TextToInt(f[1], v)) return why = "basis SEND \"" + l + "\": value not a number", 0;
      if (l == "M" && (v < 0 || v > 2)) return why = "basis SEND \"M\": dip mode not 0..2", 0;
      if (l == "F") fan_ = static_cast<int>(v);
      if (l == "M") dipMode_ = static_cast<int>(v);
      return 1;
    }
    if (l == "S") {
      if (!need(3)) return 0;
      long mask = 0;
      if (!TextToInt(f[1], mask, 16) || mask < 0 || !IsOneOf(f[2], "01"))
        return why = "basis SEND \"S\": mask or set flag malformed", 0;
      if (f[2] == "1") outputs_ |= static_cast<unsigned>(mask);
      else outputs_ &= ~static_cast<unsigned>(mask);
      return 1;
    }
    if (l == "V") {
      if (!need(7)) return 0;
      if (!IntLines(f, 1)) return why = "basis SEND \"V\": values not numbers", 0;
      long variac = 0, level = 0;
      TextToInt(f[1], variac);
      TextToInt(f[4], level);
      variacMoving_ = variac == 1 ? 1 : 2;
      variacFrom_ = meas_[6];
      variacTo_ = static_cast<int>(level);
      moveStartMs_ = now;
      if (variac == 1) meas_[6] = static_cast<int>(level);  // the level once the move is over
      return 1;
    }
    if (l == "W") {
      if (!need(7)) return 0;
      if (!IsOneOf(f[1], "012") || !IsOneOf(f[2], "0123") || !IsOneOf(f[3], "0123") || !IsInt(f[4]) ||
          !IsOneOf(f[5], "013") || !IsOneOf(f[6], "01234"))
        return why = "basis SEND \"W\": connection, mode, synchronisation or source out of range", 0;
      c2_ = f[1][0];
      c3_ = f[2][0];
      return 1;
    }
    if (l == "v") {
      VariationPlan plan;
      if (!Variation::Parse(f, plan, why)) return 0;
      if (variation_.Active()) return why = "basis SEND \"v\" while a variation plays", 0;
      variation_.Start(plan, plan.variac == 1 ? meas_[5] : meas_[1], meas_[6], moveMs_, now);
      return 1;
    }
    why = "basis SEND with unknown letter \"" + Escape(l) + "\"";
    return 0;
  }

  char c1_ = '0', c2_ = '0', c3_ = '0';
  unsigned sw_ = 0;       // bits other than the internal variac (bit 0, from the variac's plug state)
  unsigned outputs_ = 0;  // the I/O register written by "S"
  int estop_ = 0, eutFail_ = 0, regulationError_ = 0, extVariac_ = 0;
  int v1_ = 0, v2_ = 0;
  // Measurement (RECEI), in reply order; eutV -1 follows the connected input.
  std::array<int, 13> meas_{230, 50, 230, 50, 230, 50, 0, -1, -1, 0, 23, 45, 0};
  int eutLoad_ = 460;  // ohms: 230 V draw 0.5 A
  int overcurrent_ = 0, eutBroken_ = 0;
  int stuckRelay_ = 0;  // the input (1, 2) whose relay does not switch; 0 none
  // What the EUT got at the last measurement (RECEI), for state.txt.
  mutable int eutInput_ = 0, eutVolts_ = 0, eutCurrent_ = 0;
  int idSerial_ = 17;
  std::string name_ = "LAB";
  unsigned long ethernet_ = 4660;
  int fan_ = 0, dipMode_ = 0;
  // The variac moves to a new level over moveMs_; its "working" bit is set meanwhile.
  int variacMoving_ = 0;  // 1 internal, 2 external
  int variacFrom_ = 0, variacTo_ = 0;
  uint64_t moveStartMs_ = 0;
  int moveMs_ = 300;
  Variation variation_;
  uint64_t lastNowMs_ = 0;
};

}  // namespace

extern const DeviceKind BASIS_KIND = {
    .family = FAMILY_BASIS, .name = "basis", .aliases = "", .address = FAMILY_BASIS << 4,
    .traits = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU,
    .version = "1.20", .serial = 1234, .info = "Basis", .stat = "", .recei = "", .make = MakeDevice<Basis>};

extern const DeviceKind VARIAC_KIND = {
    .family = FAMILY_VARIAC, .name = "variac", .aliases = "", .address = -1, .traits = 0,
    .version = "", .serial = 0, .info = "", .stat = "", .recei = "", .make = MakeDevice<Device>};

}  // namespace nebsim
