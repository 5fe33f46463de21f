// The EFT/burst test mode's display texts in the five languages.
#include "modes/impulse/eft/eft.h"

// STUB: the EFT/burst texts replace these; until then the mode has no texts of its own.
int EftStringInit(int) { return 1; }
int EftStringLoadHL(int) { return 1; }
