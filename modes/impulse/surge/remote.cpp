// The surge test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/impulse/surge/surge.h"

// STUB: the surge remote map replaces this; until then no remote code is the mode's.
int SurgeRemote(RemoteRequest*) { return 0; }
