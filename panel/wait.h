// The operator wait: every loop that waits for the operator's answer to a pop-up runs through it. Inside
// the wait the message sources are polled and the bus idle pass keeps the loop from spinning; the caller
// says what else keeps running (the emergency-stop check, the EUT power supervision), and the layers that
// own those steps hand them down at start-up. A wait ends on one of the caller's keys, when a kept step
// asks it to end, or when the controller is to stop.
#pragma once

#include "core/context.h"

// What keeps running inside a wait, as bits of OperatorWait's keeps argument.
enum OperatorWaitKeeps : unsigned {
  WAIT_KEEPS_NOTHING = 0,
  WAIT_KEEPS_EMERGENCY_STOP = 1u,  // the emergency-stop input is watched
  WAIT_KEEPS_SUPERVISION = 2u,     // the EUT power supervision runs
};

// The steps a wait can keep running, one pass each; a step returns 0 when the wait must end (the
// emergency stop was pressed, supervision switched EUT power off). Null until its owner hands it down.
struct OperatorWaitSteps {
  int (*emergencyStop)(ControllerContext* ctx);
  int (*supervision)(ControllerContext* ctx);
};
extern OperatorWaitSteps OPERATOR_WAIT_STEPS;

// Polls the message sources of sourceMask (MessageSource bits) until a key of keys (KeyCode values, count
// of them) arrives; other keys are dropped so that they do not act once the pop-up is gone. Returns the
// key, or 0 when a kept step ended the wait or a stop of the controller was requested.
int OperatorWait(ControllerContext* ctx, unsigned keeps, int sourceMask, const int* keys, int count);
// The same wait, which also ends when timeoutMs have passed on the process clock: WAIT_TIMED_OUT then.
constexpr int WAIT_TIMED_OUT = -1;
int OperatorWaitTimed(ControllerContext* ctx, unsigned keeps, int sourceMask, const int* keys, int count,
                      int timeoutMs);

// The disk-space warning: when either flash is short of space, pop-up 39 until the operator presses F1.
// Returns 1 when the warning was shown, 0 when there is space enough (or it could not be measured).
int CheckDiskSpace(ControllerContext* ctx);
