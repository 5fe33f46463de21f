// The magnetic field test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int MfStringInit(int language);
int MfInitVars();
Variable* MfGetVariable(int id);
int MfTestVariable(int id);
int MfVariableModif(ControllerContext* ctx);
int MfGetLcdvars(ControllerContext* ctx);
int MfGetLcdscreen(ControllerContext* ctx);
int MfMenuAction(ControllerContext* ctx, int key);
int MfRemote(RemoteRequest* request);
int MfRun(ControllerContext* ctx);
int MfRunLogTopTab();
