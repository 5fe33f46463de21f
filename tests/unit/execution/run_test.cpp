// The test run against the instrument simulator: the controller started in-process on a full simulated
// unit, a test mode of the test's own driven through the run loop, started by the RUN key and by
// "STRT", and ended in each way a run ends, with EUT power where it must be afterwards; the emergency
// stop pressed mid-run; and the remote queries answered during a run. Every run writes its protocol
// through the mode's hooks as a real mode does: whole after every row and at the end, kept under its
// dated name and listed.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <set>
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
#include "execution/html.h"
#include "execution/protocol.h"
#include "execution/protocol_page.h"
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
#include "tests/unit/execution/tag_balance.h"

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

// The protocol as the test's mode writes it: what each flush left on disk that is not a whole page, and
// the rows written.
struct ProtocolRecord {
  std::vector<std::string> problems;
  std::vector<std::string> rows;
};
ProtocolRecord PROTOCOL;

void Flush(const std::string& what) {
  HtmlActualize(PROTOCOL_PAGE);
  const std::string problem = TagBalance(ReadText(PROTOCOL_PAGE));
  if (!problem.empty()) PROTOCOL.problems.push_back(what + ": " + problem);
}

// The mode's sections as a real mode writes them: coupling and EUT power, the result heading where the
// result goes, and the top of its result table.
int LogParameters(ControllerContext*, RunRecord*) {
  if (!RunLogIsOn()) return 0;
  CouplingList paths{};
  CouplingSetMode(&paths, nullptr, COUPLING_MODE_EUT_POWER);
  RunLogParametersCoupling(&paths);
  RunLogParametersPower();
  HtmlTxt('U', 2, "black", "left", "arial", "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlTabBegin(100, "center", "top", 1, 1);
  HtmlTabBeginLine();
  HtmlTabMakeTextColum(50, 'B', 2, "black", "left", "top", "arial", "Path");
  HtmlTabMakeTextColum(50, 'B', 2, "black", "left", "top", "arial", "Result");
  HtmlTabEndLine();
  Flush("parameters");
  return 1;
}

int Row(RunRecord* run, const std::string& text) {
  if (!RunLogIsOn()) return 0;
  const std::string path = "path " + std::to_string(run->path);
  HtmlTabBeginLine();
  HtmlTabMakeTextColum(50, 0, 2, "black", "left", "top", "arial", path.c_str());
  HtmlTabMakeTextColum(50, 0, 2, "black", "left", "top", "arial", text.c_str());
  HtmlTabEndLine();
  PROTOCOL.rows.push_back(text);
  Flush(text);
  return 1;
}
int LogResult(RunRecord* run) { return Row(run, "result block"); }
int LogFailed(RunRecord* run, const char* cause) { return Row(run, std::string("failed: ") + cause); }
int LogMark(RunRecord* run) { return Row(run, "mark"); }
int LogEnd(RunRecord* run) { return Row(run, "end of path"); }

const RunMode TEST_RUN = {
    .name = "Test Run", .runningMenu = 105, .resultMenu = 106, .firstMenu = 101, .stRule = 1,
    .init = nullptr, .logParameters = LogParameters, .moduleStop = nullptr, .moduleStatus = ModuleStatus,
    .step = Step, .nextPath = NoNextPath, .key = nullptr, .edit = nullptr, .refresh = nullptr,
    .remoteValues = nullptr, .logResult = LogResult, .logFailed = LogFailed, .logMark = LogMark,
    .logEnd = LogEnd, .end = nullptr, .selfTestStep = nullptr, .results = nullptr, .ignoredKeys = 0,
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
  // The protocol of the run just ended: last_protocol.html whole after every flush and at the end, with
  // the head, the mode's sections, the result table naming the end (in place of the mode's result
  // heading), the mode's rows and the end tags, in this order; kept under a dated name of the mode that
  // no earlier run took, and listed by date and by test.
  void ExpectProtocol(const std::string& result, const std::vector<std::string>& rows) {
    for (const std::string& problem : PROTOCOL.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(PROTOCOL.rows, rows);
    const std::string page = ReadText(PROTOCOL_PAGE);
    EXPECT_EQ(TagBalance(page), "");
    std::vector<std::string> order = {"Test Company :", "Date :", "Generator Information :", "EUT Information :",
                                      "Environment :", "Coupling : EUT-Power", "Current Limit: ", "Start time :",
                                      "Stop time :", "Test Results :", result, "Path"};
    for (const std::string& row : rows) order.push_back(">" + row + "</FONT>");
    order.push_back("</TABLE>\n</BODY>\n</HTML>\n");
    size_t at = 0;
    for (const std::string& piece : order) {
      const size_t found = page.find(piece, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page;
      at = found + piece.size();
    }
    EXPECT_EQ(at, page.size()) << "the page ends with its end tags";
    EXPECT_EQ(CountOf(page, "Test Results :"), 1) << "the result replaced the mode's heading";
    const std::string name = RunLogLastName();
    EXPECT_EQ(name.rfind("eft_20", 0), 0u) << name;
    EXPECT_TRUE(names.insert(name).second) << name << " was kept by an earlier run";
    EXPECT_EQ(ReadText(std::string(PROTOCOL_FOLDER) + name), page) << name;
    EXPECT_EQ(CountOf(ReadText(PROTOCOL_LIST_PAGE), "href=\"protocols/" + name + "\""), 2) << name;
  }
  std::set<std::string> names;  // the dated names of this test's protocols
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
    const char* result;             // the protocol's result
    std::vector<std::string> rows;  // the mode's protocol rows
  } cases[] = {
      {"completed", nullptr, 3, 0, RUN_END_COMPLETED, 101, 0, "Test Completed", {"end of path", "result block"}},
      {"aborted by RUN", [](RunAgainstSim* t) { t->sim.PressKey("RUN"); }, 0, 0, RUN_END_ABORTED, 101, 0,
       "Test Aborted", {"result block", "end of path"}},
      // A failure writes the result block when it happens and again at the end.
      {"EUT failed by F4", [](RunAgainstSim* t) { t->sim.PressKey("F4"); }, 0, 0, RUN_END_EUT_FAILED_INPUT, 106, 0,
       "Test FAILED", {"result block", "failed: operator", "end of path", "result block"}},
      {"generator malfunction", nullptr, 0, 0x05FF, 0x05FF, 106, 0, "Test Malfunction",
       {"end of path", "result block"}},
      // The shut-down key ends the run with the malfunction pop-up: the protocol says so.
      {"shut-down key", [](RunAgainstSim* t) { t->sim.PressKey("SHUTDOWN"); }, 0, 0, RUN_END_SHUTDOWN, 106, 1,
       "Test Malfunction", {"result block", "end of path"}},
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
    PROTOCOL = {};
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
    ExpectProtocol(c.result, c.rows);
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
  PROTOCOL = {};
  EXPECT_EQ(MenuActionClassic(&ctx, KEY_RUN, 0, 102, 0), 0);
  EXPECT_EQ(RunLoopEndCode(&RECORD), RUN_END_EMERGENCY);
  EXPECT_GE(script.emergencyPasses, 5) << "the emergency process ran until the release";
  EXPECT_EQ(script.powerOnInEmergency, 0);
  EXPECT_EQ(EutPower(), 0);
  EXPECT_EQ(ctx.menu, 106) << "the result screen after the release";
  EXPECT_EQ(ctx.screen.popup, POPUP_NONE);
  // The protocol is closed before the emergency process holds the panel; its result names no word.
  ExpectProtocol(">-</FONT>", {"end of path", "result block"});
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
    PROTOCOL = {};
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
    ExpectProtocol("Test Aborted", {"result block", "end of path"});
    ctx.flags &= ~FLAG_REMOTE;
  }
}

}  // namespace
