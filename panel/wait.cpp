// The operator wait and the waits built on it.
#include "panel/wait.h"

#include "bus/link.h"
#include "core/stop.h"
#include "core/storage.h"
#include "panel/interface.h"
#include "panel/popup.h"
#include "platform/platform.h"

// Both wait functions share one loop, since OperatorWait is the timed form with a timeout of 0.
// Each pass checks the deadline and the stop request, runs the kept steps through these pointers,
// polls for one message and then idles on the bus. CheckDiskSpace draws its pop-up first and then
// waits on that loop for a single key.
OperatorWaitSteps OPERATOR_WAIT_STEPS = {nullptr, nullptr};

namespace {

// One kept step; 1 when the wait goes on.
int KeptStep(int (*step)(ControllerContext*), ControllerContext* ctx, unsigned keeps, unsigned bit) {
  if (!(keeps & bit) || step == nullptr) return 1;
  return step(ctx);
}

}  // namespace

int OperatorWait(ControllerContext* ctx, unsigned keeps, int sourceMask, const int* keys, int count) {
  return OperatorWaitTimed(ctx, keeps, sourceMask, keys, count, 0);
}

int OperatorWaitTimed(ControllerContext* ctx, unsigned keeps, int sourceMask, const int* keys, int count,
                      int timeoutMs) {
  const uint32_t deadline = PlatformTicks() + static_cast<uint32_t>(timeoutMs / 10);
  for (;;) {
    // The signed difference survives the clock's wrap: with deadline 5 and ticks at 0xFFFFFFFB it
    // is -10, so the wait goes on. A timeout of 1 to 9 ms rounds to 0 ticks and ends here before
    // any poll.
    if (timeoutMs > 0 && static_cast<int32_t>(PlatformTicks() - deadline) >= 0) return WAIT_TIMED_OUT;
    if (StopRequested()) return 0;
    uint32_t waited = BUS_WAITED_EXCHANGES;
    if (!KeptStep(OPERATOR_WAIT_STEPS.emergencyStop, ctx, keeps, WAIT_KEEPS_EMERGENCY_STOP)) return 0;
    if (!KeptStep(OPERATOR_WAIT_STEPS.supervision, ctx, keeps, WAIT_KEEPS_SUPERVISION)) return 0;
    InterfaceGetMessage(ctx, sourceMask);
    int key = INTERFACE_STR.key;
    // Cleared before the comparison, so an unlisted key is not met again on the next pass.
    INTERFACE_STR.key = 0;
    for (int i = 0; i < count; ++i)
      if (key != 0 && key == keys[i]) return key;
    BusIdle(waited);
  }
}

int CheckDiskSpace(ControllerContext* ctx) {
  if (ctx == nullptr || !StorageSpaceIsShort()) return 0;
  InterfaceClear(OUTPUT_BOTH);
  ctx->screen.part = SCREEN_ALL;
  ctx->fields.count = 0;
  ctx->screen.popup = POPUP_MEMORY_FULL;
  LcdscreenGetValidation(&ctx->screen);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  static constexpr int KEYS[] = {KEY_F1};
  OperatorWait(ctx, WAIT_KEEPS_NOTHING, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE, KEYS, 1);
  ctx->screen.popup = POPUP_NONE;
  return 1;
}
