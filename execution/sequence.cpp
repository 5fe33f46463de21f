// Sequence files and the sequence list state.
#include "execution/sequence.h"

#include "core/log.h"

namespace {
int SEQUENCE_RUNNING = 0;  // the sequence-running word of the list state
}  // namespace

// STUB: the sequence files replace this; the running word is already the one the runs read.
int SequenceResetList() {
  SEQUENCE_RUNNING = 0;
  return 1;
}
int SequenceIsRunning() { return SEQUENCE_RUNNING != 0 ? 1 : 0; }
void SequenceSetRunning(int running) { SEQUENCE_RUNNING = running; }
// STUB: the sequence files replace this; until then nothing is renamed.
int SequenceRename(const char*, const char*) {
  Log("Sequence rename not built: nothing renamed (SequenceRename)", 1);
  return 0;
}
