// The magnetic field test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations MF_MODE;

// row.cpp
int MfInitVars();
Variable* MfGetVariable(int id);
int MfTestVariable(int id);

// menus.cpp
int MfVariableModif(ControllerContext* ctx);
int MfGetLcdvars(ControllerContext* ctx);
int MfGetLcdscreen(ControllerContext* ctx);
int MfMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int MfRemote(RemoteRequest* request);

// run.cpp
int MfRun(ControllerContext* ctx);

// protocol.cpp
int MfRunLogTopTab();

// texts.cpp
int MfStringInit(int language);
