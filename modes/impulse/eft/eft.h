// The EFT/burst test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts).
#pragma once

#include <cstdint>

#include "bus/drivers/modules.h"
#include "core/context.h"
#include "core/coupling.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "execution/protocol_page.h"
#include "execution/run_loop.h"

struct RemoteRequest;

extern const TestModeOperations EFT_MODE;

// Parameter ids of EFT_VARS.
enum EftParameterId : int32_t {
  EFT_PEAK = 101,         // V
  EFT_POLARITY = 102,     // "pos", "neg"
  EFT_TEST_TIME = 103,    // s
  EFT_SPIKE_FREQ = 104,   // 0.1 kHz in the integer value
  EFT_BURST = 105,        // microseconds in the integer value
  EFT_SYNC_ANGLE = 106,   // degrees
  EFT_REPETITION = 107,   // ms
  EFT_TRIGGER = 108,      // "auto", "man"
  EFT_SYNC = 109,         // "off", "power", "extern"
  EFT_RANDOM = 110,       // "on", "off"
  EFT_OUTPUT = 111,       // "Impulse-Out", "EUT-Power", "CDN-3phase"
  EFT_PATH_L = 112,       // EUT paths L, N, PE, L+N, L+PE, N+PE, L+N+PE: 112 to 118
  EFT_PATH_LNPE = 118,
  EFT_PATH3_L1 = 119,     // three-phase paths L1, L2, L3, N, PE, N+PE, all: 119 to 125
  EFT_PATH3_L2 = 120,
  EFT_PATH3_L3 = 121,
  EFT_PATH3_N = 122,
  EFT_PATH3_PE = 123,
  EFT_PATH3_NPE = 124,
  EFT_PATH3_ALL = 125,
  EFT_RAMP_KIND = 126,
  EFT_RAMP_START = 127,   // one record per ramp kind
  EFT_RAMP_STOP = 128,
  EFT_RAMP_TIME = 129,    // s
  EFT_SPIKES = 130,       // spikes per burst
};
constexpr int EFT_VAR_COUNT = 36;

// List positions of the choice parameters.
enum EftRampKind { EFT_RAMP_NONE = 1, EFT_RAMP_VPEAK, EFT_RAMP_SPIKE_FREQ, EFT_RAMP_BURST, EFT_RAMP_SYNC };
enum EftOutput { EFT_OUTPUT_IMPULSE = 1, EFT_OUTPUT_EUT_POWER, EFT_OUTPUT_CDN };
enum EftSync { EFT_SYNC_OFF = 1, EFT_SYNC_POWER, EFT_SYNC_EXTERN };
enum EftTrigger { EFT_TRIGGER_AUTO = 1, EFT_TRIGGER_MAN };

// Peak-voltage maxima: the standard module and the extended model, which names itself by the first
// characters of its info text.
constexpr int32_t EFT_PEAK_MAX = 4400;
constexpr int32_t EFT_PEAK_MAX_EXTENDED = 5100;
inline constexpr char EFT_EXTENDED_MODEL[] = "EXT-NEB7200 F5";

// menus
enum EftMenu : int32_t {
  EFT_MENU_MAIN1 = 101, EFT_MENU_MAIN2, EFT_MENU_MAIN3, EFT_MENU_RAMP, EFT_MENU_RUNNING, EFT_MENU_RESULT,
  EFT_MENU_RAMP_ORDER,   // 107: a V-Peak ramp whose start is above its stop
  EFT_MENU_SPIKE_RATE,   // 108: the spike rate above its limit
  EFT_MENU_NO_PATH,      // 109: no coupling path
  EFT_MENU_BURST_REP,    // 110: repetition shorter than the burst
  EFT_MENU_SYNC_REP,     // 111: repetition below 100 ms with synchronisation
  EFT_MENU_MAX_BURST,    // 112: the burst of the ramp longer than the repetition
};

extern Variable EFT_VARS[EFT_VAR_COUNT];

// row.cpp
int EftInitVars();
Variable* EftGetVariable(int id);
int EftTestVariable(int id);
// 1 when the connected EFT module is the extended model.
int EftIsExtendedModule();
// The peak-voltage limit of the connected module on the peak and the V-Peak ramp start and stop: their
// maximum set, a value above it lowered. The run applies it at its start, so that a value saved or set
// while another module was plugged is never sent; 1.
int EftApplyPeakLimit();
// The spike rate of the settings (or of the values given) against its limit: 1 within it. Every argument
// may be null; peak, frequency and burst are taken when given and receive the highest allowed values.
int EftGetSpikeRate(int32_t* rate, int32_t* limit, int32_t* peak, int32_t* frequency, int32_t* burst);
// The larger of the Burst Dur. ramp start and stop (microseconds), also into maximum when given.
int32_t EftGetBurstDurRampSettingMaximums(int32_t* maximum);
// The larger of the Spike Freq ramp start and stop (0.1 kHz) into frequency, and the burst duration the
// spikes per burst take at it (microseconds) into burst; returns that burst duration.
int32_t EftGetSpikeFreqRampSettingMaximums(int32_t* burst, int32_t* frequency);

// menus.cpp
int EftVariableModif(ControllerContext* ctx);
int EftGetLcdvars(ControllerContext* ctx);
int EftGetLcdscreen(ControllerContext* ctx);
int EftMenuAction(ControllerContext* ctx, int key);
int EftActualizeMenu(ControllerContext* ctx);

// remote.cpp
int EftRemote(RemoteRequest* request);

// The record of one EFT run: the fields every run has, the copies bound to the running screen's editable
// fields, the values in force and what the run derived from the settings at its start.
struct EftRunRecord {
  RunRecord run;
  Variable peakCopy, polarityCopy, frequencyCopy, burstCopy, angleCopy;
  int32_t peak;       // V, always positive
  int32_t frequency;  // 0.1 kHz
  int32_t burst;      // microseconds
  int32_t angle;      // degrees; 0 unless synchronised with the mains
  char arrows[5];     // ramp arrows of peak, frequency, burst and angle
  int32_t polarity;   // 1 "pos", 2 "neg"
  int32_t testTime;   // s
  int32_t random;     // 1 "on", 2 "off"
  int32_t repetition; // ms in force: the setting with automatic trigger, 100 with manual
  int32_t bursts;
  int32_t trigger;    // EftTrigger
  int32_t syncMode;   // 2 synchronised with the mains, else 1
  struct {
    int32_t endCode, peak, elapsed, path, frequency, burst;
  } result;           // the values when the run ended or failed; peak signed
  CouplingList couplings;
  RampRecord ramp;
  uint32_t pathStart, elapsedTicks, holdTotal, holdStart, triggerWait;
  int32_t status[6];  // the module's status: state, reason, ...
};

// Module states of the status.
enum EftModuleState { EFT_MODULE_READY = 4, EFT_MODULE_PATH_DONE = 7, EFT_MODULE_ERROR = 8 };

// run.cpp
int EftRun(ControllerContext* ctx);
// Set-up: 1 ready, or the not-ready menu that names what keeps the run from starting.
int EftRunInit(EftRunRecord* record, ControllerContext* ctx);
int EftRunRampIncrement(EftRunRecord* record);
// The angle and time steps of a synchronisation-angle ramp from start to stop over time seconds.
void EftRunSyncroSteps(int32_t start, int32_t stop, int32_t time, int32_t* angleStep, int32_t* timeStep);
// The EFT module's parameter message of the current path.
void EftRunParameterRecord(const EftRunRecord* record, EftSendRecord* message);
// The peak signed with a polarity position.
int32_t EftSignedPeak(int32_t peak, int32_t polarity);
// The record of the run in progress or the last one.
extern EftRunRecord EFT_RUN;

// protocol.cpp: the rows of the protocol; each writes nothing while protocols are off.
// The result heading of the run in progress (EFT_RUN).
int EftRunLogTopTab();
int EftRunLogParameters(EftRunRecord* record);
int EftRunLogCouplingLine(EftRunRecord* record);
int EftRunLogFailedLine(EftRunRecord* record);
int EftRunLogMarkLine(EftRunRecord* record);
int EftRunLogModifyVPeak(EftRunRecord* record, int32_t old);
int EftRunLogModifyPolarity(EftRunRecord* record, int32_t old);
int EftRunLogModifySpikeFreq(EftRunRecord* record, int32_t old);
int EftRunLogModifyBurstDur(EftRunRecord* record, int32_t old);
int EftRunLogModifySyncroDeg(EftRunRecord* record, int32_t old);
int EftRunLogModifyCoupling(EftRunRecord* record);
int EftRunLogTestEnd(EftRunRecord* record);

// texts.cpp: EftStringStruct, the mode's texts of the current language.
enum EftTextCount { EFT_TEXT_COUNT = 33 };
extern const char* EftStringStruct[EFT_TEXT_COUNT];
int EftStringInit(int language);
int EftStringLoadML3(int language);
int EftStringLoadML4(int language);
int EftStringLoadML5(int language);
int EftStringLoadML6(int language);
int EftStringLoadMS(int language);
int EftStringLoadHL(int language);
const char* EftStringGet(int id, int group);
const char* EftStringGetML3(int id);
const char* EftStringGetML4(int id);
const char* EftStringGetML5(int id);
const char* EftStringGetML6(int id);
const char* EftStringGetMS(int id);
const char* EftStringGetHL(int id);
// Help-line ids of the EFT texts.
enum EftHelpLine { EFT_HL_PEAK = 1, EFT_HL_PEAK_EXTENDED = 18 };
