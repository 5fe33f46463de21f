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
#include "tests/unit/modes/mode_screens.h"
#include "texts/texts.h"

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
  // Runs one test as the RUN key does, while duringRun acts as the operator's hand; the end pop-up, when one
// comes, is left with F1. Returns the run's result.
  int RunByKey(const std::function<void()>& duringRun = nullptr) {
    std::atomic<bool> done{false};
    std::thread operatorHand;
    if (duringRun) operatorHand = std::thread([&] { duringRun(); (void)done.load(); });
    bool left = false;
    DURING_WAIT = [&](ControllerContext* cx) {
      // The emergency stop is released once its pop-up holds the panel.
      if (cx->screen.popup == POPUP_EMERGENCY_STOP) {
        sim.Command("fault basis estop 0");
        return;
      }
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
    return sim.WaitFor([&] { return Received(mark, "> 80 SEND c").size() >= n; }, 20000);
  }
  std::string Protocol() const { return ReadText(PROTOCOL_PAGE); }
  int EutPower() {
    PowerGetCurrentPower();
    return PowerActiveInput();
  }
  // The protocol's rows after the column titles: the text of every cell, a path title as one cell.
  std::vector<std::string> ProtocolCells() const {
    const std::string page = Protocol();
    std::vector<std::string> cells;
    size_t at = page.find(">Comments<");
    while (at != std::string::npos) {
      const size_t open = page.find("<TD", at);
      if (open == std::string::npos) break;
      const size_t close = page.find("</TD>", open);
      std::string cell = page.substr(page.find('>', open) + 1, close - page.find('>', open) - 1);
      std::string text;
      bool inTag = false;
      for (char ch : cell) {
        if (ch == '<') inTag = true;
        else if (ch == '>') inTag = false;
        else if (!inTag) text += ch;
      }
      const size_t b = text.find_first_not_of(" \t\n");
      const size_t e = text.find_last_not_of(" \t\n");
      cells.push_back(b == std::string::npos ? "" : text.substr(b, e - b + 1));
      at = close;
    }
    return cells;
  }
  // The surge module's messages since mark, in order (status and measurement requests left out).
  std::vector<std::string> SurgeSends(size_t mark) const { return Received(mark, "> 80 SEND"); }
};

using Cells = std::vector<std::string>;
std::string V(int peak, int polarity, int coupling, int repetition, int pulses, int trigger) {
  std::string v = "80 SEND V";
  for (int n : {peak, polarity, coupling, repetition, pulses, trigger, 1, 0, 0, 0, 0, 0, 0})
    v += "[0A]" + std::to_string(n);
  return v;
}

TEST_F(SurgeRun, ACompletedRunSendsEachPathsMessagesAndWritesARowPerPulse) {
  Set(SURGE_OUTPUT, "EUT-Power");
  Set(SURGE_PATH_NPE, "off");
  Set(SURGE_PEAK, "900");
  Set(SURGE_POLARITY, "neg");
  ASSERT_TRUE(sim.Set("surge", "ohms", "5"));
  const size_t mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey(), 0);
  // Stop, then per path: stop, parameters, start and one acknowledgement per pulse; stop at the end. The
  // doubled peak goes to the path to PE.
  EXPECT_EQ(SurgeSends(mark), (std::vector<std::string>{
                                  "80 SEND 0", "80 SEND 0", V(900, 2, 2, 3, 2, 1), "80 SEND 1[0A]0", "80 SEND c",
                                  "80 SEND c", "80 SEND 0", V(1800, 2, 3, 3, 2, 1), "80 SEND 1[0A]0", "80 SEND c",
                                  "80 SEND c", "80 SEND 0"}));
  EXPECT_EQ(Received(mark, "> 80 RECEI").size(), 4u);
  EXPECT_EQ(Received(mark, "> A0 SEND 1").size(), 0u) << "no synchronisation without one";
  EXPECT_EQ(Received(mark, "> A0 SEND 0").size(), 1u);
  EXPECT_EQ(ProtocolCells(), (Cells{"1. Coupling Surge to: L-N", "1", "-900V", "0", "-900V", "-180A", "",
                            "2", "-900V", "0", "-900V", "-180A", "",
                            "2. Coupling Surge to: L-PE", "1", "-1800V", "0", "-1800V", "-360A", "",
                            "2", "-1800V", "0", "-1800V", "-360A", ""}));
  const std::string page = Protocol();
  EXPECT_EQ(TagBalance(page), "");
  size_t at = 0;
  for (const char* piece : {"Test setup :", "V-peak : 900V", "Polarity : neg", "Trigger : auto", "Syncro : off",
                            "Surge (CWG)", "Repetition : 3s", "Number of Pulses : 2", "logos/surge.jpg",
                            "Test Results :", "Test Completed", ">Nbr.<", ">Nominal<", ">Synchro<", ">V-Peak<",
                            ">I-Peak<", ">Comments<"}) {
    const size_t found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece;
    at = found;
  }
  // The result screen after the end pop-up: the last pulse of the last path.
  EXPECT_EQ(ctx.menu, SURGE_MENU_RESULT);
  const struct { int field; const char* text; } result[] = {
      {0, "      Last pulse"}, {1, "-1800V"}, {2, "    2"}, {3, " 2"}, {4, "-1800V"}, {5, " -360A"}, {6, "  0\xA5"}};
  for (const auto& r : result) EXPECT_STREQ(ctx.fields.fields[r.field].help, r.text) << r.field;
  // The words of the last pulse, for VPK and IPK.
  int32_t peak = 0, current = 0;
  EXPECT_EQ(SurgeLastPulsePeaks(&peak, &current), 1);
  EXPECT_EQ(peak, -1800);
  EXPECT_EQ(current, -360);
  EXPECT_EQ(InterfaceGetLed(LED_TRIG), '0');
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

TEST_F(SurgeRun, EachEnding) {
  struct Case {
    const char* name;
    std::function<void(SurgeRun*)> setup;
    std::function<void(SurgeRun*)> afterFirstPulse;
    std::function<void(SurgeRun*)> undo;
    const char* heading;
    const char* result;      // the protocol's result
    const char* lastComment; // of the last value row
    const char* pulse;       // the pulse the run ended at
    int powerAfter;
  } cases[] = {
      {"aborted by RUN", nullptr, [](SurgeRun* t) { t->sim.PressKey("RUN"); }, nullptr, "  Values when ABORTED",
       "Test Aborted", "Test aborted", "    2", 1},
      {"EUT failed by a measured limit", [](SurgeRun*) { General(SETTING_VPEAK_MAX, "500"); }, nullptr,
       [](SurgeRun*) { General(SETTING_VPEAK_MAX, "9000"); }, "  Values when FAILED", "Test FAILED",
       "EUT failed !!", "    1", 1},
      {"EUT failed by the EUT-fail input", nullptr,
       [](SurgeRun* t) { t->sim.Command("fault basis eutfail 1"); },
       [](SurgeRun* t) { t->sim.Command("fault basis eutfail 0"); }, "  Values when FAILED", "Test FAILED",
       "EUT failed !!", "    2", 1},
      {"generator malfunction", nullptr, [](SurgeRun* t) { t->sim.Set("surge", "error", "3"); },
       [](SurgeRun* t) { t->sim.Set("surge", "error", "0"); }, "Values when MALFUNCTION", "Test Malfunction",
       "Generator Malfunction", "    2", 1},
      {"emergency stop", nullptr, [](SurgeRun* t) { t->sim.Command("fault basis estop 1"); }, nullptr,
       " Values when EMERGENCY", ">-</FONT>", "Emergency stop activ", "    2", 0},
  };
  General(SETTING_VPEAK_MAX, "9000");
  Set(SURGE_PULSES, "3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup) c.setup(this);
    // EUT power on input 1 for the run (a switch the basis module was slow to report is tried again).
    ASSERT_TRUE(sim.WaitFor([&] { return EutPower() == 1 || (PowerSet(nullptr, POWER_INPUT1) == 1 && EutPower() == 1); },
                            10000));
    const size_t mark = sim.BusLog().size();
    EXPECT_EQ(RunByKey([&] {
                if (c.afterFirstPulse && WaitPulses(mark, 1)) c.afterFirstPulse(this);
              }), 0);
    EXPECT_EQ(ctx.menu, SURGE_MENU_RESULT);
    EXPECT_STREQ(ctx.fields.fields[0].help, c.heading);
    EXPECT_STREQ(ctx.fields.fields[2].help, c.pulse) << "the pulse the run ended at";
    const Cells cells = ProtocolCells();
    ASSERT_GE(cells.size(), 7u);
    EXPECT_EQ(cells.back(), c.lastComment);
    EXPECT_NE(Protocol().find(c.result), std::string::npos) << c.result;
    EXPECT_EQ(TagBalance(Protocol()), "");
    EXPECT_EQ(EutPower(), c.powerAfter);
    for (int led : {LED_TRIG, LED_N, LED_PE, LED_L, LED_HV}) EXPECT_EQ(InterfaceGetLed(led), '0') << led;
    EXPECT_EQ(InterfaceGetLed(LED_SURGE), '1');
    const std::vector<std::string> sends = SurgeSends(mark);
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends.back(), "80 SEND 0") << "the module stopped at the end";
    if (c.undo) c.undo(this);
    PowerSet(nullptr, POWER_OFF);
  }
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

TEST_F(SurgeRun, ManualTriggerAndALiveChangeOfThePeak) {
  Set(SURGE_TRIGGER, "man");
  Set(SURGE_PULSES, "3");
  Set(SURGE_PEAK, "800");
  const size_t mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey([&] {
              for (size_t pulse = 1; pulse <= 3; ++pulse) {
                // The prompt comes once the module says it is ready; TRIG fires the pulse.
                if (!sim.WaitFor([&] { return sim.PanelLeds()[LED_TRIG] == '1'; }, 20000)) return;
                sim.PressKey("TRIG");
                if (!WaitPulses(mark, pulse)) return;
                if (pulse == 1) sim.Edit(SURGE_PEAK, "1000");
              }
            }), 0);
  const std::vector<std::string> sends = SurgeSends(mark);
  // The change went to the module at once; the rows take it after the next pulse.
  EXPECT_EQ(sends, (std::vector<std::string>{"80 SEND 0", "80 SEND 0", V(800, 1, 1, 5, 3, 2), "80 SEND 1[0A]0",
                                             "80 SEND T", "80 SEND c", V(1000, 1, 1, 5, 3, 2), "80 SEND T",
                                             "80 SEND c", "80 SEND T", "80 SEND c", "80 SEND 0"}))
      << sim.BusLog().substr(mark);
  EXPECT_EQ(ProtocolCells(), (Cells{"1. Coupling Surge to: Impulse-Out", "1", "+800V", "0", "+800V", "+400A", "",
                                    "2", "+800V", "0", "+1000V", "+500A", "",
                                    "2 for next pulse (3)", "Modify Peak +800V to +1000V", "", "", "", "",
                                    "3", "+1000V", "0", "+1000V", "+500A", ""}));
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

// The running screen after the first pulse and the result screen after the run, as the simulated panel
// shows them, in English and German: lines 2 to 8 (line 1 holds the clock), the progress bar's columns of
// line 6 left out (they follow the time).
TEST_F(SurgeRun, RunningAndResultScreensGolden) {
  Set(SURGE_PEAK, "900");
  Set(SURGE_POLARITY, "neg");
  Set(SURGE_SYNC, "Power");
  Set(SURGE_SYNC_ANGLE, "90");
  const auto shown = [&](bool running) {
    std::string text;
    const std::array<std::string, 8> lines = sim.PanelLines();
    for (int line = 2; line <= 8; ++line) {
      std::string l = (lines[line - 1] + std::string(40, ' ')).substr(0, 40);
      if (running && line == 6) l.replace(0, 20, std::string(20, '.'));
      text += "|" + PanelBytes(l) + "|\n";
    }
    return text;
  };
  std::string got = "# Surge running screen after pulse 1 and result screen, lines 2 to 8 of the simulated panel\n";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
    InitLanguage(language);
    const size_t mark = sim.BusLog().size();
    std::string running;
    EXPECT_EQ(RunByKey([&] {
                if (!WaitPulses(mark, 1)) return;
                sim.WaitFor([&] {
                  return sim.PanelLine(3).find("-900V") != std::string::npos &&
                         sim.PanelLine(4).find("-450A") != std::string::npos &&
                         sim.PanelLine(6).find("Nbr.    2") != std::string::npos;
                }, 5000);
                running = shown(true);
              }), 0);
    got += "running, language " + std::to_string(language) + "\n" + running;
    ASSERT_TRUE(sim.WaitFor([&] { return sim.PanelLine(3).find("Last pulse") != std::string::npos; }, 5000));
    got += "result, language " + std::to_string(language) + "\n" + shown(false);
  }
  ModeGoldenCompare(got, NEB_SOURCE_DIR "/tests/unit/modes/surge_run_golden.txt", {}, 20);
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

// A three-phase path: the coupling I/O module gets the path's pair of conductors before the module its
// parameters (coupling 1), and no path at the end. Then a coupling key on an EUT-Power path: the path changes
// at once, the protocol says so, and the path starts again from its first pulse (with the peak doubled on
// the path to PE, as "2*V-peak" is on).
TEST_F(SurgeRun, ThreePhasePathAndACouplingKey) {
  Set(SURGE_OUTPUT, "CDN-3phase");
  for (int id = 314; id <= 323; ++id) Set(id, id == 318 ? "on" : "off");
  Set(SURGE_PULSES, "1");
  size_t mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey(), 0);
  EXPECT_EQ(Received(mark, "> ecm"), (std::vector<std::string>{"ecm aaa#020000", "ecm aaa#030000",
                                                                "ecm aaa#020042", "ecm aaa#020000", "ecm aaa#030000"}));
  EXPECT_EQ(SurgeSends(mark), (std::vector<std::string>{"80 SEND 0", "80 SEND 0", V(1000, 1, 1, 3, 1, 1),
                                                        "80 SEND 1[0A]0", "80 SEND c", "80 SEND 0"}));
  EXPECT_EQ(ProtocolCells(), (Cells{"1. Coupling Surge to: L2-N", "1", "+1000V", "0", "+1000V", "+500A", ""}));

  Set(SURGE_OUTPUT, "EUT-Power");
  Set(SURGE_PATH_LPE, "off");
  Set(SURGE_PATH_NPE, "off");
  Set(SURGE_PULSES, "2");
  mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey([&] {
              if (WaitPulses(mark, 1)) sim.PressKey("PE");
            }), 0);
  EXPECT_EQ(SurgeSends(mark), (std::vector<std::string>{"80 SEND 0", "80 SEND 0", V(1000, 1, 2, 3, 2, 1),
                                                        "80 SEND 1[0A]0", "80 SEND c", "80 SEND 0",
                                                        V(2000, 1, 3, 3, 2, 1), "80 SEND 1[0A]0", "80 SEND c",
                                                        "80 SEND c", "80 SEND 0"}));
  EXPECT_EQ(ProtocolCells(), (Cells{"1. Coupling Surge to: L-N", "1", "+1000V", "0", "+1000V", "+500A", "",
                                    "2", "Modify coupling.", "", "", "", "",
                                    "1. Coupling Surge to: L-PE", "1", "+2000V", "0", "+2000V", "+1000A", "",
                                    "2", "+2000V", "0", "+2000V", "+1000A", ""}));
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

// With "Action if FAILED" at "Protocol" a pulse beyond an EUT limit does not stop the run: each such pulse's
// row says so, and the run ends as failed after its last pulse.
TEST_F(SurgeRun, AFailedPulseWithActionProtocolLetsTheRunGoOn) {
  General(SETTING_FAIL_ACTION, "Protocol");
  General(SETTING_VPEAK_MAX, "900");
  Set(SURGE_PULSES, "3");
  const size_t mark = sim.BusLog().size();
  EXPECT_EQ(RunByKey([&] {
              if (WaitPulses(mark, 1)) sim.Set("surge", "percent", "80");  // pulses 2 and 3 within the limit
            }), 0);
  EXPECT_EQ(ProtocolCells(), (Cells{"1. Coupling Surge to: Impulse-Out", "1", "+1000V", "0", "+1000V", "+500A",
                                    "EUT failed !!", "2", "+1000V", "0", "+800V", "+400A", "",
                                    "3", "+1000V", "0", "+800V", "+400A", ""}));
  EXPECT_NE(Protocol().find("Test FAILED"), std::string::npos);
  EXPECT_EQ(ctx.menu, SURGE_MENU_RESULT);
  EXPECT_STREQ(ctx.fields.fields[0].help, "  Values when FAILED");
  EXPECT_STREQ(ctx.fields.fields[2].help, "    1") << "the pulse that failed";
  EXPECT_EQ(Received(mark, "> 80 SEND c").size(), 3u);
  EXPECT_EQ(sim.ViolationCount(), 0) << sim.BusLog();
}

}  // namespace
