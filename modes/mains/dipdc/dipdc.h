// The DC voltage dip test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations DIPDC_MODE;

// row.cpp
int DipDCInitVars();
Variable* DipDCGetVariable(int id);
int DipDCTestVariable(int id);
// nominal (parameter 502) and the input 2 voltage that sets the level (503); null leaves that one.
int DipDCSetVoltages(const int32_t* nominal, const int32_t* voltage2);
// The VS7 DC voltages (general settings 9 and 10) from the nominal voltage and a level (null: 503).
int DipDCSetVS7Voltages(const int32_t* level);

// menus.cpp
int DipDCVariableModif(ControllerContext* ctx);
int DipDCGetLcdvars(ControllerContext* ctx);
int DipDCGetLcdscreen(ControllerContext* ctx);
int DipDCActualizeMenu(ControllerContext* ctx);
int DipDCMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int DipDCRemote(RemoteRequest* request);

// run.cpp
int DipDCRun(ControllerContext* ctx);

// protocol.cpp
int DipDCRunLogTopTab();

// texts.cpp
int DipDCStringInit(int language);
int DipDCStringLoadHL(int language);
