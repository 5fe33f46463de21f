// The operator self test: the self-test mode and its report pages.
#pragma once

#include <cstdint>

#include "core/context.h"

// Runs the self-test mode (kind 0 standard, 1 extended) until the operator leaves it with F1.
int TestFctsProcess(ControllerContext* ctx, int kind);

// The self test's hold on an EFT run: 1 while the self test drives the run (the run then checks the module
// with its self-test step at the end), and the reason (end code without its low byte) the run hands back.
int TestFctEftRunning();
extern int32_t TestFctEftError;
