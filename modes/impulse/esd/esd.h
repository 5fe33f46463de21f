// The ESD test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int EsdStringInit(int language);
int EsdInitVars();
Variable* EsdGetVariable(int id);
int EsdInit();
int EsdExit();
int EsdTestVariable(int id);
int EsdVariableModif(ControllerContext* ctx);
int EsdGetLcdvars(ControllerContext* ctx);
int EsdGetLcdscreen(ControllerContext* ctx);
int EsdActualizeMenu(ControllerContext* ctx);
int EsdMenuAction(ControllerContext* ctx, int key);
int EsdRemote(RemoteRequest* request);
int EsdRun(ControllerContext* ctx);
int EsdRunLogTopTab();
