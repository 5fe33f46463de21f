// The magnetic field test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/field/mf/mf.h"

// STUB: the magnetic field protocol rows replace this; until then a run record has no result table.
int MfRunLogTopTab() { return 0; }
