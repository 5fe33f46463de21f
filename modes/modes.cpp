// The test-mode table.
#include "modes/modes.h"

#include "modes/impulse/esd.h"
#include "modes/mains/dipdc.h"
#include "modes/mains/var.h"

namespace {
constexpr TestModeOperations MODES[] = {
    {1, "eft", nullptr},
    {2, "esd", EsdActualizeMenu},
    {3, "surge", nullptr},
    {4, "dipac", nullptr},
    {5, "dipdc", DipDCActualizeMenu},
    {6, "var", VarActualizeMenu},
    {7, "mf", nullptr},
    {8, "cm", nullptr},
};
}

const TestModeOperations* TestModeGet(int mode) {
  if (mode < 1 || mode > 8) return nullptr;
  return &MODES[mode - 1];
}
