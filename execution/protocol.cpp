// Protocol list, storage and USB export.
#include "execution/protocol.h"

#include "core/general.h"
#include "core/log.h"
#include "core/variable.h"
#include "execution/run.h"

// STUB: the protocol list and the USB export replace these; until then no list is written and nothing copied
// (the export fails with its line in the error log).
int RunLogList(ControllerContext*, int) { return 1; }
int CopyRunLogToUsb(ControllerContext*) {
  Log("Protocol export to USB not built: nothing copied (CopyRunLogToUsb)", 2);
  return 0;
}

// STUB: the protocol frame and the disk-space policy replace these; until then no protocol is written and
// the flash always has room.
int RunLogIsOn() {
  const Variable* v = GeneralGetVariable(SETTING_PROTOCOLS_ON);
  return v && VariableGetPositionInList(v, nullptr) == 1 && TemporaryLogOff == 0 ? 1 : 0;
}
int RunLogHead(ControllerContext*) { return 0; }
int RunLogResult(ControllerContext*, int32_t) { return 0; }
int RunEstimateLogSizeKb(ControllerContext*) { return 19; }
int RunCheckSpace(ControllerContext*) { return 1; }
int RunDeleteProtocolsUntilSpaceEnough(ControllerContext*) { return 0; }
