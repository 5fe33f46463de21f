// Protocol list, storage and USB export.
#include "execution/protocol.h"

// STUB: the protocol list and the USB export replace these; until then no list is written and nothing copied.
int RunLogList(ControllerContext*, int) { return 1; }
int CopyRunLogToUsb(ControllerContext*) { return 1; }
