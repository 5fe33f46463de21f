// Run framework and the error processes of emergency stop, variac regulation and dip-module temperature:
// the one entry that starts a test of the current test mode (Run), what a run uses while it has control
// (remote queries, coupling LEDs, the error processes) and the flags that outlive one run.
#pragma once

#include "execution/protocol_page.h"

#include <cstdint>

#include "core/context.h"

// RunResult: what a run inside a sequence returns.
enum RunResult : int {
  RUN_PASS = 0,
  RUN_FAIL = 1,
  RUN_ABORTED = 2,
  RUN_EMERGENCY = 3,
  RUN_BAD_SETUP = 4,
  RUN_MALFUNCTION = 5,
  RUN_NO_SLAVE = 6,
  RUN_POWER_WRONG = 7,
};

// RunEndCode: low byte the pop-up shown at the end, high byte the reason.
enum RunEndCode : int32_t {
  RUN_END_COMPLETED = 0x04,
  RUN_END_ABORTED = 0x05,
  RUN_END_EMERGENCY = 0x1B,
  RUN_END_EUT_FAILED = 0xFE,
  RUN_END_MALFUNCTION = 0xFF,
  RUN_END_EUT_FAILED_INPUT = 0x6FE,      // F4, or the basis module's external EUT-fail input
  RUN_END_EUT_FAILED_POWER = 0xAFE,      // the EUT power supervision switched EUT power off
  RUN_END_SHUTDOWN = 0xCFF,              // shut-down key during the run
  RUN_END_VARIAC = 0x21FF,               // variac regulation error
  RUN_END_DIP_NO_SENSOR = 0x22FF,        // the dip module has no temperature sensor
  RUN_END_DIP_OVER_TEMPERATURE = 0x23FF, // dip-module over-temperature
};

// The VS7 voltage setting of EUT power input 1 (input 2) at the last start of a DC-dip test.
extern int32_t RunLastVS7_1;
extern int32_t RunLastVS7_2;

// The parts of the protocol's disk-space policy the dialog calls; they default to the protocol
// module's own, tests put doubles here.
struct RunSpaceCalls {
  int (*checkSpace)(ControllerContext* ctx);       // 1 when the next protocol has room (or none is written)
  int (*deleteUntilRoom)(ControllerContext* ctx);  // 1 when deleting old protocols made room
};
extern RunSpaceCalls RUN_SPACE_CALLS;

// Runs one test of the current test mode. Outside a sequence: 1 when the caller must rebuild the current
// menu, 0 when nothing more is to be done; inside a sequence the RunResult.
int Run(ControllerContext* ctx);
// The disk-space policy before a run: 1 the run may start (with or without a protocol), 0 cancelled.
int RunDiskSpaceProcess(ControllerContext* ctx);
// Executes the pending remote command during a run from the values the run passes: 7 for "STOP", 8 for
// "IT", else 0. stRule 0: "ST" answers "R" in state 4 only; else from state 2 on.
int RunRemoteProcess(int32_t ln, int32_t lv, int32_t ls, int32_t vpk, int32_t ipk, int32_t state,
                     int32_t message, int32_t coupling, int32_t stRule);
// Coupling LEDs from a CouplingCode, sent to the panel and the web mirror; 1.
int RunLedsChangeCoupling(int32_t coupling);

// The error processes: EUT power off, their pop-up until the fault clears; 1 when they end (the caller
// rebuilds its menu).
int RunEmergencyProcess(ControllerContext* ctx);
int RunVariacRegulationErrorProcess(ControllerContext* ctx);
// statusChar: the dip module's status character the caller saw ('8' no sensor, '9' over-temperature).
int RunDIPTempSensErrorProcess(ControllerContext* ctx, char statusChar);

// EUT power off; a second try when the first did not get through (switching off is never refused).
void RunPowerOff();

