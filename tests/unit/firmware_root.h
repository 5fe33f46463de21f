// Test fixture for firmware loading and uploads: a throw-away unit root (core_root.h) with the instrument
// simulator on its bus and remote line, the controller's ports open on them and the slave table filled
// from the simulated bus, the test running in <root>/yaffs/home as the controller does.
#pragma once

#include <string>

#include "bus/slaves.h"
#include "core/serial.h"
#include "sim/sim.h"
#include "tests/unit/bus_log.h"
#include "tests/unit/core_root.h"

class FirmwareRoot : public CoreRoot {
 protected:
  nebsim::Sim sim;

  void SetUp() override {
    CoreRoot::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(system("mkdir -p log ext/firmware ext/www"), 0);
    std::string error;
    ASSERT_TRUE(sim.Start(root, "full", &error)) << error;
    ComPortInit();
    ASSERT_GE(FD_TTY, 0);
    SlavesInternValues = SlavesIntern{};
    SlavesSetDebugId(2);
    SlavesInitBegin();
    SlavesReInitAll();
    ClearLog();
  }

  void TearDown() override {
    ComPortExit();
    FD_TTY = FD_REMOTE_TTY = -1;
    sim.Stop();
    CoreRoot::TearDown();
  }

  // The bus log's requests to one address whose word is word, each as "WORD payload" (payload escaped).
  std::vector<std::string> Requests(const std::string& address, const std::string& word) {
    std::vector<std::string> out;
    const std::string log = sim.BusLog();
    const std::string key = "> " + address + " " + word;
    size_t at = 0;
    while ((at = log.find(key, at)) != std::string::npos) {
      size_t end = log.find('\n', at);
      out.push_back(log.substr(at + 2 + address.size() + 1, end - at - 2 - address.size() - 1));
      at = end;
    }
    return out;
  }
};

// A firmware image the simulated bootloaders take: the version it makes the device report, then filler.
inline std::string FirmwareImage(const std::string& version, size_t size) {
  std::string image = "SIMVER=" + version + "\n";
  for (size_t i = image.size(); i < size; ++i) image.push_back(static_cast<char>('a' + i % 26));
  image.resize(size);
  return image;
}
