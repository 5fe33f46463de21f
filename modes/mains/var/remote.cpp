// The voltage variation test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/mains/var/var.h"

// STUB: the voltage variation remote map replaces this; until then no remote code is the mode's.
int VarRemote(RemoteRequest*) { return 0; }
