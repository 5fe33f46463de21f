// The common-mode test mode's display texts in the five languages.
#include "modes/field/cm/cm.h"

// STUB: the common-mode texts replace these; until then the mode has no texts of its own.
int CmStringLoadMS(int) { return 1; }
int CmStringLoadHL(int) { return 1; }
