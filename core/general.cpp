// General settings table and settings files.
#include "core/general.h"

// STUB: the general settings table and the settings files replace these.
Variable* GeneralGetVariable(int) { return nullptr; }
int GetVariables() { return 1; }
int SetVariables() { return 1; }
int ResetVariables() { return 1; }
