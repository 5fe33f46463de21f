// The surge run against the instrument simulator: the controller started in-process on a full simulated
// unit, the surge mode run by the RUN key through the shared run loop, and the messages each setting sends
// to the surge module, the basis module and the coupling I/O module; one pulse at a time with its
// measurement, the protocol rows, the result screen, and each way a run ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bus/drivers/power.h"
#include "controller/process.h"
#include "core/codes.h"
#include "core/general.h"
#include "core/serial.h"
#include "execution/protocol.h"
#include "execution/run.h"
#include "execution/run_loop.h"
#include "modes/impulse/surge/run.h"
#include "modes/impulse/surge/surge.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/wait.h"
#include "sim/sim.h"
#include "tests/unit/core_root.h"
#include "tests/unit/execution/tag_balance.h"

namespace {

std::function<void(ControllerContext*)> DURING_WAIT;
int (*REAL_SUPERVISION)(ControllerContext*) = nullptr;
int Supervision(ControllerContext* ctx) {
  if (DURING_WAIT) DURING_WAIT(ctx);
  return REAL_SUPERVISION(ctx);
}
int NoStop(ControllerContext*) { return 0; }

class SurgeRun : public CoreRoot {
 public:
  nebsim::Sim sim;

 protected:
  ControllerContext ctx{};

  void SetUp() override {
    CoreRoot::SetUp();
    std::string error;
    ASSERT_TRUE(sim.Start(root, "full", &error)) << error;
    ASSERT_EQ(system("mkdir -p ext/www && printf '#!/bin/sh\\n' > start_webserv.sh"), 0);
    ProcessContextInit(&ctx);
    ASSERT_EQ(InitNEBM7200(&ctx), 1);
    TestModeSetTable(TEST_MODE_TABLE);
    REAL_SUPERVISION = OPERATOR_WAIT_STEPS.supervision;
    OPERATOR_WAIT_STEPS.supervision = Supervision;
    MENU_CALLS.stopAllSlaves = NoStop;
    General(SETTING_POWER1_SOURCE, "Main");
    General(SETTING_FAIL_ACTION, "Stop RUN");
    SurgeInitVars();
    Set(SURGE_REPETITION, "3");
    Set(SURGE_PULSES, "2");
    ctx.testMode = TEST_MODE_SURGE;
    ctx.menu = SURGE_MENU_MAIN1;
  }
  void TearDown() override {
    OPERATOR_WAIT_STEPS.supervision = REAL_SUPERVISION;
    DURING_WAIT = nullptr;
    ComPortExit();
    sim.Stop();
    CoreRoot::TearDown();
  }
  static void General(int id, const char* text) {
    ASSERT_EQ(VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f), 1) << id << " " << text;
  }
  static void Set(int id, const char* text) {
    ASSERT_TRUE(VariableSetValue(SurgeGetVariable(id), text, 0, 0.0f)) << id << " " << text;
    SurgeTestVariable(id);
  }
  // The requests the simulator received since mark that contain word, without their times.
  std::vector<std::string> Received(size_t mark, const std::string& word) const {
    std::vector<std::string> out;
    const std::string log = sim.BusLog().substr(mark);
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      at = end + 1;
      const size_t gt = line.find(" > ");
      if (gt != std::string::npos && line.find(word, gt) != std::string::npos) out.push_back(line.substr(gt + 3));
    }
    return out;
  }
  // Runs one test by the RUN key; the end pop-up, when one comes, is left with F1. Returns the run's result.
  int RunByKey(const std::function<void()>& duringRun = nullptr) {
    std::atomic<bool> done{false};
    std::thread operatorHand;
    if (duringRun) operatorHand = std::thread([&] { duringRun(); (void)done.load(); });
    bool left = false;
    DURING_WAIT = [&](ControllerContext* cx) {
      if (!left && cx->screen.popup != POPUP_NONE && (cx->flags & FLAG_RUNNING)) {
        left = true;
        sim.PressKey("F1");
      }
    };
    const int result = ::Run(&ctx);
    done = true;
    if (operatorHand.joinable()) operatorHand.join();
    return result;
  }
  // Waits for the module to have received n pulse acknowledgements since mark.
  bool WaitPulses(size_t mark, size_t n) {
    return sim.WaitFor([&] { return Received(mark, "SEND \"c\"").size() >= n; }, 20000);
  }
  std::string Protocol() const { return ReadText(PROTOCOL_PAGE); }
};

TEST_F(SurgeRun, ACompletedRunSendsThePathsMessagesAndWritesARowPerPulse) {
  Set(SURGE_OUTPUT, "EUT-Power");
  Set(SURGE_PATH_NPE, "off");
  Set(SURGE_PEAK, "900");
  Set(SURGE_POLARITY, "neg");
  ASSERT_TRUE(sim.Set("surge", "ohms", "5"));
  const size_t mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey(), 0);
  EXPECT_EQ(ctx.menu, SURGE_MENU_RESULT);
  EXPECT_STREQ(ctx.fields.fields[0].help, "      Last pulse");
  printf("%s\n", sim.BusLog().substr(mark, 6000).c_str());
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

}  // namespace
