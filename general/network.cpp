// Network, MAC address, FTP fetch and ping.
#include "general/network.h"

#include <cstdint>

#include "core/format.h"
#include "core/general.h"
#include "core/tools.h"
#include "core/variable.h"

// STUB: the network module brings the ping; until then no host answers.
int PingTimeSharing(const char*) { return -1; }
// STUB: the network module reads the interface's address; until then the unit reports none.
int GetIpLinux(char* out, int size) {
  if (out != nullptr && size > 0) CopyText(out, static_cast<size_t>(size), "No IP recieved");
  return 1;
}
// STUB: the fallback MAC address becomes a setting with the network module.
const char* NetworkFallbackMac() { return "00:00:00:00:00:00"; }
// STUB: the network module checks the MAC address file; replaced when the network module is built.
int ServerInitMac() { return 1; }

int NetworkStart() {
  ServerInitMac();
  if (VariableGetPositionInList(GeneralGetVariable(SETTING_IP_MODE), nullptr) == 1) {
    uint8_t ip[4];
    GeneralGetIpCorvantix(ip);
    char address[20];
    Format(address, sizeof address, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    ToolsRunBusybox({"ifconfig", "eth0", address});
  } else {
    ToolsRunBusybox({"udhcpc", "-n", "-q"});
  }
  return 1;
}
