// The running and result screens of the mains test runs: their shared texts, the bar and the result block.
#include "modes/mains/common/run_screens.h"

#include "bus/basis.h"
#include "core/format.h"
#include "execution/run.h"
#include "modes/common/run.h"

const char* MainsStatusWord(int32_t endCode, int waitingTrig) {
  return waitingTrig ? "man TRIG " : RunResultWord(endCode);
}

void MainsVoltageText(char* text, size_t size, int32_t volts, int32_t frequency) {
  if (frequency == BASIS_NO_FREQUENCY)
    Format(text, size, "%3dV  --Hz", volts);
  else
    Format(text, size, "%3dV %3dHz", volts, frequency);
}

int MainsFieldBar(ControllerContext* ctx, int field, int64_t part, int64_t whole) {
  Lcdvar* f = RunField(ctx, field);
  if (f == nullptr) return 0;
  // A whole of 0 (no test time) shows an empty bar rather than dividing by it.
  const int64_t percent = whole > 0 ? part * 100 / whole : 0;
  const int32_t value = static_cast<int32_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
  if (f->extra == value) return 0;
  f->extra = value;
  return 1;
}

int MainsCopyResult(MainsResult* block, const MainsResult& now) {
  if (block->endCode != RUN_END_COMPLETED && (now.endCode & 0xFF) != RUN_END_EUT_FAILED) return 0;
  *block = now;
  return 1;
}
