// The AC voltage dip test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int DipStringInit(int language);
int DipInitVars();
Variable* DipGetVariable(int id);
int DipTestVariable(int id);
int DipVariableModif(ControllerContext* ctx);
int DipGetLcdvars(ControllerContext* ctx);
int DipGetLcdscreen(ControllerContext* ctx);
int DipMenuAction(ControllerContext* ctx, int key);
int DipRemote(RemoteRequest* request);
int DipRun(ControllerContext* ctx);
int DipRunLogTopTab();
