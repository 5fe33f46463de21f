// The modules the operator interface calls, and the few operations of modules that are not built yet,
// declared as their modules give them; their marked weak stubs sit at the bottom of core/interface.cpp,
// core/menu.cpp and core/general.cpp until those modules exist.
#pragma once

#include <cstdint>

#include "bus/basis.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/context.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/serial.h"
#include "core/storage.h"
#include "core/texts.h"
#include "core/tools.h"
#include "core/variable.h"
#include "core/web_exchange.h"

// General rules (core/general_rules).
int GeneralTestVariable(int id);
int GeneralVariableModif(ControllerContext* ctx);

// Shut-down (bus/report), USB export and protocol list (execution/protocol), test run (execution/run).
int StopAllSlaves(ControllerContext* ctx);
int CopyRunLogToUsb(ControllerContext* ctx);
int Run(ControllerContext* ctx);
int RunLogList(ControllerContext* ctx, int newProtocol);
