// Setup files.
#include "execution/setup.h"

// STUB: the setup files replace this.
int SetupResetList() { return 1; }
