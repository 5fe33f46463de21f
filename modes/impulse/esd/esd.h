// The ESD test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations ESD_MODE;

// row.cpp
int EsdInitVars();
Variable* EsdGetVariable(int id);
int EsdInit();
int EsdExit();
int EsdTestVariable(int id);

// menus.cpp
int EsdVariableModif(ControllerContext* ctx);
int EsdGetLcdvars(ControllerContext* ctx);
int EsdGetLcdscreen(ControllerContext* ctx);
int EsdActualizeMenu(ControllerContext* ctx);
int EsdMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int EsdRemote(RemoteRequest* request);

// run.cpp
int EsdRun(ControllerContext* ctx);

// protocol.cpp
int EsdRunLogTopTab();
// Kilobytes the discharge rows add to the next protocol.
int EsdRunLogSizeKb();

// texts.cpp
int EsdStringInit(int language);
