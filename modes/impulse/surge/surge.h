// The surge test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations SURGE_MODE;

// row.cpp
int SurgeInitVars();
Variable* SurgeGetVariable(int id);
int SurgeTestVariable(int id);
int SurgeLastPulsePeaks(int32_t* voltage, int32_t* current);

// menus.cpp
int SurgeVariableModif(ControllerContext* ctx);
int SurgeGetLcdvars(ControllerContext* ctx);
int SurgeGetLcdscreen(ControllerContext* ctx);
int SurgeMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int SurgeRemote(RemoteRequest* request);

// run.cpp
int SurgeRun(ControllerContext* ctx);

// protocol.cpp
int SurgeRunLogTopTab();
// Kilobytes the pulse rows of every coupling path add to the next protocol.
int SurgeRunLogSizeKb();

// texts.cpp
int SurgeStringInit(int language);
