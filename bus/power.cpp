// EUT power.
#include "bus/power.h"

PowerStruct POWER = {};

// STUB: the EUT power record and its supervision replace these; until then EUT power stays off.
int PowerInit(ControllerContext*) { return 1; }
int PowerPolling(ControllerContext*) { return 1; }
int PowerSet(ControllerContext*, int) { return 1; }
int PowerGetMenuValues(ControllerContext*) { return 1; }
int PowerActiveInput() { return POWER.activeInput; }
// STUB: the variac level comes with EUT power switching; until then no variac is driven.
int PowerSetVariac(int, int) { return 0; }
