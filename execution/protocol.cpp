// Protocol list, storage and USB export.
#include "execution/protocol.h"

#include "core/log.h"

// STUB: the protocol list and the USB export replace these; until then no list is written and nothing copied
// (the export fails with its line in the error log).
int RunLogList(ControllerContext*, int) { return 1; }
int CopyRunLogToUsb(ControllerContext*) {
  Log("Protocol export to USB not built: nothing copied (CopyRunLogToUsb)", 2);
  return 0;
}
// STUB: the protocol storage replaces these; until then no protocol is deleted or moved, and the action log
// says so.
int DeleteProtocols(ControllerContext*) {
  Log("Protocol deletion not built: nothing deleted (DeleteProtocols)", 1);
  return 0;
}
int MoveProtocolsToUsb(ControllerContext*) {
  Log("Protocol move to USB not built: nothing moved (MoveProtocolsToUsb)", 1);
  return 0;
}
