// The voltage variation test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations VAR_MODE;

// row.cpp
int VarInitVars();
Variable* VarGetVariable(int id);
int VarInit();
int VarExit();
int VarTestVariable(int id);

// menus.cpp
int VarVariableModif(ControllerContext* ctx);
int VarGetLcdvars(ControllerContext* ctx);
int VarGetLcdscreen(ControllerContext* ctx);
int VarActualizeMenu(ControllerContext* ctx);
int VarMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int VarRemote(RemoteRequest* request);

// run.cpp
int VarRun(ControllerContext* ctx);

// protocol.cpp
int VarRunLogTopTab();

// texts.cpp
int VarStringInit(int language);
