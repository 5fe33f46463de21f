// The DC voltage dip run's pure parts: the run record filled from the parameters, the settings and the
// measured inputs, the readiness check, the dip duration ramp, the messages to the dip module and the PFS
// outputs, the result block, and the end code of the input supervision.
// Nothing here talks to a module: the run sends what these build.
#include "modes/mains/dipdc/dipdc.h"

#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "core/general.h"
#include "modes/mains/common/dip_module.h"

namespace {

// Fills a DipDCRunRecord and derives from it what a dip run sends, checks and reports.
// DipDCRunInit comes first: it copies parameters, settings and measurements into the record, lets
// DipDCRunRamp put the ramp's start in place of the duration, and returns the verdict of
// DipDCRunReadiness. During the run DipDCRunRampIncrement moves the duration with the seconds, and
// DipDCInputCheck holds measured voltages against the record. Writes go to the record, the
// caller's array and ctx->menu; parameters, settings and POWER are read.
constexpr int32_t END_COMPLETED = 4;
constexpr int VS7_OUTPUT_DC = 5;      // position of "DC" in the VS7 output lists
constexpr int32_t NO_SOURCE_MAX_V = 19;  // an input without a source counts as dead up to this voltage
constexpr char ARROW_UP = static_cast<char>(0xA6);
constexpr char ARROW_DOWN = static_cast<char>(0xA7);

int SettingPosition(int id) { return VariableGetPositionInList(GeneralGetVariable(id), nullptr); }

bool Vs7On(int input) { return (input == 1 ? POWER.sourceType1 : POWER.sourceType2) == POWER_SOURCE_VS7; }

// The window of an input around its expected voltage: +-10 V at low voltages, else 80 % to 120 %.
bool InWindow(int32_t measured, int32_t expected) {
  // The measured voltage picks the band: 50 V against 60 V expected passes (50 to 70), 51 V
  // against 70 V fails, as 80 % is 56 V. With 0 V expected, up to 10 V passes.
  if (measured <= 50) return measured >= expected - 10 && measured <= expected + 10;
  return measured >= expected * 80 / 100 && measured <= expected * 120 / 100;
}

}  // namespace

int DipDCRunRamp(DipDCRunRecord* r) {
  const Variable* start = DipDCGetVariant(DIPDC_RAMP_START, DIPDC_VARIANT_DURATION);
  const Variable* stop = DipDCGetVariant(DIPDC_RAMP_STOP, DIPDC_VARIANT_DURATION);
  // Equal ends give no direction and so no ramp. The records are asked for by variant, because the
  // plain ids follow the current ramp kind.
  if (DipDCPosition(DIPDC_RAMP_KIND) == DIPDC_RAMP_DURATION && start->intValue != stop->intValue) {
    r->ramp = {RAMP_DIP_DURATION, start->intValue, stop->intValue,
               DipDCGetVariant(DIPDC_RAMP_STEP, DIPDC_VARIANT_DURATION)->intValue, DipDCValue(DIPDC_RAMP_COUNT)};
    r->duration = start->intValue;
  } else {
    r->ramp = {RAMP_NONE, 0, 0, 0, 0};
  }
  return 1;
}

int DipDCRunRampIncrement(DipDCRunRecord* r, int32_t seconds) {
  const RampRecord& ramp = r->ramp;
  if (ramp.kind == RAMP_NONE) return 1;
  if (ramp.kind != RAMP_DIP_DURATION) return 0;
  const int32_t repetition = r->repetition > 0 ? r->repetition : 1;
  const int32_t count = ramp.count > 0 ? ramp.count : 1;
  // Counted from the start each time, so a missed call does not shift the ramp. At 31 s with a
  // repetition of 3 s and a count of 5: 31 / 3 = 10, 10 / 5 = 2 steps, and 200 ms rising by 200
  // gives 600 ms.
  const int32_t steps = (seconds / repetition) / count;
  const bool rising = ramp.start < ramp.stop;
  int32_t value = rising ? ramp.start + steps * ramp.step : ramp.start - steps * ramp.step;
  char arrow = rising ? ARROW_UP : ARROW_DOWN;
  // Reaching the stop exactly keeps the arrow; the next step is past it, pins the duration there
  // and blanks the arrow.
  if ((rising && value > ramp.stop) || (!rising && value < ramp.stop)) {
    value = ramp.stop;
    arrow = ' ';
  }
  r->duration = value;
  r->durationArrow = arrow;
  return 1;
}

int DipDCRunValues(const DipDCRunRecord* r, int32_t (&values)[DIP_SEND_VALUES]) {
  const bool ramp = r->ramp.kind == RAMP_DIP_DURATION;
  // The values are told apart by position, so the order is fixed. Without a ramp its code and four
  // values are 0, as DipDCRunRamp left them.
  const int32_t v[DIP_SEND_VALUES] = {
      DIP_CODE_DC, r->level, r->mode == DIPDC_PFS ? 2 : 1, r->testTime, r->duration, r->repetition, 1, 0, 0, 1, 0, 0,
      r->highZ, r->trigger, ramp ? 2 : 0, r->ramp.start, r->ramp.stop, r->ramp.step, r->ramp.count};
  for (int i = 0; i < DIP_SEND_VALUES; ++i) values[i] = v[i];
  return 1;
}

int32_t DipDCRunDipTicks(const DipDCRunRecord* r) {
  // Units of 10 ms: 200 ms gives 20. A ramp counts from its start, since r->duration moves during
  // the run.
  return (r->ramp.kind == RAMP_DIP_DURATION ? r->ramp.start : r->duration) / 10;
}

int DipDCPfsOutput(int32_t switchState, int atEnd) {
  if (atEnd) return switchState == 2 ? 0x80 : switchState == 1 ? 0x40 : 0x00;
  return switchState == 2 ? 0x8E : switchState == 1 ? 0x4E : 0x0E;
}

int DipDCRunCopyResult(DipDCRunRecord* r, int32_t endCode, int32_t seconds) {
  return MainsCopyResult(&r->result, {endCode, r->level, seconds, r->duration, 0, 0});
}

int DipDCRunReadiness(const DipDCRunRecord* r) {
  const bool levelMode = r->mode == DIPDC_VOLT_DIPS || r->mode == DIPDC_VOLT_VAR;
  // The first obstacle found decides the screen, so the order of the checks matters; a frequency
  // other than 0 means AC.
  if (POWER.input1Frequency != 0) return DIPDC_MENU_PWR1_NOT_DC;
  if (POWER.input2Frequency != 0) return DIPDC_MENU_PWR2_NOT_DC;
  if (POWER.input1Voltage > NO_SOURCE_MAX_V && POWER.sourceType1 == POWER_SOURCE_NO) return DIPDC_MENU_PWR1_NOT_0V;
  if (POWER.input2Voltage > NO_SOURCE_MAX_V && POWER.sourceType2 == POWER_SOURCE_NO) return DIPDC_MENU_PWR2_NOT_0V;
  if (POWER.input1Voltage <= NO_SOURCE_MAX_V && POWER.sourceType1 == POWER1_SOURCE_MAIN)
    return DIPDC_MENU_PWR1_NO_VOLTAGE;
  if (POWER.input2Voltage <= NO_SOURCE_MAX_V && POWER.sourceType2 == POWER2_SOURCE_MAIN)
    return DIPDC_MENU_PWR2_NO_VOLTAGE;
  if (levelMode && !Vs7On(1)) return DIPDC_MENU_NO_VS7_1;
  if (levelMode && !Vs7On(2)) return DIPDC_MENU_NO_VS7_2;
  if (Vs7On(1) && SettingPosition(SETTING_VS7_OUTPUT1) != VS7_OUTPUT_DC) return DIPDC_MENU_PWR1_NOT_DC;
  if (Vs7On(2) && SettingPosition(SETTING_VS7_OUTPUT2) != VS7_OUTPUT_DC) return DIPDC_MENU_PWR2_NOT_DC;
  if (!DipDCGetLevelLimit(nullptr, nullptr)) return DIPDC_MENU_LEVEL;
  // Without a VS7 on input 1, DipDCRunInit took utest from this measurement, so the check matters
  // with one: 100 V set accepts 80 to 120 V.
  if (POWER.input1Voltage < r->utest * 80 / 100 || POWER.input1Voltage > r->utest * 120 / 100)
    return DIPDC_MENU_PWR1_WRONG;
  return 1;
}

int DipDCRunInit(DipDCRunRecord* r, ControllerContext* ctx) {
  // The run loop's part of the record is the loop's; the rest starts afresh.
  const RunRecord run = r->run;
  *r = DipDCRunRecord{};
  r->run = run;
  r->state = DIPDC_STATE_START;
  r->run.endCode = END_COMPLETED;
  r->run.failure = END_COMPLETED;
  r->trigger = DipDCPosition(DIPDC_TRIGGER);
  r->highZ = DipDCPosition(DIPDC_HIGH_Z);
  r->mode = DipDCPosition(DIPDC_MODE_ID);
  const Variable* testTime = DipDCGetVariable(DIPDC_TEST_TIME);
  const Variable* repetition = DipDCGetVariable(DIPDC_REPETITION);
  const bool automatic = r->trigger == DIPDC_TRIGGER_AUTO;
  // Manual trigger hides both fields, so the run takes the longest test time and the shortest
  // repetition their limits allow.
  r->testTime = automatic ? testTime->intValue : testTime->max;
  r->repetition = automatic ? repetition->intValue : repetition->min;
  r->utest = Vs7On(1) ? DipDCValue(DIPDC_NOMINAL) : POWER.input1Voltage;
  if (r->utest == 0) r->utest = 1;
  r->level = r->mode == DIPDC_SHORT_INT || r->mode == DIPDC_PFS ? 0 : DipDCValue(DIPDC_LEVEL);
  r->duration = DipDCValue(DIPDC_DURATION);
  r->failAction = SettingPosition(SETTING_FAIL_ACTION);
  r->beepFail = SettingPosition(SETTING_BEEP_FAIL) == 1;
  r->beepTrigger = SettingPosition(SETTING_BEEP_TRIGGER) == 1;
  // Must follow r->duration, which a ramp replaces by its start, and precede r->result, which
  // copies it.
  DipDCRunRamp(r);
  r->levelArrow = ' ';
  r->durationArrow = ' ';
  // Set even if the readiness check below fails; the obstacle's menu is returned, and the caller
  // has to act on it.
  if (ctx != nullptr) ctx->menu = DIPDC_MENU_RUNNING;
  r->result = {END_COMPLETED, r->level, 0, r->duration, 0, 0};
  return DipDCRunReadiness(r);
}

int32_t DipDCInputCheck(const DipDCRunRecord* r, int32_t input1, int32_t input2) {
  if (!InWindow(input1, r->utest)) return 0x16FF;
  // Short interrupts leave input 2 unchecked. At 100 V and 70 % it is expected at 70 V, so 56 to
  // 84 V passes.
  if (r->mode != DIPDC_SHORT_INT && !InWindow(input2, r->utest * r->level / 100)) return 0x17FF;
  return 0;
}

