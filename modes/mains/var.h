// Var test mode.
#pragma once

#include "core/context.h"

int VarActualizeMenu(ControllerContext* ctx);
