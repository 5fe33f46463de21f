// Menu machine: menu numbers and owners, screens, keys, edited values, language and mode loading.
#pragma once

#include "core/context.h"

int GetScreen(ControllerContext* ctx, int screenPart);
int GetMenuLcd(ControllerContext* ctx);
int MenuAction(ControllerContext* ctx, int key);
int VariableModif(ControllerContext* ctx);
int InitLanguage(int language);
