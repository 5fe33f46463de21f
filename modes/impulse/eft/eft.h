// The EFT/burst test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int EftStringInit(int language);
int EftStringLoadHL(int language);
int EftInitVars();
Variable* EftGetVariable(int id);
int EftTestVariable(int id);
int EftVariableModif(ControllerContext* ctx);
int EftGetLcdvars(ControllerContext* ctx);
int EftGetLcdscreen(ControllerContext* ctx);
int EftMenuAction(ControllerContext* ctx, int key);
int EftRemote(RemoteRequest* request);
int EftRun(ControllerContext* ctx);
int EftRunLogTopTab();
