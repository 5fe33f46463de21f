// The setup, sequence and learn commands of the remote language. Every name that arrives here is a plain
// name of at most 15 characters (longer ones would be cut to another file's name), refused with "3"
// before any file is touched; a failed store, rename or load answers "3" so the PC learns of it; a store
// replaces the old file whole (written beside it and renamed), so a failed or cut transfer keeps it.
#include "execution/learn.h"

#include <strings.h>

#include <cstring>

#include "bus/drivers/power.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/storage.h"
#include "core/variable.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "remote/link.h"

namespace {

constexpr const char* LEARN_SCRATCH = "lrn";
constexpr const char* LEARN_CURRENT = "current_test";
constexpr const char* END = "LRN END\n";
constexpr const char* SETUP_SUFFIX = ".sup";
constexpr const char* SEQUENCE_SUFFIX = ".ssu";

bool IsQuery(const RemoteRequest* r) { return strcmp(r->argument, "?") == 0; }

// The folder of "SETS", "SETR", "SETD", "SETL" and "SUP": the stick when it is chosen and there.
int StorageFolder() {
  const Variable* v = GeneralGetVariable(SETTING_STORAGE);
  const bool usb = v != nullptr && VariableGetPositionInList(v, nullptr) == 2;
  return usb && USBState() == 1 ? FOLDER_USB : FOLDER_FLASH;
}

// A name from the PC: plain, and at most 15 characters once its suffix (when given) is taken off.
bool NameOk(const char* name, const char* suffix) {
  if (!RemoteIsPlainName(name)) return false;
  size_t n = strlen(name);
  if (suffix != nullptr && strstr(name, suffix) != nullptr && n >= 4) n -= 4;
  return n >= 1 && n <= FILE_NAME_MAX;
}

// Appends text to the answer when it fits with its NUL; the answer ends with the end line either way.
void AppendEnd(RemoteRequest* r) { AppendText(r->answer, sizeof r->answer, END); }

int SaveSetup(ControllerContext* ctx, const char* name) {
  SetupInitPath(StorageFolder());
  const int created = SetupCreate(name, ctx->testMode);
  if (created == SETUP_DONE) return REMOTE_OK;
  LogF(2, "Setup not stored, result %d (RemoteGlobal)", created);
  return REMOTE_INVALID_ARGUMENT;
}

int RenameSetup(const char* argument) {
  const char* tab = strchr(argument, '\t');
  if (tab == nullptr) return REMOTE_INVALID_ARGUMENT;  // no new name: nothing is renamed
  char oldName[REMOTE_TEXT_SIZE];
  Format(oldName, sizeof oldName, "%.*s", static_cast<int>(tab - argument), argument);
  const char* newName = tab + 1;
  while (*newName == ' ' || *newName == '\t') ++newName;
  if (!NameOk(oldName, nullptr) || !NameOk(newName, nullptr)) return REMOTE_INVALID_ARGUMENT;
  SetupInitPath(StorageFolder());
  return SetupRename(oldName, newName) ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
}

int DeleteSetup(const char* name) {
  SetupInitPath(StorageFolder());
  char path[FILE_PATH_SIZE];
  if (SetupGetPath(name, path, sizeof path, SETUP_SUFFIX) == SETUP_EXISTS) SetupDelete(name);
  return REMOTE_OK;
}

// The test mode and the power settings of a loaded setup take effect, and the remote menu shows.
void EnterLoadedMode(ControllerContext* ctx, int32_t mode) {
  ctx->testMode = mode;
  PowerGetMenuValues(ctx);
  LoadMode(ctx);
}

int LoadSetup(ControllerContext* ctx, const char* name) {
  SetupInitPath(StorageFolder());
  int32_t mode = ctx->testMode;
  const int loaded = SetupLoad(name, &mode);
  EnterLoadedMode(ctx, mode);
  ctx->menu = MENU_REMOTE;
  return loaded == SETUP_DONE ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
}

int ListFiles(RemoteRequest* r) {
  const size_t len = strlen(r->argument);
  if (len == 0 || (r->argument[0] != '?' && r->argument[len - 1] != '?')) return REMOTE_OK;
  const int folder = StorageFolder();
  SetupInitPath(folder);
  SequenceInitPath(folder);
  const size_t room = sizeof r->answer - strlen("SUP END\n");
  CopyText(r->answer, "SUP\n");
  SetupList2Buffer(r->answer, room);
  SequenceList2Buffer(r->answer, room);
  AppendText(r->answer, sizeof r->answer, "SUP END\n");
  return REMOTE_OK;
}

void DeleteScratch() {
  SetupInitPath(FOLDER_LEARN);
  SetupDelete(LEARN_SCRATCH);
}

// "LRN ?": the current settings as a setup text.
int LearnCurrent(ControllerContext* ctx, RemoteRequest* r) {
  DeleteScratch();
  r->answer[0] = '\0';
  if (SetupCreate(LEARN_SCRATCH, ctx->testMode) == SETUP_DONE)
    SetupFile2Buffer(LEARN_SCRATCH, r->answer, sizeof r->answer - strlen(END));
  AppendEnd(r);
  DeleteScratch();
  return REMOTE_OK;
}

// "LRN name.sup?" and "LRN name.ssu?": a stored file's text.
int LearnRead(RemoteRequest* r) {
  char name[REMOTE_TEXT_SIZE];
  CopyText(name, r->argument);
  size_t n = strlen(name);
  name[--n] = '\0';  // the "?"
  while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
  const bool setup = strstr(name, SETUP_SUFFIX) != nullptr;
  const bool sequence = !setup && strstr(name, SEQUENCE_SUFFIX) != nullptr;
  if (!setup && !sequence) return REMOTE_OK;
  if (!NameOk(name, setup ? SETUP_SUFFIX : SEQUENCE_SUFFIX)) return REMOTE_INVALID_ARGUMENT;
  const size_t room = sizeof r->answer - strlen(END);
  r->answer[0] = '\0';
  if (setup) {
    SetupRemoveSuffixe(name);
    SetupInitPath(FOLDER_FLASH);
    SetupFile2Buffer(name, r->answer, room);
  } else {
    SequenceRemoveSuffixe(name);
    SequenceInitPath(FOLDER_FLASH);
    SequenceFile2Buffer(name, r->answer, room);
  }
  AppendEnd(r);
  return REMOTE_OK;
}

// The text of a store: after the line of "LRN" and the name in the received message, leading blanks and
// line ends skipped; control bytes but the line ends become blanks, so the file keeps one line a record.
bool LearnText(char* text, size_t size) {
  const char* message = InterfaceGetBuffer();
  const char* separator = strchr(message, '\n');
  if (separator == nullptr) return false;
  const char* start = separator + 1;
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') ++start;
  if (*start == '\0') return false;
  CopyText(text, size, start);
  for (char* c = text; *c != '\0'; ++c)
    if (*c != '\n' && static_cast<unsigned char>(*c) < 0x20) *c = ' ';
  return true;
}

int LearnStoreCurrent(ControllerContext* ctx, const char* text) {
  DeleteScratch();
  int result = REMOTE_INVALID_ARGUMENT;
  int32_t mode = ctx->testMode;
  if (SetupBuffer2File(text, LEARN_SCRATCH) == SETUP_DONE && SetupLoad(LEARN_SCRATCH, &mode) == SETUP_DONE) {
    EnterLoadedMode(ctx, mode);
    GetMenuLcd(ctx);
    InterfaceSendMenu(ctx, OUTPUT_BOTH);
    result = REMOTE_OK;
  }
  DeleteScratch();
  return result;
}

int LearnStore(ControllerContext* ctx, RemoteRequest* r) {
  const char* name = r->argument;
  // A text the line had to cut is not stored: its end is missing.
  char text[REMOTE_TEXT_SIZE];
  if ((InterfaceWhoIsSpeaking() == SOURCE_REMOTE && REMOTE_INTERN.learnCut) || !LearnText(text, sizeof text))
    return REMOTE_INVALID_ARGUMENT;
  if (strcasecmp(name, LEARN_CURRENT) == 0) {
    // Loading a whole setup changes every parameter: only with the unit in remote mode, as each of them.
    if (!(ctx->flags & FLAG_REMOTE)) return REMOTE_ONLY_REMOTE;
    return LearnStoreCurrent(ctx, text);
  }
  const bool setup = strstr(name, SETUP_SUFFIX) != nullptr;
  const bool sequence = !setup && strstr(name, SEQUENCE_SUFFIX) != nullptr;
  if (!setup && !sequence) return REMOTE_OK;
  if (!NameOk(name, setup ? SETUP_SUFFIX : SEQUENCE_SUFFIX)) return REMOTE_INVALID_ARGUMENT;
  char plain[FILE_NAME_MAX + 5];
  CopyText(plain, name);
  int written = 0;
  if (setup) {
    SetupRemoveSuffixe(plain);
    SetupInitPath(FOLDER_FLASH);
    written = SetupBuffer2File(text, plain);
  } else {
    SequenceRemoveSuffixe(plain);
    SequenceInitPath(FOLDER_FLASH);
    written = SequenceBuffer2File(text, plain);
  }
  if (written == SETUP_DONE) return REMOTE_OK;
  LogF(2, "Learned file %s not stored, result %d (RemoteGlobal)", name, written);
  return REMOTE_INVALID_ARGUMENT;
}

int Learn(ControllerContext* ctx, RemoteRequest* r) {
  if (IsQuery(r)) return LearnCurrent(ctx, r);
  const size_t len = strlen(r->argument);
  if (len == 0) return REMOTE_INVALID_ARGUMENT;
  if (r->argument[len - 1] == '?') return LearnRead(r);
  if (!RemoteIsPlainName(r->argument)) return REMOTE_INVALID_ARGUMENT;
  return LearnStore(ctx, r);
}

}  // namespace

int LearnRemoteCommand(ControllerContext* ctx, RemoteRequest* r) {
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) return REMOTE_COMMAND_ERROR;
  if (strcmp(name, "SUP") == 0) return ListFiles(r);
  if (strcmp(name, "LRN") == 0) return Learn(ctx, r);
  // The named setup commands take a name, never "?".
  if (IsQuery(r)) return REMOTE_INVALID_ARGUMENT;
  if (strcmp(name, "SETR") == 0) return RenameSetup(r->argument);
  if (!NameOk(r->argument, nullptr)) return REMOTE_INVALID_ARGUMENT;
  if (strcmp(name, "SETS") == 0) return SaveSetup(ctx, r->argument);
  if (strcmp(name, "SETD") == 0) return DeleteSetup(r->argument);
  if (strcmp(name, "SETL") == 0) return LoadSetup(ctx, r->argument);
  return REMOTE_COMMAND_ERROR;
}
