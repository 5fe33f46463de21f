// The EFT/burst test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/impulse/eft/eft.h"

// STUB: the EFT/burst remote map replaces this; until then no remote code is the mode's.
int EftRemote(RemoteRequest*) { return 0; }
