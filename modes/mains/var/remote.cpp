// The voltage variation test mode's remote map: every code of its parameter table binds its record; the mode has
// no coupling codes, short words or routes of its own.
#include "modes/mains/var/var.h"

#include "modes/common/remote.h"

namespace {

constexpr ModeRemoteMap VAR_REMOTE = {
    .lookup = VarGetVariable, .firstId = VAR_TN, .words = nullptr, .wordCount = 0, .routes = nullptr, .routeCount = 0};

}  // namespace

int VarRemote(RemoteRequest* request) { return ModeRemoteBind(&VAR_REMOTE, request); }
