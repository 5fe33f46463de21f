// Process core: start-up, main loop, orderly stop and self-update of the controller.
#pragma once

#include <cstdint>

#include "core/context.h"

int InitNEBM7200(ControllerContext* ctx);
int EndNEBM7200(ControllerContext* ctx);
int CopyNEBM7200(ControllerContext* ctx);

// The four deadlines of the main loop, in ticks.
struct MainLoopDeadlines {
  uint32_t power;
  uint32_t screen;
  uint32_t slaves;
  uint32_t environment;
};
void MainLoopArm(MainLoopDeadlines* d, uint32_t now);
// One pass of the main loop.
void MainLoopPass(ControllerContext* ctx, MainLoopDeadlines* d);
