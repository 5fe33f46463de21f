// EUT power: record, settings, switching and supervision.
#pragma once

#include "core/context.h"

int PowerInit(ControllerContext* ctx);
int PowerPolling(ControllerContext* ctx);
int PowerSet(ControllerContext* ctx, int target);
// The active EUT power input of the power record (0 when EUT power is off).
int PowerActiveInput();
