// The self test's items that check the unit itself: the LEDs and the beeper, the keys with the panel's
// edit field, the switching of the two EUT power inputs, and the coupling I/O module's digital output
// read back through the C-Short adapter. Each writes its rows into its report page and ends with the end
// screen of the frame (selftest.cpp).
#include <strings.h>

#include <cstring>

#include "bus/drivers/coupling_io.h"
#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/general.h"
#include "core/variable.h"
#include "execution/selftest.h"
#include "panel/interface.h"

namespace {

// The position in this table is the LED's number: the LED item uses one index for the question,
// the InterfaceSetLed call and the report row. An entry moved out of order would have the operator
// judge one LED under the name of another, and a missing entry would leave a null text. The beeper
// has an entry among the LEDs and is asked in the same way.
constexpr const char* LED_QUESTIONS[LED_COUNT] = {
    " Led On/STBY working?                ", " Led DIPS working?                   ",
    " Led SURGE working?                  ", " Led ESD working?                    ",
    " Led EFT working?                    ", " Led POWER1 working?                 ",
    " Led TRIG working?                   ", " Led VAR working?                    ",
    " Led POWER2 working?                 ", " Led N working?                      ",
    " Led PE working?                     ", " Led L working?                      ",
    " Led HVOUT working?                  ", " BEEP working?                       ",
    " Led LINE working?                   ", " Led MF working? (not blinking!)     ",
    " Led CM working? (not blinking!)     "};

// Indexed by key code. Entry 0 is empty because code 0 means that no key came, and the key loop
// starts at KEY_F1.
constexpr const char* KEY_NAMES[] = {"",     "F1",   "F2",   "F3",   "F4",      "F5",   "F6",
                                     "RUN",  "TRIG", "N",    "PE",   "L",       "IMP OUT", "PWR1",
                                     "PWR2", "PRINT", "MINUS", "PLUS"};
constexpr int LAST_KEY = KEY_PLUS;
// The key rows use the key code as their row number, so the edit field takes a number well away
// from them.
constexpr int KEY_FIELD_ROW = 99;
constexpr const char* KEY_FIELD_TEXT = "0123.456789";
constexpr int32_t KEY_FIELD_ID = 900;  // the edit field's record, known to this screen alone

constexpr int ECM_C_SHORT = 0x20;
constexpr int ECM_TEST_VALUE = 0xAA;

// The report page is closed before the end screen, which waits for F6, so the page is already
// complete while the operator reads the result.
void Finish(ControllerContext* ctx, int item, int result, const char* text) {
  TestFctLogEndTest(result, item);
  TestFctsProcessEnd(ctx, item, result, text);
}

// Sends the body part alone. The title and soft keys went out with TestFctsScreen and stay the
// same from one question to the next.
void SendBody(ControllerContext* ctx) {
  ctx->screen.part = SCREEN_BODY;
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}

}  // namespace

// Asks about one LED at a time and records YES as passed and NO as failed. A NO does not stop the
// item, which still ends as completed after the last LED; F1 and the shutdown key are the ways out
// before that.
void TestFctsProcessLEDs(ControllerContext* ctx) {
  static constexpr const char* KEYS[6] = {"abort", nullptr, nullptr, nullptr, "NO", "YES"};
  InterfaceSetLed(LED_COUNT, '0');
  TestFctsScreen(ctx, SELF_TEST_LEDS, nullptr, KEYS);
  for (int led = 0; led < LED_COUNT; ++led) {
    TestFctsLine(ctx, 4, LED_QUESTIONS[led]);
    SendBody(ctx);
    // The magnetic-field and common-mode LEDs are asked steady: they blink on their own.
    InterfaceSetLed(led, led >= LED_MF ? '1' : '3');
    InterfaceSendCommand(ctx, OUTPUT_BOTH, 'k');
    int key = 0;
    while (key != KEY_F5 && key != KEY_F6) {
      key = TestFctsWaitPass(ctx, SELF_TEST_LEDS);
      if (key == KEY_F1 || key == KEY_SHUTDOWN) {
        // An abort leaves in the middle of a question, before the switch-off at the end of the
        // step, so the LEDs are cleared here for both exits.
        InterfaceSetLed(LED_COUNT, '0');
        InterfaceSendCommand(ctx, OUTPUT_BOTH, 'k');
        if (key == KEY_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_LEDS);
        return Finish(ctx, SELF_TEST_LEDS, SELF_TEST_ABORTED, nullptr);
      }
    }
    TestFctLogNewResult(SELF_TEST_LEDS, led, key == KEY_F6 ? SELF_TEST_PASSED : SELF_TEST_FAILED, "");
    InterfaceSetLed(led, '0');
    InterfaceSendCommand(ctx, OUTPUT_BOTH, 'k');
  }
  Finish(ctx, SELF_TEST_LEDS, SELF_TEST_COMPLETED, nullptr);
}

namespace {
int BUTTONS_SHUTDOWN = 0;  // the last key part or edit part ended on the shutdown key
}

// Asks for the keys in code order, with the code as report row. It returns 1 once each key has a
// row, passed or failed, and 0 when the operator left early. As F1 and the shutdown key both give
// 0, BUTTONS_SHUTDOWN tells the caller which it was.
int TestFctsProcessButtons_General(ControllerContext* ctx) {
  static constexpr const char* KEYS[6] = {"abort", nullptr, nullptr, nullptr, "Not working", nullptr};
  BUTTONS_SHUTDOWN = 0;
  TestFctsScreen(ctx, SELF_TEST_BUTTONS, nullptr, KEYS);
  for (int k = KEY_F1; k <= LAST_KEY; ++k) {
    char line[LCD_COLUMNS + 1];
    Format(line, sizeof line, " Press Button %-23s", KEY_NAMES[k]);
    TestFctsLine(ctx, 4, line);
    SendBody(ctx);
    for (;;) {
      const int key = TestFctsWaitPass(ctx, SELF_TEST_BUTTONS);
      if (key == 0) continue;
      // The awaited key first: F1, F5 and F6 pass their own step.
      if (key == k) {
        TestFctLogNewResult(SELF_TEST_BUTTONS, k, SELF_TEST_PASSED, "");
        break;
      }
      if (key == KEY_SHUTDOWN) {
        BUTTONS_SHUTDOWN = 1;
        return 0;
      }
      // F1 aborts here at any step but its own: while F2 is awaited it ends the item, while F1 is
      // awaited it was already taken as a pass above.
      if (key == KEY_F1) return 0;
      // F6 marks a key as failed just as F5 does, so a dead F5 can still be reported at its own
      // step. Other wrong keys are ignored and the wait goes on.
      if (key == KEY_F5 || key == KEY_F6) {
        TestFctLogNewResult(SELF_TEST_BUTTONS, k, SELF_TEST_FAILED, "");
        break;
      }
    }
  }
  return 1;
}

// Returns 1 when the field has its row, even a failed one, and 0 when F1 or the shutdown key ended
// the entry. The caller therefore reads the result as "completed", not as "passed".
int TestFctsProcessButtons_KeyField(ControllerContext* ctx, const char* expected) {
  static constexpr const char* KEYS[6] = {"abort", nullptr, nullptr, nullptr, nullptr, "OK"};
  BUTTONS_SHUTDOWN = 0;
  Variable entry{};
  VariableMake(KEY_FIELD_ID, &entry, VARIABLE_CHOICE, "edit", 0, 0, 1, 0, nullptr);
  char line[LCD_COLUMNS + 1];
  Format(line, sizeof line, "Enter %s in the field: ", expected);
  const char* body[4] = {line, "", "", ""};
  TestFctsScreen(ctx, SELF_TEST_BUTTONS, body, KEYS);
  Lcdvar* f = &ctx->fields.fields[0];
  LcdvarMake(f, &entry, FIELD_EDIT, nullptr, 0, 0, 7, 5, static_cast<int>(strlen(expected)));
  f->shown = 1;
  Format(f->help, sizeof f->help, "-%s", expected);
  ctx->fields.count = 1;
  ctx->fields.cursor = 1;
  // TestFctsScreen sent the screen before the field was set up, so the whole screen goes out again
  // with the field in it.
  ctx->screen.part = SCREEN_ALL;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  int verdict = 0;
  for (;;) {
    const int key = TestFctsWaitPass(ctx, SELF_TEST_BUTTONS);
    if (key == KEY_F1 || key == KEY_SHUTDOWN) {
      BUTTONS_SHUTDOWN = key == KEY_SHUTDOWN;
      break;
    }
    if (key != KEY_F6) continue;
    // The entry is compared as text, not as a number: "123.456789" is refused for "0123.456789"
    // although the values are equal.
    if (strcasecmp(entry.text, expected) == 0) {
      TestFctLogNewResult(SELF_TEST_BUTTONS, KEY_FIELD_ROW, SELF_TEST_PASSED, "");
      verdict = 1;
      break;
    }
    // Yes returns to the wait with no row written, so the operator can retry as often as needed;
    // No records the failure and ends the entry.
    if (!TestFctsProcessValidation(ctx, SELF_TEST_BUTTONS, "No", "Yes", "Entered Value is not correct",
                                   "Do you want to retry?")) {
      TestFctLogNewResult(SELF_TEST_BUTTONS, KEY_FIELD_ROW, SELF_TEST_FAILED, "");
      verdict = 1;
      break;
    }
  }
  // The record lives on this stack: no field may keep it.
  LcdvarInits(&ctx->fields);
  return verdict;
}

void TestFctsProcessButtons(ControllerContext* ctx) {
  // The edit field is asked only when the key part ran to its end. Both parts clear
  // BUTTONS_SHUTDOWN when they start, so the flag tested next belongs to the part that ran last.
  const int done = TestFctsProcessButtons_General(ctx) && TestFctsProcessButtons_KeyField(ctx, KEY_FIELD_TEXT);
  if (BUTTONS_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_BUTTONS);
  Finish(ctx, SELF_TEST_BUTTONS, done ? SELF_TEST_COMPLETED : SELF_TEST_ABORTED, nullptr);
}

namespace {

// A setting without a record gives an empty text, so the error line is never formatted from a null
// pointer.
const char* SourceName(int setting) {
  const Variable* v = GeneralGetVariable(setting);
  return v != nullptr ? v->text : "";
}

}  // namespace

// Whatever input is active is switched off first, so step 2 does not ask for input 2 while input 1
// is still on. Any step other than 1 or 2 stops there and returns 1, which is how the item's third
// step leaves the power off.
int TestFctsProcessPowerSet(ControllerContext* ctx, int step) {
  if (PowerActiveInput() != 0) PowerSet(nullptr, POWER_OFF);
  if (step != 1 && step != 2) return 1;
  const int on = PowerSet(nullptr, step == 1 ? POWER_INPUT1 : POWER_INPUT2) == 1;
  // Each input has two body lines, 3 and 4 for input 1, 5 and 6 for input 2. The lines are only
  // set here; the caller sends the screen.
  const int first = step == 1 ? 3 : 5;
  char line[LCD_COLUMNS + 1];
  if (on) {
    TestFctsLine(ctx, first, step == 1 ? "Power 1 OK!" : "Power 2 OK!");
    TestFctsLine(ctx, first + 1, "");
    TestFctLogNewResult(SELF_TEST_POWER, step, SELF_TEST_PASSED, "");
  } else {
    TestFctsLine(ctx, first, step == 1 ? "Power 1 error!" : "Power 2 error!");
    Format(line, sizeof line, "parameter in Power menu is:  %s",
           SourceName(step == 1 ? SETTING_POWER1_SOURCE : SETTING_POWER2_SOURCE));
    TestFctsLine(ctx, first + 1, line);
    TestFctLogNewResult(SELF_TEST_POWER, step, SELF_TEST_FAILED, line);
  }
  if (step == 1) {
    TestFctsLine(ctx, 5, "");
    TestFctsLine(ctx, 6, "");
  }
  return on;
}

void TestFctsProcessPower(ControllerContext* ctx) {
  static constexpr const char* BODY[4] = {"Test of Power 1 & Power 2!", "Please Set Power 1 & Power 2 to No in",
                                          "Power Menu and disconnect the Power-", "Inputs before starting the Test."};
  static constexpr const char* LABELS[3] = {"PWR1", "PWR2", "END"};
  InterfaceSetLed(LED_COUNT, '0');
  const char* keys[6] = {"abort", nullptr, nullptr, nullptr, nullptr, LABELS[0]};
  TestFctsScreen(ctx, SELF_TEST_POWER, BODY, keys);
  // Each F6 runs the step its label names: the first press tests PWR1 and changes the label to
  // LABELS[1], "PWR2"; the second tests PWR2 and shows "END"; the third switches off. No screen is
  // sent after the third, as the end screen follows.
  for (int step = 1; step <= 3; ++step) {
    int key = 0;
    while (key != KEY_F6) {
      key = TestFctsWaitPass(ctx, SELF_TEST_POWER);
      if (key == KEY_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_POWER);
      if (key == KEY_F1) return Finish(ctx, SELF_TEST_POWER, SELF_TEST_ABORTED, nullptr);
    }
    TestFctsProcessPowerSet(ctx, step);
    if (step < 3) {
      LcdscreenMakeBottom(&ctx->screen, "abort", nullptr, nullptr, nullptr, nullptr, LABELS[step], nullptr, nullptr);
      ctx->screen.part = SCREEN_ALL;
      InterfaceSendMenu(ctx, OUTPUT_BOTH);
    }
  }
  Finish(ctx, SELF_TEST_POWER, SELF_TEST_COMPLETED, nullptr);
}

// Writes a test value to the module's output and reads it back. One row is written, on a pass or
// when the operator declines a retry.
void TestFctsProcessECM(ControllerContext* ctx) {
  static constexpr const char* BODY[4] = {"Test of ECM", "", "Please Connect a C-Short to Test!",
                                          "Press START to start the Test"};
  static constexpr const char* KEYS[6] = {"abort", nullptr, nullptr, nullptr, nullptr, "START"};
  InterfaceSetLed(LED_COUNT, '0');
  TestFctsScreen(ctx, SELF_TEST_ECM, BODY, KEYS);
  for (;;) {
    const int key = TestFctsWaitPass(ctx, SELF_TEST_ECM);
    if (key == KEY_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_ECM);
    if (key == KEY_F1) return Finish(ctx, SELF_TEST_ECM, SELF_TEST_ABORTED, nullptr);
    if (key != KEY_F6) continue;
    ECMSendValue(ECM_C_SHORT, 0, ECM_TEST_VALUE);
    // The start value of -1 cannot match the test value and marks a missing answer. Reading 170
    // (0xAA) passes, 168 is reported as a wrong value, and a value still at -1 as a C-Short that
    // is not connected.
    int value = -1;
    if (ECMAsk(ECM_C_SHORT, 0, &value) && value == ECM_TEST_VALUE) {
      TestFctLogNewResult(SELF_TEST_ECM, 0, SELF_TEST_PASSED, "");
      return Finish(ctx, SELF_TEST_ECM, SELF_TEST_COMPLETED, " Test Passed!");
    }
    const bool silent = value < 0;
    // A retry goes back to the key wait, so the value is sent again only after another F6.
    if (TestFctsProcessValidation(ctx, SELF_TEST_ECM, "No", "Yes",
                                  silent ? "C-Short not Connected!" : "Digital Out Value wrong!",
                                  silent ? "Please Connect! Retry?" : "Do you want to retry?"))
      continue;
    TestFctLogNewResult(SELF_TEST_ECM, 0, SELF_TEST_FAILED,
                        silent ? " C-Short Not Connected" : "Digital Output Value Wrong");
    // A failed check still ends as completed, because that result tells whether the item ran to
    // its end. The verdict is in the row and in the text.
    return Finish(ctx, SELF_TEST_ECM, SELF_TEST_COMPLETED,
                  silent ? " Test Failed! C-Short Not Connected" : " Test Failed! Digital Output Value wrong");
  }
}
