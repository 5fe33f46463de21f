// The AC voltage dip test mode's display texts in the five languages.
#include "modes/mains/dipac/dipac.h"

// STUB: the AC voltage dip texts replace these; until then the mode has no texts of its own.
int DipStringInit(int) { return 1; }
