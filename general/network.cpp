// Network, MAC address, FTP fetch and ping.
#include "general/network.h"

#include <cstdint>

#include "core/format.h"
#include "core/general.h"
#include "core/tools.h"
#include "core/variable.h"

// STUB: the network module brings the ping; until then no host answers.
int PingTimeSharing(const char*) { return -1; }
// STUB: the fallback MAC address becomes a setting with the network module.
const char* NetworkFallbackMac() { return "00:00:00:00:00:00"; }
// STUB: the network module checks the MAC address file; replaced when the network module is built.
int ServerInitMac() { return 1; }

// STUB: the network module reads the interface's address; until then no address is known.
int GetIpLinux(char* text, size_t size) {
  CopyText(text, size, "No IP recieved");
  return 1;
}

int SetIpLinux(const char* address) {
  ToolsRunBusybox({"ifconfig", "eth0", address});
  return 1;
}

int StartDHCPClient() {
  ToolsRunBusybox({"udhcpc", "-n", "-q"});
  return 1;
}

int NetworkSetFixedAddress() {
  uint8_t ip[4];
  GeneralGetIpCorvantix(ip);
  char address[20];
  Format(address, sizeof address, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return SetIpLinux(address);
}

int NetworkStart() {
  ServerInitMac();
  if (VariableGetPositionInList(GeneralGetVariable(SETTING_IP_MODE), nullptr) == 1)
    NetworkSetFixedAddress();
  else
    StartDHCPClient();
  return 1;
}
