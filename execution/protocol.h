// Protocol list, storage, disk-space policy and USB export of the test protocols.
#pragma once

#include "core/context.h"

int RunLogList(ControllerContext* ctx, int newProtocol);
int CopyRunLogToUsb(ControllerContext* ctx);
// Deletes every protocol and rewrites the list; with a context it shows the wait pop-up meanwhile.
int DeleteProtocols(ControllerContext* ctx);
// Moves the protocols onto the USB stick; 1 done, 0 without a stick.
int MoveProtocolsToUsb(ControllerContext* ctx);
