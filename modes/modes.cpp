// The test-mode table: one row per mode naming that mode's own operations.
#include "core/test_mode.h"

#include "modes/field/cm/cm.h"
#include "modes/field/mf/mf.h"
#include "modes/impulse/eft/eft.h"
#include "modes/impulse/esd/esd.h"
#include "modes/impulse/surge/surge.h"
#include "modes/mains/dipac/dipac.h"
#include "modes/mains/dipdc/dipdc.h"
#include "modes/mains/var/var.h"

const TestModeOperations TEST_MODE_TABLE[TEST_MODE_COUNT] = {
    {1, "eft", 101, 30, 101, 4, 1, 1, EftStringInit, EftStringLoadHL, EftInitVars, EftGetVariable, nullptr, nullptr,
     EftTestVariable, EftVariableModif, EftGetLcdvars, EftGetLcdscreen, nullptr, EftMenuAction, EftRemote, EftRun,
     EftRunLogTopTab},
    {2, "esd", 201, 12, 201, 3, 1, 1, EsdStringInit, nullptr, EsdInitVars, EsdGetVariable, EsdInit, EsdExit,
     EsdTestVariable, EsdVariableModif, EsdGetLcdvars, EsdGetLcdscreen, EsdActualizeMenu, EsdMenuAction, EsdRemote,
     EsdRun, EsdRunLogTopTab},
    {3, "surge", 301, 29, 301, 2, 1, 1, SurgeStringInit, nullptr, SurgeInitVars, SurgeGetVariable, nullptr, nullptr,
     SurgeTestVariable, SurgeVariableModif, SurgeGetLcdvars, SurgeGetLcdscreen, nullptr, SurgeMenuAction,
     SurgeRemote, SurgeRun, SurgeRunLogTopTab},
    {4, "dipac", 401, 25, 401, 1, 0, 1, DipStringInit, nullptr, DipInitVars, DipGetVariable, nullptr, nullptr,
     DipTestVariable, DipVariableModif, DipGetLcdvars, DipGetLcdscreen, nullptr, DipMenuAction, DipRemote, DipRun,
     DipRunLogTopTab},
    {5, "dipdc", 501, 13, 501, 1, 1, 0, DipDCStringInit, DipDCStringLoadHL, DipDCInitVars, DipDCGetVariable, nullptr,
     nullptr, DipDCTestVariable, DipDCVariableModif, DipDCGetLcdvars, DipDCGetLcdscreen, DipDCActualizeMenu,
     DipDCMenuAction, DipDCRemote, DipDCRun, DipDCRunLogTopTab},
    {6, "var", 601, 8, 601, 7, 0, 1, VarStringInit, nullptr, VarInitVars, VarGetVariable, VarInit, VarExit,
     VarTestVariable, VarVariableModif, VarGetLcdvars, VarGetLcdscreen, VarActualizeMenu, VarMenuAction, VarRemote,
     VarRun, VarRunLogTopTab},
    {7, "mf", 701, 4, 701, 15, 0, 1, MfStringInit, nullptr, MfInitVars, MfGetVariable, nullptr, nullptr,
     MfTestVariable, MfVariableModif, MfGetLcdvars, MfGetLcdscreen, nullptr, MfMenuAction, MfRemote, MfRun,
     MfRunLogTopTab},
    {8, "cm", 801, 63, 801, 16, 1, 1, CmStringLoadMS, CmStringLoadHL, CmInitVars, CmGetVariable, nullptr, nullptr,
     CmTestVariable, CmVariableModif, CmGetLcdvars, CmGetLcdscreen, nullptr, CmMenuAction, CmRemote, CmRun,
     CmRunLogTopTab},
};

const TestModeOperations* TEST_MODES = TEST_MODE_TABLE;

const TestModeOperations* TestModeGet(int mode) {
  if (mode < 1 || mode > TEST_MODE_COUNT) return nullptr;
  return &TEST_MODES[mode - 1];
}

const TestModeOperations* TestModeOfMenu(int menu) { return TestModeGet(menu / 100); }
