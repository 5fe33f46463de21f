// The sequence engine: runs the loaded sequence step by step. Setup steps load their setup (from the
// folder the sequence was read from) and run it through the menu machine's run, which is Run; while the
// sequence-running word is set the runs return their RunResult and leave the screens to the engine.
// Every step ends with one poll of the operator, so that even a loop of jumps and power steps stops on
// RUN (or "STOP" from the remote line) and on the shutdown key.
#include "execution/sequence_run.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "bus/drivers/power.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/stop.h"
#include "core/test_mode.h"
#include "execution/protocol.h"
#include "execution/run.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"
#include "remote/dispatch.h"

namespace {

// PlatformTicks is compared against this count, so one tick is taken as 10 ms; the delay countdown
// and the screen refreshes both rest on it.
constexpr int TICKS_A_SECOND = 100;
constexpr unsigned char BOX_LINE = 0xEA;

// RunSequence_LastScreen sets this from values->completed before it draws, because
// RunSequenceGetLcdscreen receives no SequenceValues and could not tell a stopped sequence from a
// finished one.
bool SUMMARY_ABORTED = false;  // the summary of a stopped sequence says so

struct Screen {
  int kind;
  const char* name;
  const char* title;
  const char* lines[4];  // lines 3 to 6; null leaves the line empty
};
// Test, power and jump steps have no row on purpose, see ScreenOf. Both break rows must keep the
// name "Break": it is copied to ctx->screenName, and RunSequenceInterface compares that to decide
// what RUN means. The warning's last two lines are null because RunSequence_WarningScreen writes
// them itself.
constexpr Screen SCREENS[] = {
    {SEQ_SCREEN_BREAK, "Break", "Sequence running", {nullptr, nullptr, nullptr, "  Press RUN to continue Sequence Setup  "}},
    {SEQ_SCREEN_DELAY, "Delay", "Sequence running",
     {"          Delay has started            ", nullptr, "   Continue Sequence Setup in:         ", nullptr}},
    {SEQ_SCREEN_FINISHED, "Sequence finished", "Sequence finished", {"        Sequence Completet with:        ", nullptr, nullptr, nullptr}},
    {SEQ_SCREEN_BREAK_PLAIN, "Break", "Sequence running", {nullptr, nullptr, nullptr, "  Press RUN to continue Sequence Setup  "}},
    {SEQ_SCREEN_ABORT, "Sequence aborted", "Sequence running",
     {"            Test Aborted                ", nullptr, "     Do you want to continiue with      ",
      "         this Sequence Setup?           "}},
    {SEQ_SCREEN_WARNING, "Sequence warning!", "Sequence warning!",
     {"  The Extension used by a Test Setup  ", "  is missing. Test will be skipped! ", nullptr, nullptr}},
};

// Null is a normal answer here: RunSequenceGetLcdscreen takes it as "leave the screen body as it
// is".
const Screen* ScreenOf(int kind) {
  for (const Screen& s : SCREENS)
    if (s.kind == kind) return &s;
  return nullptr;
}

// The module a test mode's setup misses, as the warning names it.
struct MissingModule {
  // Null means that the name comes from SlaveGetInfo(SLAVE_EFT) when the warning is drawn.
  const char* first;
  const char* second;  // "%s or %s" when set
};
// Indexed by test mode, so the order must follow the mode numbers; entry 0 is a filler, as modes
// start at 1. Mode 6, for example, gives "EXT-NEB7200 V or D".
constexpr MissingModule MISSING[] = {
    {"", nullptr},          {nullptr, nullptr},  // EFT: the EFT slave's own info text
    {"EXT-NEB7200 E", nullptr}, {"EXT-NEB7200 S", nullptr}, {"EXT-NEB7200 D", nullptr}, {"EXT-NEB7200 D", nullptr},
    {"EXT-NEB7200 V", "D"}, {"EXT-NEB7200 V", nullptr}, {"EXT-NEB7200 C", "CShort"},
};

// The sequence name of the top line: the current list entry with ".ssu", alone from 14 characters on.
void SequenceName(char* out, size_t size) {
  // The name stays empty when the list has no valid current entry, so the position lookup is not
  // called with a number outside 1 to SequenceGetPositionNb().
  char name[FILE_NAME_MAX + 1] = "";
  const int current = SequenceGetCurrentNb();
  if (current >= 1 && current <= SequenceGetPositionNb()) SequenceGetNameByPosition(current, name, sizeof name);
  // The longest name that still gets the suffix has 13 characters, which makes 17 with ".ssu".
  if (strlen(name) >= 14)
    CopyText(out, size, name);
  else
    Format(out, size, "%s.ssu", name);
}

// What a shut-down during the sequence writes into its protocol.
enum ShutDownLog { LOG_NOTHING, LOG_END, LOG_STEP_AND_END };

// The operator ended the unit: the protocol says so, the sequence stops, the shut-down goes on.
void ShutDown(ControllerContext* ctx, SequenceValues* values, ShutDownLog log) {
  // The step's row has to be closed before the page's end is written, and the protocol list is
  // refreshed after that.
  if (log == LOG_STEP_AND_END) RunSequenceLogEndTest(STEP_RESULT_SHUT_DOWN, values);
  if (log != LOG_NOTHING) {
    RunSequenceLogEnd(0, values);
    RunLogList(ctx, 0);
  }
  // RunSequence looks at this flag to leave its loop without writing its own end of protocol or
  // showing the summary. It also lets callers of Question tell a shut-down from a plain "No",
  // since both return 0.
  values->shutDown = 1;
  SequenceSetRunning(0);
  if (!StopRequested()) MENU_CALLS.stopAllSlaves(ctx);
}

// One message of every source; a remote command is answered as during a run ("STOP" is RUN). Returns the
// pending key, 0 for none.
int TakeKey(ControllerContext* ctx) {
  // Read before the poll, so that BusIdle gets the value from before whatever the poll itself
  // exchanged.
  uint32_t waited = BUS_WAITED_EXCHANGES;
  if (InterfaceGetMessage(ctx, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE) == MESSAGE_REMOTE) {
    const int key = RunRemoteProcess(0, 0, 0, 0, 0, 0, ctx->screen.popup, 0, 0);
    // Of the keys a remote command can yield, RUN and TRIG are passed on through the same slot the
    // panel uses; other results are dropped here.
    if (key == KEY_RUN || key == KEY_TRIG) INTERFACE_STR.key = key;
    InterfaceGetandSendRemoteMessageForRun(ctx);
  }
  // Taking the key empties the slot, so one press is served once.
  const int key = INTERFACE_STR.key;
  INTERFACE_STR.key = 0;
  if (key == 0) BusIdle(waited);
  return key;
}

// A question of the engine: its screen until F1 (1) or F6 (0); the shutdown key and a stop of the
// controller end the sequence (0).
int Question(ControllerContext* ctx, int kind, SequenceValues* values, ShutDownLog log) {
  // Keys other than F1, F6 and the shutdown key are taken and dropped, so RUN does not answer a
  // question.
  uint32_t refreshed = PlatformTicks();
  for (;;) {
    // A stop of the controller is turned into the shutdown key, so both leave through the same
    // branch and no further message is polled.
    const int key = StopRequested() ? KEY_SHUTDOWN : TakeKey(ctx);
    if (key == KEY_F1) return 1;
    if (key == KEY_F6) return 0;
    if (key == KEY_SHUTDOWN) {
      ShutDown(ctx, values, log);
      return 0;
    }
    // The unsigned difference read as signed stays right when the tick counter wraps: from
    // 0xFFFFFFF0 to 0x54 it is 0x64, which is 100 ticks.
    if (static_cast<int32_t>(PlatformTicks() - refreshed) >= TICKS_A_SECOND) {
      refreshed = PlatformTicks();
      RunSequenceActualizeMenu(ctx, kind, values);
    }
  }
}

void SendTopRefresh(ControllerContext* ctx, int kind) {
  RunSequenceGetLcdscreen(ctx, kind, SCREEN_TOP_REFRESH);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}

bool CountsAsAbort(int result) {
  return result == RUN_ABORTED || result == STEP_RESULT_DELAY_STOPPED || result == STEP_RESULT_ABORT;
}
// Errors are what remains once aborts and the listed good results are taken out, so a new result
// code counts as an error until it is added here. RUN_NO_SLAVE and STEP_RESULT_POWER_NOT_SET are
// errors; no result counts as both error and abort.
bool CountsAsError(int result) {
  if (CountsAsAbort(result)) return false;
  return result != RUN_PASS && result != STEP_RESULT_DELAY_DONE && result != STEP_RESULT_BREAK_DONE &&
         result != STEP_RESULT_POWER_SET && result != STEP_RESULT_JUMP_DONE;
}

// Test, power and jump map to kinds without a row in SCREENS, so preparing such a step leaves the
// previous screen body standing.
int KindScreen(int kind) {
  switch (kind) {
    case STEP_SETUP: return SEQ_SCREEN_TEST;
    case STEP_POWER: return SEQ_SCREEN_POWER;
    case STEP_DELAY: return SEQ_SCREEN_DELAY;
    case STEP_BREAK: return SEQ_SCREEN_BREAK;
    default: return SEQ_SCREEN_JUMP;
  }
}

}  // namespace

int RunSequenceInitSeqVars(SequenceValues* values) {
  // The first argument is not the slot: aborts have number 4 in slot 2 and the break text number 3
  // in slot 3. Always address the array through the SEQ_VALUE names.
  VariableMake(1, &values->values[SEQ_VALUE_DELAY], VARIABLE_INT, "1000", 0, 1000, 1, UNIT_S, nullptr);
  VariableMake(2, &values->values[SEQ_VALUE_ERRORS], VARIABLE_INT, "0", 0, 1000, 1, UNIT_NONE, nullptr);
  VariableMake(4, &values->values[SEQ_VALUE_ABORTS], VARIABLE_INT, "0", 0, 1000, 1, UNIT_NONE, nullptr);
  VariableMake(3, &values->values[SEQ_VALUE_BREAK], VARIABLE_CHOICE, nullptr, 0, 0, 1, UNIT_NONE, nullptr);
  // RunSequence keeps its values in static storage, so the flags of the previous sequence must be
  // cleared here; a left-over shutDown would end the next one after its first step.
  values->loggingStopped = 0;
  values->completed = 0;
  values->shutDown = 0;
  return 1;
}

// Builds the requested parts in ctx->screen and sends nothing; the caller sends them with
// InterfaceSendLcdscreen or InterfaceSendMenu.
int RunSequenceGetLcdscreen(ControllerContext* ctx, int kind, int screenPart) {
  Lcdscreen* s = &ctx->screen;
  s->part = screenPart;
  const Screen* screen = ScreenOf(kind);
  if (screen == nullptr) {
    // Test, power and jump steps keep the screen; only the top line follows.
    if (screenPart & SCREEN_TOP) {
      GetTopInfo(ctx);
      LcdscreenMakeTop(s, "Sequence running", s->topText);
    }
    return 1;
  }
  // Stored whichever parts are asked for, because RunSequenceInterface reads it to recognise a
  // break.
  CopyText(ctx->screenName, screen->name);
  char name[32];
  SequenceName(name, sizeof name);
  const bool aborted = kind == SEQ_SCREEN_FINISHED && SUMMARY_ABORTED;
  if (screenPart & SCREEN_TOP) {
    GetTopInfo(ctx);
    LcdscreenMakeTop(s, aborted ? "Sequence aborted" : screen->title, name);
  }
  if (screenPart & SCREEN_BODY) {
    for (int i = 0; i < 4; ++i) {
      const char* text = screen->lines[i];
      if (aborted && i == 0) text = "        Sequence Aborted with:         ";
      // Entry 0 goes to lines[2], the third screen line. The padding to 40 characters turns a null
      // entry into a blank line instead of leaving the old text there.
      Format(s->lines[2 + i], sizeof s->lines[2 + i], "%-40s", text != nullptr ? text : "");
    }
    if (kind == SEQ_SCREEN_BREAK) LcdscreenMakeBox(s, 9, 3, 30, 5);
    if (kind == SEQ_SCREEN_FINISHED) LcdscreenMakeLine(s, 5, 36, 4, static_cast<char>(BOX_LINE));
  }
  if (screenPart & SCREEN_KEYS) {
    char status[32];
    // The first label belongs to F1 and the sixth to F6, which are the keys Question waits for;
    // the summary's "OK" is F1 too. The default branch serves the missing-module warning, the one
    // table kind not named here.
    switch (kind) {
      case SEQ_SCREEN_BREAK:
      case SEQ_SCREEN_BREAK_PLAIN:
      case SEQ_SCREEN_DELAY:
        Format(status, sizeof status, "Status: %s    ", screen->name);
        LcdscreenMakeBottom(s, status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        break;
      case SEQ_SCREEN_FINISHED:
        LcdscreenMakeBottom(s, "OK", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        break;
      case SEQ_SCREEN_ABORT:
        LcdscreenMakeBottom(s, "Yes", nullptr, nullptr, nullptr, nullptr, "No", nullptr, nullptr);
        break;
      default:
        LcdscreenMakeBottom(s, "Yes", nullptr, nullptr, nullptr, nullptr, "No", "Do you want to start",
                            "the Sequence anyway?");
        break;
    }
  }
  return 1;
}

int RunSequenceGetLcdvars(ControllerContext* ctx, int kind, SequenceValues* values) {
  Lcdvars* f = &ctx->fields;
  LcdvarInits(f);
  auto make = [&](Variable* v, const char* name, int nc, int nl, int vc, int vl, int width) {
    // A full field list drops further fields instead of writing past its end.
    if (f->count >= LCD_FIELDS) return;
    LcdvarMake(&f->fields[f->count++], v, FIELD_TEXT, name, nc, nl, vc, vl, width);
  };
  // Kinds not listed end with the reset list, so no field of the previous step stays on a test,
  // power, jump or plain break screen.
  switch (kind) {
    case SEQ_SCREEN_BREAK: make(&values->values[SEQ_VALUE_BREAK], "BreakInfo", 0, 0, 12, 4, 15); break;
    case SEQ_SCREEN_DELAY: make(&values->values[SEQ_VALUE_DELAY], " ", 0, 0, 34, 5, 0); break;
    case SEQ_SCREEN_FINISHED:
      make(&values->values[SEQ_VALUE_ERRORS], "Errors", 20, 5, 17, 5, 0);
      make(&values->values[SEQ_VALUE_ABORTS], "Aborts", 20, 6, 17, 6, 0);
      break;
    default: break;
  }
  return 1;
}

int RunSequenceActualizeMenu(ControllerContext* ctx, int kind, SequenceValues*) {
  ctx->screen.popup = POPUP_NONE;
  switch (kind) {
    case SEQ_SCREEN_BREAK:
    case SEQ_SCREEN_DELAY:
    case SEQ_SCREEN_BREAK_PLAIN:
    case SEQ_SCREEN_FINISHED:
    case SEQ_SCREEN_ABORT:
    case SEQ_SCREEN_WARNING: {
      // The questions refresh just their top line. Rebuilding the body of the warning would blank
      // the two lines that RunSequence_WarningScreen filled in after the table text.
      const int part = kind == SEQ_SCREEN_DELAY || kind == SEQ_SCREEN_BREAK_PLAIN ? SCREEN_TOP | SCREEN_BODY : SCREEN_TOP;
      RunSequenceGetLcdscreen(ctx, kind, part);
      InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
      if (kind != SEQ_SCREEN_ABORT && kind != SEQ_SCREEN_WARNING) {
        // Two is the largest number of fields a kind gets in RunSequenceGetLcdvars: errors and
        // aborts of the summary.
        for (int i = 0; i < ctx->fields.count && i < 2; ++i) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, i);
      }
      return 1;
    }
    default:
      // Marks that there is nothing to send for kinds that keep the screen.
      ctx->screen.part = SCREEN_NONE;
      return 1;
  }
}

namespace {

// A key during a step or between two: the power keys toggle the inputs; RUN ends a break, and elsewhere
// asks whether the sequence goes on; the shutdown key ends it. 0 when the step is to end.
int StepKey(ControllerContext* ctx, SequenceValues* values, int key, bool onBreak) {
  switch (key) {
    case KEY_PWR1:
    case KEY_PWR2:
      // A failed toggle is reported in the top line and the step goes on.
      if (PowerSet(ctx, key == KEY_PWR2 ? POWER_TOGGLE2 : POWER_TOGGLE1) != 1)
        ctx->screen.topMessage = TOP_POWER_INPUT_FAULT;
      return 1;
    case KEY_RUN:
      // The running word stays set, so ending a break lets the sequence go on with its next step.
      if (onBreak) return 0;
      // The step ends whatever the answer: "Yes" continues with the following step and does not
      // resume this one. After a shut-down the running word is already cleared, hence the second
      // test.
      if (!RunSequence_AbortScreen(ctx, values) && !values->shutDown) SequenceSetRunning(0);
      return 0;
    case KEY_SHUTDOWN:
      ShutDown(ctx, values, LOG_STEP_AND_END);
      return 0;
    default: return 1;
  }
}

}  // namespace

int RunSequenceInterface(ControllerContext* ctx, SequenceValues* values) {
  const int key = StopRequested() ? KEY_SHUTDOWN : TakeKey(ctx);
  // Matches the name RunSequenceGetLcdscreen stored for either break screen. If the names
  // differed, RUN would raise the abort question instead of ending the break.
  return StepKey(ctx, values, key, strcmp(ctx->screenName, "Break") == 0);
}

int RunSequence_AbortScreen(ControllerContext* ctx, SequenceValues* values) {
  // The question has no fields; without the reset, those of the interrupted step would still be in
  // the list when the menu is sent.
  LcdvarInits(&ctx->fields);
  RunSequenceGetLcdscreen(ctx, SEQ_SCREEN_ABORT, SCREEN_ALL);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return Question(ctx, SEQ_SCREEN_ABORT, values, LOG_STEP_AND_END);
}

// n counts from 1, as for SequenceGetTestInfo, while lines counts from 0. Returns 1 to start the
// sequence anyway.
int RunSequence_WarningScreen(ControllerContext* ctx, int n, SequenceValues* values) {
  LcdvarInits(&ctx->fields);
  RunSequenceGetLcdscreen(ctx, SEQ_SCREEN_WARNING, SCREEN_ALL);
  const char* line = n >= 1 && n <= SequenceTest.steps ? SequenceTest.lines[n - 1] : "";
  char name[FILE_LINE_SIZE];
  CopyText(name, line);
  SetupRemoveSuffixe(name);
  const int mode = SetupGetTestTypByName(name);
  char missing[48] = "";
  // A setup whose mode cannot be read gives mode 0, which leaves the module name empty and keeps
  // the table index in range.
  if (mode >= 1 && mode <= TEST_MODE_COUNT) {
    const MissingModule& m = MISSING[mode];
    const char* first = m.first != nullptr ? m.first : SlaveGetInfo(SLAVE_EFT);
    if (m.second != nullptr)
      Format(missing, sizeof missing, "%s or %s", first, m.second);
    else
      CopyText(missing, first);
  }
  Format(ctx->screen.lines[4], sizeof ctx->screen.lines[4], "  Missing Ext : %s", missing);
  Format(ctx->screen.lines[5], sizeof ctx->screen.lines[5], "  Used by Test: %.24s", line);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  // Nothing is logged on a shut-down here, because RunSequence opens the protocol after the
  // warnings.
  return Question(ctx, SEQ_SCREEN_WARNING, values, LOG_NOTHING);
}

int RunSequence_LastScreen(ControllerContext* ctx, int errors, int aborts, SequenceValues* values) {
  RunSequenceGetLcdvars(ctx, SEQ_SCREEN_FINISHED, values);
  VariableSetIntValue(&values->values[SEQ_VALUE_ERRORS], errors);
  VariableSetIntValue(&values->values[SEQ_VALUE_ABORTS], aborts);
  // Must precede RunSequenceGetLcdscreen, which picks title and first line by it; RunSequence has
  // set completed before this call.
  SUMMARY_ABORTED = values->completed == 0;
  RunSequenceGetLcdscreen(ctx, SEQ_SCREEN_FINISHED, SCREEN_ALL);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  for (;;) {
    const int key = StopRequested() ? KEY_SHUTDOWN : TakeKey(ctx);
    if (key == KEY_F1) break;
    if (key == KEY_SHUTDOWN) {
      // The end of the protocol was written by RunSequence before the summary appeared, so it must
      // not be written again.
      ShutDown(ctx, values, LOG_NOTHING);
      break;
    }
  }
  return 1;
}

int RunSequence_Test(ControllerContext* ctx, int index, SequenceValues* values) {
  ctx->screen.popup = POPUP_LOADING_SETUP;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  char name[FILE_LINE_SIZE];
  CopyText(name, SequenceTest.lines[index]);
  SetupRemoveSuffixe(name);
  // The setups come from the folder the sequence was read (and checked) from.
  if (SequenceTest.folder != FOLDER_CURRENT && FileListFolderNumber(&SetupIntern) != SequenceTest.folder)
    SetupInitPath(SequenceTest.folder);
  // A local copy, so that a setup that fails to load leaves the context's test mode unchanged.
  int32_t mode = ctx->testMode;
  const int loaded = SetupLoad(name, &mode);
  int result = RUN_PASS;
  if (loaded == SETUP_MODULE_MISSING) {
    // Steps the operator accepted in the missing-module warning arrive here: the step is not run,
    // it counts as an error and the sequence goes on.
    result = RUN_NO_SLAVE;  // the setup's own mode lacks its module
  } else if (loaded != SETUP_DONE) {
    Log("Sequence load error 2 (RunSequence)", 2);
    result = RUN_BAD_SETUP;
  } else {
    // LoadMode and the run are given just the context, so the mode of the loaded setup must be in
    // it before they are called.
    ctx->testMode = mode;
    PowerGetMenuValues(ctx);
    LoadMode(ctx);
    result = MENU_CALLS.run(ctx);
  }
  // Indexed by the RunResult, 0 to 7, so the order must follow that enum.
  static constexpr int MESSAGES[] = {TOP_TEST_COMPLETED, TOP_TEST_FAILED, TOP_TEST_ABORTED, TOP_EMERGENCY_STOP,
                                     TOP_SETUP_LOAD_ERROR, TOP_MALFUNCTION, TOP_SLAVE_NOT_FOUND,
                                     TOP_POWER_INPUT_FAULT_TOO};
  // An unknown result would index past the table. It stops the sequence and is reported as a
  // malfunction, which also brings the index back in range.
  if (result < RUN_PASS || result > RUN_POWER_WRONG) {
    SequenceSetRunning(0);
    result = RUN_MALFUNCTION;
  }
  ctx->screen.topMessage = MESSAGES[result];
  // With "Yes" the sequence continues, yet the step keeps its aborted result and is counted as an
  // abort.
  if (result == RUN_ABORTED && !RunSequence_AbortScreen(ctx, values)) SequenceSetRunning(0);
  GetTopInfo(ctx);
  LcdscreenMakeTop(&ctx->screen, "Sequence running", ctx->screen.topText);
  ctx->screen.part = SCREEN_TOP_REFRESH;
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  return result;
}

int RunSequence_Break(ControllerContext* ctx, int index, SequenceValues* values) {
  const char* line = SequenceTest.lines[index];
  char text[FILE_LINE_SIZE] = "";
  // RunSequence has prepared the screen with the text field; a step without text replaces both
  // fields and screen by the plain form before anything is sent.
  if (sscanf(line, "Break %199s", text) != 1 || text[0] == '\0') {
    CopyText(text, " ");
    RunSequenceGetLcdvars(ctx, SEQ_SCREEN_BREAK_PLAIN, values);
    RunSequenceGetLcdscreen(ctx, SEQ_SCREEN_BREAK_PLAIN, SCREEN_ALL);
  }
  // The single blank marks "no text" reliably, since %s skips white space and cannot deliver one.
  const int kind = strcmp(text, " ") == 0 ? SEQ_SCREEN_BREAK_PLAIN : SEQ_SCREEN_BREAK;
  VariableSetValue(&values->values[SEQ_VALUE_BREAK], text, 0, 0.0f);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  uint32_t refreshed = PlatformTicks();
  // Runs until RUN or a shut-down. Both return the same result, and RunSequence tells them apart
  // by values->shutDown.
  while (RunSequenceInterface(ctx, values)) {
    if (static_cast<int32_t>(PlatformTicks() - refreshed) >= TICKS_A_SECOND) {
      refreshed = PlatformTicks();
      RunSequenceActualizeMenu(ctx, kind, values);
    }
  }
  return STEP_RESULT_BREAK_DONE;
}

int RunSequence_Delay(ControllerContext* ctx, int index, SequenceValues* values) {
  int seconds = 0;
  // "Delay 0", a negative number or an unreadable one counts as a finished delay, without showing
  // the screen.
  if (sscanf(SequenceTest.lines[index], "Delay %d", &seconds) != 1 || seconds < 1) return STEP_RESULT_DELAY_DONE;
  Variable* left = &values->values[SEQ_VALUE_DELAY];
  VariableSetIntValue(left, seconds);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  uint32_t last = PlatformTicks();
  while (seconds > 0) {
    // RUN ends the delay even if the operator chooses to continue; the step then counts as an
    // abort and the next one follows.
    if (!RunSequenceInterface(ctx, values)) return STEP_RESULT_DELAY_STOPPED;
    if (static_cast<int32_t>(PlatformTicks() - last) < TICKS_A_SECOND) continue;
    // Advancing by a fixed second, not to the present tick, keeps late polls from adding up: if
    // the first second is noticed at tick 103, the second one still falls due at 200. After a long
    // poll the missed seconds are taken off one per pass.
    last += TICKS_A_SECOND;
    --seconds;
    VariableSetIntValue(left, seconds);
    RunSequenceActualizeMenu(ctx, SEQ_SCREEN_DELAY, values);
  }
  return STEP_RESULT_DELAY_DONE;
}

int RunSequence_Power(ControllerContext* ctx, int index, SequenceValues*) {
  // In "Power 2" the first blank is at offset 5, and skipping blanks leaves "2". Without an
  // argument this points at the terminator, no comparison matches and the step ends as not set.
  const char* argument = SequenceTest.lines[index] + strcspn(SequenceTest.lines[index], " ");
  while (*argument == ' ') ++argument;
  int target = -1;
  if (strcmp(argument, "1") == 0) target = 1;
  else if (strcmp(argument, "2") == 0) target = 2;
  else if (strcasecmp(argument, "Off") == 0) target = POWER_OFF;
  // Relies on POWER_OFF not being negative, as -1 marks an argument that was not understood.
  const bool set = target >= 0 && PowerSet(nullptr, target) == 1;
  ctx->screen.topMessage = set ? TOP_POWER_SET_DONE : TOP_POWER_INPUT_FAULT;
  SendTopRefresh(ctx, SEQ_SCREEN_POWER);
  return set ? STEP_RESULT_POWER_SET : STEP_RESULT_POWER_NOT_SET;
}

int RunSequence(ControllerContext* ctx) {
  // Static, so the variables the display fields were made from still exist after the function
  // returns.
  static SequenceValues values;
  RunSequenceInitSeqVars(&values);
  // All steps are checked before any of them runs, so an invalid step late in the list cannot
  // leave a sequence half done.
  for (int n = 1; n <= SequenceTest.steps; ++n) {
    SequenceGetTestInfo(n);
    if (SequenceTest.status[n - 1] == STEP_ERROR) {
      Log("Sequence load error 1 (RunSequence)", 2);
      return 0;
    }
  }
  // Asks once for each step with a missing module; one "No" gives the sequence up before the
  // protocol is opened, and still returns 1.
  for (int n = 1; n <= SequenceTest.steps; ++n)
    if (SequenceTest.status[n - 1] == STEP_MODULE_MISSING && !RunSequence_WarningScreen(ctx, n, &values)) return 1;
  LcdscreenInit(&ctx->screen);
  RunSequenceLogInit(ctx, &values);
  SequenceSetRunning(1);
  int errors = 0;
  int aborts = 0;
  // The loop has no increment: next, set by the step, decides where it goes, and clearing the
  // running word ends it.
  for (int index = 0; index < SequenceTest.steps && SequenceIsRunning();) {
    SequenceTest.current = index;
    const char* line = SequenceTest.lines[index];
    const int kind = SequenceStepKindOf(line);
    RunSequenceLogStartTest(index, &values);
    // Fields and screen are prepared before the step function is called; the break and delay steps
    // rely on that and just send the menu.
    RunSequenceGetLcdvars(ctx, KindScreen(kind), &values);
    RunSequenceGetLcdscreen(ctx, KindScreen(kind), SCREEN_ALL);
    int next = index + 1;
    int result = STEP_RESULT_JUMP_DONE;
    switch (kind) {
      case STEP_SETUP: result = RunSequence_Test(ctx, index, &values); break;
      case STEP_POWER: result = RunSequence_Power(ctx, index, &values); break;
      case STEP_DELAY: result = RunSequence_Delay(ctx, index, &values); break;
      case STEP_BREAK: result = RunSequence_Break(ctx, index, &values); break;
      default: {
        int target = 1;
        // Jump targets count from 1: "JumpTo 3" gives next = 2, the third step. An unreadable
        // target leaves next at the following step.
        if (sscanf(line, "JumpTo %d", &target) == 1) next = target - 1;
        break;
      }
    }
    if (CountsAsAbort(result)) ++aborts;
    if (CountsAsError(result)) ++errors;
    if (values.shutDown) break;  // the shut-down wrote the step and the end already
    RunSequenceLogEndTest(result, &values);
    // One look at the operator after every other step: RUN asks whether to go on, the shutdown key stops.
    if (SequenceIsRunning() && kind != STEP_BREAK && kind != STEP_DELAY)
      StepKey(ctx, &values, StopRequested() ? KEY_SHUTDOWN : TakeKey(ctx), false);
    if (values.shutDown) break;
    // "JumpTo 0" gives -1, which ends the sequence instead of indexing before the first step. A
    // target behind the last step ends it too, and it still counts as completed, since the running
    // word stays set.
    if (next < 0 || next >= SEQUENCE_STEPS_MAX) next = SequenceTest.steps;
    index = next;
  }
  if (!values.shutDown) {
    // Taken from the running word, so this must come before the word is cleared below; the
    // protocol and the summary both depend on it.
    values.completed = SequenceIsRunning() ? 1 : 0;
    RunSequenceLogEnd(values.completed, &values);
    RunLogList(ctx, 0);
    RunSequence_LastScreen(ctx, errors, aborts, &values);
  }
  SequenceSetRunning(0);
  return 1;
}
