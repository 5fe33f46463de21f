// Run framework and the error processes of emergency stop, variac regulation and dip-module temperature.
#pragma once

#include "core/context.h"

// Runs one test of the current test mode; 1 when the caller must rebuild the current menu.
int Run(ControllerContext* ctx);
int RunEmergencyProcess(ControllerContext* ctx);
int RunVariacRegulationErrorProcess(ControllerContext* ctx);
int RunDIPTempSensErrorProcess(ControllerContext* ctx, char statusChar);
