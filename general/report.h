// Slave reports: the report file of what is fitted, the calibration and service records of the modules,
// the check of the modules' versions against those delivered with the last firmware package, and the two
// ends of the program: the orderly end's saving and the power-off shut-down.
#pragma once

#include <cstddef>

#include "core/context.h"

// Compares the connected modules' versions with the delivered ones (only the pluggable ESD module and
// short-disturbance unit when pluggableOnly is set); on the first difference the warning screen waits
// for F1 and menu 1 is shown. Returns 1.
int SlavesCheckVersion(ControllerContext* ctx, int pluggableOnly);
// Writes the report file anew, with the MAC address text of the unit; 0 when it cannot be written.
int SlavesMakeLog(const char* mac);
// The calibration or service record of one connected module into "statistics/"; 1 written, 0 for a family
// without blocks, a module that is not connected, or a block that did not come (then no file at all).
int SlavesSaveCalib(int family);
int SlavesSaveServ(int family);
// The version delivered for a module (by its short name) into text; 1 when a line of 1 to 4 characters
// was read, else 0.
int SlavesGetUploadPacketVersion(char* text, size_t size, const char* name);
// The statistics folder: the calibration and service records of every connected module.
int StatisticsSave();

// The saving both ends of the program do after EUT power and every VS7 source are off (PowerOffAll), in
// this order: the panel's shut-down
// box, every settings file, "Stop" in both logs and the logs' archive, the statistics folder.
int StopSaveAll(ControllerContext* ctx);

// The power-off shut-down of the shutdown key and the web request "exit": EUT power off, the USB stick
// released, the full-memory warning, the saving, the diagnostic archive, STOP to every module, the ports
// closed, and the end of the process with status 0. It does not return.
int StopAllSlaves(ControllerContext* ctx);
// How the process ends after the shut-down; tests put a double here (which returns, and so does
// StopAllSlaves then, with 1).
extern void (*STOP_ALL_SLAVES_EXIT)(int status);
