// The EFT/burst test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations EFT_MODE;

// row.cpp
int EftInitVars();
Variable* EftGetVariable(int id);
int EftTestVariable(int id);

// menus.cpp
int EftVariableModif(ControllerContext* ctx);
int EftGetLcdvars(ControllerContext* ctx);
int EftGetLcdscreen(ControllerContext* ctx);
int EftMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int EftRemote(RemoteRequest* request);

// run.cpp
int EftRun(ControllerContext* ctx);

// protocol.cpp
int EftRunLogTopTab();

// texts.cpp
int EftStringInit(int language);
int EftStringLoadHL(int language);
