// Stand-ins of GENERAL_CALLS until the controller hands the upper layers' operations down.
#include "general/calls.h"

#include "core/log.h"

namespace {

int NotConnected() {
  Log("Operation above the general settings not connected (GENERAL_CALLS)", 2);
  return 0;
}
int NoList(ControllerContext*, int) { return NotConnected(); }
int NoAction(ControllerContext*) { return NotConnected(); }
int NoRename(int, const char*, const char*) { return NotConnected(); }
int NoSelfTest(ControllerContext*, int) { return NotConnected(); }
int NoFiles(int) { return 0; }
// Empties name if it has room for the terminator, so a caller ignoring the 0 still reads a valid
// string.
int NoEntry(int, int, char* name, size_t size) {
  if (size > 0) name[0] = '\0';
  return 0;
}

}  // namespace

GeneralCalls GENERAL_CALLS = {
    .testFctsProcess = NoSelfTest,
    .debugProcess = NoAction,
    .copyProgram = NoAction,
    .runLogList = NoList,
    .deleteProtocols = NoAction,
    .moveProtocolsToUsb = NoAction,
    .listCount = NoFiles,
    .listEntry = NoEntry,
    .rename = NoRename,
    .setupMenus = nullptr,
};
