// Sequence files and the sequence list state.
#pragma once

// Resets the sequence list state (no sequence running) and clears the loaded sequence.
int SequenceResetList();
