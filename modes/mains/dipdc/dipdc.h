// The DC voltage dip test mode: its parameter table, rules, menus, remote binding and run.
#pragma once

#include "core/context.h"
#include "core/variable.h"

struct RemoteRequest;

int DipDCStringInit(int language);
int DipDCStringLoadHL(int language);
int DipDCInitVars();
Variable* DipDCGetVariable(int id);
int DipDCTestVariable(int id);
int DipDCVariableModif(ControllerContext* ctx);
int DipDCGetLcdvars(ControllerContext* ctx);
int DipDCGetLcdscreen(ControllerContext* ctx);
int DipDCActualizeMenu(ControllerContext* ctx);
int DipDCMenuAction(ControllerContext* ctx, int key);
int DipDCRemote(RemoteRequest* request);
int DipDCRun(ControllerContext* ctx);
int DipDCRunLogTopTab();
