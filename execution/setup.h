// Setup files "*.sup": a complete set of one test mode's parameters stored as a script of remote commands
// (the header, "TST" and the mode's file word, one line per remotely settable parameter, then the power
// and EUT-limit settings), written through the mode's lookup and loaded back through the remote parser and
// the mode's rules; and the setup list of the current folder (SetupIntern) for the menus and the remote line.
#pragma once

#include <cstddef>

#include "core/context.h"
#include "execution/file_list.h"

extern FileList SetupIntern;

// The start-up state: "ext/config/", no list, no current name.
int SetupInit();
int SetupInitPath(int folder);
int SetupIsInList(const char* entry);
int SetupGetPath(const char* name, char* path, size_t size, const char* suffix);
// Writes the current parameters of testMode as setup name; an existing file is not overwritten (11) unless
// overwrite is set, and then it is replaced whole.
int SetupCreate(const char* name, int testMode, int overwrite = 0);
// Loads setup name of the current folder into the parameter tables; 1 and its test mode in *testMode, or
// a SetupFileResult.
int SetupLoad(const char* name, int32_t* testMode);
// The same load of the setup file at path, which need not belong to a list (the self test's own setups).
int SetupLoadFile(const char* path, int32_t* testMode);
int SetupDelete(const char* name);
int SetupRename(const char* oldName, const char* newName);
int SetupRemoveSuffixe(char* name);
int SetupList2Buffer(char* buffer, size_t size);
int SetupFile2Buffer(const char* name, char* buffer, size_t size);
int SetupBuffer2File(const char* text, const char* name);

int SetupGetPositionNb();
int SetupGetPageNb();
int SetupGetFirstPositionInPage(int page);
int SetupGetLastPositionInPage(int page);
const char* SetupGetNameByPosition(int position, char* out, size_t size);
const char* SetupGetNameWithMenuPositions(int line, int page, char* out, size_t size);
int SetupSetCurrentNbByMenuPosition(int line, int page);
int SetupGetCurrentTestNb();

// The test-mode text of the setup on menu line line of page page, "read error" or "Bad Setup file".
const char* SetupGetTestTyp(int line, int page);
// The TestMode a setup of the current folder names; 0 on every failure.
int SetupGetTestTypByName(const char* name);

// Copies setup name to the other storage; when it is there already, pop-up 10 asks (with a context),
// unless overwrite is set (the answer): then the copy replaces it whole. 0 without a stick or when the
// copy failed.
int SetupCopyUSB(ControllerContext* ctx, const char* name, int overwrite = 0);
int SetupDeleteTestUSB(const char* name);
// Pop-up popup over an emptied field list with the top line title (left) and right; 1, or popup without
// a context.
int SetupSetErrorInterface(ControllerContext* ctx, int popup, const char* title, const char* right);

// The menus' texts of the test modes ("EFT (Burst)" ...), "" for another number; the file word of a mode;
// the mode of a file word in any case (0 for none).
const char* Mode2SetupMenuString(int testMode);
const char* Mode2String(int testMode);
int String2Mode(const char* word);
// 1 when the modules the test mode needs are on the bus.
int SetupModulePresent(int testMode);
