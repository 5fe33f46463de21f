// Network, MAC address, FTP fetch and ping.
#include "general/network.h"

// STUB: the network module brings the ping; until then no host answers.
int PingTimeSharing(const char*) { return -1; }
// STUB: the fallback MAC address becomes a setting with the network module.
const char* NetworkFallbackMac() { return "00:00:00:00:00:00"; }
// STUB: the network module checks the MAC address file; replaced when the network module is built.
int ServerInitMac() { return 1; }
