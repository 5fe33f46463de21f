// General menus and their builders.
#pragma once

#include "core/context.h"
#include "panel/menu.h"

int GeneralActualizeMenu(ControllerContext* ctx);
// Screen builder, field builder and key handler of the general menus (owner 0).
int GeneralGetLcdscreen(ControllerContext* ctx);
int GeneralGetLcdvars(ControllerContext* ctx);
int GeneralMenuAction(ControllerContext* ctx, int key);
// The general menus as the menu machine reaches them.
extern const MenuOwner GENERAL_MENUS;
