// Protocol list, storage, disk-space policy and USB export of the test protocols.
#pragma once

#include "core/context.h"

int RunLogList(ControllerContext* ctx, int newProtocol);
int CopyRunLogToUsb(ControllerContext* ctx);
