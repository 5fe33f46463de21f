// Setup, learn and identity commands of the remote language: selecting the test mode, restoring the
// defaults, the setup storage, the deletion of test protocols and the three identity queries; the
// commands on setup, sequence and learn files go to the setup files above (REMOTE_CALLS.setupCommand).
#include "remote/global.h"

#include <cstring>
#include <strings.h>

#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "panel/menu.h"
#include "core/storage.h"
#include "core/variable.h"
#include "remote/dispatch.h"
#include "remote/link.h"
#include "remote/parser.h"
#include "core/test_mode.h"

namespace {

constexpr const char* DEVICE_TYPE = "NEB-7200";

bool IsQuery(const RemoteRequest* r) { return strcmp(r->argument, "?") == 0; }

int TestModeCommand(ControllerContext* ctx, RemoteRequest* r) {
  if (IsQuery(r)) {
    CopyText(r->answer, sizeof r->answer, ctx->fileWord ? ctx->fileWord : "");
    return REMOTE_OK;
  }
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* row = TestModeGet(mode);
    if (row == nullptr || row->fileWord == nullptr || strcasecmp(row->fileWord, r->argument) != 0) continue;
    ctx->testMode = row->mode;
    ctx->fileWord = row->fileWord;
    LoadMode(ctx);
    ctx->menu = MENU_REMOTE;
    return REMOTE_OK;
  }
  return REMOTE_INVALID_ARGUMENT;
}

int StorageCommand(RemoteRequest* r) {
  Variable* v = GeneralGetVariable(SETTING_STORAGE);
  if (IsQuery(r)) {
    CopyText(r->answer, sizeof r->answer, v ? VariableGetStrValue(v) : "");
    return REMOTE_OK;
  }
  if (v == nullptr || !VariableSetValue(v, r->argument, 0, 0.0f)) return REMOTE_INVALID_ARGUMENT;
  if (VariableGetPositionInList(v, nullptr) == 2 && USBState() != 1) {
    VariableSetValue(v, nullptr, 1, 0.0f);
    return REMOTE_INVALID_ARGUMENT;
  }
  return REMOTE_OK;
}

// An identity query answers its text; the same header without "?" is a command error.
int Identity(RemoteRequest* r, const char* first, const char* second) {
  if (!IsQuery(r)) return REMOTE_COMMAND_ERROR;
  if (second != nullptr)
    Format(r->answer, sizeof r->answer, "%s %s", first, second);
  else
    CopyText(r->answer, sizeof r->answer, first);
  return REMOTE_OK;
}

// "DELP" with a plain name deletes that protocol, alone every protocol but the one being written. A name
// that could reach outside the protocol folder deletes nothing.
int DeleteProtocolCommand(RemoteRequest* r) {
  const bool all = r->argument[0] == '\0';
  if (!all && !RemoteIsPlainName(r->argument)) return REMOTE_INVALID_ARGUMENT;
  // Anyone on the line or the web may send it: the log keeps what was deleted.
  char line[120];
  Format(line, sizeof line, "Remote DELP: %s", all ? "all protocols" : r->argument);
  Log(line, 1);
  return REMOTE_CALLS.deleteProtocol(all ? nullptr : r->argument) ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
}

}  // namespace

int RemoteGlobal(ControllerContext* ctx, RemoteRequest* r) {
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) return REMOTE_COMMAND_ERROR;
  if (strcmp(name, "TST") == 0) return TestModeCommand(ctx, r);
  if (strcmp(name, "DEF") == 0) {
    // Anyone on the line or the web may send it: the log keeps who reset the unit.
    Log("Remote DEF: default settings restored", 1);
    ResetVariables();
    return REMOTE_OK;
  }
  if (strcmp(name, "SETM") == 0) return StorageCommand(r);
  if (strcmp(name, "ID") == 0) return Identity(r, DEVICE_TYPE, PACKET_VERSION);
  if (strcmp(name, "SIN") == 0) return Identity(r, SERIALNB, nullptr);
  if (strcmp(name, "FID") == 0) return Identity(r, DEVICE_FULL_NAME, nullptr);
  if (strcmp(name, "DELP") == 0) return DeleteProtocolCommand(r);
  for (const char* files : {"SETS", "SETR", "SETD", "SETL", "LRN", "SUP"})
    if (strcmp(name, files) == 0) return REMOTE_CALLS.setupCommand(ctx, r);
  return REMOTE_COMMAND_ERROR;
}
