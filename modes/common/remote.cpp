// A test mode's remote map: argument words, routes, then the record whose remote code the request names.
#include "modes/common/remote.h"

#include <strings.h>

#include "core/format.h"

namespace {

// Routes are tried in table order and the first that fits wins; one whose condition record is
// missing or stands elsewhere is passed over, so a later route of the same code can still apply.
Variable* RoutedRecord(const ModeRemoteMap* map, int32_t code) {
  for (int i = 0; i < map->routeCount; ++i) {
    const ModeRemoteRoute& r = map->routes[i];
    if (r.code != code) continue;
    if (r.whenId != 0) {
      const Variable* when = map->lookup(r.whenId);
      if (when == nullptr || VariableGetPositionInList(when, nullptr) != r.whenPosition) continue;
    }
    return map->lookup(r.targetId);
  }
  return nullptr;
}

}  // namespace

int ModeRemoteBind(const ModeRemoteMap* map, RemoteRequest* request) {
  if (map == nullptr || map->lookup == nullptr || request == nullptr || request->code == 0) return 0;
  Variable* record = RoutedRecord(map, request->code);
  // Also reached when a route's target has no record, so a failed route falls back to the search
  // by code.
  if (record == nullptr) record = RecordOfRemoteCode(map->lookup, map->firstId, request->code);
  if (record == nullptr) return 0;
  for (int i = 0; i < map->wordCount; ++i) {
    const ModeRemoteWord& w = map->words[i];
    if (w.code == request->code && strcasecmp(request->argument, w.word) == 0) {
      // Rewritten only after a record is found, which keeps the argument intact on a 0 return.
      CopyText(request->argument, sizeof request->argument, w.entry);
      break;
    }
  }
  request->record = record;
  return 1;
}
