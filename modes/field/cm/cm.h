// The common-mode test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations CM_MODE;

// row.cpp
int CmInitVars();
Variable* CmGetVariable(int id);
int CmTestVariable(int id);
// The module the settings select (moduleKind of the row): 2 when test type, disturbance and module are
// at "Mains", "Short" and "Extern" (the external short-disturbance unit with the VS7), 1 otherwise,
// and 1 when a record is missing.
int CmModuleOf(const Variable* type, const Variable* disturbance, const Variable* module);
int CmModuleKind();

// menus.cpp
int CmVariableModif(ControllerContext* ctx);
int CmGetLcdvars(ControllerContext* ctx);
int CmGetLcdscreen(ControllerContext* ctx);
int CmMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int CmRemote(RemoteRequest* request);

// run.cpp
int CmRun(ControllerContext* ctx);

// protocol.cpp
int CmRunLogTopTab();

// texts.cpp
int CmStringLoadMS(int language);
int CmStringLoadHL(int language);
