// Remote dispatch and control commands.
#pragma once

#include "core/context.h"

struct RemoteRequest;

int RemoteCommand(ControllerContext* ctx, RemoteRequest* request, int outputMask);
