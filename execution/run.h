// Run framework and the error processes of emergency stop, variac regulation and dip-module temperature.
#pragma once

#include "core/context.h"

int RunEmergencyProcess(ControllerContext* ctx);
int RunVariacRegulationErrorProcess(ControllerContext* ctx);
int RunDIPTempSensErrorProcess(ControllerContext* ctx, char statusChar);
