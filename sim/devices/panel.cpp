// The front panel's processor on the bus: STAT reports keys, the cursor field and the clock, RECEI hands over
// an edited value, SEND carries the text items of the display (the display itself is sim/panel.cpp).
#include "sim/devices.h"

namespace nebsim {
namespace {

class FrontPanel final : public Device {
 public:
  explicit FrontPanel(const DeviceKind& k) : Device(k) {}

  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    if (cmd == CMD_STAT) return FrameReply(stat.empty() ? screen.StatusText(x.nowMs, 1) : Scripted(stat));
    if (cmd == CMD_RECEI) {
      if (!screen.EditWaiting()) x.Violation("panel RECEI without an edited value announced");
      return FrameReply(screen.EditText(1));
    }
    std::string why;
    if (!screen.Apply(req.payload, why)) x.Violation("panel SEND \"" + Escape(req.payload) + "\": " + why);
    return AckReply();
  }

  // "dead": the keys (names or codes, separated by commas; "none" for none) whose presses never arrive.
  int Set(const std::string& field, std::string_view value, std::string& why) override {
    if (field != "dead") return NOT_MINE;
    std::vector<int> codes;
    std::string v(value);
    if (v != "none") {
      size_t from = 0;
      while (from <= v.size()) {
        const size_t comma = v.find(',', from);
        const std::string name = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const int code = PanelKeyCode(name);
        if (code == 0) return why = "unknown key \"" + name + "\"", 0;
        codes.push_back(code);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
    screen.SetDead(codes);
    return 1;
  }

  std::string Describe() const override {
    return "panel keys-waiting=" + std::to_string(screen.KeysWaiting()) +
           " edit-waiting=" + std::to_string(screen.EditWaiting()) + " cursor=" + std::to_string(screen.Cursor()) + "\n";
  }

  Panel screen;
};

}  // namespace

extern const DeviceKind PANEL_KIND = {
    .family = FAMILY_PANEL, .name = "panel", .aliases = "front", .address = FAMILY_PANEL << 4,
    .traits = DEV_IDENTITY, .version = "2.10", .serial = 1, .info = "Front", .stat = "", .recei = "",
    .make = MakeDevice<FrontPanel>};

Panel& Devices::PanelScreen() { return static_cast<FrontPanel*>(Find(FAMILY_PANEL))->screen; }

}  // namespace nebsim
