// The wiring of the layers.
#include "controller/connect.h"

#include "bus/drivers/power.h"
#include "controller/process.h"
#include "core/test_mode.h"
#include "core/general.h"
#include "execution/learn.h"
#include "execution/protocol.h"
#include "execution/run.h"
#include "execution/selftest.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "execution/setup_menus.h"
#include "modes/modes.h"
#include "general/calls.h"
#include "general/menus.h"
#include "general/network.h"
#include "general/report.h"
#include "general/rules.h"
#include "general/service_menus.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/power.h"
#include "panel/wait.h"
#include "remote/dispatch.h"
#include "remote/link.h"
#include "remote/parser.h"

namespace {

// A file of the setup editor's lists renamed by the list that owns it.
int RenameListFile(int list, const char* oldName, const char* newName) {
  // Any list value other than SETUP_LIST is treated as the sequence list, here and in the two
  // helpers below, so an unknown value is not rejected.
  return list == SETUP_LIST ? SetupRename(oldName, newName) : SequenceRename(oldName, newName);
}

int ListFileCount(int list) { return list == SETUP_LIST ? SetupGetPositionNb() : SequenceGetPositionNb(); }

int ListFileEntry(int list, int number, char* name, size_t size) {
  const int count = ListFileCount(list);
  if (list == SETUP_LIST)
    SetupGetNameByPosition(number, name, size);
  else
    SequenceGetNameByPosition(number, name, size);
  // Positions count from 1: with three files, 1 to 3 return 1, while 0 and 4 return 0. The name
  // lookup has already run by then, so callers must go by this result and not by the content of
  // the name buffer.
  return number >= 1 && number <= count ? 1 : 0;
}

}  // namespace

// Runs first in InitNEBM7200, and again when CopyNEBM7200 has to start the controller anew after a
// failed restart. A repeat is harmless to the tables because it assigns the same pointers.
void ControllerConnectLayers() {
  TestModeSetTable(TEST_MODE_TABLE);

  INTERFACE_CALLS.remotePolling = RemotePolling;
  INTERFACE_CALLS.remoteRead = RemoteReadCommand;
  INTERFACE_CALLS.remoteInit = RemoteInit;
  INTERFACE_CALLS.remoteSend = RemoteSend;
  INTERFACE_CALLS.remoteDescription = RemoteGetDescription;
  INTERFACE_CALLS.networkStart = NetworkStart;
  INTERFACE_CALLS.stop = StopAllSlaves;

  MENU_CALLS.general = &GENERAL_MENUS;
  MENU_CALLS.run = Run;
  MENU_CALLS.stopAllSlaves = StopAllSlaves;
  MENU_CALLS.copyRunLogToUsb = CopyRunLogToUsb;
  MENU_CALLS.factoryReset = ControllerFactoryReset;

  REMOTE_CALLS.run = Run;
  REMOTE_CALLS.deleteProtocol = DeleteProtocolFile;
  REMOTE_CALLS.setupCommand = LearnRemoteCommand;

  GENERAL_CALLS.runLogList = RunLogList;
  GENERAL_CALLS.deleteProtocols = DeleteProtocols;
  GENERAL_CALLS.moveProtocolsToUsb = MoveProtocolsToUsb;
  GENERAL_CALLS.testFctsProcess = TestFctsProcess;
  // The wrapper gives the slot an int result: whatever DebugProcess does, the caller gets 1.
  GENERAL_CALLS.debugProcess = [](ControllerContext* ctx) {
    DebugProcess(ctx);
    return 1;
  };
  // Whenever CopyNEBM7200 returns, it returns 0. After a failed restart it has also been through
  // EndNEBM7200 and InitNEBM7200, so the context was set up again under the caller.
  GENERAL_CALLS.copyProgram = CopyNEBM7200;
  GENERAL_CALLS.rename = RenameListFile;
  GENERAL_CALLS.listCount = ListFileCount;
  GENERAL_CALLS.listEntry = ListFileEntry;
  GENERAL_CALLS.setupMenus = &SETUP_MENUS;

  POWER_CALLS.showError = PowerShowError;
  POWER_CALLS.showPopup = PowerShowPopup;
  POWER_CALLS.endPopup = PowerEndPopup;
  POWER_CALLS.setLed = InterfaceSetLed;
  POWER_CALLS.getLed = InterfaceGetLed;
  POWER_CALLS.sendLeds = PowerSendLeds;
  OPERATOR_WAIT_STEPS.emergencyStop = PowerEmergencyStopWatch;
  OPERATOR_WAIT_STEPS.supervision = PowerSupervision;
}

int ControllerFactoryReset(ControllerContext*) {
  // Must come first, since the language read next is the one the reset leaves in the settings.
  // Only this result is returned; the two later steps cannot change it.
  int done = ResetFactoryDefault();
  InitLanguage(GeneralGetLanguage());
  RunLogList(nullptr, 0);
  return done;
}
