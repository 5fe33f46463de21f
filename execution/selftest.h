// The operator self test: the self-test mode and its report pages.
#pragma once

#include "core/context.h"

// Runs the self-test mode (kind 0 standard, 1 extended) until the operator leaves it with F1.
int TestFctsProcess(ControllerContext* ctx, int kind);
