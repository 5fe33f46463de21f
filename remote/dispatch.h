// Remote dispatch: executes one parsed remote command while no test runs, by its handler group, and the
// control commands of the language (local and remote mode, start, EUT power, variac, stop of the program).
#pragma once

#include "core/context.h"

struct RemoteRequest;

// What the remote language calls in the layers above it, handed down by the controller at start-up
// (ControllerConnectLayers); until then stand-ins that do nothing and report failure.
struct RemoteCalls {
  int (*run)(ControllerContext* ctx);  // "STRT": one whole test
  // "DELP": deletes the protocol of a plain name, or every protocol but the one being written for null;
  // 1 done.
  int (*deleteProtocol)(const char* name);
  // "SETS", "SETR", "SETD", "SETL", "SUP" and "LRN": the setup, sequence and learn files; a RemoteResult.
  int (*setupCommand)(ControllerContext* ctx, RemoteRequest* request);
};
extern RemoteCalls REMOTE_CALLS;

// Executes the request (its code and argument as the parser left them) and sends its answer; in remote
// mode the current menu is rebuilt and sent to outputMask afterwards. Returns the RemoteErrorCode
// character, also left in the request's result.
int RemoteCommand(ControllerContext* ctx, RemoteRequest* request, int outputMask);
// The control commands (group 0x600); may write the answer text. "KILL" requests the orderly stop.
int RemoteGenCon(ControllerContext* ctx, RemoteRequest* request);

// A remote argument read as a whole decimal integer (blanks around it allowed); 0 when it is not one or
// lies outside the int range, so that junk never stands for a silent 0.
int RemoteArgumentInteger(const char* text, int* value);
// 1 when the argument is one whole finite decimal number (blanks around it allowed), as a numeric setting
// needs (VariableReadNumber).
int RemoteArgumentNumber(const char* text);
