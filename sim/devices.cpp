// The devices on the simulated instrument bus (see devices.h): the list of families and the module protocol
// they share.
#include "sim/devices.h"

#include <algorithm>
#include <cstdlib>

namespace nebsim {

// Every family on the bus, one line each; the row is defined in the family's own file. This order is the
// order of the families' own lines in sim/state.txt.
#define DEVICE_FAMILIES(ROW) \
  ROW(BASIS_KIND)            \
  ROW(VARIAC_KIND)           \
  ROW(PANEL_KIND)            \
  ROW(ENV_KIND)              \
  ROW(DIP_KIND)              \
  ROW(EFT_KIND)              \
  ROW(SURGE_KIND)            \
  ROW(CM_KIND)               \
  ROW(ESD_KIND)              \
  ROW(CSHORT_KIND)           \
  ROW(ECM_KIND)              \
  ROW(VS7_KIND)              \
  ROW(SECOND_KIND)

// DEVICE_FAMILIES is expanded twice: here into extern declarations, needed because the array below
// takes the address of rows defined in other files, then into that array. A new family needs one
// ROW line and its own definition.
#define DECLARE_KIND(kind) extern const DeviceKind kind;
DEVICE_FAMILIES(DECLARE_KIND)
#define LIST_KIND(kind) &kind,
static const DeviceKind* const DEVICE_KINDS[] = {DEVICE_FAMILIES(LIST_KIND)};

Devices::Devices() : Devices(DEVICE_KINDS) {}

// Builds one device per kind. registered_ keeps plain pointers in list order, while devices_ holds
// the smart pointers and is sorted afterwards.
Devices::Devices(std::span<const DeviceKind* const> kinds) {
  for (const DeviceKind* k : kinds) {
    devices_.push_back(k->make(*k));
    registered_.push_back(devices_.back().get());
  }
  // Sorting moves the smart pointers and not the devices, so the pointers in registered_ stay
  // valid. Being stable, it keeps list order among equal family numbers.
  std::stable_sort(devices_.begin(), devices_.end(),
                   [](const auto& a, const auto& b) { return a->family < b->family; });
}

Device* Devices::Find(int family) {
  for (auto& d : devices_)
    if (d->family == family) return d.get();
  return nullptr;
}

// A text that TextToInt accepts is looked up as a family number alone, with no second try as a
// name. Other texts are lowered in ASCII first, so "ESD" is compared as "esd"; names and aliases
// must therefore be stored in lower case to match.
Device* Devices::Find(std::string_view nameOrNumber) {
  long n = 0;
  if (TextToInt(nameOrNumber, n)) return Find(static_cast<int>(n));
  std::string low;
  for (char c : nameOrNumber) low.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  for (auto& d : devices_) {
    if (low == d->name) return d.get();
    std::string_view aliases = d->kind.aliases;
    while (!aliases.empty()) {
      // Walks the blank-separated aliases: with "ab cd", blank is 2, "ab" is compared and three
      // characters are dropped; then no blank is found, "cd" is compared whole and the loop ends.
      size_t blank = aliases.find(' ');
      if (aliases.substr(0, blank) == low) return d.get();
      if (blank == std::string_view::npos) break;
      aliases.remove_prefix(blank + 1);
    }
  }
  return nullptr;
}

// Does not look at plugged, so an unplugged device is returned too.
Device* Devices::ByAddress(uint8_t address) {
  for (auto& d : devices_)
    if (d->kind.address == address) return d.get();
  return nullptr;
}

void Devices::PlugAll(int plugged) {
  // Devices with DEV_ON_REQUEST end up unplugged even when plugged is 1.
  for (auto& d : devices_) d->plugged = plugged && !(d->kind.traits & DEV_ON_REQUEST);
}

// Offers the text in family order; the first device that returns something other than
// TEXT_NOT_MINE decides the result, and later ones do not see the text. When all decline, the
// result is -1 with the reason in why.
int Devices::TakeText(std::string& text, std::string& answer, std::string& log, std::string& why) {
  for (auto& d : devices_) {
    int r = d->TakeText(text, answer, log, why);
    if (r != Device::TEXT_NOT_MINE) return r;
  }
  why = "bytes outside any frame";
  return -1;
}

Device* Devices::SourceFrames() {
  for (auto& d : devices_)
    if (d->kind.traits & DEV_SOURCE_FRAMES) return d.get();
  return nullptr;
}

std::vector<InputFeed> Devices::Feeds() const {
  std::vector<InputFeed> out;
  for (const auto& d : devices_)
    if (d->plugged) d->Feeds(out);
  return out;
}

namespace {

Reply Init(Device& d, const Request& req, Exchange& x) {
  // The controller introduces itself: its full name, a line feed, its serial number.
  size_t lf = req.payload.find('\n');
  // Accepts exactly one line feed, not at the start, with an integer after it: "NEB\n123" passes,
  // "\n123" does not. A violation is only recorded; the reply goes out regardless.
  if (lf == std::string::npos || lf == 0 || req.payload.find('\n', lf + 1) != std::string::npos ||
      !IsInt(req.payload.substr(lf + 1)))
    x.Violation("INIT payload \"" + Escape(req.payload) + "\" is not \"name\\nserial\"");
  return FrameReply(d.version + "\n" + std::to_string(d.serial) + "\n" + d.info);
}

Reply Block(Device& d, const Request& req, int cmd, Exchange& x) {
  if (!(d.kind.traits & DEV_BLOCKS)) return x.NotServed(req);
  const std::string& p = req.payload;
  // Both commands take an integer; CALIB also takes "N" or "R", a line feed and an integer. In
  // "R\n12" the number starts at index 2.
  bool ok = IsInt(p) || (cmd == CMD_CALIB && (p == "N" || (p.size() > 2 && p.compare(0, 2, "R\n") == 0 && IsInt(p.substr(2)))));
  if (!ok) x.Violation(x.who + " " + req.word + " payload \"" + Escape(p) + "\" is not a block number");
  Reply r;
  // The family's own Calib comes first; the general answers below serve only what it declines.
  if (cmd == CMD_CALIB && d.Calib(p, r)) return r;
  // An older module (version without ".") reports its calibration values for the firmware change.
  const bool older = d.version.find('.') == std::string::npos;
  if (cmd == CMD_CALIB && p == "N" && older) return FrameReply(std::to_string(d.orvCount));
  // Skips the "R" and the line feed, then adds 100 to the number: "R\n7" answers "107".
  if (cmd == CMD_CALIB && p.size() > 2 && p[0] == 'R' && older) return FrameReply(std::to_string(100 + std::atoi(p.c_str() + 2)));
  std::string& set = cmd == CMD_CALIB ? d.calib : d.serv;
  return FrameReply(set.empty() ? "0 0 0 0" : Scripted(set));
}

}  // namespace

// Answers the commands common to the modules here and leaves the rest to the family's Answer.
// Violations are collected in v and do not stop the reply, so a faulty request can still be
// acknowledged.
Reply Devices::Handle(Device& d, const Request& req, uint64_t nowMs, std::vector<std::string>& v) {
  const int cmd = CommandIndex(req.word);
  Exchange x{*this, nowMs, v, std::string(d.name) + " (" + HexDump(std::string(1, static_cast<char>(req.address))) + ")"};
  auto noPayload = [&]() {
    if (!req.payload.empty()) x.Violation(x.who + " " + req.word + " carries a payload \"" + Escape(req.payload) + "\"");
  };
  switch (cmd) {
    case CMD_INIT:
      return Init(d, req, x);
    case CMD_LOADF:
      if (req.payload != "1" && req.payload != "2")
        x.Violation(x.who + " LOADF payload \"" + Escape(req.payload) + "\" is not 1 or 2");
      if (req.payload == "2") d.bootloader = 1;
      return AckReply();
    case CMD_STOP:
      noPayload();
      ++d.stops;
      return AckReply();
    case CMD_CALIB:
    case CMD_SERV:
      return Block(d, req, cmd, x);
    case CMD_STAT:
    // STAT and RECEI are only checked for an empty payload here; their answer comes from d.Answer
    // at the end.
    case CMD_RECEI:
      noPayload();
      break;
    default:
      break;
  }
  // Must stand before the next branch, whose condition also holds for a refusing device. The NAK
  // leaves the second processor's state and lastSend untouched.
  if (cmd == CMD_SEND && req.payload == "u" && (d.kind.traits & DEV_SECOND_CPU) && d.refuseSecond) {
    Reply nak;
    nak.kind = Reply::NAK;
    return nak;
  }
  if (cmd == CMD_SEND && req.payload == "u" && (d.kind.traits & DEV_SECOND_CPU)) {
    // The module opens the loader of its second processor, which then answers at its own address.
    if (Device* second = Find(FAMILY_SECOND)) second->plugged = second->bootloader = 1;
    // Recorded here because this request returns before it reaches d.Answer.
    d.lastSend['u'] = req.payload;
    return AckReply();
  }
  // A version such as "12" has no dot and switches here; with "1.2" the request goes on to
  // d.Answer.
  if (cmd == CMD_SEND && req.payload == "B" && d.version.find('.') == std::string::npos &&
      (d.kind.traits & DEV_BOOT_SWITCH)) {
    d.bootloader = 1;  // an older module switches to its bootloader
    return AckReply();
  }
  return d.Answer(req, cmd, x);
}

// Returns 1 when the field was set, 0 with the reason in why. The common fields are tested first,
// so a family field of the same name would not be reached.
int Devices::Set(Device& d, std::string_view field, std::string_view value, std::string& why) {
  std::string f(field);
  std::string val(value);
  if (f == "version") return d.version = val.substr(0, 40), 1;
  if (f == "info") return d.info = val.substr(0, 60), 1;
  if (f == "serial") return SetNumber(d.serial, value, why);
  // Unescaping comes before the cut, so the limit of 2000 counts decoded characters.
  if (f == "stat") return d.stat = Unescape(val).substr(0, 2000), 1;
  if (f == "recei") return d.recei = Unescape(val).substr(0, 2000), 1;
  if (f == "calib") return d.calib = Unescape(val).substr(0, 2000), 1;
  if (f == "serv") return d.serv = Unescape(val).substr(0, 2000), 1;
  if (f == "firmware") {
    if (val != "none" && val != "ok") return why = "firmware is none or ok", 0;
    // One value drives both flags: "none" sets them, and "ok" clears them, which also ends a
    // bootloader state entered through LOADF or SEND.
    d.noFirmware = d.bootloader = val == "none";
    return 1;
  }
  if (f == "xmodem") {
    if (val != "normal" && val != "nakall" && val != "can" && val != "eotack" && val != "silent" &&
        val != "nakonce")
      return why = "xmodem is normal, nakall, nakonce, can, eotack or silent", 0;
    d.xmodem = val;
    return 1;
  }
  if (f == "orvcount") return SetNumber(d.orvCount, value, why);
  if (f == "secondcpu") {
    if (val != "refuse" && val != "ok") return why = "secondcpu is refuse or ok", 0;
    d.refuseSecond = val == "refuse";
    return 1;
  }
  // NOT_MINE alone leads to the unknown-field message; a family's own rejection passes through
  // with its own reason.
  const int r = d.Set(f, value, why);
  if (r != NOT_MINE) return r;
  why = "unknown field \"" + f + "\" for " + d.name;
  return 0;
}

}  // namespace nebsim
