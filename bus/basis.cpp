// Basis and environment module drivers.
#include "bus/basis.h"

// STUB: the basis and environment drivers replace these; until then no module answers.
int BasisModuleAskStatus(BasisModuleStatus*) { return 0; }
int BasisModuleP3Receive(BasisMeasurement*) { return 0; }
int BasisModuleGetNebFID(char*, char*, uint32_t*) { return 0; }
int BasisModuleInit() { return 1; }
int MeasEnvModuleAskStatus(int32_t*) { return 0; }
