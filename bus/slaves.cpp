// Slave table, discovery and polling.
#include "bus/slaves.h"

// STUB: the slave table replaces these; until then no module is connected.
int SlavesInitBegin(ControllerContext*) { return 1; }
void SlavesAskData(int) {}
int SlavesPolling(ControllerContext*) { return 0; }
int SlaveIsConnected(int) { return 0; }
