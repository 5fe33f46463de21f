// The ESD test mode's row in the test-mode table, its parameter table ESD_VARS and the rules after a
// change: the charge-voltage maximum of the discharge type, and the fields each discharge type and
// trigger mode use.
#include "modes/impulse/esd/esd.h"

#include "bus/slaves.h"
#include "core/general.h"
#include "modes/common/parameters.h"
#include "panel/interface.h"

Variable ESD_VARS[ESD_VAR_COUNT];

namespace {


// The settable codes: permission bits 0x9000 (no test running, remote mode) with the group and index.
enum EsdRemoteCode : int32_t {
  CODE_VNOM = 0x9201, CODE_POL = 0x9202, CODE_REP = 0x9203, CODE_NBR = 0x9204, CODE_TRIG = 0x9206,
  CODE_MD = 0x920C, CODE_MO = 0x920D, CODE_RAK = 0x9218, CODE_RACA = 0x921A, CODE_RAST = 0x921C,
  CODE_RASP = 0x921D, CODE_RASE = 0x921E,
};

// Table order: the number of discharges is the third record (the protocol's disk-space estimate reads it
// there), the discharge type the fourth.
constexpr ModeParameter ESD_DEFAULTS[ESD_VAR_COUNT] = {
    {ESD_VOLTAGE, VARIABLE_INT, "4000", 2000, ESD_VOLTAGE_MAX, SHOWN, UNIT_V, nullptr, CODE_VNOM},
    {ESD_POLARITY, VARIABLE_CHOICE, "pos", 0, 0, SHOWN, UNIT_NONE, "pos\tneg", CODE_POL},
    {ESD_COUNT, VARIABLE_INT, "100", 1, 30000, SHOWN, UNIT_NONE, nullptr, CODE_NBR},
    {ESD_DISCHARGE, VARIABLE_CHOICE, "Air", 0, 0, SHOWN, UNIT_NONE, "Air\tContact\tFiring", CODE_MD},
    {ESD_INTERVAL, VARIABLE_FLOAT3, "1", 50, 30000, SHOWN, UNIT_S, nullptr, CODE_REP},
    {ESD_COUNTER, VARIABLE_CHOICE, "Every Pulse", 0, 0, SHOWN, UNIT_NONE, "Every Pulse\tOn Discharge only", CODE_MO},
    {ESD_TRIGGER, VARIABLE_CHOICE, "auto", 0, 0, SHOWN, UNIT_NONE, "auto\tman", CODE_TRIG},
    {ESD_RAMP_KIND, VARIABLE_CHOICE, "No Ramp", 0, 0, SHOWN, UNIT_NONE, "No Ramp\tV-charge\tPolarity", CODE_RAK},
    {ESD_RAMP_START, VARIABLE_INT, "4000", 2000, ESD_VOLTAGE_MAX, SHOWN, UNIT_V, nullptr, CODE_RAST},
    {ESD_RAMP_STOP, VARIABLE_INT, "10000", 2000, ESD_VOLTAGE_MAX, SHOWN, UNIT_V, nullptr, CODE_RASP},
    {ESD_RAMP_STEP, VARIABLE_INT, "1000", 1, 9999, SHOWN, UNIT_V, nullptr, CODE_RASE},
    {ESD_RAMP_PULSES, VARIABLE_INT, "5", 1, 99, SHOWN, UNIT_NONE, nullptr, CODE_RACA},
};
// The table position of ids 201 to 212.
constexpr int8_t ESD_POSITIONS[ESD_VAR_COUNT] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr ModeTable ESD_TABLE = {.records = ESD_VARS, .defaults = ESD_DEFAULTS, .count = ESD_VAR_COUNT,
                                 .firstId = ESD_DISCHARGE, .ids = ESD_VAR_COUNT, .variants = nullptr,
                                 .positionOfId = ESD_POSITIONS};

void SetShown(int id, bool shown) { EsdGetVariable(id)->visible = shown ? 1 : 0; }

// The interval applies only to automatic triggering.
void IntervalRule() { SetShown(ESD_INTERVAL, EsdPosition(ESD_TRIGGER) == ESD_TRIGGER_AUTO); }

// The charge voltage and the ramp stop take the maximum of the discharge type, a value above it lowered
// silently; the ramp start keeps its own (the run limits the voltage it starts a contact ramp with).
void DischargeRule() {
  const int type = EsdPosition(ESD_DISCHARGE);
  if (type < ESD_AIR || type > ESD_FIRING) return;
  VariableSetMax(EsdGetVariable(ESD_VOLTAGE), EsdVoltageMax());
  VariableSetMax(EsdGetVariable(ESD_RAMP_STOP), EsdVoltageMax());
  const bool counted = type != ESD_FIRING;  // firing has a fixed interval and counts on the module's button
  SetShown(ESD_COUNT, counted);
  SetShown(ESD_COUNTER, counted);
  if (counted)
    IntervalRule();
  else
    SetShown(ESD_INTERVAL, false);
}

}  // namespace

int EsdInitVars() { return ModeTableMake(&ESD_TABLE); }

Variable* EsdGetVariable(int id) { return ModeTableVariable(&ESD_TABLE, id); }

int EsdPosition(int id) { return VariableGetPositionInList(EsdGetVariable(id), nullptr); }

int32_t EsdVoltageMax() { return EsdPosition(ESD_DISCHARGE) == ESD_CONTACT ? ESD_CONTACT_MAX : ESD_VOLTAGE_MAX; }

int EsdTestVariable(int id) {
  switch (id) {
    case ESD_DISCHARGE: DischargeRule(); break;
    case ESD_TRIGGER: IntervalRule(); break;
    default: break;
  }
  return 0;  // the corrections are silent
}

// The mode's own settings file, read and written with the rules of the settings pass; a missing file
// leaves the defaults.
int EsdInit() {
  EsdInitVars();
  ModeSettingsRead(&ESD_MODE);
  return 1;
}

int EsdExit() {
  return ModeSettingsWrite(&ESD_MODE);
}

namespace {

// IEC 61000-4-2 asks for 15 to 35 degrees, 30 to 60 % relative humidity and 860 to 1060 hPa.
constexpr ModeClimate ESD_CLIMATE = {15, 35, 30, 60, 860, 1060, "Not correspond to IEC 61000-4-2!"};

}  // namespace

const TestModeOperations ESD_MODE = {
    .mode = 2,
    .fileWord = "esd",
    .fileLines = 12,
    .led = LED_ESD,
    .vs7DcAllowed = 1,
    .vs7AcAllowed = 1,
    .pluggableGenerator = 1,
    .protocolModule = {"EXT-NEB7200 E", SLAVE_ESD},
    .climate = &ESD_CLIMATE,
    .stringInit = EsdStringInit,
    .stringLoadHL = EsdStringLoadHL,
    .initVars = EsdInitVars,
    .getVariable = EsdGetVariable,
    .init = EsdInit,
    .exit = EsdExit,
    .testVariable = EsdTestVariable,
    .variableModif = EsdVariableModif,
    .getLcdvars = EsdGetLcdvars,
    .getLcdscreen = EsdGetLcdscreen,
    .actualizeMenu = EsdActualizeMenu,
    .menuAction = EsdMenuAction,
    .remote = EsdRemote,
    .run = EsdRun,
    .runLogTopTab = EsdRunLogTopTab,
    .runLogSizeKb = EsdRunLogSizeKb,
    .moduleKind = nullptr,
    .lastPulsePeaks = nullptr,
    .setDcVoltages = nullptr,
    .setVs7Voltages = nullptr,
};
