// Setup files and the setup list state.
#pragma once

// Resets the setup list state to "ext/config/" with no file and no current name.
int SetupResetList();
