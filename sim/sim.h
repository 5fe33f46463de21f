// The instrument simulator: every device on the serial instrument bus, the front panel with its keys and
// display, and the PC end of the remote line, on pseudo-terminals below a unit root. It is written from the
// messages alone and never uses the controller's code.
//
// In-process use (tests):
//   nebsim::Sim sim;
//   ASSERT_TRUE(sim.Start(root, "full"));   // links <root>/dev/ttyS2, ttyS1 and pc; ready when it returns
//   sim.PressKey("F1");
//   sim.WaitFor([&] { return sim.PanelLine(3).find("Test") != std::string::npos; }, 5000);
//   EXPECT_EQ(sim.ViolationCount(), 0);
//   sim.Stop();                             // also done by the destructor
// As a program, unitsim offers the same through the control FIFO <root>/sim/control (one Command line each).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nebsim {

class Sim {
 public:
  Sim();
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // Creates <root>/dev and <root>/sim, the ptys and their links, the state files and the control FIFO, applies
  // the scenario ("full", "empty" or a scenario file's path) and starts serving. Returns 1 when everything is
  // ready, else 0 with the reason in error.
  int Start(const std::string& root, const std::string& scenario = "full", std::string* error = nullptr);
  void Stop();
  int Running() const;

  // One control line, the syntax of the control FIFO (sim/README.md lists the devices and fields):
  //   key NAME | edit ID VALUE | plug DEVICE | unplug DEVICE | fault DEVICE KIND [ARG] [times N] |
  //   set DEVICE FIELD VALUE | clock DD MM YY hh mm ss
  // Returns 1, or 0 with the reason in result.
  int Command(const std::string& line, std::string* result = nullptr);

  // The same as calls.
  int PressKey(const std::string& name);
  int Edit(int id, const std::string& value);
  int Plug(const std::string& device, int plugged);
  int Fault(const std::string& device, const std::string& kind, int arg = -1);  // arg -1: none given
  int Set(const std::string& device, const std::string& field, const std::string& value);
  int SetClock(int day, int month, int year, int hour, int minute, int second);

  // What the panel shows: line 1..8 (40 bytes, panel code page), the 17 LED characters, the cursor.
  std::array<std::string, 8> PanelLines() const;
  std::string PanelLine(int line) const;
  std::string PanelLeds() const;
  int PanelCursor() const;
  int PanelContrast() const;
  int PanelBrightness() const;
  int PanelKeysWaiting() const;  // keys pressed and not yet reported by a status
  int PanelEditWaiting() const;  // an edited value not yet fetched

  // The last SEND payload a device got that starts with the letter (empty when none), e.g. basis 'W'.
  std::string LastSend(const std::string& device, char letter) const;

  // Logs: the exchange log (bus.log text), the violations (one per line), counters.
  std::string BusLog() const;
  std::vector<std::string> Violations() const;
  int ViolationCount() const;
  uint64_t RequestCount() const;  // requests received (good or bad)
  uint64_t ChangeCount() const;   // grows on every change of state (exchanges, panel, control)

  // Waits until pred() holds (checked on every change and at least every 20 ms) or timeoutMs passed.
  int WaitFor(const std::function<bool()>& pred, int timeoutMs) const;
  // Waits until at least n more requests than 'since' were received.
  int WaitRequests(uint64_t since, uint64_t n, int timeoutMs) const;

  std::string Root() const;
  std::string BusPath() const;     // <root>/dev/ttyS2
  std::string RemotePath() const;  // <root>/dev/ttyS1
  std::string PcPath() const;      // <root>/dev/pc

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace nebsim
