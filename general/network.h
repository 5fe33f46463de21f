// Network address, MAC address, FTP fetch and ping.
#pragma once

#include <cstddef>

// 0 still running, 1 answered, -1 no answer.
int PingTimeSharing(const char* host);
// The fixed fallback MAC address text (a setting).
const char* NetworkFallbackMac();
// Checks the MAC address file at the start of the web exchange. Returns 1.
int ServerInitMac();
// The interface "eth0" set to a fixed address ("%u.%u.%u.%u"), or by the DHCP client (which gives up when
// no lease comes), through the busybox applets, waited for. 1; the applets' failures are not reported.
int SetIpLinux(const char* address);
int StartDHCPClient();
// The fixed address of settings 38 to 41 (each taken modulo 256) applied to "eth0".
int NetworkSetFixedAddress();
// The address "eth0" has, dotted, into text (size bytes); "No IP recieved" when it has none. 1.
int GetIpLinux(char* text, size_t size);
// Checks the MAC address file and sets the network interface up from the settings: the fixed address of
// setting 38 to 41 or DHCP.
int NetworkStart();
