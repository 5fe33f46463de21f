// What every mode's run does alike on top of the run loop: the running screen (fields bound to the run's
// copies of the editable parameters, shown and hidden texts sent only when they change, the whole menu on
// the first refresh and the changing fields after), the progress of a timed path, the words of the result
// and running screens, and the live change of a value in force, which a mode fills with a table of its
// changeable values and their hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/variable.h"
#include "execution/run_loop.h"

// Seconds the running screen shows: the elapsed seconds + 1 while below the test time, else the test time.
int32_t RunShownSeconds(int32_t elapsed, int32_t testTime);
// Progress in percent of the shown seconds; long tests divide first, so the product never overflows.
int32_t RunProgress(int32_t shown, int32_t testTime);
// The running screen's result word by the end code's low byte (nine characters).
const char* RunResultWord(int32_t endCode);
// The result screen's heading by the end code's low byte, or null to keep the field as built.
const char* RunResultHeading(int32_t endCode);

// The name of a test mode in the display language without its list dash ("EFT (Burst)"), for the protocol.
const char* RunModeName(int mode);

// Fields are counted from 1, as the mode's field lists are.
Lcdvar* RunField(ControllerContext* ctx, int field);
// Binds a field to the run's copy of a parameter and makes it editable ("b" for a choice copy).
void RunFieldBind(ControllerContext* ctx, int field, Variable* copy, const char* label, int nameColumn, int nameLine,
                  int valueColumn, int valueLine, int width, const char* help);
// A display field's text; 1 when it changed.
int RunFieldText(ControllerContext* ctx, int field, const char* text);
// Shows (1) or hides (0) a display field; 1 when that changed.
int RunFieldShow(ControllerContext* ctx, int field, int shown);
// The first refresh: the whole running menu to both outputs, the web mirror's "1", and from then on the
// fields carry values only (the labels of every field but those in keep are dropped); in remote mode the
// last line of the remote description.
void RunScreenFirstSend(ControllerContext* ctx, const int* keep, int keepCount);
// Later refreshes: the top line, then the given fields to both outputs.
void RunScreenRefresh(ControllerContext* ctx, const int* fields, int count);

// A value the operator may change while the run goes on (an edit of its field, or a key).
struct RunLiveValue {
  int32_t id;                                // the parameter id of its field (the copy's id)
  Variable* (*copy)(RunRecord* run);         // the run's copy bound to the running screen
  int32_t* (*inForce)(RunRecord* run);       // the value in force
  int (*allowed)(const RunRecord* run);      // 1 in the states and ramps where it may change
  int (*limit)(RunRecord* run, int32_t* value);  // may be null; 1 when it lowered the value
  int (*send)(RunRecord* run);               // the module message of the new value; 1 when acknowledged
  int (*log)(RunRecord* run, int32_t old);   // the protocol row of the change
};

// The value of a copy: the list position of a choice, else its integer value.
int32_t RunCopyValue(const Variable* copy);
void RunCopySet(Variable* copy, int32_t value);
// A live change to value: refused (the old value back, "Auto correction") outside the allowed states,
// limited, sent, and on failure taken back; on success its protocol row. The field is re-sent when the
// shown value differs from the value in force. 1 when the value in force changed.
int RunLiveChange(ControllerContext* ctx, RunRecord* run, const RunLiveValue& value, int32_t newValue);
// The copy set to the value in force, its field re-sent when the screen showed another value.
void RunLiveShow(ControllerContext* ctx, RunRecord* run, const RunLiveValue& value);
// An edited field of the running screen: the change of the table's entry for the edited id; 0 when none.
int RunLiveEdit(ControllerContext* ctx, RunRecord* run, const RunLiveValue* values, int count);
template <size_t N>
int RunLiveEdit(ControllerContext* ctx, RunRecord* run, const RunLiveValue (&values)[N]) {
  return RunLiveEdit(ctx, run, values, static_cast<int>(N));
}
