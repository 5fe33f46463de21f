// The AC voltage dip test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations DIPAC_MODE;

// row.cpp
int DipInitVars();
Variable* DipGetVariable(int id);
int DipTestVariable(int id);

// menus.cpp
int DipVariableModif(ControllerContext* ctx);
int DipGetLcdvars(ControllerContext* ctx);
int DipGetLcdscreen(ControllerContext* ctx);
int DipMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int DipRemote(RemoteRequest* request);

// run.cpp
int DipRun(ControllerContext* ctx);

// protocol.cpp
int DipRunLogTopTab();

// texts.cpp
int DipStringInit(int language);
