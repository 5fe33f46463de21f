// The sequence engine and the sequence protocol: the loaded sequence run step by step (setups through Run,
// EUT power, delays, operator breaks, jumps) with its screens, counts and summary, and the page that
// records each executed step with a link to its test protocol.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/variable.h"

// SequenceStepResult: 0 to 7 the RunResult of a test step, then the results of the other steps.
enum SequenceStepResult : int {
  STEP_RESULT_DELAY_DONE = 8,
  STEP_RESULT_FAIL = 9,
  STEP_RESULT_DELAY_STOPPED = 10,
  STEP_RESULT_BREAK_DONE = 11,
  STEP_RESULT_ABORT = 12,
  STEP_RESULT_POWER_SET = 13,
  STEP_RESULT_POWER_NOT_SET = 14,
  STEP_RESULT_SHUT_DOWN = 15,
  STEP_RESULT_JUMP_DONE = 16,
};

// Screen kinds of the engine.
enum SequenceScreen : int {
  SEQ_SCREEN_TEST = 1,
  SEQ_SCREEN_BREAK = 2,
  SEQ_SCREEN_DELAY = 3,
  SEQ_SCREEN_POWER = 4,
  SEQ_SCREEN_FINISHED = 5,
  SEQ_SCREEN_BREAK_PLAIN = 6,
  SEQ_SCREEN_ABORT = 7,
  SEQ_SCREEN_JUMP = 8,
  SEQ_SCREEN_WARNING = 9,
};

// The engine's display values (delay seconds, errors, aborts, break text), and the protocol's state.
enum SequenceValue { SEQ_VALUE_DELAY = 0, SEQ_VALUE_ERRORS = 1, SEQ_VALUE_ABORTS = 2, SEQ_VALUE_BREAK = 3 };
struct SequenceValues {
  Variable values[4];
  int32_t loggingStopped;   // writing of the sequence page stopped for lack of space
  int32_t completed;        // the sequence ran to its end (RunSequenceLogEnd's argument)
  int32_t shutDown;         // the shutdown key (or a stop of the controller) ended the sequence
  char stepText[24];        // the kind cell of the row being written
  char protocolBefore[64];  // the newest protocol's name when the step started
};

// Runs the loaded sequence (SequenceReadFile); 0 when a step is invalid (nothing runs), else 1.
int RunSequence(ControllerContext* ctx);
int RunSequence_Test(ControllerContext* ctx, int index, SequenceValues* values);
int RunSequence_Break(ControllerContext* ctx, int index, SequenceValues* values);
int RunSequence_Delay(ControllerContext* ctx, int index, SequenceValues* values);
int RunSequence_Power(ControllerContext* ctx, int index, SequenceValues* values);
// One poll of messages and keys between or during steps; 0 when the step (or the wait) is to end.
int RunSequenceInterface(ControllerContext* ctx, SequenceValues* values);
int RunSequence_AbortScreen(ControllerContext* ctx, SequenceValues* values);
int RunSequence_WarningScreen(ControllerContext* ctx, int n, SequenceValues* values);
int RunSequence_LastScreen(ControllerContext* ctx, int errors, int aborts, SequenceValues* values);
int RunSequenceGetLcdscreen(ControllerContext* ctx, int kind, int screenPart);
int RunSequenceGetLcdvars(ControllerContext* ctx, int kind, SequenceValues* values);
int RunSequenceActualizeMenu(ControllerContext* ctx, int kind, SequenceValues* values);
int RunSequenceInitSeqVars(SequenceValues* values);

// The sequence protocol "ext/www/protocols/last_seq_protocol.html" and its dated copy.
constexpr const char* SEQUENCE_PAGE = "ext/www/protocols/last_seq_protocol.html";
int RunSequenceLogInit(ControllerContext* ctx, SequenceValues* values);
int RunSequenceLogStartTest(int index, SequenceValues* values);
int RunSequenceLogEndTest(int result, SequenceValues* values);
int RunSequenceLogEnd(int completed, SequenceValues* values);
// 1 while the flash has room for the page; 0 once writing has stopped (then the page ends with a note).
int RunSequenceCheckSpace(SequenceValues* values);
