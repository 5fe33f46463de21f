// General settings table GENERAL_VARS and the settings files of every table.
#pragma once

#include "core/variable.h"

Variable* GeneralGetVariable(int id);
int GetVariables();
int SetVariables();
int ResetVariables();
