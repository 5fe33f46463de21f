// The setup, sequence and learn commands of the remote language: "SETS", "SETR", "SETD", "SETL", "SUP" and
// "LRN", which store, rename, delete, load and list setups and sequences and move them between the PC and
// the unit as text. The remote language hands them here (REMOTE_CALLS.setupCommand) after its own checks.
#pragma once

#include "core/context.h"

struct RemoteRequest;

// Executes one of these commands; may write the answer text and change the context's test mode and menu.
// Returns the RemoteErrorCode character.
int LearnRemoteCommand(ControllerContext* ctx, RemoteRequest* request);
