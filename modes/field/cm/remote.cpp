// The common-mode test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/field/cm/cm.h"

// STUB: the common-mode remote map replaces this; until then no remote code is the mode's.
int CmRemote(RemoteRequest*) { return 0; }
