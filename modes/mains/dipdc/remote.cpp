// The DC voltage dip test mode's remote map: the parameter and coupling codes that are its own.
#include "modes/mains/dipdc/dipdc.h"

// STUB: the DC voltage dip remote map replaces this; until then no remote code is the mode's.
int DipDCRemote(RemoteRequest*) { return 0; }
