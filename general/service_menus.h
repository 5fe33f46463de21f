// Service, firmware and device menus (11, 13 to 22 and 31), their character-set test screen and the
// statistics page.
#pragma once

#include "core/context.h"

int StatisticsPrint();
// The parts of these menus that the general builders hand over: the top lines that are not the common
// title and top text, the fixed body lines and the soft keys of their own (screen), and the fields.
int ServiceMenusGetLcdscreen(ControllerContext* ctx);
int ServiceMenusGetLcdvars(ControllerContext* ctx);
// Key handlers: 1 rebuild, 0 nothing changed, 2 not their menu.
int GeneralMenuActionLoadF(ControllerContext* ctx, int key);   // 11
int GeneralMenuActionVskl1(ControllerContext* ctx, int key);   // 13
int GeneralMenuActionVskl2(ControllerContext* ctx, int key);   // 14
int GeneralMenuActionReg(ControllerContext* ctx, int key);     // 15
int GeneralMenuActionService(ControllerContext* ctx, int key); // 16
int ServiceMenusMenuAction(ControllerContext* ctx, int key);   // 17 to 22 and 31
// The live refresh of menu 11 (the server state); 1.
int ServiceMenusActualize(ControllerContext* ctx);
// The character-set test screen, until F1.
void DebugProcess(ControllerContext* ctx);
