// The voltage variation test mode's display texts in the five languages.
#include "modes/mains/var/var.h"

// STUB: the voltage variation texts replace these; until then the mode has no texts of its own.
int VarStringInit(int) { return 1; }
