// The devices on the simulated instrument bus: one of each registered family (sim/devices/, one file a family),
// which are plugged in, and the module protocol every module with firmware answers alike (INIT, LOADF, STOP,
// the CALIB and SERV blocks, the bootloader switches) before a request reaches its family.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/devices/device.h"
#include "sim/panel.h"

namespace nebsim {

class Devices {
 public:
  Devices();  // every family of the unit
  // Only the families given (a test's own registry); the panel's screen then needs PANEL_KIND among them.
  explicit Devices(std::span<const DeviceKind* const> kinds);
  // Device by family or by control name / number text; nullptr when unknown.
  Device* Find(int family);
  Device* Find(std::string_view nameOrNumber);
  Device* ByAddress(uint8_t address);
  // Every device, by family number.
  const std::vector<std::unique_ptr<Device>>& All() const { return devices_; }
  // In the order the families are registered (the order of their lines in sim/state.txt).
  const std::vector<Device*>& Registered() const { return registered_; }

  // Answers one request to a plugged device; every shape fault is appended to violations.
  Reply Handle(Device& d, const Request& req, uint64_t nowMs, std::vector<std::string>& violations);

  // Sets one field ("version", "serial", "info", "stat", "recei", "calib", "serv", ..., or a family's own).
  // Returns 1, or 0 with the reason.
  int Set(Device& d, std::string_view field, std::string_view value, std::string& why);

  void PlugAll(int plugged);

  // Takes bytes that are not frames from the front of text, for the family whose commands they are (see
  // Device::TakeText); -1 with the reason when no family's command can start so.
  int TakeText(std::string& text, std::string& answer, std::string& log, std::string& why);

  // The device that answers mode-1 frames; nullptr when none is registered.
  Device* SourceFrames();

  // What plugged devices feed into the basis module's power inputs now.
  std::vector<InputFeed> Feeds() const;

  // The operator's side of the front panel: keys, edits, cursor, clock and what it shows (sim/devices/panel.cpp).
  Panel& PanelScreen();

 private:
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<Device*> registered_;
};

}  // namespace nebsim
