// The devices on the simulated instrument bus (see devices.h).
#include "sim/devices.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace nebsim {
namespace {

struct DeviceDefault {
  int family;
  const char* name;
  const char* version;
  int serial;
  const char* info;
  const char* stat;
  const char* recei;
};

// What each family reports when a scenario does not say otherwise.
constexpr DeviceDefault DEFAULTS[] = {
    {3, "dip", "1.10", 501, "EXT-NEB7200 D", "", "0 0 0 0 0 0"},
    {4, "panel", "2.10", 1, "Front", "", ""},
    {5, "esd", "1.30", 22, "EXT-NEB7200 E", "000", ""},
    {6, "env", "1.00", 9, "EXT-NEB7200 AT/RS", "", ""},
    {7, "cshort", "1.00", 33, "EXT-NEB7200 CShort", "1 0", "0 0 0 0 0"},
    {8, "surge", "2.00", 640, "EXT-NEB7200 S", "1 0 0 0 0 0", "4000 2000"},
    {9, "eft", "3.02", 812, "EXT-NEB7200 F5 5kV", "1 0 0 0 1 0", ""},
    {10, "basis", "1.20", 1234, "Basis", "", ""},
    {11, "cm", "1.00", 77, "EXT-NEB7200 C", "1 0 0 0 0", ""},
    {16, "variac", "", 0, "", "", ""},
    {FAMILY_ECM, "ecm", "", 0, "", "", ""},
    {FAMILY_VS7, "vs7", "", 0, "", "", ""},
    {FAMILY_SECOND, "second", "", 0, "", "", ""},
};

int HexByte(const std::string& s, size_t at) {
  long v = 0;
  if (at + 2 > s.size() || !TextToInt(std::string_view(s).substr(at, 2), v, 16)) return -1;
  return static_cast<int>(v);
}

std::vector<std::string> Fields(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    size_t lf = s.find('\n');
    out.emplace_back(s.substr(0, lf));
    if (lf == std::string_view::npos) break;
    s = s.substr(lf + 1);
  }
  return out;
}

int IsInt(std::string_view s) {
  long v = 0;
  return TextToInt(s, v);
}

int IsOneOf(const std::string& s, const char* set) {
  return s.size() == 1 && std::string_view(set).find(s[0]) != std::string_view::npos;
}

// The letter messages a module takes: letter, number of integer lines after it (-1: any count).
int IntLines(const std::vector<std::string>& f, size_t from) {
  for (size_t i = from; i < f.size(); ++i)
    if (!IsInt(f[i])) return 0;
  return 1;
}

// A reply text a test set; "a|b|c" answers a, then b, then c for every further request.
std::string Scripted(std::string& text) {
  size_t bar = text.find('|');
  if (bar == std::string::npos) return text;
  std::string first = text.substr(0, bar);
  text.erase(0, bar + 1);
  return first;
}

}  // namespace

const char* const FAULT_NAMES[FAULT_COUNT] = {"none",   "silent",  "late",  "nak",     "badsum", "badend",
                                              "wrongaddr", "badend2", "empty", "length0", "stray"};

std::string Unescape(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 >= t.size()) {
      out.push_back(t[i]);
      continue;
    }
    char c = t[++i];
    long v = 0;
    if (c == 'n') out.push_back('\n');
    else if (c == 't') out.push_back('\t');
    else if (c == 'x' && i + 2 < t.size() && TextToInt(t.substr(i + 1, 2), v, 16)) {
      out.push_back(static_cast<char>(v));
      i += 2;
    } else out.push_back(c);
  }
  return out;
}

int TextToInt(std::string_view s, long& out, int base) {
  if (s.empty() || s.size() > 20) return 0;
  size_t i = 0;
  int neg = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  long v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    if (v > (1L << 40)) return 0;
    v = v * base + d;
  }
  out = neg ? -v : v;
  return 1;
}

int Devices::EcmTake(std::string& text, std::string& answer, std::string& log, std::string& why) {
  static const std::string PREFIX = "aaa";
  const size_t have = text.size() < 3 ? text.size() : 3;
  if (text.compare(0, have, PREFIX, 0, have) != 0) {
    why = "bytes outside any frame";
    return -1;
  }
  if (text.size() < 4) return 0;
  const char c = text[3];
  const size_t fields = c == '$' ? 1 : (c == '%' || c == '@') ? 2 : c == '#' ? 3 : 0;
  if (!fields) {
    why = "coupling I/O command \"" + Escape(text.substr(0, 4)) + "\" unknown";
    return -1;
  }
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
  Device* d = Find(FAMILY_ECM);
  if (!d || !d->plugged) {
    log += " (absent)";
    return 1;
  }
  auto module = ecm.modules.find(v[0]);
  switch (c) {
    case '$':
      for (auto& m : ecm.modules) m.second.fill(0);
      break;
    case '%':
      if (module != ecm.modules.end()) {
        auto regs = module->second;
        ecm.modules.erase(module);
        ecm.modules[v[1]] = regs;
      }
      break;
    case '#':
      if (module != ecm.modules.end()) module->second[static_cast<size_t>(v[1])] = static_cast<uint8_t>(v[2]);
      break;
    default:
      if (module != ecm.modules.end()) {
        char buf[8];
        int value = ecm.forcedRead >= 0 ? ecm.forcedRead : module->second[static_cast<size_t>(v[1])];
        std::snprintf(buf, sizeof buf, "@%02X%02X", v[0] & 0xFF, value & 0xFF);
        answer = buf;
      }
      break;
  }
  if (c != '$' && module == ecm.modules.end()) log += " (no such module)";
  return 1;
}

Reply Devices::Vs7Handle(const std::string& data, std::string& log, std::vector<std::string>& v) {
  Reply r;
  if (data.size() < 9) {
    log = "source request " + HexDump(data);
    v.push_back("external source request shorter than its 9-byte header: " + HexDump(data));
    return r;
  }
  const int address = (static_cast<uint8_t>(data[1]) << 8) | static_cast<uint8_t>(data[2]);
  const std::string word = data.substr(3, 5);
  log = "source " + std::to_string(address) + " " + Escape(data.substr(3));
  static constexpr const char* WORDS[] = {"START", "STOP ", "TSTP ", "STAT ", "CDAT ", "SDAT ", "LSDAT", "DSDAT"};
  int cmd = -1;
  for (int i = 0; i < 8; ++i)
    if (word == WORDS[i]) cmd = i;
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
  Device* d = Find(FAMILY_VS7);
  auto it = vs7.find(address);
  if (!d || !d->plugged || it == vs7.end()) {
    log += " (absent)";
    return r;
  }
  Vs7Source& s = it->second;
  const bool query = data[8] == '?';
  if (query != (cmd == 3)) v.push_back("external source " + Escape(word) + " sent as a " + (query ? "query" : "command"));
  auto expect = [&](size_t n) {
    if (values.size() != n)
      v.push_back("external source " + Escape(word) + " with " + std::to_string(values.size()) + " values, " +
                  std::to_string(n) + " expected");
    return values.size() == n;
  };
  if (cmd == 3) {
    int volts = 0, hertz = 0;
    Vs7Output(s, volts, hertz);
    const int mode = s.running ? s.program : 0;
    const int polarity = !s.running || hertz != 0 ? 0 : (volts >= 0 ? 1 : 2);
    const int a = volts < 0 ? -volts : volts;
    const int status[13] = {mode >> 8, mode & 0xFF, polarity >> 8, polarity & 0xFF, a / 10, (a % 10) * 10,
                            s.current / 100, s.current % 100, 0, 0, 0, s.error & 0xFF, s.running ? 0 : 1};
    r.kind = Reply::FRAME;
    r.text = data.substr(0, 9);
    for (int i = 0; i < 13; ++i) {
      if (i) r.text.push_back(';');
      r.text.push_back(static_cast<char>(status[i]));
    }
    return r;
  }
  r.kind = s.refuse ? Reply::NAK : Reply::ACK;
  if (s.refuse) return r;
  if (cmd == 0 && expect(1)) {
    if (values[0] != 1 && values[0] != 2 && values[0] != 4 && values[0] != 8)
      v.push_back("external source START with program " + std::to_string(values[0]));
    s.program = values[0];
    s.running = s.started = 1;
  } else if (cmd == 1 && expect(0)) {
    s.running = 0;
  } else if (cmd == 2 && expect(17)) {
    for (size_t i = 0; i < 17; ++i) s.user[i] = values[i];
  }
  return r;
}

Devices::Devices() {
  // The coupling I/O modules of a full unit: the PFS outputs (6), the three-phase network (2, 3), the dip taps
  // (7) and the C-Short adapter (0x20).
  for (int a : {0x02, 0x03, 0x06, 0x07, 0x20}) ecm.modules[a].fill(0);
  // Two external sources at the addresses the settings preset for the inputs.
  vs7[10].input = 1;
  vs7[11].input = 2;
  for (const auto& d : DEFAULTS) {
    Device dev;
    dev.family = d.family;
    dev.name = d.name;
    dev.version = d.version;
    dev.serial = d.serial;
    dev.info = d.info;
    dev.stat = d.stat;
    dev.recei = d.recei;
    devices_.push_back(dev);
  }
}

Device* Devices::Find(int family) {
  for (auto& d : devices_)
    if (d.family == family) return &d;
  return nullptr;
}

Device* Devices::Find(std::string_view nameOrNumber) {
  long n = 0;
  if (TextToInt(nameOrNumber, n)) return Find(static_cast<int>(n));
  std::string low;
  for (char c : nameOrNumber) low.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (low == "front") low = "panel";
  if (low == "environment" || low == "ats") low = "env";
  if (low == "shortdisturbance") low = "cshort";
  for (auto& d : devices_)
    if (low == d.name) return &d;
  return nullptr;
}

Device* Devices::ByAddress(uint8_t address) {
  if (address == SECOND_ADDRESS) return Find(FAMILY_SECOND);
  if (address & 0x0F) return nullptr;
  int family = address >> 4;
  if (family == 16 || family < 3 || family > 11) return nullptr;  // the variac has no address of its own
  return Find(family);
}

void Devices::PlugAll(int plugged) {
  for (auto& d : devices_) d.plugged = plugged && d.family != FAMILY_SECOND;  // that loader opens on request
}

std::string Devices::BasisStatus() const {
  const Device* variac = const_cast<Devices*>(this)->Find(16);
  unsigned sw = basis.sw & ~0x33u;
  if (variac && variac->plugged) sw |= 1;
  if (basis.extVariac) sw |= 2;
  if (basis.regulationError) sw |= 0x10;
  if (basis.variacMoving && now_ < basis.moveStartMs + static_cast<uint64_t>(basis.moveMs))
    sw |= basis.variacMoving == 1 ? 0x4 : 0x8;
  unsigned io = (basis.outputs & ~3u) | (basis.eutFail ? 1u : 0u) | (basis.estop ? 2u : 0u);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c %c %c %X %X %d %d", basis.c1, basis.c2, basis.c3, sw, io, basis.v1, basis.v2);
  return buf;
}

void Devices::Vs7Output(const Vs7Source& s, int& volts, int& hertz) const {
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

std::string Devices::BasisMeasurement() const {
  std::array<int, 13> m = basis.meas;
  if (basis.variacMoving == 1 && now_ < basis.moveStartMs + static_cast<uint64_t>(basis.moveMs) && basis.moveMs > 0) {
    const long done = static_cast<long>(now_ - basis.moveStartMs);
    m[6] = basis.variacFrom + static_cast<int>((basis.variacTo - basis.variacFrom) * done / basis.moveMs);
  }
  const Device* source = const_cast<Devices*>(this)->Find(FAMILY_VS7);
  for (const auto& [address, s] : vs7) {
    if (!source || !source->plugged || !s.started || (s.input != 1 && s.input != 2)) continue;
    int v = 0, f = 0;
    Vs7Output(s, v, f);
    const size_t at = s.input == 1 ? 0 : 2;
    m[at] = v < 0 ? -v : v;
    m[at + 1] = f;
    if (s.input == 1) m[12] = v < 0;
  }
  if (m[7] < 0) m[7] = basis.c2 == '1' ? m[0] : (basis.c2 == '2' ? m[2] : 0);
  std::string out;
  for (size_t i = 0; i < m.size(); ++i) {
    if (i) out.push_back(' ');
    out += std::to_string(m[i]);
  }
  return out;
}

int Devices::BasisSend(const std::string& p, std::string& why) {
  std::vector<std::string> f = Fields(p);
  const std::string& l = f[0];
  auto need = [&](size_t n) {
    if (f.size() != n) {
      why = "basis SEND \"" + l + "\" with " + std::to_string(f.size()) + " lines, " + std::to_string(n) + " expected";
      return 0;
    }
    return 1;
  };
  if (l == "0") return need(1);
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
    if (l == "F") basis.fan = static_cast<int>(v);
    if (l == "M") basis.dipMode = static_cast<int>(v);
    return 1;
  }
  if (l == "S") {
    if (!need(3)) return 0;
    long mask = 0;
    if (!TextToInt(f[1], mask, 16) || mask < 0 || !IsOneOf(f[2], "01"))
      return why = "basis SEND \"S\": mask or set flag malformed", 0;
    if (f[2] == "1") basis.outputs |= static_cast<unsigned>(mask);
    else basis.outputs &= ~static_cast<unsigned>(mask);
    return 1;
  }
  if (l == "V") {
    if (!need(7)) return 0;
    if (!IntLines(f, 1)) return why = "basis SEND \"V\": values not numbers", 0;
    long variac = 0, level = 0;
    TextToInt(f[1], variac);
    TextToInt(f[4], level);
    basis.variacMoving = variac == 1 ? 1 : 2;
    basis.variacFrom = basis.meas[6];
    basis.variacTo = static_cast<int>(level);
    basis.moveStartMs = now_;
    if (variac == 1) basis.meas[6] = static_cast<int>(level);  // the level once the move is over
    return 1;
  }
  if (l == "W") {
    if (!need(7)) return 0;
    if (!IsOneOf(f[1], "012") || !IsOneOf(f[2], "0123") || !IsOneOf(f[3], "0123") || !IsInt(f[4]) ||
        !IsOneOf(f[5], "013") || !IsOneOf(f[6], "01234"))
      return why = "basis SEND \"W\": connection, mode, synchronisation or source out of range", 0;
    basis.c2 = f[1][0];
    basis.c3 = f[2][0];
    return 1;
  }
  if (l == "v") {
    if (!need(11)) return 0;
    if (!IntLines(f, 1)) return why = "basis SEND \"v\": values not numbers", 0;
    return 1;
  }
  why = "basis SEND with unknown letter \"" + Escape(l) + "\"";
  return 0;
}

int Devices::DipSend(const std::string& p, std::string& why) {
  std::vector<std::string> f = Fields(p);
  const std::string& l = f[0];
  if ((l == "0" || l == "T") && f.size() == 1) return 1;
  if ((l == "1" || l == "t") && f.size() == 2 && IsInt(f[1])) return 1;
  if (l == "V" && f.size() == 20 && IntLines(f, 1)) return 1;
  if (l == "W" && f.size() == 2 && IsOneOf(f[1], "012NX")) {
    dip.power = f[1][0];
    return 1;
  }
  if (l == "X" && f.size() == 2 && IsOneOf(f[1], "012")) {
    dip.pfs = f[1][0];
    return 1;
  }
  why = "dip SEND \"" + Escape(p) + "\" is not a dip message";
  return 0;
}

Reply Devices::Init(Device& d, const Request& req, std::vector<std::string>& v) {
  // The controller introduces itself: its full name, a line feed, its serial number.
  size_t lf = req.payload.find('\n');
  if (lf == std::string::npos || lf == 0 || req.payload.find('\n', lf + 1) != std::string::npos ||
      !IsInt(req.payload.substr(lf + 1)))
    v.push_back("INIT payload \"" + Escape(req.payload) + "\" is not \"name\\nserial\"");
  Reply r;
  r.kind = Reply::FRAME;
  r.text = d.version + "\n" + std::to_string(d.serial) + "\n" + d.info;
  return r;
}

Reply Devices::Handle(Device& d, const Request& req, uint64_t nowMs, std::vector<std::string>& v) {
  now_ = nowMs;
  const int cmd = CommandIndex(req.word);
  const std::string who = std::string(d.name) + " (" + HexDump(std::string(1, static_cast<char>(req.address))) + ")";
  Reply r;
  auto frame = [&](std::string text) {
    r.kind = Reply::FRAME;
    r.text = std::move(text);
    return r;
  };
  auto ack = [&]() {
    r.kind = Reply::ACK;
    return r;
  };
  auto noPayload = [&]() {
    if (!req.payload.empty())
      v.push_back(who + " " + req.word + " carries a payload \"" + Escape(req.payload) + "\"");
  };
  auto notServed = [&]() {
    v.push_back(who + " does not take \"" + req.word + "\"");
    return r;  // silent, as a slave that does not know the command
  };
  // Commands every module with firmware takes alike.
  switch (cmd) {
    case 0:
      return Init(d, req, v);
    case 4:
      if (req.payload != "1" && req.payload != "2")
        v.push_back(who + " LOADF payload \"" + Escape(req.payload) + "\" is not 1 or 2");
      if (req.payload == "2") d.bootloader = 1;
      return ack();
    case 5:
      noPayload();
      return ack();
    case 6:
    case 7: {
      if (d.family == 6 || d.family == 4) return notServed();
      const std::string& p = req.payload;
      bool ok = IsInt(p) || (cmd == 6 && (p == "N" || (p.size() > 2 && p.compare(0, 2, "R\n") == 0 && IsInt(p.substr(2)))));
      if (!ok) v.push_back(who + " " + req.word + " payload \"" + Escape(p) + "\" is not a block number");
      if (cmd == 6 && d.family == 10 && p == "2")
        return frame(std::to_string(basis.idSerial) + "\n" + basis.name + "\n" + std::to_string(basis.ethernet));
      if (cmd == 6 && d.family == 3 && p == "1") return frame("0 0 0 0 0 " + std::to_string(dip.hw));
      // An older module (version without ".") reports its calibration values for the firmware change.
      if (cmd == 6 && p == "N" && d.version.find('.') == std::string::npos) return frame(std::to_string(d.orvCount));
      if (cmd == 6 && p.size() > 2 && p[0] == 'R' && d.version.find('.') == std::string::npos)
        return frame(std::to_string(100 + std::atoi(p.c_str() + 2)));
      std::string& set = cmd == 6 ? d.calib : d.serv;
      return frame(set.empty() ? "0 0 0 0" : Scripted(set));
    }
    default:
      break;
  }
  if (cmd == 1 || cmd == 3) noPayload();
  std::string why;
  if (cmd == 2 && req.payload == "u" && d.family != 4 && d.family != FAMILY_SECOND) {
    // The module opens the loader of its second processor, which then answers at address 5.
    Device* second = Find(FAMILY_SECOND);
    second->plugged = second->bootloader = 1;
    d.lastSend['u'] = req.payload;
    return ack();
  }
  if (cmd == 2 && req.payload == "B" && d.version.find('.') == std::string::npos && d.family != 4 && d.family != 10) {
    d.bootloader = 1;  // an older module switches to its bootloader
    return ack();
  }
  if (cmd == 2 && d.family == 3 && !req.payload.empty() && (req.payload[0] == 'P' || req.payload[0] == 'E')) {
    d.lastSend[req.payload[0]] = req.payload;  // calibration written back after a firmware change
    return ack();
  }
  switch (d.family) {
    case 4:  // front panel
      if (cmd == 1) return frame(d.stat.empty() ? panel.StatusText(nowMs, 1) : Scripted(d.stat));
      if (cmd == 3) {
        if (!panel.EditWaiting()) v.push_back("panel RECEI without an edited value announced");
        return frame(panel.EditText(1));
      }
      if (!panel.Apply(req.payload, why)) v.push_back("panel SEND \"" + Escape(req.payload) + "\": " + why);
      return ack();
    case 10:  // basis
      if (cmd == 1) return frame(d.stat.empty() ? BasisStatus() : Scripted(d.stat));
      if (cmd == 3) return frame(d.recei.empty() ? BasisMeasurement() : Scripted(d.recei));
      if (!BasisSend(req.payload, why)) v.push_back(why + " (\"" + Escape(req.payload) + "\")");
      if (!req.payload.empty()) d.lastSend[req.payload[0]] = req.payload;
      return ack();
    case 6:  // environment module
      if (cmd == 1) {
        if (!d.stat.empty()) return frame(Scripted(d.stat));
        return frame(std::to_string(env.temp) + " " + std::to_string(env.hum) + " " + std::to_string(env.press));
      }
      return notServed();
    case 3:  // dip module
      if (cmd == 1) {
        if (!d.stat.empty()) return frame(Scripted(d.stat));
        return frame(std::string() + dip.state + " " + dip.status + " " + dip.power);
      }
      if (cmd == 3) return frame(Scripted(d.recei));
      if (!DipSend(req.payload, why)) v.push_back(why);
      if (!req.payload.empty()) d.lastSend[req.payload[0]] = req.payload;
      return ack();
    default:  // generator modules: settable replies, every letter message acknowledged
      if (cmd == 1) return frame(Scripted(d.stat));
      if (cmd == 3) {
        if (d.recei.empty()) return notServed();
        return frame(Scripted(d.recei));
      }
      if (req.payload.empty()) v.push_back(who + " SEND without a message");
      else d.lastSend[req.payload[0]] = req.payload;
      return ack();
  }
}

int Devices::Set(Device& d, std::string_view field, std::string_view value, std::string& why) {
  std::string f(field);
  std::string val(value);
  long n = 0;
  const int isNum = TextToInt(value, n);
  auto num = [&](auto& target) {
    if (!isNum) return why = "\"" + val + "\" is not a number", 0;
    target = static_cast<std::remove_reference_t<decltype(target)>>(n);
    return 1;
  };
  auto ch = [&](char& target) {
    if (val.size() != 1) return why = "\"" + val + "\" is not one character", 0;
    target = val[0];
    return 1;
  };
  if (f == "version") return d.version = val.substr(0, 40), 1;
  if (f == "info") return d.info = val.substr(0, 60), 1;
  if (f == "serial") return num(d.serial);
  if (f == "stat") return d.stat = Unescape(val).substr(0, 2000), 1;
  if (f == "recei") return d.recei = Unescape(val).substr(0, 2000), 1;
  if (f == "calib") return d.calib = Unescape(val).substr(0, 2000), 1;
  if (f == "serv") return d.serv = Unescape(val).substr(0, 2000), 1;
  if (f == "firmware") {
    if (val != "none" && val != "ok") return why = "firmware is none or ok", 0;
    d.noFirmware = d.bootloader = val == "none";
    return 1;
  }
  if (f == "xmodem") {
    if (val != "normal" && val != "nakall" && val != "can" && val != "eotack" && val != "silent")
      return why = "xmodem is normal, nakall, can, eotack or silent", 0;
    d.xmodem = val;
    return 1;
  }
  if (f == "orvcount") return num(d.orvCount);
  if (d.family == 10) {
    static constexpr const char* MEAS[13] = {"in1v", "in1f", "in2v", "in2f", "varinv", "varinf", "varoutv",
                                             "eutv", "euti", "nv",   "temp", "hum",   "negdc"};
    for (int i = 0; i < 13; ++i)
      if (f == MEAS[i]) return num(basis.meas[i]);
    if (f == "c1") return ch(basis.c1);
    if (f == "c2") return ch(basis.c2);
    if (f == "c3") return ch(basis.c3);
    if (f == "sw") {
      if (!TextToInt(value, n, 16)) return why = "\"" + val + "\" is not hexadecimal", 0;
      basis.sw = static_cast<unsigned>(n);
      return 1;
    }
    if (f == "io") {
      if (!TextToInt(value, n, 16)) return why = "\"" + val + "\" is not hexadecimal", 0;
      basis.outputs = static_cast<unsigned>(n);
      return 1;
    }
    if (f == "v1") return num(basis.v1);
    if (f == "v2") return num(basis.v2);
    if (f == "estop") return num(basis.estop);
    if (f == "eutfail") return num(basis.eutFail);
    if (f == "variacerror" || f == "regulation") return num(basis.regulationError);
    if (f == "extvariac") return num(basis.extVariac);
    if (f == "idserial") return num(basis.idSerial);
    if (f == "variactime") return num(basis.moveMs);
    if (f == "name") return basis.name = val.substr(0, 40), 1;
    if (f == "ethernet") return num(basis.ethernet);
  }
  if (d.family == FAMILY_VS7) {
    // FIELD applies to every source, FIELD:ADDRESS to one; "sources" lists the addresses (decimal, commas).
    std::string name = f;
    long only = -1;
    if (size_t colon = f.find(':'); colon != std::string::npos) {
      if (!TextToInt(std::string_view(f).substr(colon + 1), only)) return why = "bad source address in " + f, 0;
      name = f.substr(0, colon);
    }
    if (name == "sources") {
      std::map<int, Vs7Source> m;
      std::string_view rest = value;
      int input = 1;
      while (!rest.empty()) {
        size_t comma = rest.find(',');
        long a = 0;
        if (!TextToInt(rest.substr(0, comma), a) || a < 0 || a > 65535)
          return why = "\"" + val + "\" is not a list of source addresses", 0;
        m[static_cast<int>(a)].input = input++;
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
      vs7 = m;
      return 1;
    }
    if (!isNum) return why = "\"" + val + "\" is not a number", 0;
    int any = 0;
    for (auto& [address, s] : vs7) {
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
  if (d.family == FAMILY_ECM) {
    if (f == "read") {
      if (val == "none") return ecm.forcedRead = -1, 1;
      if (!TextToInt(value, n, 16) || n < 0 || n > 255) return why = "\"" + val + "\" is not a hexadecimal byte", 0;
      ecm.forcedRead = static_cast<int>(n);
      return 1;
    }
    if (f == "modules") {
      // A list of hexadecimal module addresses separated by commas ("" for none).
      std::map<int, std::array<uint8_t, 256>> m;
      std::string_view rest = value;
      while (!rest.empty()) {
        size_t comma = rest.find(',');
        long a = 0;
        if (!TextToInt(rest.substr(0, comma), a, 16) || a < 0 || a > 255)
          return why = "\"" + val + "\" is not a list of hexadecimal addresses", 0;
        m[static_cast<int>(a)].fill(0);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
      ecm.modules = m;
      return 1;
    }
  }
  if (d.family == 6) {
    if (f == "temp") return num(env.temp);
    if (f == "hum") return num(env.hum);
    if (f == "press") return num(env.press);
  }
  if (d.family == 3) {
    if (f == "state") return ch(dip.state);
    if (f == "status") return ch(dip.status);
    if (f == "power") return ch(dip.power);
    if (f == "hw") return num(dip.hw);
  }
  why = "unknown field \"" + f + "\" for " + d.name;
  return 0;
}

}  // namespace nebsim
