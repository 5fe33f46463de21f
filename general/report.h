// Slave reports, calibration and service records, version check and the power-off shut-down.
#pragma once

#include "core/context.h"

int SlavesCheckVersion(ControllerContext* ctx, int pluggableOnly);
int SlavesMakeLog(const char* mac);
int SlavesSaveCalib(int family);
int SlavesSaveServ(int family);
// The statistics folder: the calibration and service records of every connected module.
int StatisticsSave();
// The power-off shut-down of the shutdown key and the web request "exit".
int StopAllSlaves(ControllerContext* ctx);
