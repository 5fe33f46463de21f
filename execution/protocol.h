// Protocol list, storage, disk-space policy and USB export of the test protocols.
#pragma once

#include <cstdint>

#include "core/context.h"

int RunLogList(ControllerContext* ctx, int newProtocol);
int CopyRunLogToUsb(ControllerContext* ctx);

// 1 when protocols are written (setting "Create Protocols" at "yes" and the run not without a protocol).
int RunLogIsOn();
// Starts the protocol of a new run and writes its head; 0 when protocols are off.
int RunLogHead(ControllerContext* ctx);
// Inserts the result table for the run's end code, closes the page and lists it.
int RunLogResult(ControllerContext* ctx, int32_t endCode);
// The expected size of the next protocol in kilobytes.
int RunEstimateLogSizeKb(ControllerContext* ctx);
// 1 when protocols are off, the run goes without one, or the flash has room for the next protocol.
int RunCheckSpace(ControllerContext* ctx);
// Deletes the oldest protocols until there is room; 0 when none was left to delete.
int RunDeleteProtocolsUntilSpaceEnough(ControllerContext* ctx);
