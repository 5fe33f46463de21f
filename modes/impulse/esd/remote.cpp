// The ESD test mode's remote map: its parameter codes and the one-letter words of the ramp kind. ESD has
// no coupling paths: every coupling code, and every parameter code that is not ESD's, is refused.
#include "modes/impulse/esd/esd.h"

#include "modes/common/remote.h"

namespace {

constexpr int32_t CODE_RAK = 0x9218;

constexpr ModeRemoteWord ESD_WORDS[] = {
    {CODE_RAK, "N", "No ramp"}, {CODE_RAK, "V", "V-charge"}, {CODE_RAK, "P", "Polarity"}};

constexpr ModeRemoteMap ESD_REMOTE = {
    .lookup = EsdGetVariable, .firstId = ESD_DISCHARGE,
    .words = ESD_WORDS, .wordCount = static_cast<int>(sizeof ESD_WORDS / sizeof ESD_WORDS[0]),
    .routes = nullptr, .routeCount = 0};

}  // namespace

int EsdRemote(RemoteRequest* request) {
  // The discharge type's maximum holds before a value is set (a set is limited to the record's maximum at
  // once), also for settings restored from a file written under another type.
  EsdTestVariable(ESD_DISCHARGE);
  return ModeRemoteBind(&ESD_REMOTE, request);
}
