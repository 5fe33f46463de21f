// The magnetic field test mode's display texts in the five languages.
#include "modes/field/mf/mf.h"

// STUB: the magnetic field texts replace these; until then the mode has no texts of its own.
int MfStringInit(int) { return 1; }
