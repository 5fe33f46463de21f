// The DC voltage dip test mode's display texts in the five languages.
#include "modes/mains/dipdc/dipdc.h"

// STUB: the DC voltage dip texts replace these; until then the mode has no texts of its own.
int DipDCStringInit(int) { return 1; }
int DipDCStringLoadHL(int) { return 1; }
