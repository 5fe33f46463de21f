// The ESD test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the running and result screens and the protocol
// rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations ESD_MODE;

// Parameter ids of ESD_VARS.
enum EsdParameterId : int32_t {
  ESD_DISCHARGE = 201,    // "Air", "Contact", "Firing"
  ESD_VOLTAGE = 202,      // charge voltage, V
  ESD_POLARITY = 203,     // "pos", "neg"
  ESD_COUNT = 204,        // number of discharges
  ESD_INTERVAL = 205,     // s with three decimals: ms in the integer value
  ESD_COUNTER = 206,      // "Every Pulse", "On Discharge only"
  ESD_TRIGGER = 207,      // "auto", "man"
  ESD_RAMP_KIND = 208,    // "No Ramp", "V-charge", "Polarity"
  ESD_RAMP_START = 209,   // V
  ESD_RAMP_STOP = 210,    // V
  ESD_RAMP_STEP = 211,    // V
  ESD_RAMP_PULSES = 212,  // pulses per ramp step
};
constexpr int ESD_VAR_COUNT = 12;

// List positions of the choice parameters.
enum EsdDischarge { ESD_AIR = 1, ESD_CONTACT, ESD_FIRING };
enum EsdPolarity { ESD_POSITIVE = 1, ESD_NEGATIVE };
enum EsdCounter { ESD_EVERY_PULSE = 1, ESD_DISCHARGE_ONLY };
enum EsdTrigger { ESD_TRIGGER_AUTO = 1, ESD_TRIGGER_MAN };
enum EsdRampKind { ESD_RAMP_NONE = 1, ESD_RAMP_VOLTAGE, ESD_RAMP_POLARITY };

// Charge-voltage maxima: air discharge (and firing), contact discharge.
constexpr int32_t ESD_VOLTAGE_MAX = 16000;
constexpr int32_t ESD_CONTACT_MAX = 10000;

enum EsdMenu : int32_t {
  ESD_MENU_MAIN1 = 201, ESD_MENU_MAIN2, ESD_MENU_RAMP, ESD_MENU_RUNNING, ESD_MENU_RESULT,
  ESD_MENU_ABSENT,    // 206: no ESD module on the bus
  ESD_MENU_NOT_READY, // 207: silent, faulty or in a state that forbids a start
  ESD_MENU_LIMITED,   // 208: the module reports its limitation
};

extern Variable ESD_VARS[ESD_VAR_COUNT];

// row.cpp
int EsdInitVars();
Variable* EsdGetVariable(int id);
int EsdInit();
int EsdExit();
int EsdTestVariable(int id);
// The list position of a choice parameter.
int EsdPosition(int id);
// The charge-voltage maximum of the discharge type set now.
int32_t EsdVoltageMax();

// menus.cpp
int EsdVariableModif(ControllerContext* ctx);
int EsdGetLcdvars(ControllerContext* ctx);
int EsdGetLcdscreen(ControllerContext* ctx);
int EsdActualizeMenu(ControllerContext* ctx);
int EsdMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int EsdRemote(RemoteRequest* request);

// run.cpp
int EsdRun(ControllerContext* ctx);

// protocol.cpp
int EsdRunLogTopTab();
// Kilobytes the discharge rows add to the next protocol.
int EsdRunLogSizeKb();

// texts.cpp: EsdStringStruct, the mode's texts of the current language.
enum EsdTextCount { ESD_TEXT_COUNT = 29 };
extern const char* EsdStringStruct[ESD_TEXT_COUNT];
int EsdStringInit(int language);
int EsdStringLoadML3(int language);
int EsdStringLoadML4(int language);
int EsdStringLoadML5(int language);
int EsdStringLoadML6(int language);
int EsdStringLoadMS(int language);
int EsdStringLoadHL(int language);
const char* EsdStringGet(int id, int group);
const char* EsdStringGetML3(int id);
const char* EsdStringGetML4(int id);
const char* EsdStringGetML5(int id);
const char* EsdStringGetML6(int id);
const char* EsdStringGetMS(int id);
const char* EsdStringGetHL(int id);
// Ids of the ESD texts.
enum EsdRampLine { ESD_LINE_POLARITY_RAMP = 2, ESD_LINE_VOLTAGE_RAMP = 3 };
enum EsdMessage { ESD_MS_EMERGENCY = 1, ESD_MS_STATUS, ESD_MS_LIMITED, ESD_MS_CONTACT };
enum EsdHelpLine {
  ESD_HL_VOLTAGE_CONTACT = 1, ESD_HL_VOLTAGE, ESD_HL_POLARITY, ESD_HL_COUNT, ESD_HL_DISCHARGE, ESD_HL_INTERVAL,
  ESD_HL_COUNTER, ESD_HL_TRIGGER, ESD_HL_RAMP_KIND, ESD_HL_RAMP_PULSES, ESD_HL_RAMP_START, ESD_HL_RAMP_STOP,
  ESD_HL_RAMP_STEP,
};
