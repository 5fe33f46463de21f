// General settings: the table GENERAL_VARS (settings 1 to 63 and the scratch fields of the setup and
// sequence list menus), its lookup and remote binding, and the settings files in "var/" of every table:
// load at start-up, save at an orderly stop, reset to defaults and the factory reset.
#pragma once

#include <cstdint>

#include "core/variable.h"

struct RemoteRequest;

constexpr int GENERAL_VAR_COUNT = 83;
constexpr int GENERAL_SETTINGS = 63;  // ids 1 to 63 are saved in "var/general"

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
