// Setup files and the setup list state.
#pragma once

// Resets the setup list state to "ext/config/" with no file and no current name.
int SetupResetList();
// Renames a setup file of the current folder; 0 when the old file is missing or the new name unusable.
int SetupRename(const char* oldName, const char* newName);
