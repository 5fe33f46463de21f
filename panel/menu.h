// Menu machine: every screen is a numbered menu of an owner (menu / 100: 0 general, 1 to 8 a test mode).
// It builds screens from the owner's builders, serves the keys that act everywhere and the common pop-ups
// before the owner's key handler, follows edited values, keeps the top line, enters test modes and loads
// the display texts of a language.
#pragma once

#include "core/context.h"

int GetScreen(ControllerContext* ctx, int screenPart);
int GetMenuLcd(ControllerContext* ctx);
int MenuAction(ControllerContext* ctx, int key);
int MenuActionClassic(ControllerContext* ctx, int key, int previousMenu, int nextMenu, int rampMenu);
int VariableModif(ControllerContext* ctx);
int GetTopInfo(ControllerContext* ctx);
int LoadMode(ControllerContext* ctx);
int InitLanguage(int language);
const char* GeneralGetMode(int testMode);
// The seam to the basis module's variac request (level, steps, variac 1 internal or 2 external); the
// default is the real one. Tests put a double here.
struct MenuCalls {
  int (*variacSend)(int level, int steps, int variac);
};
extern MenuCalls MENU_CALLS;

// The lowest input 1 voltage at which the variac is stepped: below it the step count has no meaning.
constexpr int VARIAC_MIN_INPUT_VOLTAGE = 20;
