// The magnetic field test mode's remote map: field strength, test time and antenna; the current range has
// no remote command.
#include "modes/common/remote.h"
#include "modes/field/mf/mf.h"

namespace {

constexpr ModeRemoteMap MF_REMOTE = {
    .lookup = MfGetVariable, .firstId = MF_LEVEL, .words = nullptr, .wordCount = 0, .routes = nullptr, .routeCount = 0};

}  // namespace

int MfRemote(RemoteRequest* request) { return ModeRemoteBind(&MF_REMOTE, request); }
