// EUT power. Owns POWER and POWER_CALLS. Every switching re-reads what the basis and dip modules report
// before and after it, so the record follows the hardware; switching off is never refused and never
// starts a source, because every caller that asks for it (the power keys, the automatic stop, the error
// processes, the shut-down) must end with EUT power off.
#include "bus/drivers/power.h"

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/modules.h"
#include "bus/slaves.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/variable.h"
#include "platform/platform.h"

// Feeds the EUT from input 1, input 2 or neither, and watches the input while it does. All
// functions share the POWER record: PowerGetMenuValues fills in the settings, PowerGetMeas the
// measurements, and PowerGetCurrentPower the switch states and which module has the hand, meaning
// the right to switch. PowerSet checks the wanted input, sends the change to the module with the
// hand and reads the states back. PowerPolling saves the old frequencies, measures, handles the
// automatic stop and then supervises, which may call PowerSet to switch off. PowerInit must run
// first, since it sets the hand and the relay mode PowerSet relies on.
PowerStruct POWER = {};
// Hooks into the user interface. Each one is tested for null before its call, so switching and
// supervision work without an interface.
PowerCalls POWER_CALLS = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

constexpr int FAN_ON = 100;
constexpr int FAN_OFF = 5;
constexpr uint32_t IO_POWER_OFF_MASK = 4;
// Supervise counts its passes from 0 to 15 with this, and uses the count to ask a source with
// answerState 0 in one pass of 16.
constexpr int POLL_CYCLE = 16;
// A tick is thus 10 ms.
constexpr int TICKS_PER_MINUTE = 6000;
// The reading that stands for an unknown frequency, shown as "--Hz". It differs from 0, which the
// checks treat as DC, and has to be excluded before any comparison because it would pass as a very
// high frequency.
constexpr int NO_FREQUENCY = 9999;

int Setting(int id) {
  Variable* v = GeneralGetVariable(id);
  return v ? VariableGetIntValue(v) : 0;
}

// Positions count from 1, so the 0 of a missing setting matches no list entry and
// GeneralGetSources rejects it.
int SettingPosition(int id) {
  Variable* v = GeneralGetVariable(id);
  return v ? VariableGetPositionInList(v, nullptr) : 0;
}

int DipConnected() { return SlaveIsConnected(SLAVE_DIP); }

// The difference is taken unsigned and then read as signed, so the comparison holds when the tick
// counter wraps: with the deadline 0xFFFFFFF0 and now 0x10 the difference is 32, and it has
// passed. This works for spans below 2^31 ticks, about 248 days. At the deadline itself the result
// is still false.
bool TickPassed(uint32_t now, int32_t deadline) {
  return static_cast<int32_t>(now - static_cast<uint32_t>(deadline)) > 0;
}

// A deadline minutes ahead; never 0, which means "none".
int32_t DeadlineIn(int minutes) {
  // Five minutes are 30000 ticks. The sum may wrap past 32 bits, which TickPassed allows for; a
  // sum of exactly 0 is moved one tick later.
  uint32_t t = PlatformTicks() + static_cast<uint32_t>(minutes) * TICKS_PER_MINUTE;
  return t == 0 ? 1 : static_cast<int32_t>(t);
}

// The control characters of the two sources in the basis "W" message; 0 when a position is outside its list.
int GeneralGetSources(char* source1, char* source2) {
  // Indexed by list position less 1, and the two lists differ: position 2 gives '1' for input 1
  // but '2' for input 2, and position 4 exists for input 2 only.
  static constexpr char INPUT1[] = {'0', '1', '3'};
  static constexpr char INPUT2[] = {'0', '2', '3', '1'};
  const int p1 = SettingPosition(SETTING_POWER1_SOURCE);
  const int p2 = SettingPosition(SETTING_POWER2_SOURCE);
  if (p1 < 1 || p1 > 3 || p2 < 1 || p2 > 4) {
    *source1 = *source2 = '\0';
    return 0;
  }
  *source1 = INPUT1[p1 - 1];
  *source2 = INPUT2[p2 - 1];
  return 1;
}

// Returns a pointer into POWER, so changes through it are changes of the shared record. Null for
// any other number, which the callers turn into a failure.
VS7State* InputSource(int input) {
  if (input == 1) return &POWER.vs7Input1;
  if (input == 2) return &POWER.vs7Input2;
  return nullptr;
}

int SourceType(int input) { return input == 1 ? POWER.sourceType1 : input == 2 ? POWER.sourceType2 : 0; }

void SetLed(int index, char state) {
  if (POWER_CALLS.setLed) POWER_CALLS.setLed(index, state);
}

void SendLeds() {
  if (POWER_CALLS.sendLeds) POWER_CALLS.sendLeds();
}

// Sets the two lamps so that at most one is lit, and 0 clears both. The callers follow it with
// SendLeds.
void SetPowerLeds(int active) {
  SetLed(LED_PWR1, active == 1 ? '1' : '0');
  SetLed(LED_PWR2, active == 2 ? '1' : '0');
}

// A null context stands for a call with no operator to address; internal calls such as
// PowerSet(nullptr, POWER_OFF) stay silent this way.
void ShowPopup(ControllerContext* ctx, int popup) {
  if (ctx && POWER_CALLS.showPopup) POWER_CALLS.showPopup(ctx, popup);
}

// An input check's refusal: its pop-up, and 0.
int Refuse(ControllerContext* ctx, int popup) {
  PowerSetErrorInterface(ctx, popup);
  return 0;
}

// The N rule: the neutral carries more than 50 V and more than 90 % of the input voltage.
bool NeutralFault(int voltage) { return POWER.nVoltage > 50 && POWER.nVoltage > voltage - voltage / 10; }

// A change counts above a twentieth of the present value, in whole numbers: at 50 Hz the limit is
// 2, so 52 to 50 passes and 53 to 50 does not. Below 20 Hz the limit is 0 and a single hertz
// counts. An unknown reading on either side is no change.
bool FrequencyChanged(int before, int now) {
  if (before == NO_FREQUENCY || now == NO_FREQUENCY) return false;
  const int d = before > now ? before - now : now - before;
  return d > now / 20;
}

// Needs two known readings in a row, so the first value after an unknown one is not judged here.
bool FrequencyTooHigh(int before, int now) { return now != NO_FREQUENCY && before != NO_FREQUENCY && now > 100; }

// The current is in tenths of an ampere and the limit in whole amperes: a limit of 16 is exceeded
// from 161, which is 16.1 A.
bool OverCurrent() { return POWER.eutCurrent > 10 * POWER.currentLimit; }

// The common end of both input checks.
int CommonChecks(ControllerContext* ctx, int voltage, int frequency) {
  // The neutral rule comes first, so swapped wires are named before a high voltage is. At 230 V
  // the threshold is 230 - 23 = 207, and a neutral at 208 V is refused.
  if (NeutralFault(voltage)) return Refuse(ctx, POPUP_INVERT_L_N);
  if (voltage > 330) return Refuse(ctx, POPUP_INPUT_ABOVE_330V);
  // An unknown frequency is accepted; 100 Hz is the highest known one that passes.
  if (frequency == NO_FREQUENCY || frequency <= 100) return 1;
  return Refuse(ctx, POPUP_FREQUENCY_TOO_HIGH);
}

// Asks the status at once and up to 5 more times, 1 s apart, until the source reports its output off.
int WaitSourceOff(VS7State* s) {
  for (int i = 0; i < 6; ++i) {
    if (i) PlatformSleepMs(1000);
    if (VS7Status(s) == VS7_STATUS_OFF) return 1;
  }
  return 0;
}

void Vs7Preset(VS7State* s, int position, int dcVoltage) {
  struct Preset {
    int32_t mode, frequency, voltage;
  };
  static constexpr Preset PRESETS[] = {{VS7_MODE_230V_50HZ, 50, 230},
                                       {VS7_MODE_230V_17HZ, 17, 230},
                                       {VS7_MODE_115V_60HZ, 60, 115},
                                       {VS7_MODE_115V_400HZ, 400, 115}};
  // Position 5 is the DC output: frequency 0, and the voltage from the operator's setting instead
  // of the table.
  if (position == 5) {
    s->mode = VS7_MODE_USER;
    s->frequency = 0;
    s->voltage = dcVoltage;
    return;
  }
  // Positions 1 to 3 take their own row; 4 and anything else take the last one, 115 V at 400 Hz.
  const Preset& p = position >= 1 && position <= 3 ? PRESETS[position - 1] : PRESETS[3];
  s->mode = p.mode;
  s->frequency = p.frequency;
  s->voltage = p.voltage;
}

void Message(const char* text) { Log(text, 2); }

// The all-off basis "W" that takes the basis module's hands off the switching.
void BasisAllOff(char source1, char source2) { BasisModuleSetPower('0', '0', '0', 0, source1, source2); }

// Supervision of the input that feeds the EUT; the PowerErrorMessage found, 0 none.
int SuperviseInput1(int frequencyBefore) {
  const int v = POWER.input1Voltage, f = POWER.input1Frequency;
  const int dip = DipConnected();
  int finding = 0;
  if (POWER.sourceType1 == POWER_SOURCE_NO) {
    if (v > 25) finding = POPUP_POWER_NOT_ZERO;
    else if (FrequencyChanged(frequencyBefore, f)) finding = POPUP_FREQUENCY_CHANGED;
    else if (OverCurrent()) finding = POPUP_EUT_OVERCURRENT;
    return finding;
  }
  // The first matching condition wins, so their order sets which message the operator sees. A VS7
  // is left out of the missing-voltage test; Supervise judges it by its status.
  if (POWER.sourceType1 != POWER_SOURCE_VS7 && v < 15) finding = POPUP_NO_POWER_INPUT;
  else if (NeutralFault(v)) finding = POPUP_INVERT_L_N;
  else if (v > 330) finding = POPUP_INPUT_ABOVE_330V;
  else if (v > 110 && f == 0) {
    // DC above 110 V: without a dip module the operator is asked to reduce it; the current limit is
    // watched all the same, since EUT power stays on.
    if (!dip) finding = POPUP_DC_REDUCE;
    // Replaces POPUP_DC_REDUCE, the one finding that leaves EUT power on, so that an overcurrent
    // on high DC still switches off.
    if (OverCurrent()) finding = POPUP_EUT_OVERCURRENT;
  } else if (FrequencyTooHigh(frequencyBefore, f)) finding = POPUP_FREQUENCY_TOO_HIGH;
  else if (FrequencyChanged(frequencyBefore, f)) finding = POPUP_FREQUENCY_CHANGED;
  else if (OverCurrent()) finding = POPUP_EUT_OVERCURRENT;
  // Comes last and overrides whatever was found above, but only without a dip module.
  if (POWER.negativeDc && !dip) finding = POPUP_NEGATIVE_DC;
  return finding;
}

int SuperviseInput2(int frequencyBefore, int variacFrequencyBefore) {
  const int v = POWER.input2Voltage, f = POWER.input2Frequency;
  if (POWER.sourceType2 == POWER_SOURCE_NO) {
    if (v > 25) return POPUP_POWER_NOT_ZERO;
    if (FrequencyTooHigh(frequencyBefore, f)) return POPUP_FREQUENCY_TOO_HIGH;
    if (FrequencyChanged(frequencyBefore, f)) return POPUP_FREQUENCY_CHANGED;
    return OverCurrent() ? POPUP_EUT_OVERCURRENT : 0;
  }
  // With the variac as source, the frequency compared is that of the variac's own input, and the
  // voltage of input 2 is not judged.
  if (POWER.sourceType2 == POWER2_SOURCE_VARIAC) {
    if (FrequencyChanged(variacFrequencyBefore, POWER.variacInputFrequency)) return POPUP_FREQUENCY_CHANGED;
    return OverCurrent() ? POPUP_EUT_OVERCURRENT : 0;
  }
  if (POWER.sourceType2 != POWER_SOURCE_VS7 && v < 15) return POPUP_NO_POWER_INPUT;
  if (NeutralFault(v)) return POPUP_INVERT_L_N;
  if (v > 330) return POPUP_INPUT_ABOVE_330V;
  if (FrequencyChanged(frequencyBefore, f)) return POPUP_FREQUENCY_CHANGED;
  return OverCurrent() ? POPUP_EUT_OVERCURRENT : 0;
}

void LineLed() {
  if (!POWER_CALLS.getLed) return;
  // The lamp goes on when either input reaches 16 V and off when both are below 15 V. At 15 V it
  // keeps its state, so a reading that moves between 15 and 16 does not make it flicker. Nothing
  // is sent while the state stays the same.
  const char led = POWER_CALLS.getLed(LED_LINE);
  char next = led;
  if (led == '0' && (POWER.input1Voltage >= 16 || POWER.input2Voltage >= 16)) next = '1';
  else if (led != '0' && POWER.input1Voltage < 15 && POWER.input2Voltage < 15) next = '0';
  if (next == led) return;
  SetLed(LED_LINE, next);
  SendLeds();
}

// Steps of the supervision after the measurement, the automatic stop aside.
void Supervise(ControllerContext* ctx, int f1, int f2, int fv) {
  // Without a context the input checks are skipped; the VS7 sources and the module states are
  // still supervised.
  if (ctx) {
    LineLed();
    int finding = 0;
    if (POWER.activeInput == 1) finding = SuperviseInput1(f1);
    else if (POWER.activeInput == 2) finding = SuperviseInput2(f2, fv);
    if (finding) {
      // Power goes off before the message appears. POPUP_DC_REDUCE only informs, because the
      // operator is to lower the voltage while power stays on.
      if (finding != POPUP_DC_REDUCE) PowerSet(ctx, POWER_OFF);
      PowerSetErrorInterface(ctx, finding);
    }
    PlatformSleepMs(10);
  }
  for (int input = 1; input <= 2; ++input) {
    VS7State* s = InputSource(input);
    // A source whose answerState is 0 is asked only when pollCounter is 0, one pass in 16; the
    // others are asked in every pass.
    if (s->answerState == 0 && POWER.pollCounter != 0) continue;
    if (SourceType(input) == POWER_SOURCE_VS7) {
      // Only VS7_STATUS_OTHER leads to a stop here. EUT power is switched off as well only if this
      // source is the one feeding it.
      if (VS7Status(s) != VS7_STATUS_OTHER) continue;
      VS7Stop(s);
      LogF(2, "Power VS7 stop: bad VS7 %d values (PowerPolling)", input);
      if (POWER.activeInput == input) {
        PowerSet(ctx, POWER_OFF);
        // The operator learns why EUT power went off.
        PowerSetErrorInterface(ctx, POPUP_VS7_NO_ANSWER);
      }
    } else {
      // The input is no longer set to a VS7, so a source still running from an earlier setting is
      // stopped.
      VS7StopIfCondition(s, VS7_STATUS_OK | VS7_STATUS_OTHER);
    }
  }
  const int active = POWER.activeInput;
  PowerGetCurrentPower();
  // The lamps are redrawn only when the reading below changed the active input. While the dip
  // module has the hand they keep the '3' that PowerSwitchHandToDipModule gave them.
  if (POWER.activeInput != active && POWER.hand != POWER_HAND_DIP) {
    SetPowerLeds(POWER.activeInput);
    SendLeds();
  }
  POWER.pollCounter = (POWER.pollCounter + 1) % POLL_CYCLE;
}

void PowerText(char* text, size_t size, int voltage, int frequency) {
  if (!text) return;
  if (frequency == NO_FREQUENCY) Format(text, size, "%3dV  --Hz", voltage);
  else Format(text, size, "%3dV %3dHz", voltage, frequency);
}

void FrequencyText(char* text, size_t size, int frequency) {
  if (!text) return;
  if (frequency == NO_FREQUENCY) Format(text, size, " --Hz");
  else Format(text, size, "%3dHz", frequency);
}

void VoltageText(char* text, size_t size, int voltage) {
  if (text) Format(text, size, "%3dV", voltage);
}

bool VariacInternal() { return POWER.variacSelection == 1; }

}  // namespace

int PowerInit(ControllerContext* ctx) {
  // Everything is cleared before the settings are read. With activeInput at 0, PowerGetMenuValues
  // sees no active input whose source changed and so sends no switching command during the start.
  POWER = PowerStruct{};
  POWER.hand = POWER_HAND_BASIS;
  POWER.sourceType1 = POWER_SOURCE_NO;
  POWER.sourceType2 = POWER_SOURCE_NO;
  POWER.automaticPower = 2;
  POWER.variacSelection = 1;
  PowerGetMenuValues(ctx);
  // Must come before the variac setting below is written, as that takes its value from this
  // measurement.
  PowerGetMeas();
  if (Variable* v = GeneralGetVariable(SETTING_VARIAC_OUTPUT))
    VariableSetIntValue(v, VariacInternal() ? POWER.variacOutputVoltage : POWER.input2Voltage);
  // '3' lets the basis module work its relays along with its switch, '2' the switch alone. It is
  // chosen once here, by whether a dip module is present.
  POWER.relayMode = DipConnected() ? '2' : '3';
  return 1;
}

int PowerGetMenuValues(ControllerContext*) {
  // The old source types are kept because the lines below overwrite them and the test at the end
  // compares the two.
  const int32_t before1 = POWER.sourceType1, before2 = POWER.sourceType2;
  POWER.sourceType1 = SettingPosition(SETTING_POWER1_SOURCE);
  POWER.sourceType2 = SettingPosition(SETTING_POWER2_SOURCE);
  POWER.currentLimit = Setting(SETTING_CURRENT_LIMIT);
  POWER.onAngle = Setting(SETTING_POWER_ON_ANGLE);
  POWER.offAngle = Setting(SETTING_POWER_OFF_ANGLE);
  POWER.automaticPower = SettingPosition(SETTING_POWER_AUTO);
  POWER.minutesBefore = Setting(SETTING_POWER_BEFORE);
  POWER.minutesAfter = Setting(SETTING_POWER_AFTER);
  // Any position but 1, including a missing setting, selects the external variac.
  POWER.variacSelection = SettingPosition(SETTING_VARIAC_SELECT) == 1 ? 1 : 2;
  POWER.vs7Input1.address = Setting(SETTING_VS7_ADDRESS1);
  POWER.vs7Input2.address = Setting(SETTING_VS7_ADDRESS2);
  POWER.vs7Input1.currentLimit = POWER.currentLimit;
  POWER.vs7Input2.currentLimit = POWER.currentLimit;
  // The preset is refreshed on each reading, so a changed output or voltage shows at the next
  // VS7Status or start.
  if (POWER.sourceType1 == POWER_SOURCE_VS7)
    Vs7Preset(&POWER.vs7Input1, SettingPosition(SETTING_VS7_OUTPUT1), Setting(SETTING_VS7_VOLTAGE1));
  if (POWER.sourceType2 == POWER_SOURCE_VS7)
    Vs7Preset(&POWER.vs7Input2, SettingPosition(SETTING_VS7_OUTPUT2), Setting(SETTING_VS7_VOLTAGE2));
  // An input that changes its source type while feeding the EUT is switched off, since its checks
  // were made for the old type. A change on the idle input has no effect on the power.
  if ((before1 != POWER.sourceType1 && POWER.activeInput == 1) ||
      (before2 != POWER.sourceType2 && POWER.activeInput == 2))
    PowerSet(nullptr, POWER_OFF);
  return 1;
}

int PowerSetErrorInterface(ControllerContext* ctx, int popup) {
  if (ctx && POWER_CALLS.showError) POWER_CALLS.showError(ctx, popup);
  return 1;
}

int PowerSet(ControllerContext* ctx, int target) {
  // Remembered so that, once power is off, the source that had been feeding the EUT can be
  // stopped.
  const int before = POWER.activeInput;
  char source1 = '\0', source2 = '\0';
  GeneralGetSources(&source1, &source2);
  // The PFS state is taken to 0 before the change and set for the resulting input near the end, so
  // it does not name the old input while the switches move.
  PowerSetPFS(POWER.lastCouplingOutput, 0);

  // Toggle codes are resolved against the recorded input: POWER_TOGGLE1 with input 1 active means
  // off, otherwise input 1. Any other code from 0xF0 up means off.
  if (target >= 0xF0) {
    if (target == POWER_TOGGLE1) target = POWER.activeInput == 1 ? POWER_OFF : POWER_INPUT1;
    else if (target == POWER_TOGGLE2) target = POWER.activeInput == 2 ? POWER_OFF : POWER_INPUT2;
    else target = POWER_OFF;
  }
  const bool off = target != POWER_INPUT1 && target != POWER_INPUT2;
  int result = 1;
  bool doSwitch = true;

  if (!PowerGetCurrentPower()) {
    // Unreadable states refuse switching on; switching off is still sent.
    PowerSetErrorInterface(ctx, POPUP_POWER_STATUS_FAULT);
    // An off request goes on to the module but keeps this 0 as its result, which makes PowerOffAll
    // try again.
    result = 0;
    doSwitch = off;
  }
  PlatformSleepMs(10);

  char connection = '0';
  int angle = POWER.offAngle;
  if (doSwitch && !off) {
    // The input already feeding the EUT is checked again; DC above 110 V on it refuses the change.
    if (POWER.activeInput == 1 && Power1TestInput(ctx) == POWER_SET_DC_REFUSED) return 0;
    if (POWER.activeInput == 2 && Power2TestInput(ctx) == POWER_SET_DC_REFUSED) return 0;
    const int check = target == POWER_INPUT1 ? Power1TestInput(ctx) : Power2TestInput(ctx);
    // A target that fails its check also costs the input in use: everything goes off. The inner
    // call takes the off path, which skips this block, so it goes no deeper.
    if (check == 0) {
      PowerSet(nullptr, POWER_OFF);
      return 0;
    }
    result = check;
    connection = static_cast<char>('0' + target);
    angle = POWER.onAngle;
  }

  const bool dipSwitches = POWER.hand == POWER_HAND_DIP;
  // In mode '1' the basis module works its relays only, in '2' its switch only, in '3' both; the
  // record below follows the same rule. With the hand at the basis module, relayMode picks between
  // '2' and '3'.
  const char mode = POWER.hand == POWER_HAND_BASIS ? (POWER.relayMode == '3' ? '3' : '2') : '1';
  // Guards the input 2 relay against switching DC, both when it would close (target 2) and when it
  // would open (relayState 2). The first voltage refused is 21 V.
  if (doSwitch && !off && !dipSwitches && POWER.relayMode == '3' &&
      (target == POWER_INPUT2 || POWER.relayState == 2) && POWER.input2Voltage > 20 && POWER.input2Frequency == 0) {
    Message("Try to close Pwr2 relay with DC Voltage > 20V (PowerSet)");
    PowerSetErrorInterface(ctx, POPUP_DC_ON_INPUT_2);
    result = 0;
    doSwitch = false;
  }
  // Reached when the target's check gave POWER_SET_DC_REFUSED: nothing is sent, the states are
  // read again and that code is returned.
  if (doSwitch && result != 1 && !off) {
    PlatformSleepMs(200);
    doSwitch = false;
    if (!PowerGetCurrentPower()) {
      PowerSetErrorInterface(ctx, POPUP_POWER_STATUS_FAULT);
      result = 0;
    }
  } else if (doSwitch) {
    PlatformSleepMs(10);
    bool sent = false;
    if (!dipSwitches) {
      // The switching angle refers to input 1 whichever input is the target. Below 16 V or 10 Hz
      // there is no wave to follow, so the command goes out unsynchronised with angle 0.
      const bool synchronised = POWER.input1Voltage >= 16 && POWER.input1Frequency >= 10;
      sent = BasisModuleSetPower(connection, mode, synchronised ? '1' : '0', synchronised ? angle : 0, source1,
                                 source2) == 1;
      if (!sent) {
        Message("Basis set Comm Error (PowerSet)");
      } else {
        // Changed only after the module acknowledged; after a failed exchange the record still
        // shows the last known state.
        POWER.activeInput = static_cast<uint8_t>(target);
        POWER.relayState = mode == '2' ? 0 : static_cast<uint8_t>(target);
        POWER.switchState = mode == '1' ? 0 : static_cast<uint8_t>(target);
      }
    } else {
      sent = DipModulePower(connection) == 1;
      if (!sent) {
        Message("Dip set Comm Error (PowerSet)");
      } else {
        POWER.relayState = 0;
        POWER.switchState = static_cast<uint8_t>(target);
        POWER.activeInput = static_cast<uint8_t>(target);
      }
    }
    if (!sent) {
      PowerSetErrorInterface(ctx, POPUP_POWER_STATUS_FAULT);
      result = 0;
    } else {
      // The switches get 200 ms to settle; then the modules' own reports replace the states
      // written above.
      PlatformSleepMs(200);
      if (!PowerGetCurrentPower()) {
        PowerSetErrorInterface(ctx, POPUP_POWER_STATUS_FAULT);
        result = 0;
      }
    }
  }
  // Off succeeds only if no input is active by the record after that reading, whatever the
  // exchange returned.
  if (off && POWER.activeInput != 0) result = 0;

  PowerSetPFS(POWER.lastCouplingOutput, POWER.activeInput);
  SetPowerLeds(POWER.activeInput);
  // The VS7 that fed the EUT is stopped only now that power is off. Calls without a context skip
  // this, which is why PowerOffAll and PowerOffStopVS7AndWaitOff stop the sources themselves.
  if (ctx && POWER.activeInput == 0) {
    if (!(BasisModuleLastState.ioWord & IO_POWER_OFF_MASK)) BasisModuleSetIO(IO_POWER_OFF_MASK, 1);
    if (before != 0 && SourceType(before) == POWER_SOURCE_VS7) PowerStopVS7(before, nullptr);
  }
  if (ctx) {
    const int fan = POWER.activeInput ? FAN_ON : FAN_OFF;
    // The fan command is repeated once after 10 ms; a second failure does not affect the result.
    if (!BasisModuleSetFan(fan)) {
      PlatformSleepMs(10);
      BasisModuleSetFan(fan);
    }
  }
  SendLeds();
  return result;
}

// Brings the hand, relayState, switchState and activeInput into line with the modules' reports. It
// returns 1 only when nothing contradicted the record, so a 0 may also mean that a wrong record
// was just corrected and the next call can succeed. If a module does not answer, it returns before
// changing anything.
int PowerGetCurrentPower() {
  char source1 = '\0', source2 = '\0';
  GeneralGetSources(&source1, &source2);
  PlatformSleepMs(10);
  int result = 1;
  const int dip = DipConnected();
  // Without a dip module this stays 'N', the character of a module that does not have the hand.
  char dipPower = 'N';
  if (dip) {
    // The state, status and power characters; the power one is the third.
    char state[DIP_STATUS_CHARS] = {'\0', '\0', '\0'};
    // Each module is asked a second time before its status counts as lost.
    if (!DipModuleAskStatus(state) && !DipModuleAskStatus(state)) return 0;
    dipPower = state[2];
  }
  BasisStatus status{};
  if (!BasisModuleAskStatus(&status) && !BasisModuleAskStatus(&status)) return 0;
  const char basisPower = status.state[1];
  const char basisMode = status.state[2];
  const uint8_t switchBefore = POWER.switchState, relayBefore = POWER.relayState;
  PlatformSleepMs(10);

  const bool dipHolds = dipPower == '0' || dipPower == '1' || dipPower == '2';
  if (!dip && POWER.hand == POWER_HAND_DIP) {
    Message("Switch hand error, No Dip (PowerGetCurrentPower)");
    // With the hand at none, the basis part further down can claim it within the same call.
    POWER.hand = POWER_HAND_NONE;
    result = 0;
  } else if (dip && POWER.hand == POWER_HAND_DIP) {
    if (dipHolds) {
      POWER.switchState = static_cast<uint8_t>(dipPower - '0');
    } else if (dipPower == 'N' || dipPower == 'X') {
      Message("Switch hand error, Dip says: I don't have Hand (PowerGetCurrentPower)");
      POWER.hand = POWER_HAND_NONE;
      result = 0;
    } else {
      Message("Pwr state error, Dip says unknown power (PowerGetCurrentPower)");
      result = 0;
    }
  } else if (dip && dipPower != 'N' && dipPower != 'X') {
    if (dipHolds) {
      // The dip module reports an input although the record gives the hand to another, so the
      // report is believed and the record corrected.
      POWER.switchState = static_cast<uint8_t>(dipPower - '0');
      Message("Switch hand error, Dip says: I have Hand (PowerGetCurrentPower)");
      POWER.hand = POWER_HAND_DIP;
    } else {
      // A character that names no input is no claim on the switching.
      Message("Pwr state error, Dip says unknown power (PowerGetCurrentPower)");
    }
    result = 0;
  }

  int basisInput = 0;
  if (basisPower == '0' || basisPower == '1' || basisPower == '2') {
    basisInput = basisPower - '0';
  } else {
    Message("Pwr state error, Basis says unknown power (PowerGetCurrentPower)");
    result = 0;
  }

  if (basisMode == '2' || basisMode == '3') {
    // Modes '2' and '3' mean the basis module works the switch. That agrees with a hand at the
    // basis module, claims a free one, and conflicts with one held by the dip module.
    if (POWER.hand == POWER_HAND_NONE) {
      Message("Switch hand error, Basis says: I have Hand (PowerGetCurrentPower)");
      POWER.hand = POWER_HAND_BASIS;
      POWER.switchState = static_cast<uint8_t>(basisInput);
      result = 0;
    } else if (POWER.hand == POWER_HAND_BASIS) {
      POWER.switchState = static_cast<uint8_t>(basisInput);
    } else {
      // Both modules claim the switching: both are told to let go, EUT power goes off.
      DipModulePower('N');
      BasisAllOff(source1, source2);
      Message("Says to slaves not do what they want. Hardware crash possibility. (PowerGetCurrentPower)");
      POWER.hand = POWER_HAND_NONE;
      result = 0;
    }
  } else if (basisMode == '1' && POWER.hand == POWER_HAND_DIP && basisInput != 0 &&
             POWER.switchState != basisInput) {
    // The basis relay is on one input and the dip switch on another, for example 1 and 2, which
    // joins both supplies at the EUT. Both modules are told to let go.
    Message("Too late: short-cut Pwr1-Pwr2. Try to stop Basis and Dip Pwr. (PowerGetCurrentPower)");
    BasisAllOff(source1, source2);
    DipModulePower('N');
    result = 0;
  }
  // In mode '2' the report says nothing about the relays, and relayState keeps its value.
  if (basisMode == '1' || basisMode == '3') POWER.relayState = static_cast<uint8_t>(basisInput);
  if (POWER.relayState != relayBefore) Message("Pwr relays state automodif (PowerGetCurrentPower)");
  if (POWER.switchState != switchBefore) Message("Pwr switch state automodif (PowerGetCurrentPower)");
  // A closed relay decides; the switch counts only when no relay is closed. Relay 0 with switch 2
  // gives input 2.
  POWER.activeInput = POWER.relayState ? POWER.relayState : POWER.switchState;
  return result;
}

int PowerSwitchHandToDipModule() {
  char source1 = '\0', source2 = '\0';
  GeneralGetSources(&source1, &source2);
  if (!PowerGetCurrentPower()) return 0;
  if (DipConnected()) {
    const uint8_t active = POWER.activeInput;
    // The dip module takes the same input before the basis module lets go, so the EUT stays fed
    // during the hand-over. The reverse order would interrupt it.
    if (!DipModulePower(static_cast<char>('0' + active))) return 0;
    POWER.switchState = active;
    POWER.hand = POWER_HAND_DIP;
    PlatformSleepMs(100);
    // Sent 100 ms later, when the dip switch has had time to close. A failure here returns 0 with
    // the hand already recorded at the dip module.
    if (!BasisModuleSetPower('0', '0', '0', 0, source1, source2)) return 0;
    POWER.relayState = 0;
    POWER.switchState = active;
    POWER.hand = POWER_HAND_DIP;
    PlatformSleepMs(25);
  }
  // Confirms the hand-over from the modules' reports. Without a dip module the steps above are
  // skipped and only the lamps change.
  if (!PowerGetCurrentPower()) return 0;
  SetLed(LED_PWR1, '3');
  SetLed(LED_PWR2, '3');
  SendLeds();
  return 1;
}

int PowerSwitchHandToBasisModule() {
  char source1 = '\0', source2 = '\0';
  GeneralGetSources(&source1, &source2);
  if (!PowerGetCurrentPower()) return 0;
  if (POWER.hand == POWER_HAND_DIP) {
    const uint8_t active = POWER.activeInput;
    // The same overlap in the other direction: the basis switch takes the active input in mode
    // '2', without relays, and the dip module is released 25 ms later.
    if (!BasisModuleSetPower(static_cast<char>('0' + active), '2', '0', 0, source1, source2)) return 0;
    POWER.switchState = active;
    POWER.relayState = 0;
    PlatformSleepMs(25);
    if (!DipModulePower('N')) return 0;
    POWER.switchState = active;
    POWER.hand = POWER_HAND_BASIS;
    PlatformSleepMs(100);
  }
  if (!PowerGetCurrentPower()) return 0;
  SetPowerLeds(POWER.activeInput);
  SendLeds();
  return 1;
}

int PowerSetPFS(int mask, int state) {
  // Only the low six bits choose coupling outputs. The callers pass lastCouplingOutput, which may
  // hold the 0x40 or 0x80 of an earlier call; the mask drops those so they are rebuilt from the
  // new state.
  int value = mask & 0x3F;
  if (value == 0) {
    // With no coupling output chosen the value follows the active input: state 2 gives 0x80, and 0
    // clears it. With one chosen the state has no effect and the dip module is not told.
    value = state == 1 ? 0x40 : state == 2 ? 0x80 : 0;
    if (DipConnected()) DipModuleSetPFSState(state);
  }
  // ECMSendValue keeps POWER.lastCouplingOutput as what the outputs were given last.
  if (value != POWER.lastCouplingOutput) ECMSendValue(ECM_PFS_MODULE, 0, value);
  return 1;
}

int PowerSetVariac(int level, int rate) {
  const int internal = BasisModuleIntVariacIsConnected(), external = BasisModuleExtVariacIsConnected();
  const bool selectedThere = VariacInternal() ? internal : external;
  if (!selectedThere) {
    // If the selected variac is missing, the other one is used and becomes the selection; with
    // neither connected nothing is sent and lastVariacLevel stays.
    if (!internal && !external) return 0;
    POWER.variacSelection = internal ? 1 : 2;
    if (Variable* v = GeneralGetVariable(SETTING_VARIAC_SELECT)) VariableGetValueInList(v, POWER.variacSelection);
  }
  POWER.lastVariacLevel = level;
  return BasisModuleSetVariac(level, rate, POWER.variacSelection);
}

int PowerGetMeas() {
  BasisMeasurement m{};
  // A failed reception leaves the previous readings in POWER, so they may be older than the last
  // call.
  if (!BasisModuleP3Receive(&m)) return 0;
  const int32_t* v = m.values;
  POWER.input1Voltage = v[BASIS_IN1_VOLTAGE];
  POWER.input1Frequency = v[BASIS_IN1_FREQUENCY];
  POWER.input2Voltage = v[BASIS_IN2_VOLTAGE];
  POWER.input2Frequency = v[BASIS_IN2_FREQUENCY];
  POWER.variacInputVoltage = v[BASIS_VARIAC_IN_VOLTAGE];
  POWER.variacInputFrequency = v[BASIS_VARIAC_IN_FREQUENCY];
  POWER.variacOutputVoltage = v[BASIS_VARIAC_OUT_VOLTAGE];
  POWER.eutVoltage = v[BASIS_EUT_VOLTAGE];
  POWER.eutCurrent = v[BASIS_EUT_CURRENT];
  POWER.nVoltage = v[BASIS_N_VOLTAGE];
  POWER.negativeDc = v[BASIS_NEGATIVE_DC];
  return 1;
}

int PowerIsPower1() { return POWER.activeInput == 1; }
int PowerIsPower2() { return POWER.activeInput == 2; }
int PowerIsPowerNo() { return POWER.activeInput == 0; }
int PowerActiveInput() { return POWER.activeInput; }

int PowerEUTIsDC() {
  int v = 0, f = 0;
  if (POWER.activeInput == 1) v = POWER.input1Voltage, f = POWER.input1Frequency;
  else if (POWER.activeInput == 2) v = POWER.input2Voltage, f = POWER.input2Frequency;
  else return 0;
  // Up to 9 Hz counts as DC. An unknown frequency is 9999 and so does not, and at 15 V or less the
  // answer is 0.
  return v > 15 && f <= 9 ? 1 : 0;
}

int Power1TestInput(ControllerContext* ctx) {
  const int v = POWER.input1Voltage, f = POWER.input1Frequency;
  const int dip = DipConnected();
  // A dip module lifts this limit; without one, more than 110 V at 0 Hz is refused.
  const bool highDc = v > 110 && f == 0 && !dip;
  switch (POWER.sourceType1) {
    case POWER_SOURCE_NO:
      if (v > 25) return Refuse(ctx, POPUP_POWER_NOT_ZERO);
      break;
    case POWER1_SOURCE_MAIN:
      if (POWER.negativeDc && !dip) return Refuse(ctx, POPUP_NEGATIVE_DC);
      if (highDc) {
        // The message depends on use: an input already feeding the EUT asks for a reduction,
        // another one is reported as too high.
        PowerSetErrorInterface(ctx, POWER.activeInput == 1 ? POPUP_DC_REDUCE : POPUP_DC_TOO_HIGH);
        return POWER_SET_DC_REFUSED;
      }
      if (v <= 14) return Refuse(ctx, POPUP_NO_POWER_INPUT);
      break;
    case POWER_SOURCE_VS7:
      if (highDc) {
        PowerSetErrorInterface(ctx, POWER.activeInput == 1 ? POPUP_DC_REDUCE : POPUP_DC_TOO_HIGH);
        return POWER_SET_DC_REFUSED;
      }
      // May start the source, wait for it and measure again. The common checks below therefore
      // read POWER afresh instead of using v and f from the top.
      if (!PowerSetVS7(ctx, 1, nullptr)) return 0;
      break;
    default:
      break;
  }
  return CommonChecks(ctx, POWER.input1Voltage, POWER.input1Frequency);
}

int Power2TestInput(ControllerContext* ctx) {
  switch (POWER.sourceType2) {
    case POWER_SOURCE_NO:
      if (POWER.input2Voltage > 25) return Refuse(ctx, POPUP_POWER_NOT_ZERO);
      break;
    case POWER_SOURCE_VS7:
      if (!PowerSetVS7(ctx, 2, nullptr)) return 0;
      break;
    case POWER2_SOURCE_VARIAC: {
      const bool internal = VariacInternal();
      // The internal variac has its own measured input, while the external one is judged by input
      // 1.
      const int feedF = internal ? POWER.variacInputFrequency : POWER.input1Frequency;
      const int feedV = internal ? POWER.variacInputVoltage : POWER.input1Voltage;
      if (POWER.input1Frequency == 0) return Refuse(ctx, POPUP_NO_POWER_INPUT);
      if (internal && feedF == 0) return Refuse(ctx, POPUP_NO_VARIAC_INPUT);
      // 48 to 60 Hz is accepted, both ends included; an unknown frequency lies above and is
      // refused as well.
      if (feedF < 48 || feedF > 60) return Refuse(ctx, POPUP_VARIAC_FREQUENCY);
      if (feedV <= 14) return Refuse(ctx, POPUP_VARIAC_VOLTAGE);
      break;
    }
    case POWER2_SOURCE_MAIN:
      if (POWER.input2Voltage <= 14) return Refuse(ctx, POPUP_NO_POWER_INPUT);
      break;
    default:
      break;
  }
  return CommonChecks(ctx, POWER.input2Voltage, POWER.input2Frequency);
}

// Brings a source to its set output and returns 1 once it runs. It blocks for the whole start, and
// for up to five one-second waits more when another output has to be stopped first.
int PowerSetVS7(ControllerContext* ctx, int input, VS7State* state) {
  if (state == nullptr) state = InputSource(input);
  if (state == nullptr) return 0;
  const int status = VS7Status(state);
  // Already running as wanted: no restart, no waiting and no new measurement.
  if (status == VS7_STATUS_OK) return 1;
  if (status != VS7_STATUS_OTHER && status != VS7_STATUS_OFF) {
    ShowPopup(ctx, POPUP_VS7_NO_ANSWER);
    return 0;
  }
  ShowPopup(ctx, POPUP_VS7_STARTING);
  if (status == VS7_STATUS_OTHER) {
    VS7Stop(state);
    Message("VS7: was an other voltage. Stop and restart. (PowerSetVS7)");
    // The source must report off before it is started with the new values; if it does not, the
    // start is given up.
    if (!WaitSourceOff(state)) {
      ShowPopup(ctx, POPUP_VS7_NO_ANSWER);
      return 0;
    }
  }
  if (!VS7Start(state)) {
    ShowPopup(ctx, POPUP_VS7_NO_ANSWER);
    return 0;
  }
  PlatformSleepMs(VS7GetTimeToWaitStartInSec(state) * 1000);
  // Measured after the start-up time, so that the caller's voltage and frequency checks see the
  // running source and not the readings from before it.
  PowerGetMeas();
  PlatformSleepMs(500);
  if (ctx && POWER_CALLS.endPopup) POWER_CALLS.endPopup(ctx);
  return 1;
}

int PowerPolling(ControllerContext* ctx) {
  // Taken before PowerGetMeas overwrites them; the supervision compares old with new to find a
  // frequency change.
  const int f1 = POWER.input1Frequency, f2 = POWER.input2Frequency, fv = POWER.variacInputFrequency;
  PowerGetMeas();
  // Runs before the supervision, so an input that the automatic stop has just switched off is not
  // checked any more.
  PowerAutoStopPolling(ctx);
  Supervise(ctx, f1, f2, fv);
  return 1;
}

int PowerSupervision(ControllerContext* ctx) {
  const int f1 = POWER.input1Frequency, f2 = POWER.input2Frequency, fv = POWER.variacInputFrequency;
  const int wasOn = POWER.activeInput != 0;
  PowerGetMeas();
  Supervise(ctx, f1, f2, fv);
  // 0 only when power was on at the start and is off now; a call that begins with power off gives
  // 1.
  return wasOn && POWER.activeInput == 0 ? 0 : 1;
}

int PowerEmergencyStopWatch(ControllerContext*) {
  BasisStatus status{};
  if (!BasisModuleAskStatus(&status) || !(status.ioWord & BASIS_IO_EMERGENCY_STOP)) return 1;
  PowerOffAll();
  return 0;
}

int PowerAutoStopBegin() {
  // Does nothing without automatic power, with power off, or with a stop already pending, so
  // repeated calls do not push the deadline back.
  if (POWER.automaticPower != 1 || POWER.autoStopDeadline != 0 || POWER.activeInput == 0) return 1;
  // Ten minutes set a deadline 60000 ticks ahead, which PowerAutoStopPolling watches; with 0
  // minutes power goes off at once.
  if (POWER.minutesAfter > 0) POWER.autoStopDeadline = DeadlineIn(POWER.minutesAfter);
  else PowerSet(nullptr, POWER_OFF);
  return 1;
}

int PowerAutoStopPolling(ControllerContext* ctx) {
  // Power switched off by other means cancels the pending stop, so it cannot hit a later switching
  // on.
  if (POWER.activeInput == 0) {
    POWER.autoStopDeadline = 0;
  } else if (POWER.autoStopDeadline != 0 && TickPassed(PlatformTicks(), POWER.autoStopDeadline)) {
    POWER.autoStopDeadline = 0;
    PowerSet(ctx, POWER_OFF);
  }
  return 1;
}

int PowerOffStopVS7AndWaitOff(int input, VS7State* state) {
  // The EUT is disconnected before its source stops, and this happens even when the input number
  // is invalid and the call ends with 0.
  PowerSet(nullptr, POWER_OFF);
  if (state == nullptr) state = InputSource(input);
  if (state == nullptr) return 0;
  VS7Stop(state);
  return WaitSourceOff(state);
}

int PowerStopVS7(int input, VS7State* state) {
  if (state == nullptr) state = InputSource(input);
  if (state == nullptr) return 0;
  VS7StopIfCondition(state, VS7_STATUS_OK | VS7_STATUS_OTHER);
  return 1;
}

int PowerOffAll() {
  // A second try when the first did not get through (a lost answer on the bus).
  if (PowerSet(nullptr, POWER_OFF) != 1) PowerSet(nullptr, POWER_OFF);
  PowerStopVS7(1, nullptr);
  PowerStopVS7(2, nullptr);
  // Judged by the input still active, not by what the two attempts returned.
  return POWER.activeInput == 0 ? 1 : 0;
}

namespace {

// One input's three texts: voltage and frequency, the voltage alone, the frequency alone.
int InputText(int voltage, int frequency, char* text, size_t size, int* voltageOut, int* frequencyOut) {
  PowerText(text, size, voltage, frequency);
  if (voltageOut) *voltageOut = voltage;
  if (frequencyOut) *frequencyOut = frequency;
  return voltage;
}

}  // namespace

int PowerGetIn1(char* text, size_t size, int* voltage, int* frequency) {
  return InputText(POWER.input1Voltage, POWER.input1Frequency, text, size, voltage, frequency);
}

int PowerGetIn1U(char* text, size_t size) {
  VoltageText(text, size, POWER.input1Voltage);
  return POWER.input1Voltage;
}

int PowerGetIn1F(char* text, size_t size) {
  FrequencyText(text, size, POWER.input1Frequency);
  return POWER.input1Frequency;
}

int PowerGetIn2(char* text, size_t size, int* voltage, int* frequency) {
  return InputText(POWER.input2Voltage, POWER.input2Frequency, text, size, voltage, frequency);
}

int PowerGetIn2U(char* text, size_t size) {
  VoltageText(text, size, POWER.input2Voltage);
  return POWER.input2Voltage;
}

int PowerGetIn2F(char* text, size_t size) {
  FrequencyText(text, size, POWER.input2Frequency);
  return POWER.input2Frequency;
}

int PowerGetOut(char* text, size_t size, int* voltage, int* current) {
  if (text)
    Format(text, size, "%3dV %2d.%1dA", POWER.eutVoltage, POWER.eutCurrent / 10, POWER.eutCurrent % 10);
  if (voltage) *voltage = POWER.eutVoltage;
  if (current) *current = POWER.eutCurrent;
  return POWER.eutVoltage;
}

int PowerGetOutU(char* text, size_t size) {
  VoltageText(text, size, POWER.eutVoltage);
  return POWER.eutVoltage;
}

int PowerGetOutI(char* text, size_t size) {
  if (text) Format(text, size, "%2d.%1dA", POWER.eutCurrent / 10, POWER.eutCurrent % 10);
  return POWER.eutCurrent;
}

int PowerGetVarInU(char* text, size_t size) {
  // The external variac has no measurement of its own input and is taken to be fed by input 1.
  const int v = VariacInternal() ? POWER.variacInputVoltage : POWER.input1Voltage;
  if (text) Format(text, size, "%dV", v);
  return v;
}

int PowerGetVarInF(char* text, size_t size) {
  const int f = VariacInternal() ? POWER.variacInputFrequency : POWER.input1Frequency;
  FrequencyText(text, size, f);
  // The text shows an unknown frequency as dashes, while the number returned is 0. PowerGetIn1F
  // and PowerGetIn2F return the 9999 itself.
  return f == NO_FREQUENCY ? 0 : f;
}

int PowerGetVariacInput(char* text, size_t size, int* voltage, int* frequency) {
  const int v = VariacInternal() ? POWER.variacInputVoltage : POWER.input1Voltage;
  const int f = VariacInternal() ? POWER.variacInputFrequency : POWER.input1Frequency;
  PowerText(text, size, v, f);
  if (voltage) *voltage = v;
  if (frequency) *frequency = f == NO_FREQUENCY ? 0 : f;
  return 1;
}

int PowerGetVariacOutput(char* text, size_t size, int* voltage, int* frequency) {
  const int v = VariacInternal() ? POWER.variacOutputVoltage : POWER.input2Voltage;
  // For the internal variac the output frequency is taken from its input; the external one is
  // measured at input 2. An unknown frequency is handed back as 9999 here.
  const int f = VariacInternal() ? POWER.variacInputFrequency : POWER.input2Frequency;
  PowerText(text, size, v, f);
  if (voltage) *voltage = v;
  if (frequency) *frequency = f;
  return 1;
}
