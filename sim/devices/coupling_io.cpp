// The coupling I/O modules: ASCII commands at 9600 baud on the bus wire outside any frame ("aaa" + "$" reset,
// "%" new address, "#" write, "@" read, with hexadecimal fields), each module with 256 registers.
#include <array>
#include <cstdio>
#include <map>

#include "sim/devices.h"

namespace nebsim {
namespace {

// Plays the coupling modules' ASCII commands on a map from module address to 256 registers.
// TakeText waits until a command is whole, reads its fields with HexByte, removes it from the
// buffer, and then changes registers or builds a read's answer. Set lets a test replace the module
// list or force the value of reads, so both entry points work on modules_ and forcedRead_.
int HexByte(const std::string& s, size_t at) {
  long v = 0;
  if (at + 2 > s.size() || !TextToInt(std::string_view(s).substr(at, 2), v, 16)) return -1;
  return static_cast<int>(v);
}

class CouplingIo final : public Device {
 public:
  explicit CouplingIo(const DeviceKind& k) : Device(k) {
    // The modules of a full unit: the PFS outputs (6), the three-phase network (2, 3), the dip taps (7) and
    // the C-Short adapter (0x20).
    for (int a : {0x02, 0x03, 0x06, 0x07, 0x20}) modules_[a].fill(0);
  }

  int TakeText(std::string& text, std::string& answer, std::string& log, std::string& why) override {
    static const std::string PREFIX = "aaa";
    // Only as much of the prefix as has arrived is compared: "aa" matches so far and waits for
    // more bytes, while "ab" is turned away at once.
    const size_t have = text.size() < 3 ? text.size() : 3;
    if (text.compare(0, have, PREFIX, 0, have) != 0) return TEXT_NOT_MINE;
    if (text.size() < 4) return 0;
    const char c = text[3];
    const size_t fields = c == '$' ? 1 : (c == '%' || c == '@') ? 2 : c == '#' ? 3 : 0;
    if (!fields) {
      why = "coupling I/O command \"" + Escape(text.substr(0, 4)) + "\" unknown";
      return -1;
    }
    // Each field is two digits, so a "#" command is 4 + 2 * 3 = 10 characters: "aaa#06011F" gives
    // v = {6, 1, 0x1F}.
    const size_t len = 4 + 2 * fields;
    if (text.size() < len) return 0;
    int v[3] = {0, 0, 0};
    for (size_t i = 0; i < fields; ++i) {
      v[i] = HexByte(text, 4 + 2 * i);
      if (v[i] < 0) {
        why = "coupling I/O command \"" + Escape(text.substr(0, len)) + "\" with a field that is not hexadecimal";
        return -1;
      }
    }
    log = "ecm " + text.substr(0, len);
    text.erase(0, len);
    answer.clear();
    // An absent unit still uses up the command, so the next bytes start a new one; it just changes
    // nothing and sends nothing back.
    if (!plugged) {
      log += " (absent)";
      return 1;
    }
    auto module = modules_.find(v[0]);
    switch (c) {
      case '$':
        // The address field selects nothing here: every module's registers go to zero, and the
        // modules keep their addresses.
        for (auto& m : modules_) m.second.fill(0);
        break;
      case '%':
        if (module != modules_.end()) {
          // The registers are copied first because erase destroys the entry they live in. A module
          // already at the new address is overwritten.
          auto regs = module->second;
          modules_.erase(module);
          modules_[v[1]] = regs;
        }
        break;
      case '#':
        if (module != modules_.end()) module->second[static_cast<size_t>(v[1])] = static_cast<uint8_t>(v[2]);
        break;
      default:
        if (module != modules_.end()) {
          char buf[8];
          // A forced value replaces the register's, but only for a module that exists. With 0x1F
          // in the register, module 6 answers "@061F", which carries the address and value but not
          // the register number.
          int value = forcedRead_ >= 0 ? forcedRead_ : module->second[static_cast<size_t>(v[1])];
          std::snprintf(buf, sizeof buf, "@%02X%02X", v[0] & 0xFF, value & 0xFF);
          answer = buf;
        }
        break;
    }
    if (c != '$' && module == modules_.end()) log += " (no such module)";
    return 1;
  }

  int Set(const std::string& f, std::string_view value, std::string& why) override {
    const std::string val(value);
    if (f == "read") {
      long n = 0;
      if (val == "none") return forcedRead_ = -1, 1;
      if (!TextToInt(value, n, 16) || n < 0 || n > 255) return why = "\"" + val + "\" is not a hexadecimal byte", 0;
      forcedRead_ = static_cast<int>(n);
      return 1;
    }
    if (f == "modules") {
      // The list is parsed into a local first, so a refused list leaves the present modules as
      // they were.
      std::vector<int> addresses;
      if (!NumberList(value, 16, 255, addresses)) return why = "\"" + val + "\" is not a list of hexadecimal addresses", 0;
      modules_.clear();
      for (int a : addresses) modules_[a].fill(0);
      return 1;
    }
    return NOT_MINE;
  }

 private:
  std::map<int, std::array<uint8_t, 256>> modules_;
  int forcedRead_ = -1;  // a test's value for every read (-1: the register's own)
};

}  // namespace

extern const DeviceKind ECM_KIND = {
    .family = FAMILY_ECM, .name = "ecm", .aliases = "", .address = -1, .traits = 0, .version = "", .serial = 0,
    .info = "", .stat = "", .recei = "", .make = MakeDevice<CouplingIo>};

}  // namespace nebsim
