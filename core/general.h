// General settings: the table GENERAL_VARS (settings 1 to 63 and the scratch fields of the setup and
// sequence list menus), its lookup and remote binding, and the settings files in "var/" of every table:
// load at start-up, save at an orderly stop, reset to defaults and the factory reset.
#pragma once

#include <cstdint>

#include "core/variable.h"

struct RemoteRequest;

constexpr int GENERAL_VAR_COUNT = 83;
constexpr int GENERAL_SETTINGS = 63;  // ids 1 to 63 are saved in "var/general"

// Ids of the general settings (1 to 63, found by GeneralGetVariable) and of the scratch fields of the
// setup and sequence list menus (78 to 99, found by GeneralGetScratchVariable).
enum GeneralSettingId : int32_t {
  SETTING_TEST_MODE = 1,         // TestMode
  SETTING_STORAGE = 2,           // setup editor medium: "Intern", "USB"
  SETTING_SETUP_NAME = 3,
  SETTING_POWER1_SOURCE = 4,     // "No", "Main", "VS7"
  SETTING_POWER2_SOURCE = 5,     // "No", "Variac", "VS7", "Main"
  SETTING_CURRENT_LIMIT = 6,
  SETTING_VS7_OUTPUT1 = 7,       // VS7 output on input 1; SETTING_VS7_OUTPUT1 + 1 on input 2
  SETTING_VS7_OUTPUT2 = 8,
  SETTING_VS7_VOLTAGE1 = 9,      // DC voltage of the VS7 on input 1
  SETTING_VS7_VOLTAGE2 = 10,
  SETTING_VS7_ADDRESS1 = 11,     // serial number of the VS7 on input 1
  SETTING_VS7_ADDRESS2 = 12,
  SETTING_VARIAC_OUTPUT = 13,    // variac output voltage
  SETTING_POWER_ON_ANGLE = 14,
  SETTING_POWER_OFF_ANGLE = 15,
  SETTING_POWER_AUTO = 16,       // "on", "off"
  SETTING_POWER_BEFORE = 17,     // minutes of power before the test
  SETTING_POWER_AFTER = 18,      // minutes of power after the test
  SETTING_FAIL_ACTION = 19,      // "Protocol", "Next Setup", "Stop RUN"
  SETTING_VPEAK_MAX = 20,
  SETTING_VPEAK_MIN = 21,
  SETTING_IPEAK_MAX = 22,
  SETTING_IPEAK_MIN = 23,
  SETTING_COMPANY = 24,
  SETTING_OPERATOR = 25,
  SETTING_BAUDRATE = 26,
  SETTING_EOS = 27,              // remote terminator: "CR", "LF", "CR+LF"
  SETTING_FLOW_CONTROL = 28,
  SETTING_DATA_BITS = 29,
  SETTING_STOP_BITS = 30,
  SETTING_PARITY = 31,
  SETTING_LANGUAGE = 32,         // LanguageCode = position
  SETTING_BEEP_TRIGGER = 33,
  SETTING_BEEP_FAIL = 34,
  SETTING_RESERVED_35 = 35,      // read by no operation
  SETTING_RESERVED_36 = 36,
  SETTING_RESERVED_37 = 37,
  SETTING_LOCAL_IP = 38,         // four numbers, ids 38 to 41
  SETTING_SERVER_IP = 42,        // four numbers, ids 42 to 45
  SETTING_PASSWORD = 46,         // entry of the service access number
  SETTING_ACCESS_LINE = 47,      // line chosen in the service access list
  SETTING_SERVICE_MODULES = 48,
  SETTING_DEBUG_SLAVE = 49,      // bus address of the slave to trace
  SETTING_VARIAC_SELECT = 50,    // "Internal", "External"
  SETTING_EUT_DESCRIPTION = 51,
  SETTING_EUT_SERIAL = 52,
  SETTING_COMMENTS = 53,
  SETTING_IP_MODE = 54,          // "Manual", "DHCP"
  SETTING_FIRMWARE_LINE = 55,    // line chosen in the firmware update list
  SETTING_SEQUENCE_NAME = 56,
  SETTING_DHCP_ADDRESS = 57,
  SETTING_SERVICE_LINE = 58,     // line chosen in the service menu
  SETTING_PROTOCOL_LINE = 59,    // line chosen in the protocol actions list
  SETTING_PROTOCOLS_ON = 60,     // "yes", "no"
  SETTING_AUTODELETE = 61,       // "on", "off"
  SETTING_PROTOCOLS_MAX = 62,
  SETTING_DISKFULL_SEQUENCE = 63,  // "autodelete", "no protocol"
  SETTING_CHECK_POWER2 = 76,     // no record: asks the general rules to check power input 2 alone

  SCRATCH_STEP_TEXT = 78,        // information text of a "Break" step
  SCRATCH_STEP_NUMBER = 79,      // delay of a "Delay" step; the second record: target of a "JumpTo" step
  SCRATCH_STEP_POWER = 80,       // "1", "2", "Off"
  SCRATCH_STEP_KIND = 81,        // "Test Setup", "Power", "Delay", "Break", "JumpTo"
  SCRATCH_STEP_LINE4 = 82,       // step lines 4 to 1 of the sequence editor page
  SCRATCH_STEP_LINE3 = 83,
  SCRATCH_STEP_LINE2 = 84,
  SCRATCH_STEP_LINE1 = 85,
  SCRATCH_STEP_PAGE = 86,
  SCRATCH_SEQUENCE_LINE4 = 87,   // sequence names on lines 4 to 1 of the sequence list page
  SCRATCH_SEQUENCE_LINE3 = 89,
  SCRATCH_SEQUENCE_LINE2 = 90,
  SCRATCH_SEQUENCE_LINE1 = 91,
  SCRATCH_SEQUENCE_PAGE = 92,
  SCRATCH_SETUP_LINE4 = 95,      // setup names on lines 4 to 1 of the setup list page
  SCRATCH_SETUP_LINE3 = 96,
  SCRATCH_SETUP_LINE2 = 97,
  SCRATCH_SETUP_LINE1 = 98,
  SCRATCH_SETUP_PAGE = 99,
};

extern Variable GENERAL_VARS[GENERAL_VAR_COUNT];

// The lookup a settings file is read and written through: the record of an id, or null.
using SettingsLookup = Variable* (*)(int id);

int GeneralInitVars();
// The record of setting id 1 to 63; null for every other id, the scratch ids included.
Variable* GeneralGetVariable(int id);
// The scratch records of the setup and sequence list menus (ids 78 to 99); second selects the second record
// of id 79 (the jump target). Null for any other id.
Variable* GeneralGetScratchVariable(int id, int second);
int GeneralGetIpCorvantix(uint8_t out[4]);
int GeneralGetIpServer(uint8_t out[4]);
int GeneralGetLanguage();
int GeneralGetCMModule();
int GeneralInit();
int GeneralExit();
int GeneralRemote(RemoteRequest* request);

int GetVariables();
int SetVariables();
int ResetVariables();
// The factory reset of the settings and the unit's files (protocols, logs, statistics, setups from the
// factory configuration). The texts of the new language and the protocol list are the caller's to redo.
int ResetFactoryDefault();

// One settings file "var/<word>": line k restores the record of id firstId + k - 1 (lines of at most 198
// characters, further lines ignored); a missing file leaves the records as they are. Returns 1 when the
// file was read, 0 when it could not be opened.
int SettingsFileRead(const char* word, int firstId, int lines, SettingsLookup lookup);
// Writes "var/<word>" with one saved line per id (an empty line for an id without record) into a temporary
// file of the same folder and renames it over the old one, so a power cut leaves the old or the new file.
// Returns 1, or 0 when the file could not be written (the old file is then left as it was).
int SettingsFileWrite(const char* word, int firstId, int lines, SettingsLookup lookup);

struct TestModeOperations;
// A test mode's settings file "var/<file word>" read into, or written from, its parameter table.
int ModeSettingsRead(const TestModeOperations* ops);
int ModeSettingsWrite(const TestModeOperations* ops);
