// Setup files.
#include "execution/setup.h"

#include "core/log.h"

// STUB: the setup files replace this.
int SetupResetList() { return 1; }
// STUB: the setup files replace this; until then nothing is renamed.
int SetupRename(const char*, const char*) {
  Log("Setup rename not built: nothing renamed (SetupRename)", 1);
  return 0;
}
