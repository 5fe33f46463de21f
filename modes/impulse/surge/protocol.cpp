// The surge test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/impulse/surge/surge.h"

// STUB: the surge protocol rows replace this; until then a run record has no result table.
int SurgeRunLogTopTab() { return 0; }
