// Sequence files.
#include "execution/sequence.h"

// STUB: the sequence files replace this.
int SequenceResetList() { return 1; }
