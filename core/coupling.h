// Coupling paths: the path code (one bit per conductor), the coupling network types with the bits each
// accepts, the list of paths a test steps through and the printed name of a path. Pure data: the test
// modes build the lists, the runs walk them, the EUT power switching passes path bits to the PFS
// outputs, and the protocols and the remote language print the names.
#pragma once

#include <cstddef>
#include <cstdint>

// A coupling path: a bit set of conductors; a path of several conductors sets several bits.
using CouplingCode = uint32_t;

enum CouplingBit : CouplingCode {
  COUPLING_NONE = 0,              // no coupling
  COUPLING_L = 0x1,               // L of the EUT supply
  COUPLING_N = 0x2,               // N of the EUT supply
  COUPLING_PE = 0x4,              // PE of the EUT supply
  COUPLING_IMPULSE_OUT = 0x8,     // the separate impulse output
  COUPLING_L1 = 0x10,             // L1 of the three-phase network
  COUPLING_L2 = 0x20,             // L2 of the three-phase network
  COUPLING_L3 = 0x40,             // L3 of the three-phase network
  COUPLING_N3 = 0x80,             // N of the three-phase network
  COUPLING_PE3 = 0x100,           // PE of the three-phase network
  COUPLING_L123 = 0x200,          // all three phases together
};

// The coupling network type of a list.
enum CouplingMode : int32_t {
  COUPLING_MODE_NONE = 0,         // after CouplingInit: no network chosen, nothing can be added
  COUPLING_MODE_IMPULSE_OUT = 1,  // "Impulse-Out"
  COUPLING_MODE_EUT_POWER = 2,    // "EUT-Power"
  COUPLING_MODE_CDN_3PHASE = 4,   // "CDN-3phase"
  COUPLING_MODE_PFS = 8,          // "PFS"
  COUPLING_MODE_PFS_SRC = 16,     // "PFS-SRC"
};

// The bits of a CouplingCode that each network type accepts.
constexpr CouplingCode COUPLING_ACCEPTS_IMPULSE_OUT = COUPLING_IMPULSE_OUT;
constexpr CouplingCode COUPLING_ACCEPTS_EUT_POWER = COUPLING_L | COUPLING_N | COUPLING_PE;
constexpr CouplingCode COUPLING_ACCEPTS_CDN_3PHASE =
    COUPLING_IMPULSE_OUT | COUPLING_L1 | COUPLING_L2 | COUPLING_L3 | COUPLING_N3 | COUPLING_PE3 | COUPLING_L123;
constexpr CouplingCode COUPLING_ACCEPTS_PFS = COUPLING_L1 | COUPLING_L2 | COUPLING_L3;

// A list has one slot more than it uses: after the last path the position points at an empty slot.
constexpr int32_t COUPLING_SLOTS = 30;
constexpr int32_t COUPLING_MAX_PATHS = 29;

// Room for every mode name ("Impulse-Out") with its end.
constexpr size_t COUPLING_MODE_NAME_SIZE = 12;
// Room for the longest path name joined by a separator of up to two characters.
constexpr size_t COUPLING_NAME_SIZE = 48;

// The paths of a test in test order.
struct CouplingList {
  int32_t mode;                         // CouplingMode
  CouplingCode codes[COUPLING_SLOTS];   // the first count are the paths
  int32_t position;                     // index of the current path, from 0
  int32_t count;                        // 0 to COUPLING_MAX_PATHS
};

// Clears mode, position, count and every code; 1.
int CouplingInit(CouplingList* list);
// The mode by its exact name, or without a name by its number; 0 (list unchanged) for anything else.
int CouplingSetMode(CouplingList* list, const char* name, int32_t number);
// Stores the list's mode into *mode when asked and its name into name (size bytes) when given;
// 0 for a mode outside the table, with nothing written into name.
int CouplingGetMode(const CouplingList* list, char* name, size_t size, int32_t* mode);
// Appends the code masked with the bits of the list's mode (a code masked to 0 is appended too); once
// the list is full a further code replaces the last path. 0 without change when the mode is not set.
int CouplingAddPosition(CouplingList* list, CouplingCode code);
// Replaces the code at the current position, unmasked; 0 when the position is outside the slots.
int CouplingReplacePosition(CouplingList* list, CouplingCode code);
// The code at the current position (COUPLING_NONE past the slots).
CouplingCode CouplingGetId(const CouplingList* list);
// The current position counted from 1.
int32_t CouplingGetPosition(const CouplingList* list);
// Steps to the next path: 1 while it is a path of the list, 0 once past the last one (the position then
// stays past the last path, as after CouplingEndPosition).
int CouplingNextPosition(CouplingList* list);
// Puts the position past the last path; 1.
int CouplingEndPosition(CouplingList* list);
// Writes the path name of code into buffer (size bytes, cut to fit), its parts joined by separator
// (none when null): "No coupling" for code 0. 0 when there is no buffer.
int CouplingGetName(CouplingCode code, char* buffer, size_t size, const char* separator);

template <size_t N>
inline int CouplingGetName(CouplingCode code, char (&buffer)[N], const char* separator) {
  return CouplingGetName(code, buffer, N, separator);
}
