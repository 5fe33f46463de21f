// Remote dispatch: one remote command that the parser accepted while no test runs is executed here, by
// the handler group of its code: setup and identity to RemoteGlobal, control to RemoteGenCon,
// measurements answered in line, test parameters and couplings through the current test mode's remote
// binding, EUT power, connection and limit settings through the general settings. Afterwards the answer
// goes back to the source of the message, a failure is noted in the description ring and on the top
// line, and in remote mode the panel and the web mirror get the current menu again.
#include "remote/dispatch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/general.h"
#include "panel/interface.h"
#include "core/log.h"
#include "core/stop.h"
#include "panel/menu.h"
#include "core/variable.h"
#include "remote/global.h"
#include "remote/parser.h"
#include "core/test_mode.h"

#include "bus/drivers/coupling_io.h"
#include "bus/drivers/power.h"
#include "general/rules.h"

namespace {

constexpr int VARIAC_RATE = 200;

// The peak voltage and current of the last pulse, from the row that measures them (the surge mode); 0 when
// no row does or no pulse was measured.
void ReadPulsePeaks(int32_t* voltage, int32_t* current) {
  *voltage = 0;
  *current = 0;
  const TestModeOperations* owner = TestModeWith(&TestModeOperations::lastPulsePeaks);
  if (owner != nullptr) owner->lastPulsePeaks(voltage, current);
}

bool VariacInternal() { return POWER.variacSelection == 1; }

bool IsQuery(const RemoteRequest* r) { return strcmp(r->argument, "?") == 0; }

void Answer(RemoteRequest* r, const char* fmt, int value) { Format(r->answer, sizeof r->answer, fmt, value); }

int Group(int32_t code) { return code & REMOTE_GROUP_MASK; }

// Switches between local and remote mode and shows the new menu on the panel and the web mirror.
int ChangeMode(ControllerContext* ctx, bool remote, int menu) {
  if (remote)
    ctx->flags |= FLAG_REMOTE;
  else
    ctx->flags &= ~FLAG_REMOTE;
  ctx->menu = menu;
  GetMenuLcd(ctx);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return REMOTE_OK;
}

int PowerOn(RemoteRequest* r) {
  if (IsQuery(r)) {
    const int input = PowerActiveInput();
    Answer(r, "%d", input == 1 || input == 2 ? input : 0);
    return REMOTE_OK;
  }
  // Only the targets of the switching: off, input 1, input 2, or a toggle of one of them.
  int target = 0;
  if (!RemoteArgumentInteger(r->argument, &target)) return REMOTE_INVALID_ARGUMENT;
  if (target != 0 && target != 1 && target != 2 && target != 0xF1 && target != 0xF2) return REMOTE_INVALID_ARGUMENT;
  return PowerSet(nullptr, target) == 1 ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
}

int PowerVariac(ControllerContext* ctx, RemoteRequest* r) {
  if (IsQuery(r)) {
    Answer(r, "%d", VariacInternal() ? POWER.variacOutputVoltage : POWER.input2Voltage);
    return REMOTE_OK;
  }
  int level = 0;
  if (!RemoteArgumentInteger(r->argument, &level) || level < 0) return REMOTE_INVALID_ARGUMENT;
  const int limit = VariacInternal() ? POWER.variacInputVoltage : POWER.input1Voltage;
  if (level > limit) {
    level = limit;
    ctx->screen.topMessage = TOP_AUTO_CORRECTION;
  }
  // No variac connected: nothing was set, which the PC must learn.
  return PowerSetVariac(level, VARIAC_RATE) ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
}

int Measurement(ControllerContext* ctx, RemoteRequest* r) {
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) return REMOTE_COMMAND_ERROR;
  int32_t peakV = 0, peakI = 0;
  if (strcmp(name, "M") == 0) {
    Answer(r, "%d", ctx->screen.popup);
  } else if (strcmp(name, "ST") == 0) {
    CopyText(r->answer, sizeof r->answer, "S");
  } else if (strcmp(name, "LN") == 0) {
    CopyText(r->answer, sizeof r->answer, "0");
  } else if (strcmp(name, "VPK") == 0) {
    ReadPulsePeaks(&peakV, &peakI);
    Answer(r, "%d", peakV);
  } else if (strcmp(name, "IPK") == 0) {
    ReadPulsePeaks(&peakV, &peakI);
    Answer(r, "%d", peakI);
  } else if (strcmp(name, "V") == 0) {
    Answer(r, "%d", POWER.eutVoltage);
  } else if (strcmp(name, "I") == 0) {
    Answer(r, "%d", POWER.eutCurrent);
  } else {
    return REMOTE_COMMAND_ERROR;  // "LV", "LS", "LC" answer only during a run
  }
  return REMOTE_OK;
}

bool HasList(const Variable* v) { return v->choices != nullptr && v->choices[0] != '\0'; }

bool IsNumericType(int32_t type) {
  return type == VARIABLE_INT || type == VARIABLE_FLOAT3 || type == VARIABLE_FLOAT1 || type == VARIABLE_FLOAT2;
}

// Sets a parameter record from the remote argument; 0 when the value is refused.
int SetFromArgument(Variable* v, const char* argument) {
  if (argument[0] == '\0' || argument[0] == ' ')
    return VariableSetValue(v, v->type == VARIABLE_CHOICE ? "-" : "0", 0, 0.0f);
  // One digit picks a list entry by its position ("0" the first).
  if (HasList(v) && argument[0] >= '0' && argument[0] <= '4' && argument[1] == '\0')
    return VariableSetValue(v, nullptr, argument[0] - '0' + 1, 0.0f);
  // A number setting takes only a text that is one number, and is set to the number read in that one
  // check: a second reading that stops early ("1e4" read as 1) would set another value than was accepted.
  if (IsNumericType(v->type) && !HasList(v)) {
    double number = 0.0;
    return VariableReadNumber(argument, &number) && VariableSetNumber(v, number);
  }
  return VariableSetValue(v, argument, 0, 0.0f);
}

int Parameter(ControllerContext* ctx, RemoteRequest* r) {
  const int group = Group(r->code);
  const bool general = group == 0x400 || group == 0x500 || group == 0x800;
  const TestModeOperations* mode = general ? nullptr : TestModeGet(ctx->testMode);
  r->record = nullptr;
  if (general) {
    if (!GeneralRemote(r)) return REMOTE_COMMAND_ERROR;
  } else {
    if (mode == nullptr || mode->remote == nullptr || !mode->remote(r)) return REMOTE_COMMAND_ERROR;
  }
  Variable* v = r->record;
  if (v == nullptr) return REMOTE_OK;
  if (IsQuery(r)) {
    CopyText(r->answer, sizeof r->answer, VariableGetStrValue(v));
    return REMOTE_OK;
  }
  if (!SetFromArgument(v, r->argument)) {
    Log("Bad Parameter (RemoteCommand)", 2);
    return REMOTE_INVALID_ARGUMENT;
  }
  ctx->fields.changedId = v->id;
  if (general)
    GeneralTestVariable(v->id);
  else if (mode->testVariable != nullptr)
    mode->testVariable(v->id);
  return REMOTE_OK;
}

}  // namespace

int RemoteArgumentInteger(const char* text, int* value) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const long n = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return 0;
  *value = static_cast<int>(n);
  return 1;
}

int RemoteArgumentNumber(const char* text) {
  double number = 0.0;
  return VariableReadNumber(text, &number);
}

int RemoteGenCon(ControllerContext* ctx, RemoteRequest* r) {
  const char* name = RemoteGetCommandString(r->code);
  if (name == nullptr) return REMOTE_COMMAND_ERROR;
  if (strcmp(name, "STRT") == 0) {
    // The PC learns nothing from "STRT" itself: the run shows its own screens, a refused start says why
    // in the error log, and the PC reads the end with "M" or the screen.
    REMOTE_CALLS.run(ctx);
    return REMOTE_OK;
  }
  if (strcmp(name, "GTL") == 0) return ChangeMode(ctx, false, MENU_TEST);
  if (strcmp(name, "REN") == 0) return ChangeMode(ctx, true, MENU_REMOTE);
  if (strcmp(name, "PON") == 0) return PowerOn(r);
  if (strcmp(name, "PSV") == 0) return PowerVariac(ctx, r);
  if (strcmp(name, "KILL") == 0) {
    // The main loop ends the program in order after this pass, as on SIGTERM.
    Log("Remote KILL: controller program stopped", 1);
    StopRequest();
    return REMOTE_OK;
  }
  if (strcmp(name, "AUX") == 0) return ECMCommand(r->argument) ? REMOTE_OK : REMOTE_INVALID_ARGUMENT;
  if (strcmp(name, "E") == 0) {
    // The result of the last command other than "E", which the request still holds.
    // Before any other command there is no result yet: that is "0", never an empty answer.
    const char last = r->result != 0 ? static_cast<char>(r->result) : static_cast<char>(REMOTE_OK);
    Format(r->answer, sizeof r->answer, "%c", last);
    r->result = REMOTE_OK;
    return REMOTE_OK;
  }
  return REMOTE_OK;  // "STOP", "IT" and "DEB" act only during a run, or not at all
}

namespace {

int NotConnected(ControllerContext*) {
  Log("Operation above the remote language not connected (REMOTE_CALLS)", 2);
  return 0;
}

int DeleteNotConnected(const char*) {
  Log("Operation above the remote language not connected (REMOTE_CALLS)", 2);
  return 0;
}

int SetupNotConnected(ControllerContext*, RemoteRequest*) {
  Log("Operation above the remote language not connected (REMOTE_CALLS)", 2);
  return REMOTE_COMMAND_ERROR;
}

}  // namespace

RemoteCalls REMOTE_CALLS = {
    .run = NotConnected, .deleteProtocol = DeleteNotConnected, .setupCommand = SetupNotConnected};

int RemoteCommand(ControllerContext* ctx, RemoteRequest* r, int outputMask) {
  r->answer[0] = '\0';
  int result = REMOTE_UNKNOWN_HEADER;
  switch (Group(r->code)) {
    case 0x100: result = RemoteGlobal(ctx, r); break;
    case 0x600: result = RemoteGenCon(ctx, r); break;
    case 0x700: result = Measurement(ctx, r); break;
    case 0x200:
    case 0x300:
    case 0x400:
    case 0x500:
    case 0x800: result = Parameter(ctx, r); break;
    default: break;
  }
  // A query that was answered is always told, with an empty answer when the value is empty: the PC
  // reading its answer must not wait for its time-out to learn that the value is "".
  if (r->answer[0] != '\0' || (result == REMOTE_OK && IsQuery(r))) InterfaceSendRemote();
  if (result != REMOTE_OK) {
    RemoteSetDescription(nullptr, result);
    ctx->screen.topMessage = TOP_REMOTE_ERROR;
  }
  if (ctx->flags & FLAG_REMOTE) {
    GetMenuLcd(ctx);
    InterfaceSendMenu(ctx, outputMask);
  }
  r->result = result;
  return result;
}
