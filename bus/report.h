// Slave reports, calibration and service records, version check and the power-off shut-down.
#pragma once

#include "core/context.h"

int SlavesCheckVersion(ControllerContext* ctx, int pluggableOnly);
int SlavesMakeLog(const char* mac);
int SlavesSaveCalib(int family);
int SlavesSaveServ(int family);
