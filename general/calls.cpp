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
int NoRename(const char*, const char*) { return NotConnected(); }
int NoSelfTest(ControllerContext*, int) { return NotConnected(); }

}  // namespace

GeneralCalls GENERAL_CALLS = {
    .runLogList = NoList,
    .deleteProtocols = NoAction,
    .moveProtocolsToUsb = NoAction,
    .setupRename = NoRename,
    .sequenceRename = NoRename,
    .testFctsProcess = NoSelfTest,
};
