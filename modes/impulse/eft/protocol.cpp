// The EFT/burst test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/impulse/eft/eft.h"

// STUB: the EFT/burst protocol rows replace this; until then a run record has no result table.
int EftRunLogTopTab() { return 0; }
