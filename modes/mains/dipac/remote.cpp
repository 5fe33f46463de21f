// The AC voltage dip test mode's remote map: the parameter and coupling codes that are its own, and the
// one-letter words of the ramp kind. RAST, RASP and RASE reach the ramp variant of the current ramp kind
// through the mode's lookup.
#include "modes/mains/dipac/dipac.h"

#include "modes/common/remote.h"

namespace {

constexpr int32_t CODE_RAK = 0x9218;

constexpr ModeRemoteWord DIP_WORDS[] = {
    {CODE_RAK, "N", "No ramp"},  {CODE_RAK, "V", "Level"},   {CODE_RAK, "D", "Duration"},
    {CODE_RAK, "B", "DIP Begin"}, {CODE_RAK, "E", "DIP End"},
};

constexpr ModeRemoteMap DIP_REMOTE = {
    .lookup = DipGetVariable, .firstId = DIP_LEVEL,
    .words = DIP_WORDS, .wordCount = static_cast<int>(sizeof DIP_WORDS / sizeof DIP_WORDS[0]),
    .routes = nullptr, .routeCount = 0};

}  // namespace

int DipRemote(RemoteRequest* request) { return ModeRemoteBind(&DIP_REMOTE, request); }
