// Slave reports and records.
#include "general/report.h"

// STUB: the slave reports replace these.
int SlavesCheckVersion(ControllerContext*, int) { return 1; }
int SlavesMakeLog(const char*) { return 1; }
int SlavesSaveCalib(int) { return 0; }
int SlavesSaveServ(int) { return 0; }
// STUB: the power-off shut-down comes with the slave reports; until then nothing is stopped.
int StopAllSlaves(ControllerContext*) { return 1; }
