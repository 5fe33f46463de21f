// Setup files: a setup is the script of remote commands that sets one test mode's parameters, written
// through the mode's lookup and loaded back through the remote parser, so that a setup stored on the
// panel, learned from a PC or written by hand means the same. Owns the setup list of the current folder.
#include "execution/setup.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/tools.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "core/whole_file.h"
#include "general/menus.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"
#include "remote/parser.h"

namespace {

constexpr const char* SUFFIX = ".sup";
// The first two lines of a setup, compared exactly by SetupLoadFile. Changing either text makes
// the setups already stored unloadable.
constexpr const char* HEADER = "NEB7200";
constexpr const char* VERSION = "1.00";
constexpr int32_t CODE_TST = 0x9101;
constexpr uint32_t LOAD_FLAGS = FLAG_REMOTE;  // lines parse as in remote mode with no test running

// Parameters whose rules change what the later lines of the same setup mean: applied as soon as read.
constexpr int RULES_AT_ONCE[] = {201, 301, 501, 801, 814};

constexpr FileListTexts TEXTS = {"Bad setup name", "SetupGetPath", "Setup not exist", "SetupRename"};

// Indexed by test mode; entry 0 is a filler, because modes start at 1.
constexpr const char* MENU_TEXTS[] = {"",       "EFT (Burst)",     "ESD",            "Surge (CWG)",     "DIP AC",
                                      "DIP DC", "VAR (Variation)", "MF (Mag. Field)", "CM (Common Mode)"};

// Decides for writing and for loading alike which general settings belong to a setup, so the two
// sides cannot drift apart.
bool IsPowerOrLimit(int32_t code) {
  const int32_t group = code & REMOTE_GROUP_MASK;
  return group == 0x400 || group == 0x800;
}

// The first record from id from (through lookup, until it gives none) whose remote code is code.
Variable* RecordOfCode(Variable* (*lookup)(int), int from, int last, int32_t code) {
  // With last = 0 the first missing id ends the search, which suits a mode's unbroken numbering;
  // with a real last id, gaps are skipped and the search goes on.
  for (int id = from; last == 0 || id <= last; ++id) {
    Variable* v = lookup(id);
    if (v == nullptr) {
      if (last == 0) return nullptr;
      continue;
    }
    if (VariableGetRemote(v) == code) return v;
  }
  return nullptr;
}

// A value text applied as the remote line would: a number record takes only a whole number.
void Apply(Variable* v, const char* text) {
  const bool numeric = v->type == VARIABLE_INT || v->type == VARIABLE_FLOAT3 || v->type == VARIABLE_FLOAT1 ||
                       v->type == VARIABLE_FLOAT2;
  // A number record that has a list of choices goes to VariableSetValue below, so that the text
  // can be matched as a choice.
  if (numeric && (v->choices == nullptr || v->choices[0] == '\0')) {
    double number = 0.0;
    // Text that does not read as a number leaves the record as it was, and the load goes on.
    if (VariableReadNumber(text, &number)) VariableSetNumber(v, number);
    return;
  }
  VariableSetValue(v, text, 0, 0.0f);
}

// Carries the mode through the untyped context pointer that FileListWrite hands to WriteSetup.
struct CreateContext {
  const TestModeOperations* mode;
};

int WriteSetup(FILE* f, void* context) {
  const TestModeOperations* mode = static_cast<CreateContext*>(context)->mode;
  const char* tst = RemoteGetCommandString(CODE_TST);
  if (fprintf(f, "%s\n%s\n", HEADER, VERSION) < 0 || fprintf(f, "%s %s\n", tst, mode->fileWord) < 0) return 0;
  char line[VARIABLE_LINE_SIZE];
  for (int id = TestModeFirstId(mode);; ++id) {
    const Variable* v = mode->getVariable(id);
    // The mode's ids must follow each other without a gap: the first null ends the list, and
    // records behind it would not be saved.
    if (v == nullptr) break;
    // A record for which no command can be made is left out and is not an error.
    if (Variable2RemoteCommand(v, line, sizeof line) && fprintf(f, "%s\n", line) < 0) return 0;
  }
  for (int id = 1; id <= GENERAL_SETTINGS; ++id) {
    const Variable* v = GeneralGetVariable(id);
    // Unlike the mode's records, the general settings have a fixed last id, so a null is skipped
    // and the loop continues.
    if (v == nullptr || !IsPowerOrLimit(VariableGetRemote(v))) continue;
    if (Variable2RemoteCommand(v, line, sizeof line) && fprintf(f, "%s\n", line) < 0) return 0;
  }
  return 1;
}

enum TestLine { TEST_LINE_NONE, TEST_LINE_BAD, TEST_LINE_MODE };

// Reads lines up to the first "TST" line and the mode it names.
TestLine ReadTestLine(FILE* f, int* mode) {
  // The buffers have the parser's size while lines are read up to FILE_LINE_SIZE, so that limit
  // must not grow beyond REMOTE_TEXT_SIZE.
  char line[REMOTE_TEXT_SIZE];
  char args[REMOTE_TEXT_SIZE];
  while (FileReadLine(f, line, FILE_LINE_SIZE)) {
    // A quick filter before parsing; the code check below decides, since the letters may also
    // occur in another line. Header and version are not examined here, unlike in SetupLoadFile.
    if (strstr(line, "TST") == nullptr) continue;
    int32_t code = 0;
    RemoteReadCommand(line, &code, args, LOAD_FLAGS);
    if (code != CODE_TST) continue;
    *mode = String2Mode(args);
    // A test line with an unknown mode word is kept apart from a file without any test line,
    // because the setup list shows them differently.
    return *mode != 0 ? TEST_LINE_MODE : TEST_LINE_BAD;
  }
  return TEST_LINE_NONE;
}

enum FileMode { FILE_MODE_UNREADABLE, FILE_MODE_BAD, FILE_MODE_NONE, FILE_MODE_FOUND };

// The test mode the setup at path names (in *mode when found); the failures logged.
FileMode TestModeOfFile(const char* path, int* mode) {
  *mode = 0;
  FILE* f = FileOpenLogged(path, "SetupReadInfo");
  if (f == nullptr) return FILE_MODE_UNREADABLE;
  // The file is closed right after the search, ahead of the branches, so no outcome leaves it
  // open.
  const TestLine found = ReadTestLine(f, mode);
  fclose(f);
  if (found == TEST_LINE_BAD) {
    Log("Bad setup file (SetupReadInfo)", 2);
    return FILE_MODE_BAD;
  }
  return found == TEST_LINE_MODE ? FILE_MODE_FOUND : FILE_MODE_NONE;
}

}  // namespace

// The one list behind the Setup functions below; the sequence engine also reads its folder number
// to see whether it must change folder. The entries start as null, so code that indexes them has
// to test for that.
FileList SetupIntern = {SUFFIX, &TEXTS, "ext/config/", 0, 0, "", nullptr};

int SetupInit() {
  FileListInit(&SetupIntern);
  return 1;
}

int SetupInitPath(int folder) { return FileListInitPath(&SetupIntern, folder); }
int SetupIsInList(const char* entry) { return FileListIsInList(&SetupIntern, entry); }
int SetupGetPath(const char* name, char* path, size_t size, const char* suffix) {
  return FileListGetPath(&SetupIntern, name, path, size, suffix);
}

const char* Mode2SetupMenuString(int testMode) {
  return testMode >= 1 && testMode <= TEST_MODE_COUNT ? MENU_TEXTS[testMode] : "";
}

const char* Mode2String(int testMode) {
  const TestModeOperations* row = TestModeGet(testMode);
  return row != nullptr && row->fileWord != nullptr ? row->fileWord : "";
}

// Case does not matter in the word. 0 stands for a null or unknown word and is free for that,
// since modes count from 1.
int String2Mode(const char* word) {
  if (word == nullptr) return 0;
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* row = TestModeGet(mode);
    if (row != nullptr && row->fileWord != nullptr && strcasecmp(row->fileWord, word) == 0) return row->mode;
  }
  return 0;
}

int SetupModulePresent(int testMode) { return GeneralModeAvailable(testMode); }

int SetupCreate(const char* name, int testMode, int overwrite) {
  char path[FILE_PATH_SIZE];
  const int checked = SetupGetPath(name, path, sizeof path, SUFFIX);
  // SETUP_EXISTS passes when overwriting is allowed; other failures, such as a refused name, go
  // back to the caller unchanged.
  if (checked != SETUP_DONE && !(overwrite && checked == SETUP_EXISTS)) return checked;
  const TestModeOperations* mode = TestModeGet(testMode);
  // Checked before FileListWrite is called, so a wrong mode cannot cost an existing setup its
  // contents.
  if (mode == nullptr || mode->getVariable == nullptr || mode->fileWord == nullptr) return SETUP_BAD_MODE;
  CreateContext context{mode};
  if (!FileListWrite(&SetupIntern, path, WriteSetup, &context)) {
    Log("Error with file (SetupCreate)", 2);
    return SETUP_CANNOT_CREATE;
  }
  // Reads the folder again so that the new file appears in the list.
  SetupInitPath(FOLDER_CURRENT);
  return SETUP_DONE;
}

int SetupLoad(const char* name, int32_t* testMode) {
  char path[FILE_PATH_SIZE];
  // SETUP_EXISTS is the good answer here. Otherwise the path is emptied, the open fails, and the
  // caller gets SETUP_CANNOT_READ.
  if (SetupGetPath(name, path, sizeof path, SUFFIX) != SETUP_EXISTS) path[0] = '\0';
  return SetupLoadFile(path, testMode);
}

// Header, version, mode and module are checked before the first parameter is touched, so a refused
// file changes neither the records nor *testMode. Once parameters are being applied, the load no
// longer fails.
int SetupLoadFile(const char* path, int32_t* testMode) {
  FILE* f = FileOpenLogged(path, "SetupLoad");
  if (f == nullptr) return SETUP_CANNOT_READ;
  // The parser's own buffers: the request of the command that asked for the load stays as it is.
  char line[REMOTE_TEXT_SIZE];
  char args[REMOTE_TEXT_SIZE];
  // The one way out after a failed check: it logs the text, closes the file and passes the result
  // through.
  auto fail = [&](const char* text, int result) {
    Log(text, 2);
    fclose(f);
    return result;
  };
  if (!FileReadLine(f, line, FILE_LINE_SIZE)) return fail("Bad setup file 2 (SetupLoad)", SETUP_CANNOT_READ);
  if (strcmp(line, HEADER) != 0) {
    Log(line, 2);
    return fail("Bad setup file 1 (SetupLoad)", SETUP_BAD_FIRST_LINE);
  }
  if (!FileReadLine(f, line, FILE_LINE_SIZE)) return fail("Bad setup file 4 (SetupLoad)", SETUP_CANNOT_READ);
  if (strcmp(line, VERSION) != 0) return fail("Bad setup file 3 (SetupLoad)", SETUP_BAD_VERSION);
  if (!FileReadLine(f, line, FILE_LINE_SIZE)) return fail("Bad setup file 7 (SetupLoad)", SETUP_CANNOT_READ);
  // Starts at 0, so a line the parser cannot read fails the comparison with CODE_TST.
  int32_t code = 0;
  RemoteReadCommand(line, &code, args, LOAD_FLAGS);
  if (code != CODE_TST) return fail("Bad setup file 6 (SetupLoad)", SETUP_BAD_MODE);
  const int modeNumber = String2Mode(args);
  const TestModeOperations* mode = TestModeGet(modeNumber);
  if (modeNumber == 0 || mode == nullptr || mode->getVariable == nullptr)
    return fail("Bad setup file 5 (SetupLoad)", SETUP_BAD_MODE);
  // Has its own result so that a sequence can report a missing module instead of a bad setup.
  if (!SetupModulePresent(modeNumber)) return fail("Bad setup file 9 (SetupLoad)", SETUP_MODULE_MISSING);

  if (testMode != nullptr) *testMode = modeNumber;
  const int first = TestModeFirstId(mode);
  while (FileReadLine(f, line, FILE_LINE_SIZE)) {
    // Unreadable lines are skipped, as are codes without a record further down, so one unknown
    // line does not lose the rest of the setup. No reset takes place here: a parameter without a
    // line keeps its value unless a rule changes it.
    if (RemoteReadCommand(line, &code, args, LOAD_FLAGS) != REMOTE_OK) continue;
    const int32_t group = code & REMOTE_GROUP_MASK;
    Variable* v = nullptr;
    // Groups 0x200 and 0x300 are looked up in the mode's own records, the power and limit groups
    // in the general settings; lines of other groups find no record.
    if (group == 0x200 || group == 0x300)
      v = RecordOfCode(mode->getVariable, first, 0, code);
    else if (IsPowerOrLimit(code))
      v = RecordOfCode(GeneralGetVariable, 1, GENERAL_SETTINGS, code);
    if (v == nullptr) continue;
    Apply(v, args);
    for (int id : RULES_AT_ONCE)
      if (v->id == id && mode->testVariable != nullptr) mode->testVariable(id);
  }
  fclose(f);
  // A rule may depend on a parameter that came later in the file, so every record with a remote
  // code is tested again once all values are in.
  if (mode->testVariable != nullptr) {
    for (int id = first;; ++id) {
      const Variable* v = mode->getVariable(id);
      if (v == nullptr) break;
      if (VariableGetRemote(v) != 0) mode->testVariable(id);
    }
  }
  return SETUP_DONE;
}

int SetupDelete(const char* name) { return FileListDelete(&SetupIntern, name); }
int SetupRename(const char* oldName, const char* newName) { return FileListRename(&SetupIntern, oldName, newName); }
int SetupRemoveSuffixe(char* name) { return FileListRemoveSuffix(&SetupIntern, name); }
int SetupList2Buffer(char* buffer, size_t size) { return FileListToBuffer(&SetupIntern, buffer, size); }
int SetupFile2Buffer(const char* name, char* buffer, size_t size) {
  return FileListFileToBuffer(&SetupIntern, name, buffer, size);
}
int SetupBuffer2File(const char* text, const char* name) {
  const int written = FileListBufferToFile(&SetupIntern, text, name);
  // The list is read again just after a successful write; a failed one leaves the list and its
  // current entry alone.
  if (written == SETUP_DONE) SetupInitPath(FOLDER_CURRENT);
  return written;
}

int SetupGetPositionNb() { return SetupIntern.files; }
int SetupGetPageNb() { return FileListPageCount(SetupIntern.files); }
int SetupGetFirstPositionInPage(int page) { return FileListFirstInPage(page, SetupIntern.files); }
int SetupGetLastPositionInPage(int page) { return FileListLastInPage(page, SetupIntern.files); }
const char* SetupGetNameByPosition(int position, char* out, size_t size) {
  return FileListNameByPosition(&SetupIntern, position, out, size);
}
const char* SetupGetNameWithMenuPositions(int line, int page, char* out, size_t size) {
  return SetupGetNameByPosition(SetupGetFirstPositionInPage(page) + line - 1, out, size);
}
int SetupSetCurrentNbByMenuPosition(int line, int page) {
  SetupIntern.current = SetupGetFirstPositionInPage(page) + line - 1;
  return SetupIntern.current;
}
int SetupGetCurrentTestNb() { return SetupIntern.current; }

const char* SetupGetTestTyp(int line, int page) {
  const int position = SetupGetFirstPositionInPage(page) + line - 1;
  char path[FILE_PATH_SIZE] = "";
  // Positions count from 1 and entries from 0. Outside the list the path stays empty, and the line
  // shows "read error".
  if (position >= 1 && position <= SetupIntern.files && SetupIntern.entries != nullptr)
    Format(path, sizeof path, "%s%s", SetupIntern.folder, SetupIntern.entries[position - 1]->d_name);
  int mode = 0;
  switch (TestModeOfFile(path, &mode)) {
    case FILE_MODE_FOUND: return Mode2SetupMenuString(mode);
    case FILE_MODE_BAD: return "Bad Setup file";
    case FILE_MODE_NONE: return "";
    default: return "read error";
  }
}

// Returns 0 for a missing or unreadable file as well as for one without a valid test line; the
// sequence warning relies on this to leave the module name blank.
int SetupGetTestTypByName(const char* name) {
  char path[FILE_PATH_SIZE] = "";
  if (SetupGetPath(name, path, sizeof path, SUFFIX) != SETUP_EXISTS) path[0] = '\0';
  int mode = 0;
  return TestModeOfFile(path, &mode) == FILE_MODE_FOUND ? mode : 0;
}

int SetupSetErrorInterface(ControllerContext* ctx, int popup, const char* title, const char* right) {
  // Without a display context the popup's number itself is the answer; with one, the popup is
  // shown and the answer is 1.
  if (ctx == nullptr) return popup;
  LcdvarInits(&ctx->fields);
  // Must be set before GetScreen, which is asked for the popup part and gets its number just
  // through the context.
  ctx->screen.popup = popup;
  LcdscreenMakeTop(&ctx->screen, title, right);
  GetScreen(ctx, SCREEN_POPUP);
  ctx->screen.part = SCREEN_ALL;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return 1;
}

int SetupCopyUSB(ControllerContext* ctx, const char* name, int overwrite) {
  const int copied = FileListCopyUsb(&SetupIntern, name, overwrite);
  // An existing copy is not returned as an error: it raises the overwrite question, and the call
  // then returns 1.
  if (copied != SETUP_EXISTS) return copied;
  char right[24];
  // At most 13 characters get the suffix, 17 in all, which fits the 24-byte buffer.
  if (strlen(name) >= 14)
    CopyText(right, name);
  else
    Format(right, sizeof right, "%s%s", name, SUFFIX);
  SetupSetErrorInterface(ctx, POPUP_OVERWRITE_SETUP, "Test Setups", right);
  return 1;
}

int SetupDeleteTestUSB(const char* name) { return FileListDeleteUsbCopy(&SetupIntern, name); }
