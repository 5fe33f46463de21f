// Slave reports and records.
#include "general/report.h"

#include "bus/slaves.h"
#include "core/tools.h"

// STUB: the slave reports replace these.
int SlavesCheckVersion(ControllerContext*, int) { return 1; }
int SlavesMakeLog(const char*) { return 1; }
int SlavesSaveCalib(int) { return 0; }
int SlavesSaveServ(int) { return 0; }
// STUB: the power-off shut-down comes with the slave reports; until then nothing is stopped.
int StopAllSlaves(ControllerContext*) { return 1; }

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
