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
// The owner of the general menus (owner 0), reached like a test mode's row: its screen and field builders,
// its key handler (0 nothing to redraw, 1 rebuild), its edit hook (1 rebuild) and its rules after a change
// of a setting (a TopLineMessage code, or 0).
struct MenuOwner {
  int (*getLcdscreen)(ControllerContext* ctx);
  int (*getLcdvars)(ControllerContext* ctx);
  int (*menuAction)(ControllerContext* ctx, int key);
  int (*variableModif)(ControllerContext* ctx);
  int (*testVariable)(int id);
};

// What the menu machine calls in the layers above the panel, handed down by the controller at start-up
// (ControllerConnectLayers); until then each entry is a stand-in that does nothing and reports failure.
// variacSend is the seam to the basis module's variac request (level, steps, variac 1 internal or 2
// external); tests put doubles here.
struct MenuCalls {
  int (*variacSend)(int level, int steps, int variac);
  const MenuOwner* general;
  int (*run)(ControllerContext* ctx);              // the RUN key: one whole test
  int (*stopAllSlaves)(ControllerContext* ctx);    // the shutdown key
  int (*copyRunLogToUsb)(ControllerContext* ctx);  // the PRINT key
  int (*factoryReset)(ControllerContext* ctx);     // settings, texts, files and protocol list reset
};
extern MenuCalls MENU_CALLS;

// The lowest input 1 voltage at which the variac is stepped: below it the step count has no meaning.
constexpr int VARIAC_MIN_INPUT_VOLTAGE = 20;
