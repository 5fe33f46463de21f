// Sequence files and the sequence list state.
#pragma once

// Resets the sequence list state (no sequence running) and clears the loaded sequence.
int SequenceResetList();
// 1 while a sequence runs: a test run then returns its RunResult instead of showing its end screens.
int SequenceIsRunning();
// Sets the sequence-running word (the sequence engine around each of its runs).
void SequenceSetRunning(int running);
// Renames a sequence file; 0 when the old file is missing or the new name unusable.
int SequenceRename(const char* oldName, const char* newName);
