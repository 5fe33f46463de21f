// EUT power.
#include "bus/drivers/power.h"

PowerStruct POWER = {};

// STUB: the EUT power record and its supervision replace these; until then EUT power stays off.
int PowerInit(ControllerContext*) { return 1; }
int PowerPolling(ControllerContext*) { return 1; }
// EUT power is off and stays off: switching off succeeds, switching on is refused.
int PowerSet(ControllerContext*, int target) { return target == 0 ? 1 : 0; }
int PowerGetMenuValues(ControllerContext*) { return 1; }
int PowerActiveInput() { return POWER.activeInput; }
// STUB: the variac level comes with EUT power switching; until then no variac is driven.
int PowerSetVariac(int, int) { return 0; }
