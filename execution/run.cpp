// Run framework and the error processes. Run brings the basis module, the EUT power inputs and their
// VS7 sources into a known state around the current mode's run operation; the error processes take
// over the panel until their fault clears, always with EUT power off. Every wait here keeps the
// emergency-stop watch and the EUT power supervision running.
#include "execution/run.h"

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/coupling_io.h"
#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/coupling.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/stop.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/protocol.h"
#include "execution/sequence.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/popup.h"
#include "panel/power.h"
#include "panel/wait.h"
#include "platform/platform.h"
#include "remote/parser.h"

int32_t RunLastVS7_1 = 0;
int32_t RunLastVS7_2 = 0;
RunSpaceCalls RUN_SPACE_CALLS = {RunCheckSpace, RunDeleteProtocolsUntilSpaceEnough};

namespace {

constexpr int ERROR_LOOP_MS = 200;
constexpr int VS7_OFF_QUERIES = 6;
constexpr uint32_t IO_TESTED_AT_START = 0x4u;  // I/O word bit the output set-up reads
constexpr uint32_t IO_EMERGENCY_STOP = 0x2u;
constexpr uint32_t STATE_VARIAC_ERROR = 0x30u;

// Both outputs and keeps of every wait of this file.
constexpr unsigned KEEPS = WAIT_KEEPS_EMERGENCY_STOP | WAIT_KEEPS_SUPERVISION;

int SettingAt(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v ? VariableGetPositionInList(v, nullptr) : 0;
}

void Pause(int ms) { PlatformSleepMs(ms); }

// A basis output or fan command, sent once more when the module did not acknowledge it.
void SetIO(uint32_t mask, int on) {
  if (!BasisModuleSetIO(mask, on)) BasisModuleSetIO(mask, on);
}

void Fan(int level) {
  if (BasisModuleSetFan(level)) return;
  Pause(10);
  BasisModuleSetFan(level);
}

int IoSet(uint32_t bit) { return (BasisModuleLastState.ioWord & bit) ? 1 : 0; }

// Outputs before the run: an impulse generator's own, or the EUT relay with the mode's module.
void OutputsBeforeRun(const TestModeOperations* mode) {
  if (mode->impulseOutputs != 0) {
    SetIO(mode->impulseOutputs, mode->impulseOn);
    Pause(20);
    if (IoSet(IO_TESTED_AT_START)) {
      Pause(10);
      SetIO(0x04, 0);
      Pause(20);
    }
    return;
  }
  SetIO(0x40, mode->eutThroughModule ? 1 : 0);
  Pause(10);
  SetIO(0x10, 0);
  Pause(10);
  SetIO(0x08, 1);
  Pause(20);
  if (!IoSet(IO_TESTED_AT_START)) {
    Pause(10);
    SetIO(0x04, 1);
    Pause(20);
  }
}

void OutputsAfterRun() {
  if (!IoSet(IO_TESTED_AT_START) && PowerActiveInput() == 0) {
    SetIO(0x04, 1);
    Pause(10);
  }
  SetIO(0x50, 0);
  Pause(10);
  SetIO(0x08, 1);
  Pause(10);
}

// A run of a mode that asks for it restarts a VS7 source whose voltage setting changed since the last
// such run; the new setting is remembered even when the checks then refuse the start.
void RestartChangedVs7(int input, VS7State* state, int32_t* last) {
  if (state->voltage == *last) return;
  *last = state->voltage;
  PowerSet(nullptr, POWER_OFF);
  VS7Stop(state);
  for (int query = 0; query < VS7_OFF_QUERIES; ++query) {
    if (query > 0) Pause(1000);
    if (VS7Status(state) == VS7_STATUS_OFF) return;
  }
  LogF(2, "VS7 %d not off before the test (Run)", input);
}

// The VS7 inputs: 1 when both may feed the test.
int CheckVs7Inputs(ControllerContext* ctx, const TestModeOperations* mode) {
  struct Input {
    int32_t type;
    VS7State* state;
    int32_t* last;
    int (*test)(ControllerContext*);
  } inputs[] = {{POWER.sourceType1, &POWER.vs7Input1, &RunLastVS7_1, Power1TestInput},
                {POWER.sourceType2, &POWER.vs7Input2, &RunLastVS7_2, Power2TestInput}};
  for (int i = 0; i < 2; ++i) {
    const Input& in = inputs[i];
    if (in.type != POWER_SOURCE_VS7) continue;
    if (mode->restartsChangedVs7) RestartChangedVs7(i + 1, in.state, in.last);
    // Only 1 lets the test start: 2 (DC too high on input 1) is a refusal as well.
    if (in.test(ctx) != 1) return 0;
  }
  return 1;
}

void RebuildMenu(ControllerContext* ctx) {
  GetMenuLcd(ctx);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

// The common frame of the error processes: EUT power off, the pop-up on an empty field list.
void ShowErrorPopup(ControllerContext* ctx, int popup) {
  ctx->screen.popup = popup;
  LcdvarInits(&ctx->fields);
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

// One pass of an error process's loop: the panel and the web for 200 ms, the top line when it is due.
// Returns the key that ended the pass (KEY_F1, KEY_SHUTDOWN), WAIT_TIMED_OUT, or 0 when the wait was
// ended by a kept step or a stop of the controller.
int ErrorLoopPass(ControllerContext* ctx, unsigned keeps) {
  static constexpr int KEYS[] = {KEY_F1, KEY_SHUTDOWN};
  const int key = OperatorWaitTimed(ctx, keeps, SOURCE_PANEL | SOURCE_WEB, KEYS, 2, ERROR_LOOP_MS);
  if (key == KEY_SHUTDOWN) MENU_CALLS.stopAllSlaves(ctx);
  if (ctx->screen.topRefresh) {
    GetScreen(ctx, SCREEN_TOP_REFRESH);
    InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  }
  return key;
}

}  // namespace

void RunPowerOff() {
  if (PowerSet(nullptr, POWER_OFF) == 0) PowerSet(nullptr, POWER_OFF);
}

int RunEmergencyProcess(ControllerContext* ctx) {
  RunPowerOff();
  ShowErrorPopup(ctx, POPUP_EMERGENCY_STOP);
  // The loop runs at least once; a status query that fails keeps the last answer. It watches the stop
  // itself, so the wait keeps only the supervision.
  uint32_t io = IO_EMERGENCY_STOP;
  do {
    const int key = ErrorLoopPass(ctx, WAIT_KEEPS_SUPERVISION);
    if (key == 0 && StopRequested()) break;
    BasisModuleStatus status{};
    if (BasisModuleAskStatus(&status)) io = status.ioWord;
  } while (io & IO_EMERGENCY_STOP);
  // Whatever switched on meanwhile goes off again, the sources of both inputs with it.
  PowerOffAll();
  ctx->screen.popup = POPUP_NONE;
  return 1;
}

int RunVariacRegulationErrorProcess(ControllerContext* ctx) {
  RunPowerOff();
  ShowErrorPopup(ctx, RUN_END_VARIAC);
  for (;;) {
    BasisModuleStatus status{};
    BasisModuleAskStatus(&status);
    if (!(BasisModuleLastState.stateWord & STATE_VARIAC_ERROR)) break;
    // F1 leaves; an emergency stop ends this process, and the main loop's next pass runs its own.
    const int key = ErrorLoopPass(ctx, KEEPS);
    if (key == KEY_F1 || key == 0) break;
  }
  ctx->screen.popup = POPUP_NONE;
  return 1;
}

int RunDIPTempSensErrorProcess(ControllerContext* ctx, char statusChar) {
  char state[DIP_STATUS_CHARS] = {'0', statusChar, '0'};
  DipModuleAskStatus(state);
  char c = state[1];
  if (c != '8' && c != '9') {
    DipModulePower('N');
    return 1;
  }
  RunPowerOff();
  ShowErrorPopup(ctx, c == '8' ? RUN_END_DIP_NO_SENSOR : RUN_END_DIP_OVER_TEMPERATURE);
  while (c == '8' || c == '9') {
    const int key = ErrorLoopPass(ctx, KEEPS);
    if (key == KEY_F1 || key == 0) {
      // F1 leaves at once, without the power command; the pop-up goes with it, so that no stale pop-up
      // stays under the menu the caller rebuilds.
      ctx->screen.popup = POPUP_NONE;
      return 1;
    }
    DipModuleAskStatus(state);
    c = state[1];
  }
  DipModulePower('N');
  ctx->screen.popup = POPUP_NONE;
  return 1;
}

int RunLedsChangeCoupling(int32_t coupling) {
  for (int led : {LED_N, LED_PE, LED_L, LED_HV}) InterfaceSetLed(led, '0');
  const CouplingCode c = static_cast<CouplingCode>(coupling);
  if (c & COUPLING_IMPULSE_OUT) {
    InterfaceSetLed(LED_HV, '1');
  } else {
    if (c & COUPLING_L) InterfaceSetLed(LED_L, '1');
    if (c & COUPLING_N) InterfaceSetLed(LED_N, '1');
    if (c & COUPLING_PE) InterfaceSetLed(LED_PE, '1');
  }
  InterfaceSendLeds(OUTPUT_BOTH);
  return 1;
}

int RunRemoteProcess(int32_t ln, int32_t lv, int32_t ls, int32_t vpk, int32_t ipk, int32_t state,
                     int32_t message, int32_t coupling, int32_t stRule) {
  RemoteRequest* r = &INTERFACE_STR.request;
  r->answer[0] = '\0';
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) name = "";
  int result = 0;
  auto number = [&](int32_t n) { Format(r->answer, sizeof r->answer, "%d", n); };
  if (strcmp(name, "STOP") == 0) {
    result = KEY_RUN;
  } else if (strcmp(name, "IT") == 0) {
    result = KEY_TRIG;
  } else if (strcmp(name, "LN") == 0) {
    number(ln);
  } else if (strcmp(name, "LV") == 0) {
    number(lv);
  } else if (strcmp(name, "LS") == 0) {
    number(ls);
  } else if (strcmp(name, "VPK") == 0) {
    number(vpk);
  } else if (strcmp(name, "IPK") == 0) {
    number(ipk);
  } else if (strcmp(name, "M") == 0) {
    number(message);
  } else if (strcmp(name, "LC") == 0) {
    CouplingGetName(static_cast<CouplingCode>(coupling), r->answer, sizeof r->answer, "");
  } else if (strcmp(name, "ST") == 0) {
    const bool running = stRule == 0 ? state == 4 : static_cast<uint32_t>(state) >= 2u;
    CopyText(r->answer, running ? "R" : "B");
  } else if (strcmp(name, "V") == 0) {
    Format(r->answer, sizeof r->answer, "%3dV", POWER.eutVoltage);
  } else if (strcmp(name, "I") == 0) {
    Format(r->answer, sizeof r->answer, "%2d.%1dA", POWER.eutCurrent / 10, POWER.eutCurrent % 10);
  } else if (strcmp(name, "E") == 0) {
    Format(r->answer, sizeof r->answer, "%c", r->result != 0 ? static_cast<char>(r->result) : static_cast<char>(REMOTE_OK));
    r->result = REMOTE_OK;
  } else {
    r->result = REMOTE_COMMAND_ERROR;
  }
  // An empty answer sends nothing.
  if (r->answer[0] != '\0') InterfaceSendRemote();
  else InterfaceClearRemote();
  if (r->result != 0 && r->result != REMOTE_OK) {
    char text[2] = {static_cast<char>(r->result), '\0'};
    RemoteSetDescription(text, REMOTE_ANSWER);
  }
  return result;
}

int RunDiskSpaceProcess(ControllerContext* ctx) {
  // The check answers 1 at once with protocols off or TemporaryLogOff set.
  if (RUN_SPACE_CALLS.checkSpace(ctx)) return 1;
  const bool autodelete = SettingAt(SETTING_DISKFULL_SEQUENCE) == 1;
  // Unattended: a sequence, or a start from the remote line, never waits for the operator. Without room
  // (and without deletion, or when it freed none) the run goes on without a protocol.
  if (SequenceIsRunning() || (ctx->flags & FLAG_REMOTE)) {
    if (autodelete && RUN_SPACE_CALLS.deleteUntilRoom(ctx)) return 1;
    TemporaryLogOff = 1;
    Log("Not enough disk space: test without protocol (RunDiskSpaceProcess)", 2);
    return 1;
  }
  if (SettingAt(SETTING_AUTODELETE) == 1 && RUN_SPACE_CALLS.deleteUntilRoom(ctx)) return 1;

  // F1 gives back the screen as it was: menu, title, screen and fields; the flags and readings of the
  // context stay as they are now (the RUN key may have left remote mode meanwhile).
  const int32_t menu = ctx->menu;
  char screenName[sizeof ctx->screenName];
  memcpy(screenName, ctx->screenName, sizeof screenName);
  const Lcdscreen screen = ctx->screen;
  const Lcdvars fields = ctx->fields;
  ctx->fields.count = 0;
  ctx->screen.part = SCREEN_POPUP;
  ctx->screen.popup = POPUP_DISK_SPACE;
  LcdscreenGetValidation(&ctx->screen);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  static constexpr int KEYS[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_SHUTDOWN};
  for (;;) {
    const int key = OperatorWait(ctx, KEEPS, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE, KEYS, 7);
    if (key == KEY_SHUTDOWN) {
      MENU_CALLS.stopAllSlaves(ctx);
      continue;
    }
    if (key == KEY_F5 || key == KEY_F6) {
      TemporaryLogOff = 1;
      ctx->screen.popup = POPUP_NONE;
      return 1;
    }
    if (key >= KEY_F2 && key <= KEY_F4) {
      if (RUN_SPACE_CALLS.deleteUntilRoom(ctx)) {
        ctx->screen.popup = POPUP_NONE;
        return 1;
      }
      continue;
    }
    // F1, or the wait ended by the emergency stop or a stop of the controller: no run.
    ctx->menu = menu;
    memcpy(ctx->screenName, screenName, sizeof screenName);
    ctx->screen = screen;
    ctx->fields = fields;
    InterfaceSendMenu(ctx, OUTPUT_BOTH);
    return 0;
  }
}

int Run(ControllerContext* ctx) {
  TemporaryLogOff = 0;
  const int inSequence = SequenceIsRunning();
  if (!RunDiskSpaceProcess(ctx)) {
    Log("Test not started: disk space dialog cancelled (Run)", 2);
    return inSequence ? RUN_ABORTED : 0;
  }
  const TestModeOperations* mode = TestModeGet(ctx->testMode);
  if (mode == nullptr || mode->run == nullptr) {
    LogF(2, "Test not started: no test mode %d (Run)", ctx->testMode);
    return inSequence ? RUN_BAD_SETUP : 0;
  }

  PowerGetMenuValues(ctx);
  PowerGetMeas();
  BasisModuleStatus status{};
  if (!BasisModuleAskStatus(&status)) {
    Pause(100);
    BasisModuleAskStatus(&status);
  }
  if (!CheckVs7Inputs(ctx, mode)) {
    Log("Test not started: EUT power input refused (Run)", 2);
    return inSequence ? RUN_POWER_WRONG : 0;
  }
  OutputsBeforeRun(mode);
  if (mode->eutOffDuringRun) {
    if (PowerActiveInput() != 0) PowerSet(nullptr, POWER_OFF);
  } else if (!PowerAutoStart(ctx)) {
    Log("Test not started: automatic EUT power start failed (Run)", 2);
    if (inSequence) return RUN_POWER_WRONG;
    ctx->menu = MENU_POWER;
    return 1;
  }

  InterfaceLedsChangeModule('3', ctx->testMode);
  ctx->flags |= FLAG_RUNNING;
  ctx->screen.popup = POPUP_NONE;
  Fan(100);

  int result = mode->run(ctx);

  ctx->screen.popup = POPUP_NONE;
  ctx->flags &= ~FLAG_RUNNING;
  ctx->fields.cursor = 1;
  InterfaceLedsChangeModule('1', ctx->testMode);
  INTERFACE_STR.key = 0;
  OutputsAfterRun();
  PowerAutoStopBegin();
  PowerGetMenuValues(ctx);
  if (result == 1 && !inSequence) {
    RebuildMenu(ctx);
    result = 0;
  }
  if (PowerActiveInput() == 0) Fan(5);
  return result;
}
