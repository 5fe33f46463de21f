// The operator self test: the self-test mode with its item list, the screens and the polling loop every
// item shares, the report pages "ext/www/selftest.html" and "ext/www/tests/<item>.html", and the items
// themselves: LEDs and beeper, keys, EUT power inputs, the coupling I/O module (selftest_items.cpp), the
// surge and EFT generators run through temporary setups (selftest_generators.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

// The kinds of TestFctsProcess: the extended one adds the coupling I/O module item.
constexpr int SELF_TEST_KIND_STANDARD = 0;
constexpr int SELF_TEST_KIND_EXTENDED = 1;

// SelfTestItem: the code of a title, a report page and an end screen.
enum SelfTestItem : int {
  SELF_TEST_LIST = 1,  // the item list ("SelfTest")
  SELF_TEST_HELP = 2,
  SELF_TEST_LEDS = 3,
  SELF_TEST_BUTTONS = 4,
  SELF_TEST_POWER = 5,
  SELF_TEST_ECM = 6,
  SELF_TEST_SURGE = 7,
  SELF_TEST_EFT = 8,
};

// Result status of one report row.
constexpr int SELF_TEST_PASSED = 1;
constexpr int SELF_TEST_FAILED = 2;
// The result of an item's end (TestFctLogEndTest, TestFctsProcessEnd).
constexpr int SELF_TEST_COMPLETED = 1;
constexpr int SELF_TEST_ABORTED = 0;

// The kind of the self test that runs (internMenu).
extern int32_t TestFctsInternMenu;

// Runs the self-test mode (kind 0 standard, 1 extended) until the operator leaves it with F1.
int TestFctsProcess(ControllerContext* ctx, int kind);

// The screens every item shares.
int TestFctsDisplayInit(ControllerContext* ctx);
int TestFctsDisplayHelp(ControllerContext* ctx);
int TestFctsDisplayTopRefresh(ControllerContext* ctx, int item);
// Ends an item: its end screen until F6 (result SELF_TEST_COMPLETED or not; text on line 6 or none).
int TestFctsProcessEnd(ControllerContext* ctx, int item, int result, const char* text);
// A yes/no question over the current screen: 1 for F6, 0 for F1.
int TestFctsProcessValidation(ControllerContext* ctx, int item, const char* f1, const char* f6, const char* m7,
                              const char* m8);
// One message of the three sources, with the remote commands the self test takes (REN, GTL, ID?).
int TestFctsRemote(ControllerContext* ctx);
// EUT power supervision when more than 30 ticks passed since the last one of any self-test loop.
int TestFctsPowerPolling(ControllerContext* ctx);
// One pass of every self-test wait: the supervision, one message, the title of item. The key it brought
// (0 none); F1 when the controller is to stop, so that every wait ends as if the operator aborted.
int TestFctsWaitPass(ControllerContext* ctx, int item);
// The shutdown key inside an item: its page ended as aborted, then the power-off shut-down.
void TestFctsShutDown(ControllerContext* ctx, int item);

// A screen of an item without fields: its title, body lines 3 to 6 (null: empty), soft keys F1 to F6
// (null: none), all sent whole.
void TestFctsScreen(ControllerContext* ctx, int item, const char* const body[4], const char* const keys[6]);
// Sets one body line (3 to 6) of the current screen, padded to the width of the display.
void TestFctsLine(ControllerContext* ctx, int line, const char* text);

// The report pages.
int TestFctLogInit();
int TestFctLogInitNewTest(int position);
int TestFctLogNewResult(int item, int row, int status, const char* comment);
int TestFctLogEndTest(int result, int item);
// The report page of an item, "" for another code.
const char* TestFctsPageOf(int item);

// The items.
void TestFctsProcessLEDs(ControllerContext* ctx);
int TestFctsProcessButtons_General(ControllerContext* ctx);
int TestFctsProcessButtons_KeyField(ControllerContext* ctx, const char* expected);
void TestFctsProcessButtons(ControllerContext* ctx);
void TestFctsProcessPower(ControllerContext* ctx);
int TestFctsProcessPowerSet(ControllerContext* ctx, int step);
void TestFctsProcessECM(ControllerContext* ctx);
void TestFctsProcessSurge(ControllerContext* ctx);
void TestFctsProcessEFT(ControllerContext* ctx);

// The surge verdict of one coupling path: the generator's internal resistance V / I of both polarities
// lies between 1.8 and 2.2 ohms. The comment with the four values goes to text; the row's status.
int TestFctsProcessSurge_processResults(int32_t v1, int32_t v2, int32_t i1, int32_t i2, char* text, size_t size);
// The comment of an EFT run's error class (TestFctEftError).
const char* TestFctsEftErrorText(int32_t error);

// The self test's hold on an EFT run: 1 while the self test drives the run (the run then checks the module
// with its self-test step at the end), and the reason (end code without its low byte) the run hands back.
int TestFctEftRunning();
int TestFctsProcessEFTRunning();
void TestFctsProcessEFTSetError(int32_t value);
// The EFT item's mark that it drives the EFT run.
void TestFctsSetEftRunning(int running);
extern int32_t TestFctEftError;
// The value TestFctEftError holds before the self test's EFT run: still there afterwards, the run never
// reached its end.
constexpr int32_t SELF_TEST_EFT_NOT_RUN = -1;
