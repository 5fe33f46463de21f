// The surge test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int SurgeStringInit(int language);
int SurgeInitVars();
Variable* SurgeGetVariable(int id);
int SurgeTestVariable(int id);
int SurgeVariableModif(ControllerContext* ctx);
int SurgeGetLcdvars(ControllerContext* ctx);
int SurgeGetLcdscreen(ControllerContext* ctx);
int SurgeMenuAction(ControllerContext* ctx, int key);
int SurgeRemote(RemoteRequest* request);
int SurgeRun(ControllerContext* ctx);
int SurgeRunLogTopTab();
