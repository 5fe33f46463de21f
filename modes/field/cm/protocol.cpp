// The common-mode test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/field/cm/cm.h"

// STUB: the common-mode protocol rows replace this; until then a run record has no result table.
int CmRunLogTopTab() { return 0; }
