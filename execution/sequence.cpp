// Sequence files.
#include "execution/sequence.h"

#include "core/log.h"

// STUB: the sequence files replace this.
int SequenceResetList() { return 1; }
// STUB: the sequence files replace this; until then nothing is renamed.
int SequenceRename(const char*, const char*) {
  Log("Sequence rename not built: nothing renamed (SequenceRename)", 1);
  return 0;
}
