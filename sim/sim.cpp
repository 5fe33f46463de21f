// The instrument simulator's engine: one thread that serves the bus pty, relays the remote line's null-modem
// cable, reads the control FIFO, and keeps the state files of <root>/sim/ (panel.txt, panel.utf8.txt, bus.log,
// violations.log).
//
// Control lines (FIFO <root>/sim/control, or Sim::Command):
//   key NAME                    F1..F6 RUN TRIG N PE L IMPOUT PWR1 PWR2 PRINT MINUS PLUS SHUTDOWN (or the code)
//   edit ID VALUE               an edited value for the next RECEI (VALUE is the rest of the line, may be empty)
//   cursor N                    the operator moves the cursor to editable field N (the status's field index)
//   plug DEVICE | unplug DEVICE a device's control name (or its family number)
//   fault DEVICE KIND [ARG] [times N]  none silent late MS nak badsum badend badend2 wrongaddr empty length0
//                               stray N unplug replug;
//                               basis also estop|eutfail|variac 0|1; "times N" lasts for the next N requests
//   set DEVICE FIELD VALUE      version serial info stat recei calib serv, and the device's own readings
//   clock DD MM YY hh mm ss [hold]  the panel's clock (runs on, or stands still with "hold")
// Every line gets one answer line in <root>/sim/control.log: "ok LINE" or "error REASON: LINE".
#include "sim/sim.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "sim/devices.h"
#include "sim/frame.h"
#include "sim/pty.h"

namespace nebsim {
namespace {

uint64_t MonoMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

int WriteFileAtomic(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "we");
  if (!f) return 0;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::vector<std::string> Words(const std::string& line, size_t maxWords) {
  // Blank-separated words; the last word takes the rest of the line (after one blank).
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size() && out.size() + 1 < maxWords) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  if (out.size() + 1 == maxWords && i < line.size()) out.push_back(line.substr(i + 1));
  return out;
}

}  // namespace

struct Sim::State {
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::string root;
  std::string stateText;  // what sim/state.txt holds
  Devices dev;
  Pty bus, remote, pc;
  LineSettings strayLine;  // the bus port's line settings when its last bytes were read
  int fifoRd = -1, fifoWr = -1;
  int wake[2] = {-1, -1};
  FrameParser parser;
  struct Pending {
    uint64_t dueMs;
    std::string bytes;
    std::string log;
  };
  std::deque<Pending> pending;
  FILE* busLog = nullptr;
  size_t busLogSize = 0;
  static constexpr size_t BUS_LOG_LIMIT = 64u << 20;
  FILE* violLog = nullptr;
  FILE* ctrlLog = nullptr;
  std::string busText;
  std::vector<std::string> violations;
  uint64_t requests = 0, changes = 0;
  uint64_t t0 = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  int running = 0;
  std::string panelFile;
  std::string ctrlBuf;
  std::string strayBytes;
  // An Xmodem session with a slave's bootloader: while it runs, bytes bypass the frame parser.
  Device* xmDevice = nullptr;
  std::string xmBuf, xmImage;
  int xmBlock = 1, xmEots = 0, xmRefused = 0;
  uint64_t xmLastMs = 0;
  int lineDiffer = 0;
  std::string lineText;
  uint64_t lineCheckMs = 0;

  uint64_t Now() const { return MonoMs() - t0; }

  void Changed() {
    ++changes;
    cv.notify_all();
  }

  void Log(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8llu ", static_cast<unsigned long long>(Now()));
    std::string l = stamp + line + "\n";
    if (busLog) {
      std::fputs(l.c_str(), busLog);
      std::fflush(busLog);
      busLogSize += l.size();
      if (busLogSize > BUS_LOG_LIMIT) {
        // A unit left running for hours: the log moves to bus.log.1 and starts again.
        std::fclose(busLog);
        std::rename((root + "/sim/bus.log").c_str(), (root + "/sim/bus.log.1").c_str());
        busLog = std::fopen((root + "/sim/bus.log").c_str(), "we");
        busLogSize = 0;
      }
    }
    busText += l;
    if (busText.size() > (4u << 20)) busText.erase(0, busText.size() / 2);  // keep memory bounded in long runs
  }

  void Violation(const std::string& what) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%llu ms: ", static_cast<unsigned long long>(Now()));
    violations.push_back(stamp + what);
    if (violLog) {
      std::fprintf(violLog, "%s\n", violations.back().c_str());
      std::fflush(violLog);
    }
    Log("! " + what);
    Changed();
  }

  // sim/state.txt: which devices are plugged, their identity and faults, for a person at a shell. Written
  // only when it changed, so that it can follow every exchange (the EUT's power comes with the basis
  // module's answers).
  void WriteState() {
    std::string text;
    for (const auto& d : dev.All()) {
      text += std::string(d->name) + (d->plugged ? " plugged" : " unplugged");
      if (d->kind.traits & DEV_IDENTITY)
        text += " version=" + d->version + " serial=" + std::to_string(d->serial) + " info=\"" + d->info + "\"";
      text += std::string(" fault=") + FAULT_NAMES[d->fault];
      if (d->fault == FAULT_LATE) text += ":" + std::to_string(d->faultArg);
      if (d->noFirmware) text += " firmware=none";
      if (d->bootloader) text += " bootloader=open";
      text += "\n";
    }
    for (const Device* d : dev.Registered()) text += d->Describe();
    if (text == stateText) return;
    stateText = text;
    WriteFileAtomic(root + "/sim/state.txt", text);
  }

  void WritePanel() {
    std::string text = dev.PanelScreen().FileText();
    if (text == panelFile) return;
    panelFile = text;
    // The person's form first, so that it is current by the time panel.txt changes.
    WriteFileAtomic(root + "/sim/panel.utf8.txt", dev.PanelScreen().Utf8FileText());
    WriteFileAtomic(root + "/sim/panel.txt", text);
  }

  // Bytes outside frames: coupling I/O commands are served as soon as they are whole; anything else, or a
  // command left unfinished when the line goes idle, is a violation.
  void TakeText(int idle) {
    while (!strayBytes.empty()) {
      if (static_cast<uint8_t>(strayBytes[0]) == 0x18) {
        // The controller cancels a transfer whose wake-up no bootloader answered.
        strayBytes.erase(0, 1);
        ++requests;
        Log("> cancel (CAN)");
        Changed();
        continue;
      }
      if (static_cast<uint8_t>(strayBytes[0]) == 0x01) {
        // A bootloader's wake-up: 01 00 FF A A.
        if (strayBytes.size() < 5) {
          if (!idle) return;
        } else if (XmodemWake()) {
          continue;
        }
      }
      std::string answer, log, why;
      int r = dev.TakeText(strayBytes, answer, log, why);
      if (r <= 0 && !idle) return;  // wait for the rest, or for the line to go idle to report it once
      if (r == 0) why = "coupling I/O command cut short";
      if (r <= 0) {
        Violation(why + ": " + HexDump(strayBytes.substr(0, 64)) + (strayBytes.size() > 64 ? " ..." : ""));
        strayBytes.clear();
        return;
      }
      ++requests;
      Log("> " + log);
      // The coupling I/O modules listen at 9600 8N1 only. The speed is the one the bus port had when the
      // bytes were read, which a pseudo-terminal shows only as long as the controller has not changed it
      // again; tests assert the speed the controller set through its platform seam as well.
      if (strayLine.speed != 9600 || strayLine.bits != 8 || strayLine.parity != 'N' || strayLine.stop != 1)
        Violation("coupling I/O command at " + LineSettingsText(strayLine) + ", 9600 8N1 expected: " + log);
      if (!answer.empty()) Send(answer, "< ecm " + answer, 0);
      Changed();
    }
  }
  void FlushStray() { TakeText(1); }

  int XmodemWake() {
    const std::string w = strayBytes.substr(0, 5);
    const uint8_t a = static_cast<uint8_t>(w[3]);
    if (w[1] != 0x00 || static_cast<uint8_t>(w[2]) != 0xFF || w[4] != w[3]) return 0;
    Device* d = dev.ByAddress(a);
    strayBytes.erase(0, 5);
    ++requests;
    Log("> wake-up " + HexDump(std::string(1, static_cast<char>(a))));
    if (!d || !d->plugged || !d->bootloader || d->xmodem == "silent") {
      Log("- no bootloader answers");
      Changed();
      return 1;
    }
    xmDevice = d;
    xmBuf.clear();
    xmImage.clear();
    xmBlock = 1;
    xmEots = 0;
    xmRefused = 0;
    xmLastMs = Now();
    Send(std::string(1, static_cast<char>(NAK)), std::string("< ") + d->name + " bootloader NAK", 0);
    // Whatever followed the wake-up in the same read belongs to the transfer.
    std::string rest;
    rest.swap(strayBytes);
    if (!rest.empty()) OnXmodemBytes(rest.data(), rest.size());
    Changed();
    return 1;
  }

  void XmodemEnd(const std::string& why) {
    Log(std::string("- ") + xmDevice->name + " transfer ended: " + why);
    xmDevice = nullptr;
    // What came after the end in the same read (the controller's next request) is the bus's again.
    std::string rest;
    rest.swap(xmBuf);
    Changed();
    if (!rest.empty()) OnBusBytes(rest.data(), rest.size());
  }

  void OnXmodemBytes(const char* buf, size_t n) {
    xmBuf.append(buf, n);
    xmLastMs = Now();
    Device& d = *xmDevice;
    while (xmDevice && !xmBuf.empty()) {
      const uint8_t c = static_cast<uint8_t>(xmBuf[0]);
      if (c == 0x18) {
        xmBuf.erase(0, 1);
        XmodemEnd("cancelled by the controller");
        return;
      }
      if (c == EOT) {
        xmBuf.erase(0, 1);
        ++xmEots;
        if (xmEots == 1 && d.xmodem != "eotack") {
          Send(std::string(1, static_cast<char>(NAK)), std::string("< ") + d.name + " bootloader NAK (first EOT)", 0);
          continue;
        }
        const std::string ack(1, static_cast<char>(ACK));
        const std::string ackLog = std::string("< ") + d.name + " bootloader ACK (EOT)";
        if (xmEots == 1) {  // told to take the first EOT: the controller must give up
          Send(ack, ackLog, 0);
          continue;
        }
        // The new firmware runs: it reports the version its image carries ("SIMVER=x.yy").
        size_t at = xmImage.find("SIMVER=");
        if (at != std::string::npos) {
          size_t end = xmImage.find_first_of("\n\r", at);
          d.version = xmImage.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7).substr(0, 9);
        }
        ++d.loads;
        d.bootloader = d.noFirmware = 0;
        if (d.kind.traits & DEV_ON_REQUEST) d.plugged = 0;  // a loader opened on request closes
        WriteFileAtomic(root + "/sim/firmware-" + d.name + ".bin", xmImage);
        // Stored and ended before the last ACK: whoever has the ACK finds the image and the log line.
        XmodemEnd("image of " + std::to_string(xmImage.size()) + " bytes taken, version " + d.version);
        Send(ack, ackLog, 0);
        return;
      }
      if (c != 0x01) {
        Violation(std::string("byte ") + HexDump(xmBuf.substr(0, 1)) + " in a transfer to " + d.name);
        xmBuf.erase(0, 1);
        continue;
      }
      if (xmBuf.size() < 132) return;
      const std::string block = xmBuf.substr(0, 132);
      xmBuf.erase(0, 132);
      const uint8_t number = static_cast<uint8_t>(block[1]);
      const uint8_t inverse = static_cast<uint8_t>(block[2]);
      const uint8_t sum = FrameChecksum(std::string_view(block).substr(3, 128), 2);
      std::string what = "block " + std::to_string(number);
      if (number != static_cast<uint8_t>(xmBlock) || inverse != static_cast<uint8_t>(255 - number) ||
          sum != static_cast<uint8_t>(block[131])) {
        Violation(std::string("transfer to ") + d.name + ": " + what + " malformed (expected block " +
                  std::to_string(xmBlock & 0xFF) + ")");
        Send(std::string(1, static_cast<char>(NAK)), std::string("< ") + d.name + " bootloader NAK " + what, 0);
        continue;
      }
      if (d.xmodem == "can") {
        Send(std::string(1, static_cast<char>(0x18)), std::string("< ") + d.name + " bootloader CAN " + what, 0);
        XmodemEnd("cancelled by the bootloader");
        return;
      }
      // "nakonce": the second block is refused the first time it comes, as a line disturbance would.
      if (d.xmodem == "nakall" || (d.xmodem == "nakonce" && xmBlock == 2 && !xmRefused)) {
        xmRefused = 1;
        Send(std::string(1, static_cast<char>(NAK)), std::string("< ") + d.name + " bootloader NAK " + what, 0);
        continue;
      }
      xmImage += block.substr(3, 128);
      ++xmBlock;
      Send(std::string(1, static_cast<char>(ACK)), std::string("< ") + d.name + " bootloader ACK " + what, 0);
    }
  }

  void Send(const std::string& bytes, const std::string& log, int delayMs) {
    if (delayMs > 0) {
      // Kept in the order they fall due.
      const uint64_t due = Now() + static_cast<uint64_t>(delayMs);
      auto at = pending.begin();
      while (at != pending.end() && at->dueMs <= due) ++at;
      pending.insert(at, {due, bytes, log});
      return;
    }
    if (bus.master >= 0 && !bytes.empty()) {
      ssize_t n = write(bus.master, bytes.data(), bytes.size());
      (void)n;
    }
    Log(log);
  }

  // A fault given "times N" ends after N requests.
  void ConsumeFault(Device& d) {
    if (d.fault != FAULT_NONE && d.faultTimes > 0 && --d.faultTimes == 0) d.fault = FAULT_NONE;
  }

  void OnFrame(const RawFrame& f) {
    ++requests;
    FlushStray();
    const int mode = (!f.data.empty() && static_cast<uint8_t>(f.data[0]) == 0x01) ? 1 : 2;
    std::string bad;
    if (f.length == 0) bad = "frame with length 0";
    else if (f.checksum != FrameChecksum(f.data, mode)) bad = "bad checksum";
    else if (f.end != (mode == 1 ? EOT : ETX)) bad = "bad end byte";
    if (!bad.empty()) {
      Log("> bad frame " + HexDump(f.bytes));
      Violation(bad + ": " + HexDump(f.bytes));
      Changed();
      return;
    }
    if (mode == 1) {
      Device* d = dev.SourceFrames();
      if (!d) {
        Log("> bad frame " + HexDump(f.bytes));
        Violation("mode-1 frame and no device takes them: " + HexDump(f.bytes));
        Changed();
        return;
      }
      std::vector<std::string> v;
      std::string log;
      Reply r = d->AnswerSourceFrame(f.data, log, v);
      Log("> " + log);
      for (const auto& s : v) Violation(s);
      if (r.kind != Reply::NONE && d->fault == FAULT_SILENT) r.kind = Reply::NONE;
      if (r.kind != Reply::NONE && d->fault == FAULT_NAK) r.kind = Reply::NAK;
      int delay = d->fault == FAULT_LATE ? d->faultArg : 0;
      if (r.kind == Reply::NONE) Log("- source no answer");
      else if (r.kind == Reply::ACK) Send(std::string(1, static_cast<char>(ACK)), "< source ACK", delay);
      else if (r.kind == Reply::NAK) Send(std::string(1, static_cast<char>(NAK)), "< source NAK", delay);
      else Send(FrameBuild(r.text, 1), "< source FRAME " + HexDump(r.text), delay);
      Changed();
      return;
    }
    Request req;
    std::string why;
    if (!RequestParse(f.data, req, why)) {
      Log("> bad request " + HexDump(f.bytes));
      Violation(why + ": " + HexDump(f.bytes));
      Changed();
      return;
    }
    char addr[8];
    std::snprintf(addr, sizeof addr, "%02X", req.address);
    std::string word = req.word;
    while (!word.empty() && word.back() == ' ') word.pop_back();
    Log(std::string("> ") + addr + " " + word + (req.payload.empty() ? "" : " " + Escape(req.payload)));
    Device* d = dev.ByAddress(req.address);
    if (!d) {
      Violation(std::string("request to unknown address ") + addr + ": " + HexDump(f.bytes));
      Changed();
      return;
    }
    if (!d->plugged || d->noFirmware) {
      Log(std::string("- ") + addr + (d->plugged ? " no firmware" : " absent"));
      Changed();
      return;
    }
    if (d->fault == FAULT_SILENT) {
      ConsumeFault(*d);
      Log(std::string("- ") + addr + " silent (fault)");
      Changed();
      return;
    }
    std::vector<std::string> v;
    Reply r = dev.Handle(*d, req, Now(), v);
    for (const auto& s : v) Violation(s);
    WritePanel();
    std::string bytes, log;
    std::string tag = std::string("< ") + addr + " ";
    uint8_t replyAddr = req.address;
    int delay = 0;
    const FaultKind fk = d->fault;
    ConsumeFault(*d);
    if (fk == FAULT_NAK && r.kind != Reply::NONE) r.kind = Reply::NAK;
    if ((fk == FAULT_BADSUM || fk == FAULT_BADEND || fk == FAULT_BADEND2 || fk == FAULT_WRONGADDR ||
         fk == FAULT_EMPTY || fk == FAULT_LENGTH0) &&
        (r.kind == Reply::ACK || r.kind == Reply::NAK)) {
      r.kind = Reply::FRAME;  // the frame faults turn a lone byte into a (faulty) frame
      r.text.clear();
    }
    if (fk == FAULT_WRONGADDR) replyAddr = static_cast<uint8_t>(req.address + 0x10);
    if (fk == FAULT_EMPTY) replyAddr = 0;
    if (fk == FAULT_LATE) delay = d->faultArg;
    switch (r.kind) {
      case Reply::NONE:
        log = std::string("- ") + addr + " no answer";
        break;
      case Reply::ACK:
        bytes = std::string(1, static_cast<char>(ACK));
        log = tag + "ACK";
        break;
      case Reply::NAK:
        bytes = std::string(1, static_cast<char>(NAK));
        log = tag + "NAK";
        break;
      case Reply::FRAME: {
        std::string data = std::string(1, static_cast<char>(replyAddr)) + r.text.substr(0, 254);
        bytes = FrameBuild(data, 2);
        if (fk == FAULT_BADSUM) bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] + 1);
        if (fk == FAULT_BADEND || fk == FAULT_BADEND2) bytes[bytes.size() - 1] = 0x05;
        if (fk == FAULT_BADEND2) bytes.push_back(0x00);
        if (fk == FAULT_LENGTH0) bytes = std::string("\x02\x00\x00\x03", 4);
        log = tag + "FRAME " + Escape(r.text);
        break;
      }
    }
    if (fk == FAULT_STRAY && r.kind != Reply::NONE) bytes += std::string(static_cast<size_t>(d->faultArg), '\x55');
    if (fk != FAULT_NONE) log += std::string(" (fault ") + FAULT_NAMES[fk] + ")";
    Send(bytes, log, delay);
    WriteState();  // after the answer, which must not wait for a file
    Changed();
  }

  void OnBusBytes(const char* buf, size_t n) {
    PtyLineSettings(bus.slave, strayLine);
    for (size_t i = 0; i < n; ++i) {
      if (xmDevice) {
        OnXmodemBytes(buf + i, n - i);
        return;
      }
      uint64_t now = Now();
      FrameParser::Event e = parser.Feed(static_cast<uint8_t>(buf[i]), now);
      std::string partial;
      if (parser.TakePartial(partial)) Violation("unfinished frame dropped after an idle gap: " + HexDump(partial));
      if (e == FrameParser::STRAY) {
        strayBytes.push_back(buf[i]);
        TakeText(0);
        if (xmDevice) {
          if (i + 1 < n) OnXmodemBytes(buf + i + 1, n - i - 1);
          return;
        }
      }
      else if (e == FrameParser::FRAME) OnFrame(parser.frame());
    }
  }

  void CheckLine(uint64_t now) {
    LineSettings a, b;
    if (!PtyLineSettings(remote.slave, a) || !PtyLineSettings(pc.slave, b)) return;
    lineCheckMs = now;
    int differ = !(a == b);
    std::string text = "ttyS1 " + LineSettingsText(a) + ", pc " + LineSettingsText(b);
    // Every change of either end is noted, so the log shows what each side set.
    if (text != lineText) {
      Log(differ ? "line settings differ: " + text : "line settings match: " + text);
      lineDiffer = differ;
      lineText = text;
    }
  }

  void Relay(int from, int to, uint64_t now) {
    char buf[512];
    ssize_t n = read(from, buf, sizeof buf);
    if (n <= 0) return;  // EIO while the far end is closed: keep the master, poll again
    CheckLine(now);
    if (lineDiffer) {  // a real cable garbles what differing line settings send
      Log("- remote line: " + std::to_string(n) + " bytes dropped (line settings differ)");
      return;
    }
    // Like a UART without flow control, a receiver that does not keep up loses bytes: say so in the log.
    ssize_t w = write(to, buf, static_cast<size_t>(n));
    if (w < n) Log("- remote line: " + std::to_string(n - (w > 0 ? w : 0)) + " bytes lost (receiver's buffer full)");
  }

  void Loop();
  int Apply(const std::string& line, std::string& result);
  int Scenario(const std::string& which, std::string& error);
};

void Sim::State::Loop() {
  std::string pendingLines;
  while (!stop.load()) {
    int timeout = 250;
    {
      std::lock_guard<std::mutex> lk(mu);
      uint64_t now = Now();
      if (!pending.empty()) timeout = static_cast<int>(pending.front().dueMs > now ? pending.front().dueMs - now : 0);
      if (parser.Busy()) {
        uint64_t due = parser.LastByteMs() + FrameParser::IDLE_GAP_MS;
        int t = static_cast<int>(due > now ? due - now : 0);
        if (t < timeout) timeout = t;
      }
    }
    pollfd fds[5] = {{bus.master, POLLIN, 0}, {remote.master, POLLIN, 0}, {pc.master, POLLIN, 0},
                     {fifoRd, POLLIN, 0},     {wake[0], POLLIN, 0}};
    int r = poll(fds, 5, timeout);
    if (r < 0 && errno != EINTR) break;
    std::vector<std::string> commands;
    {
      std::lock_guard<std::mutex> lk(mu);
      uint64_t now = Now();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[512];
        ssize_t n = read(bus.master, buf, sizeof buf);
        if (n > 0) OnBusBytes(buf, static_cast<size_t>(n));
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) Relay(remote.master, pc.master, now);
      if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) Relay(pc.master, remote.master, now);
      if (fds[3].revents & POLLIN) {
        char buf[512];
        ssize_t n = read(fifoRd, buf, sizeof buf);
        if (n > 0) ctrlBuf.append(buf, static_cast<size_t>(n));
        size_t lf;
        while ((lf = ctrlBuf.find('\n')) != std::string::npos) {
          commands.push_back(ctrlBuf.substr(0, lf));
          ctrlBuf.erase(0, lf + 1);
        }
        if (ctrlBuf.size() > 4096) ctrlBuf.clear();
      }
      if (fds[4].revents & POLLIN) {
        char buf[64];
        ssize_t n = read(wake[0], buf, sizeof buf);
        (void)n;
      }
      now = Now();
      parser.Expire(now);
      std::string partial;
      if (parser.TakePartial(partial)) Violation("unfinished frame dropped after an idle gap: " + HexDump(partial));
      if (!parser.Busy() && now - parser.LastByteMs() >= FrameParser::IDLE_GAP_MS) FlushStray();
      while (!pending.empty() && pending.front().dueMs <= now) {
        Pending p = pending.front();
        pending.pop_front();
        Send(p.bytes, p.log + " (late)", 0);
        Changed();
      }
      if (now - lineCheckMs >= 250) CheckLine(now);
      if (xmDevice && now - xmLastMs > 3000) XmodemEnd("the line went quiet");
    }
    for (auto& c : commands) {
      if (!c.empty() && c.back() == '\r') c.pop_back();
      if (c.empty() || c[0] == '#') continue;
      std::string result;
      int ok;
      {
        std::lock_guard<std::mutex> lk(mu);
        ok = Apply(c, result);
        if (ctrlLog) {
          std::fprintf(ctrlLog, "%s %s%s\n", ok ? "ok" : "error", ok ? "" : (result + ": ").c_str(), c.c_str());
          std::fflush(ctrlLog);
        }
      }
    }
  }
}

int Sim::State::Apply(const std::string& line, std::string& result) {
  std::vector<std::string> w = Words(line, 2);
  if (w.empty()) return result = "empty command", 0;
  const std::string verb = w[0];
  auto device = [&](const std::string& name) -> Device* {
    Device* d = dev.Find(name);
    if (!d) result = "unknown device \"" + name + "\"";
    return d;
  };
  int ok = 0;
  if (verb == "key") {
    w = Words(line, 3);
    int code = w.size() == 2 ? PanelKeyCode(w[1]) : 0;
    if (!code) return result = "unknown key", 0;
    dev.PanelScreen().PressKey(code);
    Log(std::string("* key ") + PanelKeyName(code));
    ok = 1;
  } else if (verb == "edit") {
    w = Words(line, 3);
    long id = 0;
    if (w.size() < 2 || !TextToInt(w[1], id)) return result = "edit needs an id", 0;
    dev.PanelScreen().SetEdit(static_cast<int>(id), w.size() == 3 ? w[2] : "");
    Log("* edit " + w[1] + " " + Escape(w.size() == 3 ? w[2] : ""));
    ok = 1;
  } else if (verb == "cursor") {
    w = Words(line, 3);
    long n = 0;
    if (w.size() != 2 || !TextToInt(w[1], n) || n < 1 || n > 20) return result = "cursor needs a position 1..20", 0;
    dev.PanelScreen().SetCursor(static_cast<int>(n));
    Log("* " + line);
    ok = 1;
  } else if (verb == "plug" || verb == "unplug") {
    w = Words(line, 3);
    if (w.size() != 2) return result = verb + " needs a device", 0;
    Device* d = device(w[1]);
    if (!d) return 0;
    d->plugged = verb == "plug";
    Log("* " + verb + " " + d->name);
    ok = 1;
  } else if (verb == "fault") {
    w = Words(line, 9);
    if (w.size() < 3) return result = "fault needs a device and a kind", 0;
    Device* d = device(w[1]);
    if (!d) return 0;
    const std::string k = w[2];
    // Optional: a number (milliseconds for late, 0/1 for the basis inputs), then "times N" for a fault that
    // lasts for the next N requests only.
    long arg = 1, times = -1;
    size_t at = 3;
    bool hasArg = false;
    if (at < w.size() && w[at] != "times") {
      if (!TextToInt(w[at], arg)) return result = "fault argument not a number", 0;
      hasArg = true;
      ++at;
    }
    if (at < w.size()) {
      if (w[at] != "times" || at + 2 != w.size() || !TextToInt(w[at + 1], times) || times < 1)
        return result = "expected \"times N\" after the fault", 0;
    }
    w.resize(hasArg ? 4 : 3);
    ok = 0;
    for (int i = 0; i < FAULT_COUNT; ++i) {
      if (k == FAULT_NAMES[i]) {
        if (i == FAULT_LATE && w.size() < 4) return result = "late needs milliseconds", 0;
        if (i == FAULT_STRAY && (w.size() < 4 || arg < 1 || arg > 4096)) return result = "stray needs a count 1..4096", 0;
        d->fault = static_cast<FaultKind>(i);
        d->faultArg = static_cast<int>(arg);
        d->faultTimes = static_cast<int>(times);
        ok = 1;
      }
    }
    if (!ok && (k == "unplug" || k == "replug")) {
      d->plugged = k == "replug";
      ok = 1;
    }
    if (!ok && d->Fault(k, arg != 0) != NOT_MINE) ok = 1;
    if (!ok) return result = "unknown fault \"" + k + "\" for " + d->name, 0;
    Log("* " + line);
  } else if (verb == "set") {
    w = Words(line, 4);
    if (w.size() < 3) return result = "set needs a device, a field and a value", 0;
    Device* d = device(w[1]);
    if (!d) return 0;
    if (!dev.Set(*d, w[2], w.size() == 4 ? w[3] : "", result)) return 0;
    Log("* " + line);
    ok = 1;
  } else if (verb == "clock") {
    w = Words(line, 9);
    std::array<int, 6> v{};
    if (w.size() != 7 && !(w.size() == 8 && w[7] == "hold")) return result = "clock needs DD MM YY hh mm ss [hold]", 0;
    for (int i = 0; i < 6; ++i) {
      long n = 0;
      if (!TextToInt(w[i + 1], n) || n < 0 || n > 99) return result = "clock value not 0..99", 0;
      v[i] = static_cast<int>(n);
    }
    dev.PanelScreen().SetClock(v, Now(), w.size() == 7);
    Log("* " + line);
    ok = 1;
  } else {
    return result = "unknown command \"" + verb + "\"", 0;
  }
  WritePanel();
  WriteState();
  Changed();
  return ok;
}

int Sim::State::Scenario(const std::string& which, std::string& error) {
  if (which == "full" || which.empty()) {
    dev.PlugAll(1);
    return 1;
  }
  if (which == "empty") {
    dev.PlugAll(0);
    return 1;
  }
  FILE* f = std::fopen(which.c_str(), "re");
  if (!f) return error = "cannot read scenario " + which, 0;
  // A scenario starts from an empty bus unless it says "base full".
  dev.PlugAll(0);
  char buf[1024];
  int lineNo = 0;
  int ok = 1;
  while (ok && std::fgets(buf, sizeof buf, f)) {
    ++lineNo;
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    std::vector<std::string> w = Words(line, 3);
    std::string res;
    if (w[0] == "base" && w.size() >= 2) {
      dev.PlugAll(w[1] == "full");
      continue;
    }
    static constexpr const char* VERBS[] = {"key", "edit", "cursor", "plug", "unplug", "fault", "set", "clock"};
    bool isCommand = false;
    for (const char* v : VERBS) isCommand = isCommand || w[0] == v;
    if (isCommand) {
      if (!Apply(line, res)) ok = 0;
    } else {
      // "DEVICE FIELD=VALUE ..." with values optionally in double quotes.
      Device* d = dev.Find(w[0]);
      if (!d) {
        res = "unknown device \"" + w[0] + "\"";
        ok = 0;
      } else {
        d->plugged = 1;
        std::string rest = w.size() >= 2 ? line.substr(w[0].size()) : "";
        size_t i = 0;
        while (ok && i < rest.size()) {
          while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
          if (i >= rest.size()) break;
          size_t eq = rest.find('=', i);
          if (eq == std::string::npos) {
            res = "expected FIELD=VALUE";
            ok = 0;
            break;
          }
          std::string field = rest.substr(i, eq - i);
          std::string value;
          i = eq + 1;
          if (i < rest.size() && rest[i] == '"') {
            size_t q = rest.find('"', i + 1);
            if (q == std::string::npos) q = rest.size();
            value = rest.substr(i + 1, q - i - 1);
            i = q + 1;
          } else {
            size_t sp = rest.find_first_of(" \t", i);
            if (sp == std::string::npos) sp = rest.size();
            value = rest.substr(i, sp - i);
            i = sp;
          }
          if (!dev.Set(*d, field, value, res)) ok = 0;
        }
      }
    }
    if (!ok) error = which + ":" + std::to_string(lineNo) + ": " + res;
  }
  std::fclose(f);
  return ok;
}

Sim::Sim() = default;
Sim::~Sim() { Stop(); }

int Sim::Start(const std::string& root, const std::string& scenario, std::string* error) {
  Stop();
  s_ = std::make_unique<State>();
  State& s = *s_;
  std::string err;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    PtyClose(s.bus);
    PtyClose(s.remote);
    PtyClose(s.pc);
    s_.reset();
    return 0;
  };
  s.root = root;
  s.t0 = MonoMs();
  if (root.empty() || !MakeDir(root) || !MakeDir(root + "/dev") || !MakeDir(root + "/sim"))
    return fail("cannot make the folders of the unit root \"" + root + "\"");
  // Stale links and a stale ready file from an earlier run must not announce this one: the links appear last.
  for (const char* stale : {"/sim/ready", "/dev/ttyS2", "/dev/ttyS1", "/dev/pc"}) unlink((root + stale).c_str());
  if (!s.Scenario(scenario, err)) return fail(err);
  if (!PtyOpen(s.bus, B115200, err) || !PtyOpen(s.remote, B115200, err) || !PtyOpen(s.pc, B115200, err)) return fail(err);
  const std::string simDir = root + "/sim/";
  s.busLog = std::fopen((simDir + "bus.log").c_str(), "we");
  s.violLog = std::fopen((simDir + "violations.log").c_str(), "we");
  s.ctrlLog = std::fopen((simDir + "control.log").c_str(), "we");
  if (!s.busLog || !s.violLog || !s.ctrlLog) return fail("cannot write the logs in " + simDir);
  std::string fifo = simDir + "control";
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0666) != 0) return fail("cannot make the control FIFO " + fifo);
  // Our own writer keeps the FIFO from reporting end of file each time a writer goes away.
  s.fifoRd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  s.fifoWr = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (s.fifoRd < 0 || s.fifoWr < 0 || pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    return fail("cannot open the control FIFO " + fifo);
  // The panel's clock starts at the host's present time (read only).
  time_t t = time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  s.dev.PanelScreen().SetClock({tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec}, 0);
  s.WritePanel();
  s.WriteState();
  {
    std::string plugged;
    for (const auto& d : s.dev.All())
      if (d->plugged) plugged += std::string(" ") + d->name;
    s.Log("start scenario " + (scenario.empty() ? std::string("full") : scenario) + ", plugged:" +
          (plugged.empty() ? std::string(" none") : plugged));
  }
  s.CheckLine(0);
  s.running = 1;
  {
    // The serving thread takes no signals: they stay with the program's own threads (unitsim waits for
    // SIGTERM in its main thread).
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    s.thread = std::thread([&s] { s.Loop(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  // Everything else is in place when the ports appear, so a peer that waits for the links finds it all.
  if (!PtyLink(s.bus.slaveName, root + "/dev/ttyS2", err) || !PtyLink(s.remote.slaveName, root + "/dev/ttyS1", err) ||
      !PtyLink(s.pc.slaveName, root + "/dev/pc", err)) {
    Stop();
    if (error) *error = err;
    return 0;
  }
  WriteFileAtomic(simDir + "ready", std::to_string(getpid()) + "\n");
  return 1;
}

void Sim::Stop() {
  if (!s_) return;
  State& s = *s_;
  if (s.thread.joinable()) {
    s.stop = true;
    ssize_t n = write(s.wake[1], "x", 1);
    (void)n;
    s.thread.join();
  }
  unlink((s.root + "/sim/ready").c_str());
  // Links left behind would point at pty numbers the system may give to someone else.
  for (const auto& [pty, name] : {std::pair<Pty*, const char*>{&s.bus, "/dev/ttyS2"}, {&s.remote, "/dev/ttyS1"},
                                  {&s.pc, "/dev/pc"}}) {
    char target[256];
    ssize_t n = readlink((s.root + name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == pty->slaveName) unlink((s.root + name).c_str());
  }
  PtyClose(s.bus);
  PtyClose(s.remote);
  PtyClose(s.pc);
  for (int fd : {s.fifoRd, s.fifoWr, s.wake[0], s.wake[1]})
    if (fd >= 0) close(fd);
  for (FILE* f : {s.busLog, s.violLog, s.ctrlLog})
    if (f) std::fclose(f);
  s_.reset();
}

int Sim::Running() const { return s_ && s_->running; }

int Sim::Command(const std::string& line, std::string* result) {
  if (!s_) return 0;
  std::lock_guard<std::mutex> lk(s_->mu);
  std::string r;
  int ok = s_->Apply(line, r);
  if (result) *result = r;
  return ok;
}

int Sim::PressKey(const std::string& name) { return Command("key " + name); }
int Sim::Edit(int id, const std::string& value) { return Command("edit " + std::to_string(id) + " " + value); }
int Sim::Plug(const std::string& device, int plugged) { return Command((plugged ? "plug " : "unplug ") + device); }
int Sim::Fault(const std::string& device, const std::string& kind, int arg) {
  return Command("fault " + device + " " + kind + (arg >= 0 ? " " + std::to_string(arg) : std::string()));
}
int Sim::Set(const std::string& device, const std::string& field, const std::string& value) {
  return Command("set " + device + " " + field + " " + value);
}
int Sim::SetClock(int day, int month, int year, int hour, int minute, int second) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "clock %d %d %d %d %d %d", day, month, year, hour, minute, second);
  return Command(buf);
}

#define SIM_READ(expr, none)                     \
  if (!s_) return none;                          \
  std::lock_guard<std::mutex> lk(s_->mu);        \
  return expr

std::array<std::string, 8> Sim::PanelLines() const { SIM_READ(s_->dev.PanelScreen().Lines(), {}); }
std::string Sim::PanelLine(int line) const {
  if (line < 1 || line > 8) return {};
  SIM_READ(s_->dev.PanelScreen().Lines()[static_cast<size_t>(line - 1)], {});
}
std::string Sim::PanelLeds() const { SIM_READ(s_->dev.PanelScreen().Leds(), {}); }
int Sim::PanelCursor() const { SIM_READ(s_->dev.PanelScreen().Cursor(), 0); }
int Sim::PanelContrast() const { SIM_READ(s_->dev.PanelScreen().Contrast(), 0); }
int Sim::PanelBrightness() const { SIM_READ(s_->dev.PanelScreen().Brightness(), 0); }
int Sim::PanelKeysWaiting() const { SIM_READ(s_->dev.PanelScreen().KeysWaiting(), 0); }
int Sim::PanelEditWaiting() const { SIM_READ(s_->dev.PanelScreen().EditWaiting(), 0); }
std::string Sim::BusLog() const { SIM_READ(s_->busText, {}); }
std::vector<std::string> Sim::Violations() const { SIM_READ(s_->violations, {}); }
int Sim::ViolationCount() const { SIM_READ(static_cast<int>(s_->violations.size()), 0); }
uint64_t Sim::RequestCount() const { SIM_READ(s_->requests, 0); }
uint64_t Sim::ChangeCount() const { SIM_READ(s_->changes, 0); }
std::string Sim::Root() const { SIM_READ(s_->root, {}); }
std::string Sim::BusPath() const { SIM_READ(s_->root + "/dev/ttyS2", {}); }
std::string Sim::RemotePath() const { SIM_READ(s_->root + "/dev/ttyS1", {}); }
std::string Sim::PcPath() const { SIM_READ(s_->root + "/dev/pc", {}); }

std::string Sim::LastSend(const std::string& device, char letter) const {
  if (!s_) return {};
  std::lock_guard<std::mutex> lk(s_->mu);
  Device* d = s_->dev.Find(device);
  if (!d) return {};
  auto it = d->lastSend.find(letter);
  return it == d->lastSend.end() ? std::string() : it->second;
}

int Sim::WaitFor(const std::function<bool()>& pred, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (pred()) return 1;
    if (!s_ || std::chrono::steady_clock::now() >= deadline) return pred() ? 1 : 0;
    std::unique_lock<std::mutex> lk(s_->mu);
    uint64_t seen = s_->changes;
    s_->cv.wait_for(lk, std::chrono::milliseconds(20), [&] { return s_->changes != seen; });
  }
}

int Sim::WaitRequests(uint64_t since, uint64_t n, int timeoutMs) const {
  return WaitFor([&] { return RequestCount() >= since + n; }, timeoutMs);
}

}  // namespace nebsim
