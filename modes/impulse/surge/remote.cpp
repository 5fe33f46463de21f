// The surge test mode's remote map: the parameter and coupling codes that are its own, the short words
// of the ramp kind and of the output aliases, the single-phase path codes bound to the three-phase paths
// while the output is the three-phase network, and the codes its records carry only for the setup files.
#include "modes/impulse/surge/surge.h"

#include "modes/common/remote.h"

namespace {

enum SurgeAliasCode : int32_t {
  CODE_RAK = 0x9218, CODE_CIO = 0x9301, CODE_C3P = 0x9309, CODE_CL = 0x9302, CODE_CLN = 0x9305,
  CODE_CLP = 0x9306, CODE_CNP = 0x9307, CODE_CL1N = 0x9313, CODE_CL1P = 0x9314, CODE_CNP3 = 0x9317,
};

// The "2*V-peak" switch and the three-phase paths L1-N, L1-PE and N-PE carry these codes so that a setup
// line sets them; on the remote line they are no commands of this mode (CLN, CLP and CNP reach the paths).
constexpr int32_t SETUP_ONLY_CODES[] = {CODE_CL, CODE_CL1N, CODE_CL1P, CODE_CNP3};

constexpr ModeRemoteWord SURGE_WORDS[] = {
    {CODE_RAK, "N", "No ramp"},     {CODE_RAK, "V", "V-Peak"},        {CODE_RAK, "P", "Polarity"},
    {CODE_RAK, "S", "Synchro Deg"}, {CODE_CIO, "on", "Impulse-Out"},  {CODE_CIO, "off", "EUT-Power"},
    {CODE_C3P, "on", "CDN-3phase"}, {CODE_C3P, "off", "Impulse-Out"},
};

constexpr ModeRemoteRoute SURGE_ROUTES[] = {
    {CODE_CIO, SURGE_OUTPUT, 0, 0},
    {CODE_C3P, SURGE_OUTPUT, 0, 0},
    {CODE_CLN, SURGE_PATH3_L1N, SURGE_OUTPUT, SURGE_OUTPUT_CDN},
    {CODE_CLP, SURGE_PATH3_L1PE, SURGE_OUTPUT, SURGE_OUTPUT_CDN},
    {CODE_CNP, SURGE_PATH3_NPE, SURGE_OUTPUT, SURGE_OUTPUT_CDN},
};

constexpr ModeRemoteMap SURGE_REMOTE = {
    .lookup = SurgeGetVariable, .firstId = SURGE_WAVEFORM,
    .words = SURGE_WORDS, .wordCount = static_cast<int>(sizeof SURGE_WORDS / sizeof SURGE_WORDS[0]),
    .routes = SURGE_ROUTES, .routeCount = static_cast<int>(sizeof SURGE_ROUTES / sizeof SURGE_ROUTES[0])};

}  // namespace

int SurgeRemote(RemoteRequest* request) {
  if (request == nullptr) return 0;
  for (int32_t code : SETUP_ONLY_CODES)
    if (request->code == code) return 0;
  return ModeRemoteBind(&SURGE_REMOTE, request);
}
