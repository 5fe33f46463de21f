// The ESD test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/impulse/esd/esd.h"

// STUB: the ESD remote map replaces this; until then no remote code is the mode's.
int EsdRemote(RemoteRequest*) { return 0; }
