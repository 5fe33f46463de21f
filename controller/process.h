// Process core: start-up, main loop, orderly stop and self-update of the controller.
#pragma once

#include <cstdint>

#include "bus/basis.h"
#include "core/context.h"

// The context as main creates it: all zero, no environment reading yet (30000, 30000, pressure 0).
void ProcessContextInit(ControllerContext* ctx);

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
// 1 when the tick count now is past the deadline (signed difference: a wrap of the counter never stalls).
int MainLoopDue(uint32_t now, uint32_t deadline);
// One pass of the main loop.
void MainLoopPass(ControllerContext* ctx, MainLoopDeadlines* d);
// The environment step's result: env (temperature, humidity, pressure) when the environment module
// answered, else basis when the basis module did, else null for both (nothing changes).
void MainLoopStoreEnvironment(ControllerContext* ctx, const int32_t* env, const BasisMeasurement* basis);
