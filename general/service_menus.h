// Service, firmware and device menus (11, 13 to 22 and 31), their character-set test screen and the
// statistics page.
#pragma once

#include "core/context.h"

int StatisticsPrint();
// The parts of these menus that the general builders hand over: the top lines that are not the common
// title and top text, the fixed body lines and the soft keys of their own (screen), and the fields; 2 when
// the context's menu is not one of them.
int ServiceMenusGetLcdscreen(ControllerContext* ctx);
int ServiceMenusGetLcdvars(ControllerContext* ctx);
// Key handlers: 1 rebuild, 0 nothing changed, 2 not their menu.
int GeneralMenuActionLoadF(ControllerContext* ctx, int key);   // 11: the self-update and its pop-ups
int GeneralMenuActionVskl1(ControllerContext* ctx, int key);   // 13
// 14; F4 ("Kill") requests the orderly stop of the controller, as the remote "KILL" does.
int GeneralMenuActionVskl2(ControllerContext* ctx, int key);
int GeneralMenuActionReg(ControllerContext* ctx, int key);     // 15; F6 prints the statistics page
int GeneralMenuActionService(ControllerContext* ctx, int key); // 16
int ServiceMenusMenuAction(ControllerContext* ctx, int key);   // 17 to 22 and 31
// The live refresh of menu 11 (the server state, by a ping of the server's address); 1.
int ServiceMenusActualize(ControllerContext* ctx);
// The character-set test screen, until F1 (or until the emergency stop or the EUT power supervision
// switches EUT power off, or the controller is to stop). The message record is empty afterwards.
void DebugProcess(ControllerContext* ctx);
