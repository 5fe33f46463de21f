// Coupling paths: the network types' table, the path list operations and the path names.
#include "core/coupling.h"

#include <cstring>

#include "core/format.h"

namespace {

struct CouplingModeRow {
  CouplingMode mode;
  const char* name;
  CouplingCode accepts;
};

constexpr CouplingModeRow COUPLING_MODES[] = {
    {COUPLING_MODE_IMPULSE_OUT, "Impulse-Out", COUPLING_ACCEPTS_IMPULSE_OUT},
    {COUPLING_MODE_EUT_POWER, "EUT-Power", COUPLING_ACCEPTS_EUT_POWER},
    {COUPLING_MODE_CDN_3PHASE, "CDN-3phase", COUPLING_ACCEPTS_CDN_3PHASE},
    {COUPLING_MODE_PFS, "PFS", COUPLING_ACCEPTS_PFS},
    {COUPLING_MODE_PFS_SRC, "PFS-SRC", COUPLING_ACCEPTS_PFS},
};

// The parts of a path name in the order they are printed; N and PE name the conductor of either network.
struct CouplingNamePart {
  CouplingCode bits;
  const char* text;
};

constexpr CouplingNamePart COUPLING_NAME_PARTS[] = {
    {COUPLING_L, "L"},
    {COUPLING_L1, "L1"},
    {COUPLING_L2, "L2"},
    {COUPLING_L3, "L3"},
    {COUPLING_L123, "L123"},
    {COUPLING_N | COUPLING_N3, "N"},
    {COUPLING_PE | COUPLING_PE3, "PE"},
    {COUPLING_IMPULSE_OUT, "Impulse-Out"},
};

const CouplingModeRow* CouplingFindMode(int32_t mode) {
  for (const CouplingModeRow& row : COUPLING_MODES)
    if (row.mode == mode) return &row;
  return nullptr;
}

// Whether the position names a slot: the list is a plain record its users may fill themselves, so an
// index is never trusted.
bool CouplingInSlots(const CouplingList* list) {
  return list && list->position >= 0 && list->position < COUPLING_SLOTS;
}

// The count of a list, brought back into 0 .. COUPLING_MAX_PATHS.
int32_t CouplingCount(const CouplingList* list) {
  if (list->count < 0) return 0;
  return list->count > COUPLING_MAX_PATHS ? COUPLING_MAX_PATHS : list->count;
}

}  // namespace

int CouplingInit(CouplingList* list) {
  if (!list) return 0;
  *list = CouplingList{};
  return 1;
}

int CouplingSetMode(CouplingList* list, const char* name, int32_t number) {
  if (!list) return 0;
  for (const CouplingModeRow& row : COUPLING_MODES) {
    if (name ? strcmp(name, row.name) == 0 : number == row.mode) {
      list->mode = row.mode;
      return 1;
    }
  }
  return 0;
}

int CouplingGetMode(const CouplingList* list, char* name, size_t size, int32_t* mode) {
  if (!list) return 0;
  if (mode) *mode = list->mode;
  const CouplingModeRow* row = CouplingFindMode(list->mode);
  if (!row) return 0;
  if (name) CopyText(name, size, row->name);
  return 1;
}

int CouplingAddPosition(CouplingList* list, CouplingCode code) {
  if (!list) return 0;
  const CouplingModeRow* row = CouplingFindMode(list->mode);
  if (!row) return 0;
  int32_t count = CouplingCount(list);
  if (count == COUPLING_MAX_PATHS) {
    list->codes[COUPLING_MAX_PATHS - 1] = code & row->accepts;
  } else {
    list->codes[count] = code & row->accepts;
    count++;
  }
  list->count = count;
  return 1;
}

int CouplingReplacePosition(CouplingList* list, CouplingCode code) {
  if (!CouplingInSlots(list)) return 0;
  list->codes[list->position] = code;
  return 1;
}

CouplingCode CouplingGetId(const CouplingList* list) {
  return CouplingInSlots(list) ? list->codes[list->position] : COUPLING_NONE;
}

int32_t CouplingGetPosition(const CouplingList* list) {
  if (!list) return 0;
  // A position written from outside may sit at the top of the range; it is shown as it is then.
  return list->position < INT32_MAX ? list->position + 1 : list->position;
}

int CouplingNextPosition(CouplingList* list) {
  if (!list) return 0;
  // The position stops past the last path, so stepping on at the end never runs away.
  int32_t count = CouplingCount(list);
  if (list->position < count) list->position++;
  return list->position < count ? 1 : 0;
}

int CouplingEndPosition(CouplingList* list) {
  if (!list) return 0;
  list->position = CouplingCount(list);
  return 1;
}

int CouplingGetName(CouplingCode code, char* buffer, size_t size, const char* separator) {
  if (!buffer || size == 0) return 0;
  if (code == COUPLING_NONE) {
    CopyText(buffer, size, "No coupling");
    return 1;
  }
  buffer[0] = '\0';
  bool first = true;
  for (const CouplingNamePart& part : COUPLING_NAME_PARTS) {
    if (!(code & part.bits)) continue;
    if (!first && separator) AppendText(buffer, size, separator);
    AppendText(buffer, size, part.text);
    first = false;
  }
  return 1;
}
