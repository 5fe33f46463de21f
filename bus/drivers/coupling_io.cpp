// The external power source VS7 and the coupling I/O module.
#include "bus/drivers/coupling_io.h"

// STUB: the coupling I/O module's pass-through comes with its driver; until then no text is used.
int ECMCommand(const char*) { return 0; }
