// General menus and their builders.
#pragma once

#include "core/context.h"

int GeneralActualizeMenu(ControllerContext* ctx);
