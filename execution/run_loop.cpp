// The run loop shared by every test mode's run: the loop, its supervision and end codes, the keys and
// remote queries during a run, the protocol calls around it and the common part of the end screens.
// The mode's tables and hooks (RunMode) fill in its messages, states and values.
#include "execution/run_loop.h"

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/stop.h"
#include "core/variable.h"
#include "execution/protocol.h"
#include "execution/run.h"
#include "execution/sequence.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/popup.h"
#include "panel/power.h"
#include "panel/wait.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t FULL_CYCLE_TICKS = 20;
constexpr int END_WAIT_MS = 200;
constexpr uint32_t IO_EUT_FAIL = 0x1u;
constexpr uint32_t IO_EMERGENCY_STOP = 0x2u;
constexpr uint32_t STATE_VARIAC_ERROR = 0x30u;
constexpr int FAIL_ACTION_NEXT_SETUP = 2;
constexpr int FAIL_ACTION_STOP_RUN = 3;
constexpr int SETTING_ON = 1;
constexpr char LED_ONE_PULSE = '4';

int SettingAt(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v ? VariableGetPositionInList(v, nullptr) : 0;
}

template <class... A>
int Call(int (*hook)(A...), A... args) {
  return hook ? hook(args...) : 1;
}

// The result block: written at an EUT failure (every time), an abort, a shut-down, or at the end when
// no earlier ending wrote it.
void WriteResult(const RunMode* mode, RunRecord* run) {
  Call(mode->logResult, run);
  run->resultWritten = 1;
}

void WriteResultOnce(const RunMode* mode, RunRecord* run) {
  if (!run->resultWritten) WriteResult(mode, run);
}

// An ending that makes the current path the last one.
void EndRun(RunRecord* run, int32_t endCode) {
  run->endCode = endCode;
  run->running = 0;
}

// The cause of a power-supervision finding as the operator reads it: the pop-up's first text line.
void FindingText(int popup, char* text, size_t size) {
  Lcdscreen scratch{};
  scratch.popup = popup;
  scratch.part = SCREEN_POPUP;
  LcdscreenGetValidation(&scratch);
  text[0] = '\0';
  for (const char* line : scratch.lines) {
    size_t begin = strspn(line, " \xEA|");
    if (line[begin] == '\0') continue;
    Format(text, size, "%s", line + begin);
    size_t end = strlen(text);
    while (end > 0 && text[end - 1] == ' ') text[--end] = '\0';
    if (text[0] != '\0') return;
  }
}

// An EUT failure: failure and end code, result block and failed row; the run ends when the action
// setting says so (or always, for a failure that switched EUT power off), else the beeper pulses.
void EutFailed(ControllerContext*, const RunMode* mode, RunRecord* run, int32_t code, const char* cause,
               int ends) {
  run->failure = code;
  run->endCode = code;
  WriteResult(mode, run);
  Call(mode->logFailed, run, cause);
  const int action = SettingAt(SETTING_FAIL_ACTION);
  if (ends || (!run->failContinues && (action == FAIL_ACTION_NEXT_SETUP || action == FAIL_ACTION_STOP_RUN))) {
    run->running = 0;
    return;
  }
  run->endCode = RUN_END_COMPLETED;  // the failure code keeps the failure for the end
  if (SettingAt(SETTING_BEEP_FAIL) == SETTING_ON) {
    InterfaceSetLed(LED_BEEPER, LED_ONE_PULSE);
    InterfaceSendLeds(OUTPUT_BOTH);
  }
}

void Key(ControllerContext* ctx, const RunMode* mode, RunRecord* run, int key) {
  if (key == 0) return;
  if (key < 32 && (mode->ignoredKeys & (1u << key))) return;
  if (key != KEY_TRIG) run->trig = 0;
  switch (key) {
    case KEY_F4:
      if (run->state > 0) EutFailed(ctx, mode, run, RUN_END_EUT_FAILED_INPUT, "operator", 0);
      break;
    case KEY_F5:
      if (run->state > 0) Call(mode->logMark, run);
      break;
    case KEY_F6:
      run->hold = !run->hold;
      break;
    case KEY_RUN:
      EndRun(run, RUN_END_ABORTED);
      WriteResultOnce(mode, run);
      break;
    case KEY_TRIG:
      run->trig = 1;
      break;
    case KEY_PWR1:
    case KEY_PWR2:
      if (mode->powerKeysRefused) {
        ctx->screen.topMessage = TOP_NOT_IN_MODE;
      } else if (mode->powerKeysAbort) {
        EndRun(run, RUN_END_ABORTED);
        WriteResultOnce(mode, run);
      } else if (PowerSet(nullptr, key == KEY_PWR1 ? POWER_TOGGLE1 : POWER_TOGGLE2) != 1)
        ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
      break;
    case KEY_SHUTDOWN:
      run->shutdown = 1;
      EndRun(run, RUN_END_SHUTDOWN);
      WriteResultOnce(mode, run);
      break;
    default:
      break;
  }
  if (mode->key) mode->key(ctx, run, key);
}

// A remote command during the run: answered from the run's values; "STOP" and "IT" come back as keys.
int Remote(ControllerContext* ctx, const RunMode* mode, const RunRecord* run) {
  RunRemoteValues v{};
  if (mode->remoteValues) mode->remoteValues(run, &v);
  const int key = RunRemoteProcess(v.ln, v.lv, v.ls, v.vpk, v.ipk, run->state, ctx->screen.popup, run->coupling,
                                   mode->stRule);
  InterfaceGetandSendRemoteMessageForRun(ctx);
  return key;
}

// The supervision of the full cycle: EUT power, the basis module, the dip module, the generator.
void Supervise(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  const int wasOn = PowerActiveInput() != 0;
  POWER_RUN_FINDING = 0;
  PowerPolling(ctx);
  if (run->running && wasOn && PowerActiveInput() == 0 && POWER_RUN_FINDING != 0) {
    char cause[41];
    FindingText(POWER_RUN_FINDING, cause, sizeof cause);
    LogF(2, "%s: EUT power off by the supervision: %s", mode->name, cause);
    ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
    EutFailed(ctx, mode, run, RUN_END_EUT_FAILED_POWER, cause, 1);
  }

  BasisModuleLastState.ioWord = 0;
  BasisModuleAskStatus(nullptr);
  const BasisStatus& basis = BasisModuleLastState;
  if (basis.ioWord & IO_EMERGENCY_STOP) {
    Call(mode->moduleStop, run);
    RunPowerOff();
    LogF(2, "%s: emergency", mode->name);
    EndRun(run, RUN_END_EMERGENCY);
    return;
  }
  if (basis.stateWord & STATE_VARIAC_ERROR) {
    RunPowerOff();
    LogF(2, "%s: Variac regulation error", mode->name);
    EndRun(run, RUN_END_VARIAC);
    return;
  }
  // The external EUT-fail input counts once per activation, not in every cycle it stays active.
  const int failInput = (basis.ioWord & IO_EUT_FAIL) ? 1 : 0;
  if (failInput && !run->eutFailInput && run->state > 0 && run->running)
    EutFailed(ctx, mode, run, RUN_END_EUT_FAILED_INPUT, "external event", 0);
  run->eutFailInput = failInput;

  if (!mode->ownDipStatus && SlaveGetId(SLAVE_DIP) != 0 && DipModuleECO_HwMod(1)) {
    char dip[DIP_STATUS_CHARS] = {'0', '0', '0'};
    DipModuleAskStatus(dip);
    if (dip[1] == '8' || dip[1] == '9') {
      RunPowerOff();
      LogF(2, "%s: %s", mode->name, dip[1] == '8' ? "DIP No Temp Sensor error" : "DIP Over Temperature error");
      EndRun(run, dip[1] == '8' ? RUN_END_DIP_NO_SENSOR : RUN_END_DIP_OVER_TEMPERATURE);
      return;
    }
  }
  if (mode->moduleStatus) {
    const int32_t code = mode->moduleStatus(run);
    if (code != 0) EndRun(run, code);
  }
}

void FullCycle(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  Call(mode->refresh, ctx, run, run->screenSent ? 0 : 1);
  run->screenSent = 1;
  const int kind = InterfaceGetMessage(ctx, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE);
  int key = INTERFACE_STR.key;
  INTERFACE_STR.key = 0;
  if (kind == MESSAGE_REMOTE) key = Remote(ctx, mode, run);
  else if (kind == MESSAGE_EDIT) Call(mode->edit, ctx, run);
  Key(ctx, mode, run, key);
  Supervise(ctx, mode, run);
}

void RemotePoll(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  if (InterfaceGetMessage(ctx, SOURCE_REMOTE) != MESSAGE_REMOTE) return;
  INTERFACE_STR.key = 0;
  Key(ctx, mode, run, Remote(ctx, mode, run));
}

void End(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  if (mode->moduleStop && !mode->moduleStop(run)) {
    PlatformSleepMs(100);
    mode->moduleStop(run);
  }
  PlatformSleepMs(100);
  if (mode->selfTestStep) mode->selfTestStep(run);
  Call(mode->logEnd, run);
  BasisModuleStopProcess();
  Call(mode->refresh, ctx, run, 0);
  Call(mode->end, run);
  // Written again when the run ends on an EUT failure; a failure the run went on after keeps its values.
  if (!run->resultWritten || (run->endCode & 0xFF) == RUN_END_EUT_FAILED) WriteResult(mode, run);
  InterfaceSetLed(LED_TRIG, '0');
  RunLedsChangeCoupling(0);
  run->endCode = RunLoopEndCode(run);
  RunLogResult(ctx, run->endCode);
  if (run->endCode == RUN_END_EMERGENCY) RunEmergencyProcess(ctx);
  run->running = 0;
}

void ShowResultScreen(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  ctx->menu = mode->resultMenu;
  ctx->screen.popup = POPUP_NONE;
  GetMenuLcd(ctx);
  Call(mode->results, ctx, run);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

// Stand-alone end of a run that neither was aborted nor stopped by the emergency stop: the end's pop-up
// until F1 or RUN, with EUT power, the top line and the power keys alive.
int EndPopup(ControllerContext* ctx, const RunMode* mode, RunRecord* run, int32_t endCode) {
  ctx->screen.popup = endCode;
  GetScreen(ctx, SCREEN_POPUP);
  if (endCode == RUN_END_COMPLETED) {
    InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  } else {
    ctx->fields.count = 0;
    InterfaceSendMenu(ctx, OUTPUT_BOTH);
  }
  if (mode->popupWithoutWait) return 0;
  PowerAutoStopBegin();
  static constexpr int KEYS[] = {KEY_PWR1, KEY_PWR2, KEY_SHUTDOWN, KEY_F1, KEY_RUN};
  for (;;) {
    const int key = OperatorWaitTimed(ctx, WAIT_KEEPS_EMERGENCY_STOP | WAIT_KEEPS_SUPERVISION,
                                      SOURCE_PANEL | SOURCE_WEB, KEYS, 5, END_WAIT_MS);
    if (key == 0) {
      if (StopRequested()) return 0;
      if (BasisModuleLastState.ioWord & IO_EMERGENCY_STOP) {
        RunEmergencyProcess(ctx);
        ShowResultScreen(ctx, mode, run);
        return 0;
      }
      continue;  // the supervision switched EUT power off: the pop-up stays
    }
    if (key == WAIT_TIMED_OUT) {
      PowerPolling(ctx);
      GetScreen(ctx, SCREEN_TOP);
      InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
    } else if (key == KEY_PWR1 || key == KEY_PWR2) {
      if (PowerSet(nullptr, key == KEY_PWR1 ? POWER_TOGGLE1 : POWER_TOGGLE2) != 1)
        ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
    } else if (key == KEY_SHUTDOWN) {
      MENU_CALLS.stopAllSlaves(ctx);
    } else {
      ctx->screen.popup = POPUP_NONE;
      if (endCode == RUN_END_COMPLETED) {
        ctx->menu = mode->firstMenu;
        return 1;
      }
      ShowResultScreen(ctx, mode, run);
      return 0;
    }
  }
}

}  // namespace

int32_t RunLoopEndCode(const RunRecord* run) {
  return run->failure != RUN_END_COMPLETED ? run->failure : run->endCode;
}

int RunLoopResult(int32_t endCode) {
  if (endCode == RUN_END_COMPLETED) return RUN_PASS;
  if ((endCode & 0xFF) == RUN_END_EUT_FAILED) return RUN_FAIL;
  if (endCode == RUN_END_ABORTED) return RUN_ABORTED;
  if (endCode == RUN_END_EMERGENCY) return RUN_EMERGENCY;
  if ((endCode & 0xFF) == RUN_END_MALFUNCTION) return RUN_MALFUNCTION;
  return RUN_FAIL;
}

int RunLoop(ControllerContext* ctx, const RunMode* mode, RunRecord* run) {
  *run = RunRecord{};
  run->endCode = RUN_END_COMPLETED;
  run->failure = RUN_END_COMPLETED;
  run->path = 1;
  run->running = 1;
  ctx->menu = mode->runningMenu;
  const int inSequence = SequenceIsRunning();
  if (!Call(mode->init, ctx, run)) {
    // Refused before any protocol or module message; a sequence counts it as a failed step.
    return inSequence ? RUN_FAIL : 1;
  }
  RunLogHead(ctx);
  Call(mode->logParameters, ctx, run);
  if (mode->start) {
    mode->start(run);
  } else {
    PlatformSleepMs(100);
    Call(mode->moduleStop, run);
    PlatformSleepMs(200);
    if (mode->moduleStatus) mode->moduleStatus(run);
    PlatformSleepMs(100);
  }

  bool first = true;
  while (run->running) {
    const uint32_t waited = BUS_WAITED_EXCHANGES;
    const uint32_t now = PlatformTicks();
    if (first || static_cast<int32_t>(now - run->lastFullCycle) >= static_cast<int32_t>(FULL_CYCLE_TICKS)) {
      first = false;
      run->lastFullCycle = now;
      FullCycle(ctx, mode, run);
      // A full cycle that took longer than its period leaves no pass between cycles: the remote line is
      // polled once more now, so that a query waits for one cycle at most.
      if (static_cast<int32_t>(PlatformTicks() - now) >= static_cast<int32_t>(FULL_CYCLE_TICKS) && run->running)
        RemotePoll(ctx, mode, run);
    } else {
      RemotePoll(ctx, mode, run);
    }
    if (StopRequested() && run->running) {
      // An orderly stop of the controller (SIGTERM, "KILL") ends the run as the shut-down key does.
      EndRun(run, RUN_END_SHUTDOWN);
      WriteResultOnce(mode, run);
    }
    if (!run->running) break;
    if (mode->step && mode->step(ctx, run) && !(mode->nextPath && mode->nextPath(ctx, run))) run->running = 0;
    BusIdle(waited);
  }
  End(ctx, mode, run);
  const int32_t endCode = run->endCode;
  if (run->shutdown) MENU_CALLS.stopAllSlaves(ctx);

  if (ctx->flags & FLAG_REMOTE) {
    // The remote menu is shown; a sequence still learns how its step ended.
    ctx->menu = MENU_REMOTE;
    return inSequence ? RunLoopResult(endCode) : 1;
  }
  if (inSequence) return RunLoopResult(endCode);
  if (endCode == RUN_END_EMERGENCY) {
    ShowResultScreen(ctx, mode, run);
    return 0;
  }
  if (endCode == RUN_END_ABORTED) {
    ctx->menu = mode->firstMenu;
    return 1;
  }
  if (StopRequested()) return 0;
  return EndPopup(ctx, mode, run, endCode);
}
