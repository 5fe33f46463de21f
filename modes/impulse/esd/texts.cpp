// The ESD test mode's display texts in the five languages.
#include "modes/impulse/esd/esd.h"

// STUB: the ESD texts replace these; until then the mode has no texts of its own.
int EsdStringInit(int) { return 1; }
