// The DC voltage dip test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/mains/dipdc/dipdc.h"

// STUB: the DC voltage dip protocol rows replace this; until then a run record has no result table.
int DipDCRunLogTopTab() { return 0; }
