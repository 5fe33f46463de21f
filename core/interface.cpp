// Front-panel link and message polling.
#include "core/interface.h"

InterfaceStruct INTERFACE_STR = {0, nullptr};

// STUB: the front-panel link and message polling replace these; until then the controller shows nothing
// and receives no message.
int InterfaceInitFirstFront(ControllerContext* ctx) { ctx->menu = 17; return 1; }
int InterfaceInit(ControllerContext* ctx) { ctx->menu = 1; return 1; }
int InterfaceExit(ControllerContext*) { return 1; }
int InterfaceGetMessage(ControllerContext*, int) { return MESSAGE_NONE; }
int InterfaceSendMenu(ControllerContext*, int) { return 1; }
int InterfaceSendLcdscreen(ControllerContext*, int) { return 1; }
int InterfaceClear(int) { return 1; }
