// The ESD test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/impulse/esd/esd.h"

// STUB: the ESD protocol rows replace this; until then a run record has no result table.
int EsdRunLogTopTab() { return 0; }
