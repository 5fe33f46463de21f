// Setup, learn and identity commands of the remote language (handler group 0x100): the test mode, the
// defaults, the setup storage, the identity queries, and the setup, sequence, learn and protocol files.
#pragma once

#include "core/context.h"

struct RemoteRequest;

// Executes a command of group 0x100; may write the answer text and change the context's test mode, file
// word and menu. Returns the RemoteErrorCode character ("0", "1" or "3").
int RemoteGlobal(ControllerContext* ctx, RemoteRequest* request);
