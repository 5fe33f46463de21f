// The EFT/burst test mode's remote map: the parameter and coupling codes that are its own, the short words
// of the ramp kind and of the output aliases, and the single-phase path codes bound to the three-phase
// paths while the output is the three-phase network.
#include "modes/impulse/eft/eft.h"

#include "modes/common/remote.h"

namespace {

enum EftAliasCode : int32_t {
  CODE_RAK = 0x9218, CODE_CIO = 0x9301, CODE_C3P = 0x9309, CODE_CL = 0x9302, CODE_CN = 0x9303,
  CODE_CP = 0x9304, CODE_CLN = 0x9305, CODE_CLP = 0x9306, CODE_CNP = 0x9307, CODE_CLNP = 0x9308,
};

constexpr ModeRemoteWord EFT_WORDS[] = {
    {CODE_RAK, "N", "No ramp"},     {CODE_RAK, "V", "V-Peak"},       {CODE_RAK, "F", "Spike Freq"},
    {CODE_RAK, "D", "Burst Dur."},  {CODE_RAK, "S", "Synchro Deg"},  {CODE_CIO, "on", "Impulse-Out"},
    {CODE_CIO, "off", "EUT-Power"}, {CODE_C3P, "off", "Impulse-Out"}, {CODE_C3P, "on", "CDN-3phase"},
};

constexpr ModeRemoteRoute EFT_ROUTES[] = {
    {CODE_CIO, EFT_OUTPUT, 0, 0},
    {CODE_C3P, EFT_OUTPUT, 0, 0},
    {CODE_CL, EFT_PATH3_L1, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CN, EFT_PATH3_N, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CP, EFT_PATH3_PE, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CLN, EFT_PATH3_L2, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CLP, EFT_PATH3_L3, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CNP, EFT_PATH3_NPE, EFT_OUTPUT, EFT_OUTPUT_CDN},
    {CODE_CLNP, EFT_PATH3_ALL, EFT_OUTPUT, EFT_OUTPUT_CDN},
};

constexpr ModeRemoteMap EFT_REMOTE = {
    .lookup = EftGetVariable, .firstId = EFT_PEAK,
    .words = EFT_WORDS, .wordCount = static_cast<int>(sizeof EFT_WORDS / sizeof EFT_WORDS[0]),
    .routes = EFT_ROUTES, .routeCount = static_cast<int>(sizeof EFT_ROUTES / sizeof EFT_ROUTES[0])};

}  // namespace

int EftRemote(RemoteRequest* request) {
  // The module's peak limit holds before the value is set: a set is limited to the record's maximum at once,
  // so the maximum of the module that is plugged must be in force (not the one saved with the settings).
  EftApplyPeakLimit();
  return ModeRemoteBind(&EFT_REMOTE, request);
}
