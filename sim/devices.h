// The devices on the simulated instrument bus: which are plugged in, what they report and how each answers the
// addressed commands. The front panel, the basis module (with its variac and power inputs), the environment
// module and the dip module are modelled; the other generator modules answer discovery, status and the plain
// acknowledgements, with replies a test can set.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/frame.h"
#include "sim/panel.h"

namespace nebsim {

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

struct Device {
  int family = 0;
  const char* name = "";  // control name ("panel", "basis", ...)
  int plugged = 0;
  std::string version, info;
  int serial = 0;
  FaultKind fault = FAULT_NONE;
  int faultArg = 0;    // late: milliseconds
  int faultTimes = -1;  // requests the fault lasts for (-1: until changed)
  // Reply texts a test may set; empty means the device's own model answers.
  std::string stat, recei, calib, serv;
  std::map<char, std::string> lastSend;  // last SEND payload per first letter
  // Firmware loading: the bootloader is open after LOADF "2" (or SEND "B" on an older module); a device
  // without firmware ("firmware none") answers nothing but its bootloader's wake-up.
  int bootloader = 0;
  int noFirmware = 0;
  std::string xmodem = "normal";  // the bootloader's behaviour: normal, nakall, can, eotack, silent
  int orvCount = 19;              // calibration values an older module (version without ".") reports
  int loads = 0;                  // firmware images received
};

struct BasisState {
  char c1 = '0', c2 = '0', c3 = '0';
  unsigned sw = 0;        // bits other than the internal variac (bit 0, from the variac's plug state)
  unsigned outputs = 0;   // the I/O register written by "S"
  int estop = 0, eutFail = 0, regulationError = 0, extVariac = 0;
  int v1 = 0, v2 = 0;
  // Measurement (RECEI), in reply order; eutV -1 follows the connected input.
  std::array<int, 13> meas{230, 50, 230, 50, 230, 50, 0, -1, 5, 0, 23, 45, 0};
  int idSerial = 17;
  std::string name = "LAB";
  unsigned long ethernet = 4660;
  int fan = 0, dipMode = 0;
  // The variac moves to a new level over moveMs; its "working" bit is set meanwhile.
  int variacMoving = 0;  // 1 internal, 2 external
  int variacFrom = 0, variacTo = 0;
  uint64_t moveStartMs = 0;
  int moveMs = 300;
};

struct DipState {
  char state = '0', status = '0', power = 'N';
  int hw = 1;
  char pfs = '0';
};

// The coupling I/O modules: ASCII commands at 9600 baud on the bus wire, each module with 256 registers.
struct EcmState {
  std::map<int, std::array<uint8_t, 256>> modules;
  int forcedRead = -1;  // a test's value for every read (-1: the register's own)
};

// An external programmable power source on the bus (mode-1 frames, 16-bit address).
struct Vs7Source {
  int program = 0;  // last START program (1, 2, 4, 8)
  int running = 0;
  int started = 0;  // started at least once: from then on it feeds its basis input
  int input = 1;    // the basis power input it feeds
  std::array<int, 17> user{};  // the last TSTP values
  int error = 0;
  int current = 0;  // status value 1
  int refuse = 0;   // NAK every command
};

// Pseudo-families for devices without a bus address of their own.
constexpr int FAMILY_ECM = 100;
constexpr int FAMILY_VS7 = 101;
// The loader of a module's second processor: at bus address 5 while a SEND "u" has opened it.
constexpr int FAMILY_SECOND = 102;
constexpr uint8_t SECOND_ADDRESS = 0x05;

struct EnvState {
  int temp = 22, hum = 40, press = 1013;
};

class Devices {
 public:
  Devices();
  // Device by family (3..11, 16) or by control name / number text; nullptr when unknown.
  Device* Find(int family);
  Device* Find(std::string_view nameOrNumber);
  Device* ByAddress(uint8_t address);
  std::vector<Device>& All() { return devices_; }

  // Answers one request to a plugged device; every shape fault is appended to violations.
  Reply Handle(Device& d, const Request& req, uint64_t nowMs, std::vector<std::string>& violations);

  // Sets one field ("version", "serial", "info", "stat", "recei", "calib", "serv", or a device's own readings).
  // Returns 1, or 0 with the reason.
  int Set(Device& d, std::string_view field, std::string_view value, std::string& why);

  void PlugAll(int plugged);

  // Takes bytes that are not frames (coupling I/O commands "aaa" + "$", "%", "#" or "@" + hex fields) from the
  // front of text. Returns 1 when a whole command was taken (answer: bytes to send back, may be empty; log: what
  // it was), 0 when more bytes are needed, -1 when text cannot start a command (why holds the reason).
  int EcmTake(std::string& text, std::string& answer, std::string& log, std::string& why);

  // Answers one external-source request (the data of a mode-1 frame, header already checked to start with 1).
  Reply Vs7Handle(const std::string& data, std::string& log, std::vector<std::string>& violations);
  // What a source puts out now: voltage (signed for DC) and frequency (0 DC; 9999 when off).
  void Vs7Output(const Vs7Source& s, int& volts, int& hertz) const;

  Panel panel;
  BasisState basis;
  DipState dip;
  EnvState env;
  EcmState ecm;
  std::map<int, Vs7Source> vs7;

 private:
  Reply Init(Device& d, const Request& req, std::vector<std::string>& v);
  std::string BasisStatus() const;
  std::string BasisMeasurement() const;
  int BasisSend(const std::string& p, std::string& why);
  int DipSend(const std::string& p, std::string& why);
  std::vector<Device> devices_;
  uint64_t now_ = 0;  // time of the request being answered
};

// Control-line escapes in reply texts: "\n" line feed, "\t" tab, "\\" backslash, "\xNN" any byte.
std::string Unescape(std::string_view text);

// Integer parse helpers shared by the control channel and the devices.
int TextToInt(std::string_view s, long& out, int base = 10);

}  // namespace nebsim
