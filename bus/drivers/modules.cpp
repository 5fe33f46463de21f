// Generator module drivers.
#include "bus/drivers/modules.h"

// STUB: the generator module drivers replace these.
int DipModuleECO_HwMod(int) { return 0; }
int DipModuleAskStatus(char* reply, int size) {
  if (reply && size > 0) reply[0] = '\0';
  return 0;
}
int DipModulePower(char) { return 0; }
int DipModuleSetPFSState(int) { return 0; }
