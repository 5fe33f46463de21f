// The test run against the instrument simulator: the controller started in-process on a full simulated
// unit, a test mode of the test's own driven through the run loop, started by the RUN key and by
// "STRT", and ended in each way a run ends, with EUT power where it must be afterwards; the emergency
// stop pressed mid-run; and the remote queries answered during a run.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>
#include <functional>
#include <string>
#include <thread>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "controller/process.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "core/serial.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/run.h"
#include "execution/run_loop.h"
#include "execution/sequence.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/wait.h"
#include "remote/dispatch.h"
#include "sim/sim.h"
#include "tests/unit/core_root.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the test's mode does in its running state: once, an action (a key, a fault, a remote line);
// a path that sees no ending within its deadline completes, so that a missing ending fails, never hangs.
struct Script {
  std::function<void()> action;
  int completeAfterSteps = 0;  // > 0: the path completes after this many steps in its running state
  int32_t moduleError = 0;     // the generator's status reports this end code once the action ran
  bool acted = false;
  int steps = 0;
  Clock::time_point deadline;
  int powerOnDuringRun = -1;   // EUT power seen in the running state
  int powerOnInEmergency = 0;  // EUT power seen on while the emergency pop-up was up
  int emergencyPasses = 0;
  int stops = 0;               // shut-downs asked for
  std::function<void(ControllerContext*)> duringWait;  // every pass of an operator wait
};
Script* SCRIPT = nullptr;
int (*REAL_SUPERVISION)(ControllerContext*) = nullptr;

int Step(ControllerContext*, RunRecord* run) {
  if (run->state == 0) {
    run->state = 1;
    SCRIPT->deadline = Clock::now() + std::chrono::seconds(10);
    return 0;
  }
  ++SCRIPT->steps;
  if (SCRIPT->powerOnDuringRun < 0) {
    PowerGetCurrentPower();
    SCRIPT->powerOnDuringRun = PowerActiveInput();
  }
  if (!SCRIPT->acted && SCRIPT->action) {
    SCRIPT->acted = true;
    SCRIPT->action();
  }
  if (SCRIPT->completeAfterSteps > 0 && SCRIPT->steps >= SCRIPT->completeAfterSteps) return 1;
  return Clock::now() > SCRIPT->deadline ? 1 : 0;
}
int32_t ModuleStatus(RunRecord*) { return SCRIPT->acted ? SCRIPT->moduleError : 0; }
int NoNextPath(ControllerContext*, RunRecord*) { return 0; }

const RunMode TEST_RUN = {
    .name = "Test Run", .runningMenu = 105, .resultMenu = 106, .firstMenu = 101, .stRule = 1,
    .init = nullptr, .logParameters = nullptr, .moduleStop = nullptr, .moduleStatus = ModuleStatus,
    .step = Step, .nextPath = NoNextPath, .key = nullptr, .edit = nullptr, .refresh = nullptr,
    .remoteValues = nullptr, .logResult = nullptr, .logFailed = nullptr, .logMark = nullptr,
    .logEnd = nullptr, .end = nullptr,
};
RunRecord RECORD{};
int TestRun(ControllerContext* ctx) { return RunLoop(ctx, &TEST_RUN, &RECORD); }

int Supervision(ControllerContext* ctx) {
  if (SCRIPT && SCRIPT->duringWait) SCRIPT->duringWait(ctx);
  return REAL_SUPERVISION(ctx);
}
int CountStop(ControllerContext*) {
  ++SCRIPT->stops;
  return 0;
}

class RunAgainstSim : public CoreRoot {
 public:
  nebsim::Sim sim;

 protected:
  ControllerContext ctx{};
  TestModeOperations row{};
  const TestModeOperations* rows[TEST_MODE_COUNT] = {};

  void SetUp() override {
    CoreRoot::SetUp();
    std::string error;
    ASSERT_TRUE(sim.Start(root, "full", &error)) << error;
    ASSERT_EQ(system("mkdir -p ext/www && printf '#!/bin/sh\\n' > start_webserv.sh"), 0);
    ProcessContextInit(&ctx);
    ASSERT_EQ(InitNEBM7200(&ctx), 1);
    // The test's own row in place of the first mode: its table, its run.
    row = *TEST_MODE_TABLE[0];
    row.run = TestRun;
    rows[0] = &row;
    for (int i = 1; i < TEST_MODE_COUNT; ++i) rows[i] = TEST_MODE_TABLE[i];
    TestModeSetTable(rows);
    REAL_SUPERVISION = OPERATOR_WAIT_STEPS.supervision;
    OPERATOR_WAIT_STEPS.supervision = Supervision;
    MENU_CALLS.stopAllSlaves = CountStop;
    ctx.testMode = 1;
    ctx.menu = 101;
    Set(SETTING_POWER1_SOURCE, "Main");
    Set(SETTING_POWER_AUTO, "on");
    Set(SETTING_POWER_BEFORE, "0");
    Set(SETTING_POWER_AFTER, "0");
    Set(SETTING_FAIL_ACTION, "Stop RUN");
  }
  void TearDown() override {
    OPERATOR_WAIT_STEPS.supervision = REAL_SUPERVISION;
    SCRIPT = nullptr;
    ComPortExit();
    sim.Stop();
    CoreRoot::TearDown();
  }
  static void Set(int id, const char* text) {
    Variable* v = GeneralGetVariable(id);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(VariableSetValue(v, text, 0, 0.0f), 1) << id << " " << text;
  }
  int EutPower() {
    PowerGetCurrentPower();
    return PowerActiveInput();
  }
};

TEST_F(RunAgainstSim, EachEndingOfARunStartedByTheRunKey) {
  struct Case {
    const char* name;
    std::function<void(RunAgainstSim*)> action;
    int completeAfter;
    int32_t moduleError;
    int32_t endCode;
    int menu;         // after the run
    int stops;        // shut-downs asked for
  } cases[] = {
      {"completed", nullptr, 3, 0, RUN_END_COMPLETED, 101, 0},
      {"aborted by RUN", [](RunAgainstSim* t) { t->sim.PressKey("RUN"); }, 0, 0, RUN_END_ABORTED, 101, 0},
      {"EUT failed by F4", [](RunAgainstSim* t) { t->sim.PressKey("F4"); }, 0, 0, RUN_END_EUT_FAILED_INPUT, 106, 0},
      {"generator malfunction", nullptr, 0, 0x05FF, 0x05FF, 106, 0},
      {"shut-down key", [](RunAgainstSim* t) { t->sim.PressKey("SHUTDOWN"); }, 0, 0, RUN_END_SHUTDOWN, 106, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    SCRIPT = &script;
    if (c.action) {
      script.action = [&] { c.action(this); };
    } else if (c.moduleError) {
      script.action = [] {};
    }
    script.completeAfterSteps = c.completeAfter;
    script.moduleError = c.moduleError;
    // The end pop-up waits for the operator: F1 once it is shown.
    bool pressed = false;
    script.duringWait = [&](ControllerContext* cx) {
      if (!pressed && (cx->screen.popup & 0xFF) == (c.endCode & 0xFF) && (cx->flags & FLAG_RUNNING)) {
        pressed = true;
        sim.PressKey("F1");
      }
    };
    ctx.menu = 101;
    // Run rebuilt the menu itself: the key has nothing left to redraw.
    EXPECT_EQ(MenuActionClassic(&ctx, KEY_RUN, 0, 102, 0), 0);
    EXPECT_EQ(RunLoopEndCode(&RECORD), c.endCode);
    EXPECT_EQ(script.powerOnDuringRun, 1) << "automatic power switched input 1 on for the test";
    EXPECT_EQ(EutPower(), 0) << "automatic power with no delay after the test: off";
    EXPECT_EQ(ctx.menu, c.menu);
    EXPECT_EQ(script.stops, c.stops);
    EXPECT_EQ(ctx.flags & FLAG_RUNNING, 0u);
    EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
    EXPECT_EQ(InterfaceGetLed(LED_EFT), '1');
    EXPECT_EQ(TemporaryLogOff, 0u);
  }
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

TEST_F(RunAgainstSim, EmergencyStopMidRunEndsItAndHoldsThePanelUntilReleased) {
  Script script;
  SCRIPT = &script;
  script.action = [&] { ASSERT_TRUE(sim.Command("fault basis estop 1")); };
  script.duringWait = [&](ControllerContext* cx) {
    if (cx->screen.popup != POPUP_EMERGENCY_STOP) return;
    if (EutPower() != 0) ++script.powerOnInEmergency;
    if (++script.emergencyPasses == 5) {
      ASSERT_TRUE(sim.Command("fault basis estop 0"));
    }
  };
  EXPECT_EQ(MenuActionClassic(&ctx, KEY_RUN, 0, 102, 0), 0);
  EXPECT_EQ(RunLoopEndCode(&RECORD), RUN_END_EMERGENCY);
  EXPECT_GE(script.emergencyPasses, 5) << "the emergency process ran until the release";
  EXPECT_EQ(script.powerOnInEmergency, 0);
  EXPECT_EQ(EutPower(), 0);
  EXPECT_EQ(ctx.menu, 106) << "the result screen after the release";
  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

// The remote line of the PC: "STRT" at once, "STOP" once the run is in its running state.
std::deque<std::string> PC_LINES;
std::vector<std::string> PC_ANSWERS;
int PcPoll(char* dst) {
  if (PC_LINES.empty() || (PC_LINES.front() == "STOP" && !(SCRIPT && SCRIPT->acted))) return 0;
  CopyText(dst, INTERFACE_BUFFER_SIZE, PC_LINES.front().c_str());
  PC_LINES.pop_front();
  return 1;
}
int PcAnswer(const char* answer) {
  PC_ANSWERS.push_back(answer);
  return 1;
}

TEST_F(RunAgainstSim, StartedByStrtInRemoteModeAndStoppedByStop) {
  // In remote mode the run ends on the remote menu; a sequence still gets the real result.
  INTERFACE_CALLS.remotePolling = PcPoll;
  INTERFACE_CALLS.remoteSend = PcAnswer;
  for (int sequence : {0, 1}) {
    SCOPED_TRACE(sequence);
    Script script;
    SCRIPT = &script;
    script.action = [] {};
    ctx.flags |= FLAG_REMOTE;
    ctx.menu = MENU_REMOTE;
    SequenceSetRunning(sequence);
    PC_LINES = {"STRT", "ST?", "STOP", "E?"};
    PC_ANSWERS.clear();
    int result = -1;
    if (sequence) {
      // A sequence step calls Run itself and reads its result.
      PC_LINES.pop_front();
      result = ::Run(&ctx);
    } else {
      ASSERT_EQ(InterfaceGetMessage(&ctx, SOURCE_REMOTE), MESSAGE_REMOTE);
      EXPECT_EQ(RemoteCommand(&ctx, InterfaceGetRemote(), 7), REMOTE_OK);
    }
    SequenceSetRunning(0);
    EXPECT_EQ(RunLoopEndCode(&RECORD), RUN_END_ABORTED);
    if (sequence) {
      EXPECT_EQ(result, RUN_ABORTED);
    }
    EXPECT_EQ(ctx.menu, MENU_REMOTE);
    EXPECT_EQ(script.powerOnDuringRun, 1);
    EXPECT_EQ(EutPower(), 0);
    // "ST?" in the first two states answers "B"; "STOP" has no answer, nothing is sent for it.
    EXPECT_EQ(PC_ANSWERS, std::vector<std::string>{"B"});
    ctx.flags &= ~FLAG_REMOTE;
  }
}

}  // namespace
