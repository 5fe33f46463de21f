// The ESD test mode's protocol rows: the parameters and the result table a run writes into the protocol.
#include "modes/impulse/esd/esd.h"

// STUB: the ESD protocol rows replace this; until then a run record has no result table.
int EsdRunLogTopTab() { return 0; }

// One row of about 120 bytes per discharge (parameter 204, the number of discharges).
int EsdRunLogSizeKb() {
  const Variable* discharges = EsdGetVariable(204);
  return discharges != nullptr ? VariableGetIntValue(discharges) * 120 / 1024 : 0;
}
