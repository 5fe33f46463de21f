// A test mode's parameter records seen through the lookup of its row, as the remote language and the setup
// files see them: the record that carries a remote code, and the setup lines of the mode (one remote-command
// line per record that can be set remotely). Every mode's records are walked the same way: from the mode's
// first id upward until the lookup has no record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/variable.h"

using RecordLookup = Variable* (*)(int id);

// The first record, from firstId upward, whose remote code is code (0 never matches); null when none.
Variable* RecordOfRemoteCode(RecordLookup lookup, int32_t firstId, int32_t code);
// Appends "MNEMONIC value\n" for every record from firstId upward that has a remote code with a mnemonic,
// in id order, to the text in buffer; 0 when a line did not fit (the lines before it stay), else 1.
int RecordsSetupLines(RecordLookup lookup, int32_t firstId, char* buffer, size_t size);
