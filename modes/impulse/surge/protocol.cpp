// The surge test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/impulse/surge/surge.h"

// STUB: the surge protocol rows replace this; until then a run record has no result table.
int SurgeRunLogTopTab() { return 0; }

namespace {

int AtFirstEntry(int id) {
  const Variable* v = SurgeGetVariable(id);
  return v != nullptr && VariableGetPositionInList(v, nullptr) == 1 ? 1 : 0;
}

}  // namespace

// One row of about 200 bytes per pulse (parameter 304) on every coupling path the test walks: one path
// when parameter 309 is at its first entry, the paths chosen among 310 to 312 at its second and among
// 314 to 323 at its third.
int SurgeRunLogSizeKb() {
  const Variable* pulses = SurgeGetVariable(304);
  const Variable* kind = SurgeGetVariable(309);
  if (pulses == nullptr || kind == nullptr) return 0;
  int paths = 0;
  switch (VariableGetPositionInList(kind, nullptr)) {
    case 1: paths = 1; break;
    case 2: for (int id = 310; id <= 312; ++id) paths += AtFirstEntry(id); break;
    case 3: for (int id = 314; id <= 323; ++id) paths += AtFirstEntry(id); break;
    default: break;
  }
  return paths * VariableGetIntValue(pulses) * 200 / 1024;
}
