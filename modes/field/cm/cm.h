// The common-mode test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int CmStringLoadMS(int language);
int CmStringLoadHL(int language);
int CmInitVars();
Variable* CmGetVariable(int id);
int CmTestVariable(int id);
int CmVariableModif(ControllerContext* ctx);
int CmGetLcdvars(ControllerContext* ctx);
int CmGetLcdscreen(ControllerContext* ctx);
int CmMenuAction(ControllerContext* ctx, int key);
int CmRemote(RemoteRequest* request);
int CmRun(ControllerContext* ctx);
int CmRunLogTopTab();
