// The DC voltage dip test mode's remote map: its parameter codes, the ramp values of the current ramp kind,
// and the one-letter words of the ramp kind.
#include "modes/mains/dipdc/dipdc.h"

#include "modes/common/remote.h"

namespace {

constexpr int32_t CODE_RAK = 0x9218;

// "V" stands for a level ramp, which this mode does not have: the choice is refused as invalid.
constexpr ModeRemoteWord DIPDC_WORDS[] = {
    {CODE_RAK, "N", "No ramp"}, {CODE_RAK, "D", "Duration"}, {CODE_RAK, "V", "Level"}};

constexpr ModeRemoteMap DIPDC_REMOTE = {
    .lookup = DipDCGetVariable, .firstId = DIPDC_MODE_ID,
    .words = DIPDC_WORDS, .wordCount = static_cast<int>(sizeof DIPDC_WORDS / sizeof DIPDC_WORDS[0]),
    .routes = nullptr, .routeCount = 0};

}  // namespace

int DipDCRemote(RemoteRequest* request) { return ModeRemoteBind(&DIPDC_REMOTE, request); }
