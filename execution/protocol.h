// Protocol list, storage, disk-space policy and USB export of the test protocols.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

// The folder of the protocols and the list page, relative to the working directory.
constexpr const char* PROTOCOL_FOLDER = "ext/www/protocols/";
constexpr const char* PROTOCOL_LIST_PAGE = "ext/www/protocol_list.html";

// With newProtocol 1 (and protocols on) first copies the finished protocol to its dated name; then
// rebuilds the list page, deleting the protocols beyond the maximum. 1.
int RunLogList(ControllerContext* ctx, int newProtocol);
// The name RunLogList gave the last protocol it copied ("" before any), for the sequence protocol's link.
const char* RunLogLastName();
// The dated name a finished protocol of word ("eft" ..., "sequence") gets, with a counter when that name is
// taken already; 0 when every name of this second is taken.
int RunLogFinalName(const char* word, char* out, size_t size);
// Expected size of the next run's protocol in kilobytes.
int RunEstimateLogSizeKb(ControllerContext* ctx);
// 1 when protocols are off, TemporaryLogOff is set, or the flash has room for the next protocol.
int RunCheckSpace(ControllerContext* ctx);
// Deletes the oldest protocols until there is room; 0 when none was left to delete.
int RunDeleteProtocolsUntilSpaceEnough(ControllerContext* ctx);
// Deletes every protocol (the folder anew); ctx may be null (no pop-up). 1.
int DeleteProtocols(ControllerContext* ctx);
// "DELP": a plain name deletes that protocol, null or "" every protocol but the one being written; the
// list page is rebuilt. 0 (nothing deleted) for a name that is not plain.
int DeleteProtocolFile(const char* name);
// Exports to the USB stick; ctx may be null (no pop-up). 1 done, 0 without a stick. Nothing an earlier
// export put on the stick is deleted.
int MoveProtocolsToUsb(ControllerContext* ctx);
int CopyProtocolsToUsb(ControllerContext* ctx);
int CopyRunLogToUsb(ControllerContext* ctx);
