// The external programmable power sources: mode-1 frames with a 16-bit address (START a program, STOP, TSTP
// user values, STAT), what each source puts out, and which basis power input it feeds once started.
#include <array>
#include <map>

#include "sim/devices.h"

namespace nebsim {
namespace {

struct Source {
  int program = 0;  // last START program (1, 2, 4, 8)
  int running = 0;
  int started = 0;  // started at least once: from then on it feeds its basis input
  int input = 1;    // the basis power input it feeds
  std::array<int, 17> user{};  // the last TSTP values
  int error = 0;
  int current = 0;  // status value 1
  int refuse = 0;   // NAK every command
};

// What a source puts out now: voltage (signed for DC) and frequency (0 DC; 9999 when off).
void Output(const Source& s, int& volts, int& hertz) {
  volts = 0;
  hertz = 9999;
  if (!s.running) return;
  switch (s.program) {
    case 1: volts = 230, hertz = 50; break;
    case 2: volts = 115, hertz = 60; break;
    case 4: volts = 115, hertz = 400; break;
    default: {
      // Program 8: the user level of the last TSTP; all zeros is the stored 230 V / 17 Hz.
      bool zero = true;
      for (int v : s.user) zero = zero && v == 0;
      if (zero) volts = 230, hertz = 17;
      else if (s.user[2] > 0) volts = s.user[3] * 1000 / 1414, hertz = s.user[2] / 10;
      else volts = static_cast<int16_t>(s.user[3]), hertz = 0;
      break;
    }
  }
}

enum SourceWord { SRC_START, SRC_STOP, SRC_TSTP, SRC_STAT, SRC_CDAT, SRC_SDAT, SRC_LSDAT, SRC_DSDAT, SRC_COUNT };
constexpr const char* SOURCE_WORDS[SRC_COUNT] = {"START", "STOP ", "TSTP ", "STAT ", "CDAT ", "SDAT ", "LSDAT", "DSDAT"};

class Sources final : public Device {
 public:
  explicit Sources(const DeviceKind& k) : Device(k) {
    // Two sources at the addresses the settings preset for the inputs.
    sources_[10].input = 1;
    sources_[11].input = 2;
  }

  Reply AnswerSourceFrame(const std::string& data, std::string& log, std::vector<std::string>& v) override {
    Reply r;
    if (data.size() < 9) {
      log = "source request " + HexDump(data);
      v.push_back("external source request shorter than its 9-byte header: " + HexDump(data));
      return r;
    }
    const int address = (static_cast<uint8_t>(data[1]) << 8) | static_cast<uint8_t>(data[2]);
    const std::string word = data.substr(3, 5);
    log = "source " + std::to_string(address) + " " + Escape(data.substr(3));
    int cmd = -1;
    for (int i = 0; i < SRC_COUNT; ++i)
      if (word == SOURCE_WORDS[i]) cmd = i;
    if (cmd < 0 || (data[8] != '?' && data[8] != ':')) {
      v.push_back("external source request with a bad header: " + HexDump(data));
      return r;
    }
    // Values: high byte, ';', low byte, and ';' between values.
    const std::string payload = data.substr(9);
    std::vector<int> values;
    if (!payload.empty()) {
      bool ok = payload.size() % 4 == 3;
      for (size_t i = 1; ok && i < payload.size(); i += 2) ok = payload[i] == ';';
      if (!ok) {
        v.push_back("external source payload is not a list of 16-bit values: " + HexDump(payload));
        return r;
      }
      for (size_t i = 0; i < payload.size(); i += 4)
        values.push_back((static_cast<uint8_t>(payload[i]) << 8) | static_cast<uint8_t>(payload[i + 2]));
    }
    auto it = sources_.find(address);
    if (!plugged || it == sources_.end()) {
      log += " (absent)";
      return r;
    }
    Source& s = it->second;
    const bool query = data[8] == '?';
    if (query != (cmd == SRC_STAT))
      v.push_back("external source " + Escape(word) + " sent as a " + (query ? "query" : "command"));
    auto expect = [&](size_t n) {
      if (values.size() != n)
        v.push_back("external source " + Escape(word) + " with " + std::to_string(values.size()) + " values, " +
                    std::to_string(n) + " expected");
      return values.size() == n;
    };
    if (cmd == SRC_STAT) {
      Reply status = Status(s, data.substr(0, 9));
      if (s.error) s.running = 0;  // a source that reports an error has switched its output off
      return status;
    }
    r.kind = s.refuse ? Reply::NAK : Reply::ACK;
    if (s.refuse) return r;
    if (cmd == SRC_START && expect(1)) {
      if (values[0] != 1 && values[0] != 2 && values[0] != 4 && values[0] != 8)
        v.push_back("external source START with program " + std::to_string(values[0]));
      s.program = values[0];
      s.running = s.started = 1;
    } else if (cmd == SRC_STOP && expect(0)) {
      s.running = 0;
    } else if (cmd == SRC_TSTP && expect(17)) {
      for (size_t i = 0; i < 17; ++i) s.user[i] = values[i];
    }
    return r;
  }

  void Feeds(std::vector<InputFeed>& out) const override {
    for (const auto& [address, s] : sources_) {
      if (!s.started) continue;
      InputFeed f{s.input, 0, 0};
      Output(s, f.volts, f.hertz);
      out.push_back(f);
    }
  }

  // FIELD applies to every source, FIELD:ADDRESS to one; "sources" lists the addresses (decimal, commas).
  int Set(const std::string& f, std::string_view value, std::string& why) override {
    const std::string val(value);
    std::string name = f;
    long only = -1;
    if (size_t colon = f.find(':'); colon != std::string::npos) {
      if (!TextToInt(std::string_view(f).substr(colon + 1), only)) return why = "bad source address in " + f, 0;
      name = f.substr(0, colon);
    }
    if (name == "sources") {
      std::vector<int> addresses;
      if (!NumberList(value, 10, 65535, addresses)) return why = "\"" + val + "\" is not a list of source addresses", 0;
      std::map<int, Source> m;
      int input = 1;
      for (int a : addresses) m[a].input = input++;
      sources_ = m;
      return 1;
    }
    long n = 0;
    if (!SetNumberText(n, value, why)) return 0;
    int any = 0;
    for (auto& [address, s] : sources_) {
      if (only >= 0 && address != only) continue;
      any = 1;
      if (name == "error") s.error = static_cast<int>(n);
      else if (name == "current") s.current = static_cast<int>(n);
      else if (name == "refuse") s.refuse = static_cast<int>(n);
      else if (name == "input") s.input = static_cast<int>(n);
      else return why = "unknown field \"" + name + "\" for vs7", 0;
    }
    if (!any) return why = "no source at " + std::to_string(only), 0;
    return 1;
  }

 private:
  static Reply Status(const Source& s, const std::string& header) {
    int volts = 0, hertz = 0;
    Output(s, volts, hertz);
    const int mode = s.running ? s.program : 0;
    const int polarity = !s.running || hertz != 0 ? 0 : (volts >= 0 ? 1 : 2);
    const int a = volts < 0 ? -volts : volts;
    const int status[13] = {mode >> 8, mode & 0xFF, polarity >> 8, polarity & 0xFF, a / 10, (a % 10) * 10,
                            s.current / 100, s.current % 100, 0, 0, 0, s.error & 0xFF, s.running ? 0 : 1};
    Reply r;
    r.kind = Reply::FRAME;
    r.text = header;
    for (int i = 0; i < 13; ++i) {
      if (i) r.text.push_back(';');
      r.text.push_back(static_cast<char>(status[i]));
    }
    return r;
  }

  std::map<int, Source> sources_;

 public:
  std::string Describe() const override {
    std::string text;
    for (const auto& [address, s] : sources_) {
      int volts = 0, hertz = 0;
      Output(s, volts, hertz);
      text += "vs7 " + std::to_string(address) + " input=" + std::to_string(s.input) +
              " running=" + std::to_string(s.running) + " program=" + std::to_string(s.program) +
              " volts=" + std::to_string(volts) + " error=" + std::to_string(s.error) + "\n";
    }
    return text;
  }
};

}  // namespace

extern const DeviceKind VS7_KIND = {
    .family = FAMILY_VS7, .name = "vs7", .aliases = "", .address = -1, .traits = DEV_SOURCE_FRAMES,
    .version = "", .serial = 0, .info = "", .stat = "", .recei = "", .make = MakeDevice<Sources>};

}  // namespace nebsim
