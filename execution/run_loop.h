// The run loop every test mode's run operation goes through: set-up, protocol start, the loop with its
// full cycle (screen, messages of all sources, EUT power, basis- and dip-module supervision, the
// generator's status) and its remote-only polls, the keys and remote queries during a run, the end with
// its protocol result and error processes, and the result: a RunResult in a sequence, the end pop-up and
// result screen stand-alone. A mode fills a RunMode with its tables and hooks; none copies the loop.
#pragma once

#include <cstdint>

#include "core/context.h"

// The fields every run has; a mode's run record starts with one of these.
struct RunRecord {
  int32_t elapsed;   // seconds of the current coupling path
  int32_t endCode;   // RunEndCode, RUN_END_COMPLETED while all is well
  int32_t state;     // state of the mode's path state machine; 0 the first state
  int32_t shutdown;  // the shut-down key was pressed
  int32_t running;   // the loop goes on while set
  int32_t failure;   // RunEndCode that wins over endCode at the end; RUN_END_COMPLETED none
  int32_t trig;      // TRIG pressed
  int32_t hold;      // the generator is held
  int32_t path;      // coupling path, from 1
  int32_t resultWritten;  // the result block has been written for this run
  int32_t coupling;       // CouplingCode of the current path
  int32_t eutFailInput;   // the external EUT-fail input was active at the last full cycle
  int32_t screenSent;     // the running menu has been sent whole
  uint32_t lastFullCycle; // tick of the last full cycle
  int32_t failContinues;  // an EUT failure never ends the run, whatever "Action if FAILED" says
};

// The values a mode answers to remote queries during its run.
struct RunRemoteValues {
  int32_t ln, lv, ls, vpk, ipk;
};

// A mode's part in the run: its name for the log, its menus and the hooks the loop calls. A hook left
// null does nothing (and reports success).
struct RunMode {
  const char* name;     // start of the run's log lines ("EFT Run")
  int32_t runningMenu;  // shown while the run goes on
  int32_t resultMenu;   // result screen after an emergency stop or a failed or aborted end
  int32_t firstMenu;    // the mode's first menu
  int32_t stRule;       // "ST": 0 "R" in state 4 only, else from state 2 on
  // Set-up: copies the parameters into the record and checks them; 0 refuses the run (the hook set the
  // not-ready menu) before any protocol or module message.
  int (*init)(ControllerContext* ctx, RunRecord* run);
  // The mode's protocol sections after the head: its parameters and the top of the result table.
  int (*logParameters)(ControllerContext* ctx, RunRecord* run);
  // The generator module: its stop message, and its status (0 all well, else the RUN_END_MALFUNCTION
  // end code with the module's reason).
  int (*moduleStop)(RunRecord* run);
  int32_t (*moduleStatus)(RunRecord* run);
  // One step of the path state machine on the status read last; 1 when the current path has ended.
  int (*step)(ControllerContext* ctx, RunRecord* run);
  // The end of a path that ended normally: 1 when the state machine begins the next path (the hook set
  // it up), 0 when that was the last path and the run ends.
  int (*nextPath)(ControllerContext* ctx, RunRecord* run);
  // Every key after the loop's own handling of it: the mode's own keys (couplings, minus and plus) and
  // its part of the common ones (the hold message on F6).
  int (*key)(ControllerContext* ctx, RunRecord* run, int key);
  // Live change of an edited value on the running screen.
  int (*edit)(ControllerContext* ctx, RunRecord* run);
  // Refresh of the running screen; first 1: build and send the whole running menu.
  int (*refresh)(ControllerContext* ctx, RunRecord* run, int first);
  int (*remoteValues)(const RunRecord* run, RunRemoteValues* values);
  // Protocol rows: the result block, an EUT failure with its cause, a mark, the end of a path.
  int (*logResult)(RunRecord* run);
  int (*logFailed)(RunRecord* run, const char* cause);
  int (*logMark)(RunRecord* run);
  int (*logEnd)(RunRecord* run);
  // The mode's own steps at the end before the result (the coupling I/O reset of a three-phase path).
  int (*end)(RunRecord* run);
  // When the self test drives the run: the module's self-test step right after it stopped at the end (it
  // may set an end code of its own and write the end row itself).
  int (*selfTestStep)(RunRecord* run) = nullptr;
  // Fills the result screen (built from its field list) from the run's result block.
  int (*results)(ControllerContext* ctx, RunRecord* run) = nullptr;
  // Keys the run does not take (bit 1 << KeyCode for the codes below 32), before the loop's own handling.
  uint32_t ignoredKeys = 0;
  // Where a mode's run departs from the common one: stand-alone, the end pop-up is sent and the run returns
  // at once, without waiting for a key (the menu machine takes the pop-up's keys).
  int32_t popupWithoutWait = 0;
  // The PWR1 and PWR2 keys abort the run (RUN_END_ABORTED) instead of toggling the inputs: the dip
  // module switches EUT power while the run goes on.
  int powerKeysAbort = 0;
  // The mode reads the dip module's status itself (moduleStatus), every status character its own way:
  // the loop's temperature check of the dip module is left out.
  int ownDipStatus = 0;
  // What the run does with its generator before the loop, in place of the stop and the status question
  // (a generator that takes no stop before its parameters); null: moduleStop, then moduleStatus.
  int (*start)(RunRecord* run) = nullptr;
  // The power keys switch no EUT power during the run: they show "Not in this mode".
  int powerKeysRefused = 0;
};

// Runs one test through the loop; run is the mode's record (zeroed here). The result is the run
// operation's: a RunResult in a sequence (also in remote mode, with menu 18 shown); stand-alone 1 when
// Run is to rebuild the menu, 0 when the run left its own screen.
int RunLoop(ControllerContext* ctx, const RunMode* mode, RunRecord* run);
// The end code a run ends with: the failure code when set, else the end code.
int32_t RunLoopEndCode(const RunRecord* run);
// The RunResult of an end code inside a sequence.
int RunLoopResult(int32_t endCode);
