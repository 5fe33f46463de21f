// The running and result screens of the mains test runs: shared texts, field filling and the screen send.
#include "modes/mains/common/run_screens.h"

#include "bus/basis.h"
#include "core/format.h"
#include "execution/run.h"
#include "modes/common/run.h"
#include "panel/interface.h"
#include "panel/menu.h"

const char* MainsStatusWord(int32_t endCode, int waitingTrig) {
  return waitingTrig ? "man TRIG " : RunResultWord(endCode);
}

const char* MainsResultTitle(int32_t endCode) {
  switch (endCode & 0xFF) {
    case RUN_END_COMPLETED: return "      Last pulse";
    case RUN_END_ABORTED: return "  Values when ABORTED";
    case RUN_END_EMERGENCY: return " Values when EMERGENCY";
    case RUN_END_EUT_FAILED: return "  Values when FAILED";
    case RUN_END_MALFUNCTION: return "Values when MALFUNCTION";
    default: return nullptr;
  }
}

void MainsVoltageText(char* text, size_t size, int32_t volts, int32_t frequency) {
  if (frequency == BASIS_NO_FREQUENCY)
    Format(text, size, "%3dV  --Hz", volts);
  else
    Format(text, size, "%3dV %3dHz", volts, frequency);
}

namespace {

Lcdvar* Field(ControllerContext* ctx, int index) {
  return index >= 0 && index < ctx->fields.count && index < LCD_FIELDS ? &ctx->fields.fields[index] : nullptr;
}

}  // namespace

void MainsFieldText(ControllerContext* ctx, int index, const char* text) {
  if (Lcdvar* f = Field(ctx, index)) {
    CopyText(f->help, text != nullptr ? text : "");
    f->shown = 1;
  }
}

void MainsFieldShow(ControllerContext* ctx, int index, int shown) {
  if (Lcdvar* f = Field(ctx, index)) f->shown = shown ? 1 : 0;
}

void MainsFieldBar(ControllerContext* ctx, int index, int64_t part, int64_t whole) {
  Lcdvar* f = Field(ctx, index);
  if (f == nullptr) return;
  // A whole of 0 (no test time) shows an empty bar rather than dividing by it.
  int64_t percent = whole > 0 ? part * 100 / whole : 0;
  f->extra = static_cast<int32_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

void MainsRunScreenFirst(ControllerContext* ctx, const int* valuesOnly, int count) {
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  InterfaceSendCommand(ctx, OUTPUT_WEB, '1');
  for (int i = 0; i < count; ++i)
    if (Lcdvar* f = Field(ctx, valuesOnly[i])) f->nameColumn = 0;
}

void MainsRunScreenUpdate(ControllerContext* ctx, const int* fields, int count) {
  GetScreen(ctx, SCREEN_TOP_REFRESH);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  for (int i = 0; i < count; ++i) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, fields[i]);
}

int MainsCopyResult(MainsResult* block, const MainsResult& now) {
  if (block->endCode != RUN_END_COMPLETED && (now.endCode & 0xFF) != RUN_END_EUT_FAILED) return 0;
  *block = now;
  return 1;
}
