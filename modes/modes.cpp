// The test-mode table: gathers the rows that the modes define in their own folders, in mode order.
#include "modes/modes.h"

#include "modes/field/cm/cm.h"
#include "modes/field/mf/mf.h"
#include "modes/impulse/eft/eft.h"
#include "modes/impulse/esd/esd.h"
#include "modes/impulse/surge/surge.h"
#include "modes/mains/dipac/dipac.h"
#include "modes/mains/dipdc/dipdc.h"
#include "modes/mains/var/var.h"

const TestModeOperations* const TEST_MODE_TABLE[TEST_MODE_COUNT] = {
    &EFT_MODE, &ESD_MODE, &SURGE_MODE, &DIPAC_MODE, &DIPDC_MODE, &VAR_MODE, &MF_MODE, &CM_MODE,
};
