// The operations of the layers above the general settings (execution/: protocols, setups, sequences,
// the self test; controller/: the self-update) that the general menus and rules call. The controller
// fills GENERAL_CALLS at start-up (ControllerConnectLayers); until then each entry is a stand-in that does
// nothing and reports failure.
#pragma once

#include <cstddef>

#include "core/context.h"
#include "panel/menu.h"

// The two file lists of the setup editor.
enum GeneralFileList { SETUP_LIST = 0, SEQUENCE_LIST = 1 };

struct GeneralCalls {
  int (*testFctsProcess)(ControllerContext* ctx, int kind);    // the self-test mode: 0 standard, 1 extended
  int (*debugProcess)(ControllerContext* ctx);                 // the debug screen of the service access
  // The controller's self-update from the server or the USB stick; it returns only when the update failed.
  int (*copyProgram)(ControllerContext* ctx);
  int (*runLogList)(ControllerContext* ctx, int newProtocol);  // the protocol list page, old ones deleted
  int (*deleteProtocols)(ControllerContext* ctx);              // every protocol, then the list
  int (*moveProtocolsToUsb)(ControllerContext* ctx);           // the protocols onto the USB stick
  int (*listCount)(int list);                                  // number of files of a GeneralFileList
  // Name of file number (1-based) of a list without its extension, at most 15 characters, into name; it
  // becomes the list's current name. 0 for a number outside the list.
  int (*listEntry)(int list, int number, char* name, size_t size);
  int (*rename)(int list, const char* oldName, const char* newName);  // SetupRename or SequenceRename
  // The setup editor's menus (2, 3, 10, 23 to 29), which live with the setup files and the runs; null
  // until handed down (the menus then show their title alone).
  const MenuOwner* setupMenus;
};
extern GeneralCalls GENERAL_CALLS;
