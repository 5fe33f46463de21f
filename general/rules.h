// General parameter rules and the side effects of editing a general setting.
#pragma once

#include "core/context.h"

int GeneralTestVariable(int id);
int GeneralVariableModif(ControllerContext* ctx);
