// Menu machine.
#include "core/menu.h"

// STUB: the menu machine replaces these.
int GetScreen(ControllerContext*, int) { return 1; }
int GetMenuLcd(ControllerContext*) { return 1; }
int MenuAction(ControllerContext*, int) { return 1; }
int VariableModif(ControllerContext*) { return 1; }
int InitLanguage(int) { return 1; }
