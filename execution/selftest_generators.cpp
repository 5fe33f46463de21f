// The self test's generator items: the surge generator's internal resistance measured on every coupling
// path (open-circuit peak voltage over short-circuit peak current, both polarities) and the EFT generator
// run on every coupling path with the module's own check at the end. Both run ordinary tests of their
// mode from temporary setups, as a sequence step would (no wait for the operator at the end).
//
// The temporary setups are files of the unit's own setup folder that no list shows and no operator can
// name (".tmp", not ".sup"), loaded by path whichever folder the setup list shows. Whatever they change of
// the operator's settings (the mode's parameters, the power and EUT-limit settings, the current test mode)
// is kept before an item and put back when it ends, in every way it can end, the shut-down included.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "core/whole_file.h"
#include "execution/run.h"
#include "execution/selftest.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "panel/interface.h"
#include "panel/menu.h"

namespace {

constexpr int SURGE_MODE = 3;
constexpr int EFT_MODE = 1;
constexpr int ROWS = 4;
constexpr int SURGE_VOLTAGE = 4000;

constexpr const char* SURGE_POSITIVE = "ext/config/surgeTMP.tmp";
constexpr const char* SURGE_NEGATIVE = "ext/config/surgeTMP2.tmp";
constexpr const char* EFT_SETUP = "ext/config/eftTMP.tmp";

constexpr const char* SURGE_SCREEN_NAMES[ROWS] = {"Impulse Out", "EUT L->N", "EUT L->PE", "EUT N->PE"};
constexpr const char* SURGE_SHORT_TEXTS[ROWS] = {"Please connect SURGE HIGH to LOW", "Please connect L to N",
                                                 "Please connect L to PE", "Please connect N to PE"};
constexpr const char* EFT_SCREEN_NAMES[ROWS] = {"Impulse Out", "EUT L", "EUT N", "EUT PE"};

constexpr const char* SURGE_COUPLINGS[ROWS] = {
    "CTO Impulse-Out\nCLN off\nCLP off\nCNP off\n", "CTO EUT-Power\nCLN on\nCLP off\nCNP off\n",
    "CTO EUT-Power\nCLN off\nCLP on\nCNP off\n", "CTO EUT-Power\nCLN off\nCLP off\nCNP on\n"};
constexpr const char* SURGE_TAIL =
    "CL off\nCL12 on\nCL13 on\nCL23 on\n"
    "CL1N on\nCL2N on\nCL3N on\nCL1P off\nCL2P off\nCL3P off\nCNP3 off\nRAK No Ramp\nRAST 1000\n"
    "RASP 4100\nRASE 100\nRACA 5\nPO1 No\nPO2 No\nPOCL 16\nPS1O DC\nPS2O DC\nPS1V 100\nPS2V 100\n"
    "PS1I 10\nPS2I 11\nPONS 0\nPOFS 0\nPOA off\nPOAB 0\nPOAA 0\nEUT Protocol\nVMAX 9999\nVMIN 0\n"
    "IMAX 9999\nIMIN 0\nCONA -\nOPNA -\nBTR on\nBOF on\nVAS Internal\nEUTD \nEUTS \nEUTC \nLRN END\n";

constexpr const char* EFT_HEAD =
    "NEB7200\n1.00\nTST eft\nVNOM 1000\nPOL pos\nTTM 3\nESF 5\nEBD 15.000\nSYA 90\nREP 300\nTRIG auto\nSYM off\nMD off\n";
constexpr const char* EFT_COUPLINGS[ROWS] = {
    "CTO Impulse-Out\nCL off\nCN off\nCP off\nCLN off\nCLP off\nCNP off\nCLNP off\nCL1N off\n",
    "CTO EUT-Power\nCL on\nCN off\nCP off\nCLN off\nCLP off\nCNP off\nCLNP off\nCL1N off\n",
    "CTO EUT-Power\nCL off\nCN on\nCP off\nCLN off\nCLP off\nCNP off\nCLNP off\nCL1N off\n",
    "CTO EUT-Power\nCL off\nCN off\nCP on\nCLN off\nCLP off\nCNP off\nCLNP off\nCL1N off\n"};
constexpr const char* EFT_TAIL =
    "CL2N off\nCL3N off\nCN3 off\nCP3 off\nCNP3 off\nCOAL off\n"
    "RAK No Ramp\nRAST 1000\nRASP 2000\nRATM 20\nSPB 10\nPO1 Main\nPO2 Variac\nPOCL 16\nPS1O 230V/50Hz\nPS2O 230V/50Hz\n"
    "PS1V 100\nPS2V 100\nPS1I 10\nPS2I 11\nPONS 0\nPOFS 0\nPOA off\nPOAB 0\nPOAA 0\nEUT Protocol\nVMAX 9999\n"
    "VMIN 0\nIMAX 9999\nIMIN 0\nCONA -\nOPNA -\nBTR on\nBOF on\nVAS Internal\nEUTD \nEUTS \nEUTC \nLRN END\n";

struct EftErrorText {
  int32_t error;
  const char* text;
};
constexpr EftErrorText EFT_ERRORS[] = {
    {0, "Passed"},           {0x100, "No high-voltage"},      {0x200, "High-voltage overshoot"},
    {0x400, "No Discharge"}, {0xB00, "Synchro Error"},         {0x1200, "HV charge timeout"},
    {0x1300, "High-voltage undershoot"}, {0x1400, "Communication error"}, {0x1500, "Bad parameters"},
    {0x1800, "No burst detection!"}};

// ---- The operator's settings, kept around an item ----------------------------------------------------------

constexpr int KEPT_LINES = 128;  // more than any mode's settings file holds

struct KeptSettings {
  Variable general[GENERAL_VAR_COUNT];
  // The record each line of a mode's settings file showed (its variant of the moment) and its content.
  Variable* records[TEST_MODE_COUNT][KEPT_LINES];
  Variable values[TEST_MODE_COUNT][KEPT_LINES];
  int32_t testMode;
  int32_t menu;
  int item;
  int active;
  int (*stopAllSlaves)(ControllerContext* ctx);
  int (*webStop)(ControllerContext* ctx);
};
KeptSettings KEPT{};

void DeleteTemporaries() {
  for (const char* path : {SURGE_POSITIVE, SURGE_NEGATIVE, EFT_SETUP}) unlink(path);
}

void KeepSettings(ControllerContext* ctx) {
  memcpy(KEPT.general, GENERAL_VARS, sizeof KEPT.general);
  for (int m = 1; m <= TEST_MODE_COUNT; ++m) {
    const TestModeOperations* ops = TestModeGet(m);
    for (int i = 0; i < KEPT_LINES; ++i) {
      Variable* v = ops != nullptr && ops->getVariable != nullptr && i < ops->fileLines
                        ? ops->getVariable(TestModeFirstId(ops) + i)
                        : nullptr;
      KEPT.records[m - 1][i] = v;
      if (v != nullptr) KEPT.values[m - 1][i] = *v;
    }
  }
  KEPT.testMode = ctx->testMode;
  KEPT.menu = ctx->menu;
}

void PutSettingsBack(ControllerContext* ctx) {
  memcpy(GENERAL_VARS, KEPT.general, sizeof KEPT.general);
  // Into the very records kept: a ramp value goes back into the variant it was read from.
  for (int m = 0; m < TEST_MODE_COUNT; ++m)
    for (int i = 0; i < KEPT_LINES; ++i)
      if (KEPT.records[m][i] != nullptr) *KEPT.records[m][i] = KEPT.values[m][i];
  ctx->testMode = KEPT.testMode;
  LoadMode(ctx);
  ctx->menu = KEPT.menu;
  PowerGetMenuValues(ctx);
}

// The end of a generator item, in every way it ends: nothing of the temporary setups stays.
void Release(ControllerContext* ctx) {
  if (!KEPT.active) return;
  KEPT.active = 0;
  MENU_CALLS.stopAllSlaves = KEPT.stopAllSlaves;
  INTERFACE_CALLS.stop = KEPT.webStop;
  SequenceSetRunning(0);
  DeleteTemporaries();
  PutSettingsBack(ctx);
  TestFctsSetEftRunning(0);
}

// The shut-down saves the settings: the operator's go back first, and the page says the item was aborted.
int StopAllSlavesAfterRelease(ControllerContext* ctx) {
  int (*stop)(ControllerContext*) = KEPT.stopAllSlaves;
  TestFctLogEndTest(SELF_TEST_ABORTED, KEPT.item);
  Release(ctx);
  return stop(ctx);
}
int WebStopAfterRelease(ControllerContext* ctx) {
  int (*stop)(ControllerContext*) = KEPT.webStop;
  TestFctLogEndTest(SELF_TEST_ABORTED, KEPT.item);
  Release(ctx);
  return stop(ctx);
}

void Hold(ControllerContext* ctx, int item) {
  KeepSettings(ctx);
  KEPT.item = item;
  KEPT.active = 1;
  KEPT.stopAllSlaves = MENU_CALLS.stopAllSlaves;
  KEPT.webStop = INTERFACE_CALLS.stop;
  MENU_CALLS.stopAllSlaves = StopAllSlavesAfterRelease;
  INTERFACE_CALLS.stop = WebStopAfterRelease;
}

void Finish(ControllerContext* ctx, int item, int result, int errors) {
  Release(ctx);
  TestFctLogEndTest(result, item);
  char text[LCD_COLUMNS + 1];
  Format(text, sizeof text, " %d errors", errors);
  TestFctsProcessEnd(ctx, item, result, result == SELF_TEST_COMPLETED ? text : nullptr);
}

// ---- Temporary setups and their runs -------------------------------------------------------------------

struct SetupText {
  const char* parts[4];
};
int WriteParts(FILE* f, void* context) {
  for (const char* part : static_cast<SetupText*>(context)->parts)
    if (part != nullptr && fputs(part, f) < 0) return 0;
  return 1;
}

int WriteSetup(const char* path, SetupText text) {
  if (!FileWriteWhole(path, WriteParts, &text)) {
    LogF(2, "Cannot write %s (TestFctsProcess)", path);
    return 0;
  }
  return 1;
}

void WriteSurgeSetups(int row, int voltage) {
  char head[160];
  for (int negative = 0; negative <= 1; ++negative) {
    Format(head, sizeof head,
           "NEB7200\n1.00\nTST surge\nMO CWG\nVNOM %d\nPOL %s\nNBR 1\nREP 5\nTRIG auto\nSYM Off\nSYA 90\n", voltage,
           negative ? "neg" : "pos");
    WriteSetup(negative ? SURGE_NEGATIVE : SURGE_POSITIVE, SetupText{{head, SURGE_COUPLINGS[row], SURGE_TAIL, nullptr}});
  }
}

enum Prepared { PREPARED, NOT_LOADED, NOT_CONNECTED };

// Loads a temporary setup and makes its mode current; PREPARED only when it is mode's and its module is there.
Prepared Prepare(ControllerContext* ctx, const char* path, int mode, int family) {
  int32_t loaded = 0;
  if (SetupLoadFile(path, &loaded) != SETUP_DONE) return NOT_LOADED;
  if (loaded != mode || !SlaveIsConnected(family)) return NOT_CONNECTED;
  ctx->testMode = loaded;
  PowerGetMenuValues(ctx);
  LoadMode(ctx);
  return PREPARED;
}

// One run of a temporary setup as a sequence step; its RunResult.
int RunStep(ControllerContext* ctx) {
  SequenceSetRunning(1);
  const int result = Run(ctx);
  SequenceSetRunning(0);
  return result;
}

// What one surge run of a temporary setup gave.
enum SurgeRunOutcome { SURGE_NOT_MADE, SURGE_NO_PULSE, SURGE_PULSE };

// One surge run of a temporary setup with the peaks of its pulse; none (0) when the run could not be
// made, ended without a pulse, by an abort or an emergency stop.
SurgeRunOutcome SurgeRunOne(ControllerContext* ctx, const char* path, int32_t* voltage, int32_t* current) {
  *voltage = 0;
  *current = 0;
  switch (Prepare(ctx, path, SURGE_MODE, SLAVE_SURGE)) {
    case NOT_LOADED: Log("TestFctsProcessSurge error 1: could not load values", 2); return SURGE_NOT_MADE;
    case NOT_CONNECTED: Log("TestFctsProcessSurge error 2: No Surge connected", 2); return SURGE_NOT_MADE;
    default: break;
  }
  const int result = RunStep(ctx);
  const TestModeOperations* surge = TestModeGet(SURGE_MODE);
  if ((result != RUN_PASS && result != RUN_FAIL) || surge == nullptr || surge->lastPulsePeaks == nullptr ||
      !surge->lastPulsePeaks(voltage, current)) {
    *voltage = 0;
    *current = 0;
    LogF(2, "TestFctsProcessSurge: no pulse measured (run result %d)", result);
    return SURGE_NO_PULSE;
  }
  return SURGE_PULSE;
}

// Both polarities of the row's setups: one word (0 the peak voltage, 1 the peak current) of each pulse;
// the positive one returned, the negative one in *second. A step whose first run cannot be made gives 0
// for both.
int32_t SurgeRunBoth(ControllerContext* ctx, int word, int32_t* second) {
  int32_t v = 0, i = 0;
  *second = 0;
  if (SurgeRunOne(ctx, SURGE_POSITIVE, &v, &i) == SURGE_NOT_MADE) return 0;
  const int32_t first = word == 0 ? v : i;
  SurgeRunOne(ctx, SURGE_NEGATIVE, &v, &i);
  *second = word == 0 ? v : i;
  return first;
}

}  // namespace

int TestFctsProcessSurge_processResults(int32_t v1, int32_t v2, int32_t i1, int32_t i2, char* text, size_t size) {
  // In double precision: a 32-bit quotient widened to double puts 1.8 and 2.2 themselves out of range.
  const double r1 = i1 != 0 ? static_cast<double>(v1) / i1 : 0.0;
  const double r2 = i2 != 0 ? static_cast<double>(v2) / i2 : 0.0;
  if (text != nullptr) Format(text, size, "V=%d I=%d Ri=%f <br> V=%d I=%d Ri=%f\n", v1, i1, r1, v2, i2, r2);
  auto within = [](double r) { return r >= 1.8 && r <= 2.2; };
  return i1 != 0 && i2 != 0 && within(r1) && within(r2) ? SELF_TEST_PASSED : SELF_TEST_FAILED;
}

const char* TestFctsEftErrorText(int32_t error) {
  for (const EftErrorText& e : EFT_ERRORS)
    if (e.error == error) return e.text;
  return "Unknown error";
}

namespace {

// The instruction screen of a generator row; the key that ended its wait (F6, F1 or the shutdown key).
int Instruction(ControllerContext* ctx, int item, const char* l3, const char* l5) {
  static constexpr const char* KEYS[6] = {"abort", nullptr, nullptr, nullptr, nullptr, "START"};
  const char* body[4] = {l3, " ", l5, " "};
  TestFctsScreen(ctx, item, body, KEYS);
  for (;;) {
    const int key = TestFctsWaitPass(ctx, item);
    if (key == KEY_F6 || key == KEY_F1 || key == KEY_SHUTDOWN) return key;
  }
}

int TestFctsProcessSurge_getScreen(ControllerContext* ctx, int row, int open) {
  char l3[LCD_COLUMNS + 1];
  Format(l3, sizeof l3, open ? "Open Circuit Test of %s!" : "Short Circuit Test of %s!", SURGE_SCREEN_NAMES[row]);
  return Instruction(ctx, SELF_TEST_SURGE, l3, open ? "Please disconnect all leads at Output" : SURGE_SHORT_TEXTS[row]);
}

int32_t TestFctsProcessSurge_RunOpen(ControllerContext* ctx, int row, int voltage, int32_t* second) {
  WriteSurgeSetups(row, voltage);
  return SurgeRunBoth(ctx, 0, second);
}

int32_t TestFctsProcessSurge_RunShort(ControllerContext* ctx, int32_t* second) {
  const int32_t first = SurgeRunBoth(ctx, 1, second);
  unlink(SURGE_POSITIVE);
  unlink(SURGE_NEGATIVE);
  return first;
}

int TestFctsProcessEFT_getScreen(ControllerContext* ctx, int row) {
  char l3[LCD_COLUMNS + 1], l5[LCD_COLUMNS + 1];
  Format(l3, sizeof l3, "Test of EFT with coupling to %s!", EFT_SCREEN_NAMES[row]);
  Format(l5, sizeof l5, "Please verify the Output on %s", EFT_SCREEN_NAMES[row]);
  return Instruction(ctx, SELF_TEST_EFT, l3, l5);
}

int TestFctsProcessEFT_Run(ControllerContext* ctx, int row, const char** comment) {
  WriteSetup(EFT_SETUP, SetupText{{EFT_HEAD, EFT_COUPLINGS[row], EFT_TAIL, nullptr}});
  switch (Prepare(ctx, EFT_SETUP, EFT_MODE, SLAVE_EFT)) {
    case NOT_LOADED:
      Log("TestFctsProcessEFT error 1: could not load values", 2);
      *comment = "Test Load Error";
      return SELF_TEST_FAILED;
    case NOT_CONNECTED:
      Log("TestFctsProcessEFT error 2: No EFT connected", 2);
      *comment = "No EFT Connected";
      return SELF_TEST_FAILED;
    default: break;
  }
  // A run refused before its end leaves the mark: it is not taken for a pass.
  TestFctEftError = SELF_TEST_EFT_NOT_RUN;
  const int result = RunStep(ctx);
  const int32_t error = TestFctEftError;
  if (error == SELF_TEST_EFT_NOT_RUN) {
    *comment = "Not run";
  } else if (error != 0) {
    *comment = TestFctsEftErrorText(error);
  } else if (result == RUN_ABORTED) {
    *comment = "Test Aborted";
  } else if (result == RUN_EMERGENCY) {
    *comment = "Emergency stop";
  } else if (result != RUN_PASS) {
    *comment = "Unknown error";
  } else {
    *comment = TestFctsEftErrorText(0);
    return SELF_TEST_PASSED;
  }
  return SELF_TEST_FAILED;
}

}  // namespace

void TestFctsProcessSurge(ControllerContext* ctx) {
  Hold(ctx, SELF_TEST_SURGE);
  int errors = 0;
  for (int row = 0; row < ROWS; ++row) {
    int32_t v1 = 0, v2 = 0, i1 = 0, i2 = 0;
    for (int open = 1; open >= 0; --open) {
      const int key = TestFctsProcessSurge_getScreen(ctx, row, open);
      if (key == KEY_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_SURGE);
      if (key == KEY_F1) return Finish(ctx, SELF_TEST_SURGE, SELF_TEST_ABORTED, errors);
      if (open)
        v1 = TestFctsProcessSurge_RunOpen(ctx, row, SURGE_VOLTAGE, &v2);
      else
        i1 = TestFctsProcessSurge_RunShort(ctx, &i2);
    }
    char comment[160];
    const int status = TestFctsProcessSurge_processResults(v1, v2, i1, i2, comment, sizeof comment);
    TestFctLogNewResult(SELF_TEST_SURGE, row, status, comment);
    if (status != SELF_TEST_PASSED) ++errors;
  }
  Finish(ctx, SELF_TEST_SURGE, SELF_TEST_COMPLETED, errors);
}

void TestFctsProcessEFT(ControllerContext* ctx) {
  Hold(ctx, SELF_TEST_EFT);
  TestFctsSetEftRunning(1);
  int errors = 0;
  for (int row = 0; row < ROWS; ++row) {
    const int key = TestFctsProcessEFT_getScreen(ctx, row);
    if (key == KEY_SHUTDOWN) return TestFctsShutDown(ctx, SELF_TEST_EFT);
    if (key == KEY_F1) return Finish(ctx, SELF_TEST_EFT, SELF_TEST_ABORTED, errors);
    const char* comment = "";
    const int status = TestFctsProcessEFT_Run(ctx, row, &comment);
    TestFctLogNewResult(SELF_TEST_EFT, row, status, comment);
    if (status != SELF_TEST_PASSED) ++errors;
  }
  Finish(ctx, SELF_TEST_EFT, SELF_TEST_COMPLETED, errors);
}
