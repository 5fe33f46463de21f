// Slave table: discovery of the modules on the instrument bus at start-up and polling of the
// pluggable ones.
#pragma once

#include "core/context.h"

int SlavesInitBegin(ControllerContext* ctx);
void SlavesAskData(int family);
// 0 nothing changed, 1 a pluggable module came or went, 2 one was seen for the first time.
int SlavesPolling(ControllerContext* ctx);
int SlaveIsConnected(int family);
