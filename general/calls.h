// The operations of the layers above the general settings (execution/: protocols, setups, sequences,
// the self test) that the general menus and rules call. The controller fills GENERAL_CALLS at start-up
// (ControllerConnectLayers); until then each entry is a stand-in that does nothing and reports failure.
#pragma once

#include "core/context.h"

struct GeneralCalls {
  int (*runLogList)(ControllerContext* ctx, int newProtocol);  // rewrites the protocol list page
  int (*deleteProtocols)(ControllerContext* ctx);              // every protocol, then the list
  int (*moveProtocolsToUsb)(ControllerContext* ctx);           // the protocols onto the USB stick
  int (*setupRename)(const char* oldName, const char* newName);
  int (*sequenceRename)(const char* oldName, const char* newName);
  int (*testFctsProcess)(ControllerContext* ctx, int kind);    // the self-test mode until F1
};
extern GeneralCalls GENERAL_CALLS;
