// Network address, MAC address, FTP fetch and ping.
#pragma once

// 0 still running, 1 answered, -1 no answer.
int PingTimeSharing(const char* host);
// The address of the network interface in dotted form into out (size bytes), or "No IP recieved" while it
// has none. Returns 1.
int GetIpLinux(char* out, int size);
// The fixed fallback MAC address text (a setting).
const char* NetworkFallbackMac();
// Checks the MAC address file at the start of the web exchange. Returns 1.
int ServerInitMac();
// Checks the MAC address file and sets the network interface up from the settings: the fixed address of
// setting 38 to 41 or DHCP.
int NetworkStart();
