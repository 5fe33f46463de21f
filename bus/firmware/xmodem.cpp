// Slave firmware loading through the slaves' bootloaders.
#include "bus/firmware/xmodem.h"

// STUB: slave firmware loading is built with the firmware loader; until then every load fails.
int Xmodem(int, const char*, const char*, const char*, int, int) { return 0; }
