// The AC voltage dip test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/mains/dipac/dipac.h"

// STUB: the AC voltage dip remote map replaces this; until then no remote code is the mode's.
int DipRemote(RemoteRequest*) { return 0; }
