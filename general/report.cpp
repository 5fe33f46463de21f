// Slave reports and records.
#include "general/report.h"

#include "bus/slaves.h"
#include "core/log.h"
#include "core/tools.h"

// STUB: the slave reports replace these. Until then the version check and the report fail, each with its
// line in the action log, so nobody takes an unchecked module for a checked one.
int SlavesCheckVersion(ControllerContext*, int) {
  Log("Version check of the modules not built: nothing checked (SlavesCheckVersion)", 1);
  return 0;
}
int SlavesMakeLog(const char*) {
  Log("Report of the modules not built: nothing written (SlavesMakeLog)", 1);
  return 0;
}
int SlavesSaveCalib(int) { return 0; }
int SlavesSaveServ(int) { return 0; }
// STUB: the power-off shut-down comes with the slave reports; until then nothing is stopped or saved, and the
// error log says so.
int StopAllSlaves(ControllerContext*) {
  Log("Shut-down of the modules not built: nothing stopped, nothing saved (StopAllSlaves)", 2);
  return 0;
}

namespace {
constexpr int STATISTICS_FAMILIES[] = {SLAVE_DIP, SLAVE_SURGE, SLAVE_EFT, SLAVE_CM, SLAVE_BASIS, SLAVE_ESD, SLAVE_CSHORT};
}  // namespace

int StatisticsSave() {
  ToolsDeleteFolder("statistics/");
  ToolsCreateFolder("statistics/");
  for (int family : STATISTICS_FAMILIES) {
    if (!SlaveIsConnected(family)) continue;
    SlavesSaveCalib(family);
    SlavesSaveServ(family);
  }
  return 1;
}
