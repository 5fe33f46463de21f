// Esd test mode.
#pragma once

#include "core/context.h"

int EsdActualizeMenu(ControllerContext* ctx);
