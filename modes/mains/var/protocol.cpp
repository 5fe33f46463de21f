// The voltage variation test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/mains/var/var.h"

// STUB: the voltage variation protocol rows replace this; until then a run record has no result table.
int VarRunLogTopTab() { return 0; }
