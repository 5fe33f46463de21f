// Sequence files and the sequence list state.
#pragma once

// Resets the sequence list state (no sequence running) and clears the loaded sequence.
int SequenceResetList();
// Renames a sequence file; 0 when the old file is missing or the new name unusable.
int SequenceRename(const char* oldName, const char* newName);
