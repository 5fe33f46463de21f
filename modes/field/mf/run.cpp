// The magnetic field test mode's run: the loop antenna fed from EUT power input 2 through the variac. The
// set-up and its readiness check, the variac set to the antenna model's voltage and settled, PWR2 switched
// on, the field held for the test time, the live change of the level within its current range, and the
// running screen. There is no generator module: the loop, its supervision and its endings are the run
// loop's; this file fills its hooks.
#include <cstdlib>
#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "modes/field/mf/mf.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

MfRunRecord MF_RUN{};

namespace {

constexpr uint32_t SETTLE_TICKS = 1499;
constexpr int SOURCE_VARIAC = 2;  // the PWR2 source's list position

enum RunningField { F_STATUS = 1, F_LEVEL, F_ANTENNA, F_RANGE, F_SECONDS, F_BAR, F_PROGRESS, F_TEST_TIME };
enum MfState { SET_VARIAC = 0, WAIT_VARIAC = 1, FIELD_ON = 3, PATH_END = 6 };

MfRunRecord* Mf(RunRecord* run) { return reinterpret_cast<MfRunRecord*>(run); }

void SetEnd(MfRunRecord* r, int32_t code) {
  r->run.endCode = code;
  r->run.state = PATH_END;
}

int Init(ControllerContext* ctx, RunRecord* run) {
  MfRunRecord* r = Mf(run);
  ctx->menu = MF_MENU_RUNNING;
  const Variable* source = GeneralGetVariable(SETTING_POWER2_SOURCE);
  const bool variac = source != nullptr && VariableGetPositionInList(source, nullptr) == SOURCE_VARIAC;
  r->frequency = variac ? MfSupplyFrequency() : 0;
  const Variable* antenna = MfGetVariable(MF_ANTENNA);
  r->levelCopy = *MfGetVariable(MF_LEVEL);
  r->antenna = VariableGetPositionInList(antenna, nullptr);
  r->level = r->levelCopy.intValue;
  r->testTime = MfGetVariable(MF_TEST_TIME)->intValue;
  Format(r->unit, sizeof r->unit, "%s", VariableGetUnit(&r->levelCopy));
  Format(r->antennaText, sizeof r->antennaText, "%s", VariableGetStrValue(antenna));
  int32_t maximum = 0, lowest = 0;
  MfGetLevelVAC(r->antenna, r->level, r->frequency, &r->range, &r->voltage, &maximum, nullptr);
  Format(r->rangeText, sizeof r->rangeText, "%s",
         r->range == 1 ? "1A" : r->range == 2 ? "10A" : r->range == 3 ? "100A" : "--A");
  MfGetLevelLimitsForRange(r->antenna, r->range, nullptr, &lowest);
  // A live change stays within the range: from its lowest level up to what the supply gives.
  VariableSetMin(&r->levelCopy, lowest);
  VariableSetMax(&r->levelCopy, maximum);
  RunCopySet(&r->levelCopy, r->level);
  if (r->frequency != 0) return 1;
  ctx->menu = MF_MENU_NOT_READY;
  return 0;
}

int LogParameters(ControllerContext*, RunRecord* run) {
  MfRunLogParameters(Mf(run));
  return MfRunLogTopTab();
}

int Step(ControllerContext* ctx, RunRecord* run) {
  MfRunRecord* r = Mf(run);
  const uint32_t now = PlatformTicks();
  switch (run->state) {
    case SET_VARIAC:
      RunLedsChangeCoupling(COUPLING_L | COUPLING_N);
      if (!MfRunSendLevel(r)) {
        Log("MF Run Error 2", 2);
        SetEnd(r, 0x5FF);
        break;
      }
      r->startTick = now;
      run->elapsed = 0;
      run->state = WAIT_VARIAC;
      break;
    case WAIT_VARIAC:
      if (BasisModuleVariacIsInWork(&BasisModuleLastState)) {
        if (now - r->startTick > SETTLE_TICKS) {
          Log("MF Run Error 3", 2);
          SetEnd(r, 0x5FF);
        }
        break;
      }
      r->startTick = now;
      run->elapsed = 0;
      run->state = FIELD_ON;
      if (PowerSet(nullptr, POWER_INPUT2) != 1) {
        Log("MF Run Error 1", 2);
        ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
        SetEnd(r, 0x1FF);
      }
      break;
    case FIELD_ON:
      r->elapsedTicks = now - r->startTick;
      run->elapsed = static_cast<int32_t>(r->elapsedTicks / 100);
      if (r->elapsedTicks >= static_cast<uint32_t>(r->testTime) * 100) run->state = PATH_END;
      break;
    default:
      break;
  }
  return run->state == PATH_END ? 1 : 0;
}

// ---- the live change of the level

int LevelAllowed(const RunRecord* run) {
  return run->state == SET_VARIAC || run->state == WAIT_VARIAC || run->state == FIELD_ON;
}
// A level of another current range is refused: the old level stays ("Auto correction").
int LevelLimit(RunRecord* run, int32_t* value) {
  MfRunRecord* r = Mf(run);
  if (*value == r->level) return 1;
  int32_t range = 0, voltage = 0;
  MfGetLevelVAC(r->antenna, *value, r->frequency, &range, &voltage, nullptr, nullptr);
  if (range != r->range) {
    *value = r->level;
    return 1;
  }
  return 0;
}
// The new level in force: its variac voltage, then the path starts again (the variac set anew, the test
// time from the start).
int LevelSend(RunRecord* run) {
  MfRunRecord* r = Mf(run);
  MfGetLevelVAC(r->antenna, r->level, r->frequency, nullptr, &r->voltage, nullptr, nullptr);
  run->endCode = RUN_END_COMPLETED;
  run->elapsed = 0;
  run->state = SET_VARIAC;
  return 1;
}
int LevelLog(RunRecord* run, int32_t old) { return MfRunLogModifyLevel(Mf(run), old); }

const RunLiveValue LIVE[] = {
    {MF_LEVEL, [](RunRecord* run) { return &Mf(run)->levelCopy; }, [](RunRecord* run) { return &Mf(run)->level; },
     LevelAllowed, LevelLimit, LevelSend, LevelLog},
};

int Key(ControllerContext* ctx, RunRecord* run, int key) {
  if (key != KEY_MINUS && key != KEY_PLUS) return 1;
  const int32_t level = Mf(run)->level + (key == KEY_PLUS ? 1 : -1);
  if (level == 0) return 1;  // minus at 1 A/m: nothing to change
  RunLiveChange(ctx, run, LIVE[0], level);
  return 1;
}

int Edit(ControllerContext* ctx, RunRecord* run) { return RunLiveEdit(ctx, run, LIVE); }

int Refresh(ControllerContext* ctx, RunRecord* run, int first) {
  MfRunRecord* r = Mf(run);
  char text[24];
  if (first) {
    GetMenuLcd(ctx);
    RunFieldText(ctx, F_ANTENNA, r->antennaText);
    RunFieldText(ctx, F_RANGE, r->rangeText);
    Format(text, sizeof text, "%ds", r->testTime);
    RunFieldText(ctx, F_TEST_TIME, text);
    RunFieldBind(ctx, F_LEVEL, &r->levelCopy, "Level", 2, 4, 8, 4, 4, MfStringGetHL(1));
  }
  int statusChanged = 0;
  if (ctx->flags & FLAG_REMOTE) {
    RunFieldShow(ctx, F_STATUS, 0);
  } else {
    RunFieldShow(ctx, F_STATUS, 1);
    statusChanged = RunFieldText(ctx, F_STATUS, RunResultWord(run->endCode));
  }
  const bool waiting = run->state == SET_VARIAC || run->state == WAIT_VARIAC;
  const bool ending = run->state == PATH_END;
  RunFieldShow(ctx, F_PROGRESS, waiting || ending ? 1 : 0);
  RunFieldShow(ctx, F_BAR, waiting || ending ? 0 : 1);
  RunFieldText(ctx, F_PROGRESS, ending ? "-End Process-" : "...Wait HV...");
  RunField(ctx, F_BAR)->extra = r->testTime > 0 ? static_cast<int32_t>(r->elapsedTicks / r->testTime) : 0;
  Format(text, sizeof text, "%5ds", run->elapsed);
  RunFieldText(ctx, F_SECONDS, text);
  if (first) {
    static constexpr int KEEP[] = {F_LEVEL, F_ANTENNA, F_RANGE, F_TEST_TIME};
    RunScreenFirstSend(ctx, KEEP, 4);
    return 1;
  }
  if (statusChanged) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, F_STATUS - 1);
  static constexpr int LIVE_FIELDS[] = {F_SECONDS, F_BAR, F_PROGRESS};
  RunScreenRefresh(ctx, LIVE_FIELDS, 3);
  return 1;
}

int LogFailed(RunRecord* run, const char*) { return MfRunLogFailedLine(Mf(run)); }
int LogMark(RunRecord* run) { return MfRunLogMarkLine(Mf(run)); }
int LogEnd(RunRecord* run) { return MfRunLogTestEnd(Mf(run)); }
// The field goes off with EUT power.
int End(RunRecord*) {
  PowerSet(nullptr, POWER_OFF);
  return 1;
}

const RunMode MF_RUN_MODE = {
    .name = "MF Run",
    .runningMenu = MF_MENU_RUNNING,
    .resultMenu = MF_MENU_MAIN,  // no result screen of its own
    .firstMenu = MF_MENU_MAIN,
    .stRule = 0,
    .init = Init,
    .logParameters = LogParameters,
    .moduleStop = nullptr,
    .moduleStatus = nullptr,
    .step = Step,
    .nextPath = nullptr,
    .key = Key,
    .edit = Edit,
    .refresh = Refresh,
    .remoteValues = nullptr,
    .logResult = nullptr,
    .logFailed = LogFailed,
    .logMark = LogMark,
    .logEnd = LogEnd,
    .end = End,
    .selfTestStep = nullptr,
    .results = nullptr,
    .ignoredKeys = 1u << KEY_PWR1,  // the antenna hangs on input 2
    .popupWithoutWait = 1,           // the menu machine takes the end pop-up's keys
};

}  // namespace

int32_t MfVariacRate(int32_t difference) {
  const int32_t rate = difference / 10 * 50;
  return rate > 100 ? rate : 100;
}

int MfRunSendLevel(MfRunRecord* r) {
  const int32_t difference = std::abs(r->voltage - POWER.input2Voltage);
  if (difference < 3) return 1;
  const int32_t rate = MfVariacRate(difference);
  int sent = PowerSetVariac(r->voltage, rate);
  if (!sent) {
    PlatformSleepMs(100);
    sent = PowerSetVariac(r->voltage, rate);
  }
  PlatformSleepMs(300);
  return sent ? 1 : 0;
}

int MfRun(ControllerContext* ctx) {
  MF_RUN = MfRunRecord{};
  return RunLoop(ctx, &MF_RUN_MODE, &MF_RUN.run);
}
