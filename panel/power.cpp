// The screens of EUT power: the power error pop-up, the pop-ups of a starting source, and the waiting
// screen of the automatic start, whose wait keeps the supervision and the emergency-stop watch running.
#include "panel/power.h"

#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/screen.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/wait.h"
#include "platform/platform.h"
#include "texts/texts.h"

namespace {

// A tick is 10 ms: 6000 of them make the 60 seconds of a minute.
constexpr int TICKS_PER_MINUTE = 6000;
constexpr int WAIT_POLL_MS = 200;
// Box texts of the waiting screen and the soft-key labels "Run" and "Abort".
constexpr int BOX_WAIT_MINUTES = 13;
constexpr int BOX_WAIT_HOW = 14;
constexpr int BOX_WAIT_REMAINING = 15;
constexpr int KEY_LABEL_RUN = 33;
constexpr int KEY_LABEL_ABORT = 34;

// Lines are numbered from 1 and not checked here, so callers must stay within 1 to 8. A null text
// gives an empty line.
void SetLine(Lcdscreen* s, int line, const char* text) { CopyText(s->lines[line - 1], text ? text : ""); }

// Sets up the two field slots that PowerAutoStart updates by index while it waits: slot 0 the
// remaining minutes, slot 1 the progress bar. Changing their order means changing the loop there
// too.
void WaitingScreen(ControllerContext* ctx, int minutes) {
  Lcdscreen* s = &ctx->screen;
  LcdscreenInit(s);
  s->page = 1;
  s->popup = POPUP_NONE;
  CopyText(s->topText, "-");
  char line[41];
  Format(line, sizeof line, CtrlStrGet(BOX_WAIT_MINUTES, STRING_BX), minutes % 100);
  SetLine(s, 1, "");
  SetLine(s, 2, line);
  SetLine(s, 3, CtrlStrGet(BOX_WAIT_HOW, STRING_BX));
  SetLine(s, 4, CtrlStrGet(BOX_WAIT_REMAINING, STRING_BX));
  SetLine(s, 5, "");
  LcdscreenMakeBox(s, 1, 1, 40, 5);
  // The labels sit on keys 1 and 6, which PowerAutoStart reads as KEY_F1 (abort) and KEY_F6 (run).
  LcdscreenBottomCode(s, KEY_LABEL_ABORT, 0, 0, 0, 0, KEY_LABEL_RUN, 0);
  LcdvarInits(&ctx->fields);
  ctx->fields.count = 2;
  ctx->fields.cursor = 1;
  // Neither field has a variable, so the encoder takes the text from help and the bar value from
  // extra.
  LcdvarMake(&ctx->fields.fields[0], nullptr, FIELD_TEXT, "", 0, 0, 20, 4, 2);
  CopyText(ctx->fields.fields[0].help, "0");
  LcdvarMake(&ctx->fields.fields[1], nullptr, FIELD_BAR, "", 0, 0, 2, 6, 38);
  ctx->fields.fields[1].extra = 0;
  s->part = SCREEN_ALL;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

}  // namespace

void PowerShowError(ControllerContext* ctx, int popup) {
  if (ctx == nullptr) return;
  ctx->screen.popup = popup;
  ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
  // Empties the field list before the pop-up is built, which PowerShowPopup does not do itself.
  LcdvarInits(&ctx->fields);
  ctx->fields.count = 0;
  ctx->fields.cursor = 1;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

void PowerShowPopup(ControllerContext* ctx, int popup) {
  if (ctx == nullptr) return;
  ctx->screen.popup = popup;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}

void PowerEndPopup(ControllerContext* ctx) {
  if (ctx == nullptr) return;
  // Cleared before GetScreen, which receives the pop-up code only through the context.
  ctx->screen.popup = POPUP_NONE;
  GetScreen(ctx, SCREEN_KEYS);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}

int PowerSendLeds() { return InterfaceSendLeds(OUTPUT_BOTH); }

int PowerAutoStart(ControllerContext* ctx) {
  if (POWER.automaticPower != 1) return 1;
  if (PowerSet(nullptr, POWER_INPUT1) != 1) {
    if (ctx) ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
    return 0;
  }
  const int minutes = POWER.minutesBefore;
  if (minutes <= 0 || ctx == nullptr) return 1;
  uint32_t deadline = PlatformTicks() + static_cast<uint32_t>(minutes) * TICKS_PER_MINUTE;
  // Zero in autoStopDeadline means that no deadline is set, so a sum that wraps to exactly 0 is
  // moved one tick later.
  if (deadline == 0) deadline = 1;
  POWER.autoStopDeadline = static_cast<int32_t>(deadline);
  WaitingScreen(ctx, minutes);
  static constexpr int KEYS[] = {KEY_PWR1, KEY_PWR2, KEY_F1, KEY_F6, KEY_RUN, KEY_SHUTDOWN};
  for (;;) {
    // The supervision keeps running while EUT power is on for the wait; its automatic stop does not,
    // since the deadline it shares is the start of the test.
    const int key = OperatorWaitTimed(ctx, WAIT_KEEPS_EMERGENCY_STOP | WAIT_KEEPS_SUPERVISION,
                                      SOURCE_PANEL | SOURCE_WEB, KEYS, 6, WAIT_POLL_MS);
    if (key == 0 || key == KEY_F1) return 0;
    if (key == KEY_SHUTDOWN) {
      MENU_CALLS.stopAllSlaves(ctx);
      return 0;
    }
    if (key == KEY_F6 || key == KEY_RUN) {
      // The automatic stop shares this field, so the start time is removed before the test goes
      // on.
      POWER.autoStopDeadline = 0;
      return 1;
    }
    if (key == KEY_PWR1) PowerSet(nullptr, POWER_TOGGLE1);
    if (key == KEY_PWR2) PowerSet(nullptr, POWER_TOGGLE2);
    // The signed difference stays right when the tick counter wraps between now and the deadline.
    const int32_t remaining = static_cast<int32_t>(deadline - PlatformTicks());
    if (remaining <= 0) {
      POWER.autoStopDeadline = 0;
      return 1;
    }
    // Counts the minute in progress as a whole one: 29980 ticks left give 4 + 1 = 5, and 5999 give
    // 1.
    Format(ctx->fields.fields[0].help, sizeof ctx->fields.fields[0].help, "%2d",
           (remaining / TICKS_PER_MINUTE + 1) % 100);
    // One percent of the wait is minutes * 60 ticks. For 5 minutes that is 300, so 15000 ticks
    // left give 100 - 50 = 50.
    const int elapsed = 100 - remaining / (minutes * 60);
    ctx->fields.fields[1].extra = elapsed < 0 ? 0 : elapsed;
    InterfaceSendLcdvar(ctx, OUTPUT_BOTH, 0);
    InterfaceSendLcdvar(ctx, OUTPUT_BOTH, 1);
  }
}
