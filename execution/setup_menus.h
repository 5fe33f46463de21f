// Setup editor menus (2, 3, 10 and 23 to 29): the operator's road through the setup and sequence files:
// store the current parameters as a setup, load or run a stored one, build, edit, copy and run sequences.
// They live here, beside the files and the runs they call; the general menus reach them through
// GENERAL_CALLS.setupMenus.
#pragma once

#include "core/context.h"
#include "panel/menu.h"

int SetupEditorGetLcdscreen(ControllerContext* ctx);
int SetupEditorGetLcdvars(ControllerContext* ctx);
// 1 rebuild, 0 nothing changed; for RUN on the setup list the result of Run.
int SetupEditorMenuAction(ControllerContext* ctx, int key);

int GeneralMenuActionSetupBeg(ControllerContext* ctx, int key);
int GeneralMenuActionSetupAdd(ControllerContext* ctx, int key);
int GeneralMenuActionSetup(ControllerContext* ctx, int key);
int GeneralMenuActionSeq(ControllerContext* ctx, int key);
int GeneralMenuActionSeqNew(ControllerContext* ctx, int key);
int GeneralMenuActionSeqRun(ControllerContext* ctx, int key);
int GeneralMenuActionSeqEdit(ControllerContext* ctx, int key);
int GeneralMenuActionSeqNext(ControllerContext* ctx, int key);
int GeneralMenuActionSeqSupAdd(ControllerContext* ctx, int key);
int GeneralMenuActionSeqSave(ControllerContext* ctx, int key);

extern const MenuOwner SETUP_MENUS;
