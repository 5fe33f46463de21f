// DipDC test mode.
#pragma once

#include "core/context.h"

int DipDCActualizeMenu(ControllerContext* ctx);
