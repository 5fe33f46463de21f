// The tracker of repeated faults: a fixed table of the faults under way, one slot per module and kind,
// with the start line and the number of failed exchanges since. A module that sends bad frames in
// every pass would otherwise write a line per exchange and push every useful line out of the archives.
#include "core/fault_log.h"

#include "core/format.h"
#include "core/log.h"

namespace {

struct FaultSlot {
  int32_t device;    // bus address; 0 = free slot
  int32_t kind;      // FaultKind
  uint32_t count;    // failed exchanges since the start line
  int32_t good;      // good exchanges since the last failed one
  char text[FAULT_TEXT_SIZE];  // the start line
};

FaultSlot FAULTS[FAULT_SLOTS] = {};

FaultSlot* FaultFind(int device, int kind) {
  for (FaultSlot& s : FAULTS)
    if (s.device == device && s.kind == kind) return &s;
  return nullptr;
}

// Start and end lines carry the module's address, whichever module was addressed last.
void FaultLog(int device, const char* line) {
  const uint8_t last = LOG_SLAVE;
  LOG_SLAVE = static_cast<uint8_t>(device);
  LogKept(line);
  LOG_SLAVE = last;
}

void FaultEndSlot(FaultSlot* s, const char* endText) {
  char line[2 * FAULT_TEXT_SIZE];
  if (endText != nullptr)
    Format(line, sizeof line, "%s after %u failed exchanges", endText, static_cast<unsigned>(s->count));
  else
    Format(line, sizeof line, "Answers again after %u failed exchanges: %s", static_cast<unsigned>(s->count), s->text);
  FaultLog(s->device, line);
  *s = FaultSlot{};
}

}  // namespace

int FaultNote(int device, int kind, const char* text) {
  if (LOG_VALID == 0) return 0;
  if (text == nullptr) text = "";
  if (device <= 0 || device > 0xFF) {
    Log(text, 2);
    return 1;
  }
  if (FaultSlot* s = FaultFind(device, kind)) {
    if (s->count < UINT32_MAX) ++s->count;
    s->good = 0;
    return 0;
  }
  FaultSlot* free = FaultFind(0, 0);
  if (free == nullptr) {
    Log(text, 2);
    return 1;
  }
  free->device = device;
  free->kind = kind;
  free->count = 1;
  CopyText(free->text, text);
  FaultLog(device, text);
  return 1;
}

int FaultEnd(int device, int kind, const char* endText) {
  if (LOG_VALID == 0 || device <= 0) return 0;
  FaultSlot* s = FaultFind(device, kind);
  if (s == nullptr || ++s->good < FAULT_END_AFTER) return 0;
  FaultEndSlot(s, endText);
  return 1;
}

int FaultClear(int device) {
  if (LOG_VALID == 0 || device <= 0) return 0;
  int ended = 0;
  for (int kind = 0; kind <= FAULT_FRAME_LAST; ++kind) ended |= FaultEnd(device, kind, nullptr);
  return ended;
}

int FaultInit() {
  for (FaultSlot& s : FAULTS) s = FaultSlot{};
  return 1;
}
