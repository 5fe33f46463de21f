// The EUT supply as the mains test runs use it: frequencies and the variac.
#include "modes/mains/common/supply.h"

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/general.h"
#include "core/variable.h"

int MainsFrequencyMissing(int32_t frequency) { return frequency == 0 || frequency == BASIS_NO_FREQUENCY ? 1 : 0; }

int32_t MainsVariacInputFrequency() {
  // Without a record of the setting the variac counts as the internal one, the same as list
  // position 1.
  const Variable* select = GeneralGetVariable(SETTING_VARIAC_SELECT);
  const bool internal = select == nullptr || VariableGetPositionInList(select, nullptr) == 1;
  return internal ? POWER.variacInputFrequency : POWER.input1Frequency;
}

int MainsVariacIsUsed() {
  const Variable* source = GeneralGetVariable(SETTING_POWER2_SOURCE);
  // Order matters: the basis module calls are made only once the setting names the variac as
  // source, and a missing setting counts as not used.
  if (source == nullptr || VariableGetPositionInList(source, nullptr) != POWER2_SOURCE_VARIAC) return 0;
  return BasisModuleIntVariacIsConnected() || BasisModuleExtVariacIsConnected();
}

int MainsVariacSetLevel(int32_t level) {
  // The product is formed in 64 bits and divided last; the division drops the fraction, so 233 V
  // at 70 % gives 163 V.
  const int64_t volts = static_cast<int64_t>(POWER.input1Voltage) * level / 100;
  return PowerSetVariac(static_cast<int>(volts), MAINS_VARIAC_RATE);
}

int MainsVariacWorking() { return BasisModuleVariacIsInWork(&BasisModuleLastState); }
