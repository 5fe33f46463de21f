// A test mode's remote map, written once for every mode: a parameter or coupling code binds the mode's
// record that carries it, after the mode's own tables have had their say: short words of an argument
// rewritten to list entries (a one-letter ramp kind, "on" and "off" of an output alias), and codes routed
// to another record, always (an alias of the output) or while a choice record stands at a given position
// (the single-phase paths bound to the three-phase records while the output is the three-phase network).
#pragma once

#include <cstdint>

#include "core/commands.h"
#include "core/mode_records.h"

// For `code`, an argument equal to `word` (any case) becomes `entry`.
struct ModeRemoteWord {
  int32_t code;
  const char* word;
  const char* entry;
};

// `code` binds the record of `targetId`; with whenId not 0 only while record whenId stands at position
// whenPosition of its list.
struct ModeRemoteRoute {
  int32_t code;
  int32_t targetId;
  int32_t whenId;
  int whenPosition;
};

struct ModeRemoteMap {
  RecordLookup lookup;  // the mode's lookup (ramp variants by the current ramp kind)
  int32_t firstId;
  const ModeRemoteWord* words;
  int wordCount;
  const ModeRemoteRoute* routes;
  int routeCount;
};

// Binds the request's record: 1 when the code is the mode's (its argument rewritten as the map says), 0
// with the request untouched otherwise.
int ModeRemoteBind(const ModeRemoteMap* map, RemoteRequest* request);
