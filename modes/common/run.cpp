// What every mode's run does alike on top of the run loop: the running screen and the live changes.
#include "modes/common/run.h"

#include <cstring>

#include "core/codes.h"
#include "core/format.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"
#include "texts/texts.h"

// With a test time of 60, elapsed 0 shows 1 and elapsed 59 or more shows 60.
int32_t RunShownSeconds(int32_t elapsed, int32_t testTime) {
  return elapsed + 1 < testTime ? elapsed + 1 : testTime;
}

int32_t RunProgress(int32_t shown, int32_t testTime) {
  if (testTime <= 0) return 0;
  // Multiplying first keeps the precision of short tests: 50 of 200 s gives 25. From 300 s on the
  // divisor below is at least 3, so it cannot be zero: 150 of 600 s gives 150 / 6 = 25.
  if (testTime < 300) return shown * 100 / testTime;
  return shown / (testTime / 100);
}

const char* RunResultWord(int32_t endCode) {
  switch (endCode & 0xFF) {
    case POPUP_TEST_ABORTED: return "ABORTED  ";
    case POPUP_TEST_COMPLETED: return "o.k.     ";
    case POPUP_MALFUNCTION: return "STOP     ";
    default: return "FAILED   ";
  }
}

const char* RunResultHeading(int32_t endCode) {
  switch (endCode & 0xFF) {
    case POPUP_EMERGENCY_STOP: return " Values when EMERGENCY";
    case POPUP_TEST_COMPLETED: return "      Last pulse";
    case POPUP_TEST_ABORTED: return "  Values when ABORTED";
    case POPUP_EUT_FAILED: return "  Values when FAILED";
    case POPUP_MALFUNCTION: return "Values when MALFUNCTION";
    default: return nullptr;
  }
}

const char* RunModeName(int mode) {
  // The general messages list the modes from id 2 on, each after a dash.
  const char* name = GenStringGet(mode + 1, STRING_MS);
  // The first character is skipped as the dash; the test for an empty name keeps the pointer from
  // moving past the terminator.
  return name != nullptr && name[0] != '\0' ? name + 1 : "";
}

// Null outside 1 to LCD_FIELDS. The bound is the array's size, not the number of fields the
// current menu uses.
Lcdvar* RunField(ControllerContext* ctx, int field) {
  if (field < 1 || field > LCD_FIELDS) return nullptr;
  return &ctx->fields.fields[field - 1];
}

void RunFieldBind(ControllerContext* ctx, int field, Variable* copy, const char* label, int nameColumn, int nameLine,
                  int valueColumn, int valueLine, int width, const char* help) {
  Lcdvar* f = RunField(ctx, field);
  if (f == nullptr || copy == nullptr) return;
  // Read before LcdvarMake is given the new kind, so that a field laid out in large text can be
  // set large again afterwards.
  const bool big = f->kind == FIELD_LARGE_TEXT;
  LcdvarMake(f, copy, copy->choices != nullptr ? FIELD_CHOICE : FIELD_EDIT, label, nameColumn, nameLine, valueColumn,
             valueLine, width);
  if (big) LcdvarSetBigInt(f);
  CopyText(f->help, help != nullptr ? help : "");
}

// A display field keeps its text in help, so comparing with it tells whether the caller has
// anything to send.
int RunFieldText(ControllerContext* ctx, int field, const char* text) {
  Lcdvar* f = RunField(ctx, field);
  if (f == nullptr || text == nullptr || strcmp(f->help, text) == 0) return 0;
  CopyText(f->help, text);
  return 1;
}

int RunFieldShow(ControllerContext* ctx, int field, int shown) {
  Lcdvar* f = RunField(ctx, field);
  // Both sides are reduced to true or false, so any nonzero value counts as shown and does not
  // report a change.
  if (f == nullptr || (f->shown != 0) == (shown != 0)) return 0;
  f->shown = shown ? 1 : 0;
  return 1;
}

void RunScreenFirstSend(ControllerContext* ctx, const int* keep, int keepCount) {
  // The menu must go out before the loop below clears the name columns, otherwise the labels would
  // be missing from the screen.
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  InterfaceSendCommand(ctx, OUTPUT_WEB, '1');
  for (int i = 1; i <= ctx->fields.count; ++i) {
    bool kept = false;
    for (int k = 0; k < keepCount; ++k) kept = kept || keep[k] == i;
    if (!kept) RunField(ctx, i)->nameColumn = 0;
  }
  if (ctx->flags & FLAG_REMOTE) InterfaceGetandSendRemoteMessageForRun(ctx);
}

void RunScreenRefresh(ControllerContext* ctx, const int* fields, int count) {
  GetScreen(ctx, SCREEN_TOP_REFRESH);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  // Field numbers start at 1 but the send takes an index from 0: field 3 goes out as 2.
  for (int i = 0; i < count; ++i) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, fields[i] - 1);
}

int32_t RunCopyValue(const Variable* copy) {
  if (copy == nullptr) return 0;
  if (copy->type == VARIABLE_CHOICE) return VariableGetPositionInList(copy, nullptr);
  return copy->intValue;
}

void RunCopySet(Variable* copy, int32_t value) {
  if (copy == nullptr) return;
  VariableSetIntValue(copy, value);
}

// For values the run itself moves: the value in force is the master and the copy follows it, with
// nothing sent while they agree.
void RunLiveShow(ControllerContext* ctx, RunRecord* run, const RunLiveValue& value) {
  Variable* copy = value.copy(run);
  const int32_t inForce = *value.inForce(run);
  if (RunCopyValue(copy) == inForce) return;
  RunCopySet(copy, inForce);
  InterfaceSendNewValueId(ctx, OUTPUT_BOTH, value.id);
}

// The new value passes through the copy, then the optional limit, and becomes the value in force
// only if the send succeeds. Each path ends with the copy set back to the value in force.
int RunLiveChange(ControllerContext* ctx, RunRecord* run, const RunLiveValue& value, int32_t newValue) {
  Variable* copy = value.copy(run);
  int32_t* inForce = value.inForce(run);
  const int32_t old = *inForce;
  int changed = 0;
  if (!value.allowed(run)) {
    ctx->screen.topMessage = TOP_AUTO_CORRECTION;
  } else {
    // The copy holds the parameter's range: a value beyond it is taken at the bound.
    RunCopySet(copy, newValue);
    int32_t taken = RunCopyValue(copy);
    // A limited value is still applied if it differs from the old one. With 100 in force, 150
    // limited to 120 is sent as 120; limited to 100 it only raises the message.
    if (value.limit && value.limit(run, &taken)) ctx->screen.topMessage = TOP_AUTO_CORRECTION;
    if (taken != old) {
      *inForce = taken;
      // The send hook receives only the run, so the new value has to be stored there beforehand
      // and is put back if the send fails.
      if (!value.send(run)) {
        *inForce = old;
        ctx->screen.topMessage = TOP_AUTO_CORRECTION;
      } else {
        // Logged only after a successful send; the row gets the old value as an argument because
        // the run already holds the new one.
        value.log(run, old);
        changed = 1;
      }
      PlatformSleepMs(100);
    }
  }
  // The field always shows the value in force after an attempt.
  RunCopySet(copy, *inForce);
  // Sent even after a refusal or an unchanged value, since the screen may still show what was
  // typed.
  InterfaceSendNewValueId(ctx, OUTPUT_BOTH, value.id);
  return changed;
}

int RunLiveEdit(ControllerContext* ctx, RunRecord* run, const RunLiveValue* values, int count) {
  const int32_t id = ctx->fields.changedId;
  for (int i = 0; i < count; ++i) {
    if (values[i].id != id) continue;
    // The edit is already in the copy, so its value is read here as the request, before
    // RunLiveChange overwrites the copy.
    return RunLiveChange(ctx, run, values[i], RunCopyValue(values[i].copy(run)));
  }
  return 0;
}
