// The surge test mode: its row in the test-mode table and the operations the row names, one file per
// concern: row.cpp (the row, the parameter table and its rules), menus.cpp (menus and keys), remote.cpp
// (the remote map), run.cpp (the run), protocol.cpp (the protocol rows), texts.cpp (the display texts),
// messages.cpp (the surge, basis and coupling I/O messages of a run, built from the parameters).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/test_mode.h"
#include "core/variable.h"

struct RemoteRequest;

extern const TestModeOperations SURGE_MODE;

// Parameter ids of SURGE_VARS.
enum SurgeParameterId : int32_t {
  SURGE_WAVEFORM = 301,    // "CWG", "HX-1", "HX-2"
  SURGE_PEAK = 302,        // V for "CWG", A/m for the field waveforms
  SURGE_POLARITY = 303,    // "pos", "neg"
  SURGE_PULSES = 304,      // pulses per coupling path
  SURGE_REPETITION = 305,  // s
  SURGE_TRIGGER = 306,     // "auto", "man"
  SURGE_SYNC = 307,        // "Off", "Power", "Output", "Extern"
  SURGE_SYNC_ANGLE = 308,  // degrees
  SURGE_OUTPUT = 309,      // "Impulse-Out", "EUT-Power", "CDN-3phase"
  SURGE_PATH_LN = 310,     // EUT-Power paths L-N, L-PE, N-PE
  SURGE_PATH_LPE = 311,
  SURGE_PATH_NPE = 312,
  SURGE_DOUBLE_PEAK = 313, // "2*V-peak" on the paths to PE
  SURGE_PATH3_L1L2 = 314,  // CDN-3phase paths: L1-L2, L1-L3, L2-L3, L1-N, L2-N, L3-N, L1-PE, L2-PE, L3-PE, N-PE
  SURGE_PATH3_L1N = 317,
  SURGE_PATH3_L1PE = 320,
  SURGE_PATH3_NPE = 323,
  SURGE_RAMP_KIND = 324,   // "No Ramp", "V-Peak", "Polarity", "Synchro Deg"
  SURGE_RAMP_START = 325,  // a peak and an angle variant each
  SURGE_RAMP_STOP = 326,
  SURGE_RAMP_STEP = 327,
  SURGE_RAMP_PULSES = 328, // one ramp step after every n pulses
};
constexpr int SURGE_VAR_COUNT = 31;
constexpr int SURGE_CDN_PATHS = 10;

// List positions of the choice parameters.
enum SurgeWaveform { SURGE_CWG = 1, SURGE_HX1, SURGE_HX2 };
enum SurgePolarity { SURGE_POSITIVE = 1, SURGE_NEGATIVE };
enum SurgeTrigger { SURGE_TRIGGER_AUTO = 1, SURGE_TRIGGER_MAN };
enum SurgeSync { SURGE_SYNC_OFF = 1, SURGE_SYNC_POWER, SURGE_SYNC_OUTPUT, SURGE_SYNC_EXTERN };
enum SurgeOutput { SURGE_OUTPUT_IMPULSE = 1, SURGE_OUTPUT_EUT_POWER, SURGE_OUTPUT_CDN };
enum SurgeRampKind { SURGE_RAMP_NONE = 1, SURGE_RAMP_VPEAK, SURGE_RAMP_POLARITY, SURGE_RAMP_SYNC };
enum SurgeOnOff { SURGE_ON = 1, SURGE_OFF };
// The variants of the ramp start, stop and step.
enum SurgeRampVariant { SURGE_VARIANT_PEAK = 0, SURGE_VARIANT_ANGLE };

// menus
enum SurgeMenu : int32_t {
  SURGE_MENU_MAIN1 = 301, SURGE_MENU_MAIN2, SURGE_MENU_MAIN3, SURGE_MENU_RAMP, SURGE_MENU_RUNNING,
  SURGE_MENU_RESULT,
  SURGE_MENU_NO_PATH,     // 307: no coupling path
  SURGE_MENU_REPETITION,  // 308: the peak too high for the repetition
};

extern Variable SURGE_VARS[SURGE_VAR_COUNT];
// The two words behind the records: peak and current measured at the last surge pulse, signed by its
// polarity (the peak in V for "CWG", in A/m for the field waveforms; the current in A).
struct SurgePeakWords {
  int32_t peak;
  int32_t current;
};
extern SurgePeakWords SURGE_PEAKS;

// row.cpp
int SurgeInitVars();
Variable* SurgeGetVariable(int id);
// A given variant of the ramp start, stop or step (any other id: as SurgeGetVariable).
Variable* SurgeGetVariant(int id, int variant);
int SurgeTestVariable(int id);
// Peak value of the current waveform to the generator's peak voltage and back (integer division).
int32_t SurgeValue2Voltage(int32_t value);
int32_t SurgeVoltage2Value(int32_t voltage);
// The same for a given waveform (SurgeWaveform position).
int32_t SurgeWaveformValue2Voltage(int waveform, int32_t value);
int32_t SurgeWaveformVoltage2Value(int waveform, int32_t voltage);
// Whether peak (the settings when 0) and the repetition may run together: 1 yes. maxPeak receives the
// highest peak the repetition allows, in the peak's own unit (A/m for the field waveforms), minRepetition
// the shortest repetition the peak allows (s); either may be null.
int SurgeGetRepetitionLimit(int32_t* maxPeak, int32_t* minRepetition, int32_t peak);
int SurgeSetPeak(int32_t peak, int32_t current);
int SurgeGetPeak(int32_t* peak, int32_t* current);
int SurgeLastPulsePeaks(int32_t* voltage, int32_t* current);

// menus.cpp
int SurgeVariableModif(ControllerContext* ctx);
int SurgeGetLcdvars(ControllerContext* ctx);
int SurgeGetLcdscreen(ControllerContext* ctx);
int SurgeMenuAction(ControllerContext* ctx, int key);

// remote.cpp
int SurgeRemote(RemoteRequest* request);

// run.cpp
int SurgeRun(ControllerContext* ctx);

// protocol.cpp
int SurgeRunLogTopTab();
// Kilobytes the pulse rows of every coupling path add to the next protocol.
int SurgeRunLogSizeKb();

// texts.cpp: SurgeStringStruct, the mode's texts of the current language.
enum SurgeTextCount { SURGE_TEXT_COUNT = 33 };
extern const char* SurgeStringStruct[SURGE_TEXT_COUNT];
int SurgeStringInit(int language);
int SurgeStringLoadML3(int language);
int SurgeStringLoadML4(int language);
int SurgeStringLoadML5(int language);
int SurgeStringLoadML6(int language);
int SurgeStringLoadMS(int language);
int SurgeStringLoadHL(int language);
const char* SurgeStringGet(int id, int group);
const char* SurgeStringGetML3(int id);
const char* SurgeStringGetML4(int id);
const char* SurgeStringGetML5(int id);
const char* SurgeStringGetML6(int id);
const char* SurgeStringGetMS(int id);
const char* SurgeStringGetHL(int id);
// Help lines and messages of the surge texts.
enum SurgeHelpLine {
  SURGE_HL_PEAK = 1, SURGE_HL_FIELD_PEAK, SURGE_HL_POLARITY, SURGE_HL_PULSES, SURGE_HL_WAVEFORM,
  SURGE_HL_SYNC_ANGLE, SURGE_HL_REPETITION, SURGE_HL_OUTPUT, SURGE_HL_PATH, SURGE_HL_TRIGGER, SURGE_HL_SYNC,
  SURGE_HL_RAMP_KIND, SURGE_HL_RAMP_PULSES, SURGE_HL_RAMP_START, SURGE_HL_RAMP_STOP, SURGE_HL_RAMP_STEP,
  SURGE_HL_DOUBLE_PEAK,
};
enum SurgeMessage { SURGE_MS_EMERGENCY = 1, SURGE_MS_NO_PATH, SURGE_MS_REPETITION, SURGE_MS_READY };
