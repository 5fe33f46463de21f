// A test mode's records by remote code, and its setup lines.
#include "core/mode_records.h"

#include <cstring>

#include "core/format.h"

// Both walks take consecutive ids and end at the first null from the lookup, so a gap in the ids
// hides every record after it.
Variable* RecordOfRemoteCode(RecordLookup lookup, int32_t firstId, int32_t code) {
  if (lookup == nullptr || code == 0) return nullptr;
  for (int32_t id = firstId;; ++id) {
    Variable* v = lookup(id);
    if (v == nullptr) return nullptr;
    if (v->remoteId == code) return v;
  }
}

int RecordsSetupLines(RecordLookup lookup, int32_t firstId, char* buffer, size_t size) {
  if (lookup == nullptr || buffer == nullptr || size == 0) return 0;
  for (int32_t id = firstId;; ++id) {
    const Variable* v = lookup(id);
    if (v == nullptr) return 1;
    char line[VARIABLE_LINE_SIZE];
    if (!Variable2RemoteCommand(v, line, sizeof line) || line[0] == '\0') continue;
    // The caller must pass terminated text, even if empty, because lines go after it.
    const size_t used = strlen(buffer);
    // The 2 covers newline and terminator: 10 characters used plus a 5-character line need size
    // 17.
    if (used + strlen(line) + 2 > size) return 0;
    AppendText(buffer, size, line);
    AppendText(buffer, size, "\n");
  }
}
