// The common-mode test mode's remote map: every settable parameter carries its own code, so the map has no
// words and no routes of its own.
#include "modes/field/cm/cm.h"

#include "modes/common/remote.h"

namespace {

constexpr ModeRemoteMap CM_REMOTE = {.lookup = CmGetVariable, .firstId = CM_TEST_TYPE, .words = nullptr,
                                     .wordCount = 0, .routes = nullptr, .routeCount = 0};

}  // namespace

int CmRemote(RemoteRequest* request) { return ModeRemoteBind(&CM_REMOTE, request); }
