// The interface every device family of the simulated bus implements: the record all devices share (plug state,
// identity, faults, reply texts a test set, bootloader settings), the row that registers a family, and the few
// operations through which the bus core reaches a family. Also the small text helpers the families share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sim/frame.h"

namespace nebsim {

// A module's family is the high nibble of its bus address; the others are pseudo-families for devices without
// an address of their own.
enum Family {
  FAMILY_DIP = 3,
  FAMILY_PANEL = 4,
  FAMILY_ESD = 5,
  FAMILY_ENV = 6,
  FAMILY_CSHORT = 7,
  FAMILY_SURGE = 8,
  FAMILY_EFT = 9,
  FAMILY_BASIS = 10,
  FAMILY_CM = 11,
  FAMILY_VARIAC = 16,  // inside the basis module: it only shows in the basis status
  FAMILY_ECM = 100,    // the coupling I/O modules (their own ASCII commands on the bus wire)
  FAMILY_VS7 = 101,    // the external sources (mode-1 frames)
  FAMILY_SECOND = 102, // the loader of a module's second processor
};

// How a device misanswers: no answer, a late one, NAK, a frame with a bad checksum, a bad end byte (badend2:
// and one more byte after it), another device's address, a first data byte 0 (empty), a frame of length 0, or
// N stray bytes after the answer (left waiting for the controller's next request).
enum FaultKind {
  FAULT_NONE, FAULT_SILENT, FAULT_LATE, FAULT_NAK, FAULT_BADSUM, FAULT_BADEND, FAULT_WRONGADDR,
  FAULT_BADEND2, FAULT_EMPTY, FAULT_LENGTH0, FAULT_STRAY, FAULT_COUNT
};
extern const char* const FAULT_NAMES[FAULT_COUNT];

// The answer a device gives to one request before faults are applied.
struct Reply {
  enum Kind { NONE, FRAME, ACK, NAK } kind = NONE;
  std::string text;  // reply text after the address byte (FRAME)
};
Reply FrameReply(std::string text);
Reply AckReply();

// What the module protocol does for a family alike with others; the bus core reads these, never the family.
enum DeviceTrait : unsigned {
  DEV_IDENTITY = 1u << 0,     // has firmware of its own: state.txt shows version, serial and info
  DEV_BLOCKS = 1u << 1,       // takes CALIB and SERV block requests
  DEV_SECOND_CPU = 1u << 2,   // SEND "u" opens the loader of its second processor
  DEV_BOOT_SWITCH = 1u << 3,  // an older version (no "." in it) switches to its bootloader on SEND "B"
  DEV_ON_REQUEST = 1u << 4,   // not plugged by a scenario; gone again once its image is loaded
  DEV_SOURCE_FRAMES = 1u << 5,  // answers the mode-1 frames of the external sources
};

class Device;
class Devices;

// One row per family, defined in the family's own file and listed once in devices.cpp.
struct DeviceKind {
  Family family;
  const char* name;        // control name ("panel", "basis", ...)
  const char* aliases;     // other control names, blank-separated
  int address;             // bus address (-1: none of its own)
  unsigned traits;         // DeviceTrait bits
  // What it reports when a scenario does not say otherwise.
  const char* version;
  int serial;
  const char* info;
  const char* stat;
  const char* recei;
  std::unique_ptr<Device> (*make)(const DeviceKind& kind);
};

template <typename T>
std::unique_ptr<Device> MakeDevice(const DeviceKind& kind) {
  return std::make_unique<T>(kind);
}

// What a family is told about the request it answers, and where its complaints go.
struct Exchange {
  Devices& bus;  // the other devices (the basis reads the variac's plug and what feeds its inputs)
  uint64_t nowMs;
  std::vector<std::string>& violations;
  std::string who;  // "basis (A0)", for violation texts

  void Violation(std::string what) { violations.push_back(std::move(what)); }
  // A module that does not know a command stays silent.
  Reply NotServed(const Request& req);
};

// A power input of the basis module fed from outside (an external source): volts signed (DC), hertz 0 for DC.
struct InputFeed {
  int input, volts, hertz;
};

// Set and Fault return this when the field or fault is not the family's.
constexpr int NOT_MINE = -1;

class Device {
 public:
  explicit Device(const DeviceKind& kind);
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // STAT, RECEI and SEND (any other word counts as SEND); the module protocol has already answered the words
  // every module takes alike. By default a module answers with the texts a test set and acknowledges every
  // letter message.
  virtual Reply Answer(const Request& req, int cmd, Exchange& x);
  // A CALIB block of the family's own (the basis's identity, the dip's hardware word): 1 when answered.
  virtual int Calib(const std::string& block, Reply& r) {
    (void)block, (void)r;
    return 0;
  }
  // A "set" field of the family's own: 1, 0 with the reason, or NOT_MINE.
  virtual int Set(const std::string& field, std::string_view value, std::string& why) {
    (void)field, (void)value, (void)why;
    return NOT_MINE;
  }
  // A fault of the family's own ("fault basis estop 1"): 1, or NOT_MINE.
  virtual int Fault(const std::string& kind, int on) {
    (void)kind, (void)on;
    return NOT_MINE;
  }
  // Lines of its own for sim/state.txt (each ending in a line feed).
  virtual std::string Describe() const { return {}; }
  // The input its changeover switch connects to the EUT while it holds the switching (the dip module): 0, 1
  // or 2; -1 when it does not hold it.
  virtual int SwitchedInput() const { return -1; }
  // What it feeds into the basis module's power inputs now.
  virtual void Feeds(std::vector<InputFeed>& out) const { (void)out; }
  // Bytes outside frames that are the family's own commands, taken from the front of text: 1 a whole command
  // (answer: bytes to send back, may be empty; log: what it was), 0 more bytes needed, -1 malformed (why), or
  // TEXT_NOT_MINE when text cannot start one of the family's commands.
  virtual int TakeText(std::string& text, std::string& answer, std::string& log, std::string& why) {
    (void)text, (void)answer, (void)log, (void)why;
    return TEXT_NOT_MINE;
  }
  static constexpr int TEXT_NOT_MINE = -2;
  // The data of a mode-1 frame (DEV_SOURCE_FRAMES); log says what it was.
  virtual Reply AnswerSourceFrame(const std::string& data, std::string& log, std::vector<std::string>& violations) {
    (void)data, (void)log, (void)violations;
    return {};
  }

  const DeviceKind& kind;
  Family family;
  const char* name;
  int plugged = 0;
  std::string version, info;
  int serial = 0;
  FaultKind fault = FAULT_NONE;
  int faultArg = 0;     // late: milliseconds
  int faultTimes = -1;  // requests the fault lasts for (-1: until changed)
  // Reply texts a test may set; empty means the device's own model answers.
  std::string stat, recei, calib, serv;
  std::map<char, std::string> lastSend;  // last SEND payload per first letter
  int stops = 0;                         // STOP requests taken
  // Firmware loading: the bootloader is open after LOADF "2" (or SEND "B" on an older module); a device
  // without firmware ("firmware none") answers nothing but its bootloader's wake-up.
  int bootloader = 0;
  int noFirmware = 0;
  std::string xmodem = "normal";  // the bootloader's behaviour: normal, nakall, nakonce, can, eotack, silent
  int orvCount = 19;              // calibration values an older module (version without ".") reports
  int loads = 0;                  // firmware images received
  int refuseSecond = 0;           // SEND "u" is refused (NAK): the second processor's loader stays shut
};

// Control-line escapes in reply texts: "\n" line feed, "\t" tab, "\\" backslash, "\xNN" any byte.
std::string Unescape(std::string_view text);
// Integer parse helpers shared by the control channel and the devices.
int TextToInt(std::string_view s, long& out, int base = 10);
int IsInt(std::string_view s);
int IsOneOf(const std::string& s, const char* set);
// The lines of a SEND payload.
std::vector<std::string> Fields(std::string_view s);
// 1 when every line from index from on is an integer.
int IntLines(const std::vector<std::string>& f, size_t from);
// The shape of one SEND letter's message: the letter alone, with a long value, with count integers, with one
// character of chars, with an integer and a text, or anything after the letter (a format of its own).
enum SendShapeKind { SEND_ALONE, SEND_LONG, SEND_INTS, SEND_CHAR, SEND_NUMBER_TEXT, SEND_ANY };
struct SendShape {
  char letter;
  SendShapeKind kind;
  int count;          // SEND_INTS
  const char* chars;  // SEND_CHAR
};
// 1 when the payload has the shape its letter's row gives; else 0 with why ("<who> SEND "..." is not a ...").
int SendFits(std::span<const SendShape> shapes, const std::string& payload, const std::string& who, std::string& why);
// A reply text a test set; "a|b|c" answers a, then b, then c for every further request.
std::string Scripted(std::string& text);
// "set" values into a family's fields: 1, or 0 with the reason.
int SetChar(char& target, std::string_view value, std::string& why);
int SetHex(unsigned& target, std::string_view value, std::string& why);
int SetNumberText(long& out, std::string_view value, std::string& why);
template <typename T>
int SetNumber(T& target, std::string_view value, std::string& why) {
  long n = 0;
  if (!SetNumberText(n, value, why)) return 0;
  target = static_cast<T>(n);
  return 1;
}
// A comma-separated list of numbers in 0..max ("" for none); 0 when an item is not one.
int NumberList(std::string_view value, int base, long max, std::vector<int>& out);

}  // namespace nebsim
