// The voltage variation test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int VarStringInit(int language);
int VarInitVars();
Variable* VarGetVariable(int id);
int VarInit();
int VarExit();
int VarTestVariable(int id);
int VarVariableModif(ControllerContext* ctx);
int VarGetLcdvars(ControllerContext* ctx);
int VarGetLcdscreen(ControllerContext* ctx);
int VarActualizeMenu(ControllerContext* ctx);
int VarMenuAction(ControllerContext* ctx, int key);
int VarRemote(RemoteRequest* request);
int VarRun(ControllerContext* ctx);
int VarRunLogTopTab();
