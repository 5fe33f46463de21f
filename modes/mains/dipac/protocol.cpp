// The AC voltage dip test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/mains/dipac/dipac.h"

// STUB: the AC voltage dip protocol rows replace this; until then a run record has no result table.
int DipRunLogTopTab() { return 0; }
