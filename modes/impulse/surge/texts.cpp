// The surge test mode's display texts in the five languages.
#include "modes/impulse/surge/surge.h"

// STUB: the surge texts replace these; until then the mode has no texts of its own.
int SurgeStringInit(int) { return 1; }
