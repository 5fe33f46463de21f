// Front-panel link and message polling: screens, fields, LEDs and clock to the panel and the web
// mirror; keys, edited values, web requests and remote commands in.
#pragma once

#include <cstdint>

#include "core/context.h"

struct RemoteRequest;

// MessageKind values returned by InterfaceGetMessage.
enum MessageKind { MESSAGE_NONE = 0, MESSAGE_KEY = 1, MESSAGE_EDIT = 2, MESSAGE_MENU = 3, MESSAGE_REMOTE = 4, MESSAGE_STOP = 5 };

struct InterfaceStruct {
  int32_t key;  // pending KeyCode, 0 when none
  RemoteRequest* request;  // the remote request of the last kind-4 message
};
extern InterfaceStruct INTERFACE_STR;

int InterfaceInitFirstFront(ControllerContext* ctx);
int InterfaceInit(ControllerContext* ctx);
int InterfaceExit(ControllerContext* ctx);
int InterfaceGetMessage(ControllerContext* ctx, int sourceMask);
int InterfaceSendMenu(ControllerContext* ctx, int outputMask);
int InterfaceSendLcdscreen(ControllerContext* ctx, int outputMask);
int InterfaceClear(int outputMask);
