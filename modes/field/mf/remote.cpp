// The magnetic field test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/field/mf/mf.h"

// STUB: the magnetic field remote map replaces this; until then no remote code is the mode's.
int MfRemote(RemoteRequest*) { return 0; }
