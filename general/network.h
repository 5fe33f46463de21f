// Network address, MAC address, FTP fetch and ping: the address of "eth0" (fixed or by DHCP) and reading
// it back, the MAC address file "hwether", the busybox "ftpget" fetches, and the non-blocking ping whose
// child is polled through "/var/tmp/pingtmp".
#pragma once

#include <cstddef>
#include <cstdint>

// The network settings that are not in the general settings table, read from
// "ext/firmware/config/network" ("name=value" lines; a missing file or name keeps the default). The
// FTP password has no built-in value: the firmware upload's server login works once the unit's file
// sets it.
struct NetworkSettingsRecord {
  uint8_t vendorOui[3];   // the maker's organisationally unique identifier
  uint16_t vendorBlock;   // the maker's 12-bit block of 4096 addresses inside it
  char fallbackMac[20];   // used wherever "hwether" cannot be read
  char ftpServer[64];     // the maker's update server of the firmware upload
  char ftpUser[32];
  char ftpPassword[64];   // never logged nor shown
  char publicHost[64];    // pinged before a download from the update server
  int32_t ftpPort;        // of every FTP fetch
};
extern NetworkSettingsRecord NETWORK_SETTINGS;
// Back to the defaults, then the unit's file over them. Returns 1 when the file was read, 0 when it is
// missing (the defaults stand).
int NetworkSettingsRead();

int SetIpLinux(const char* address);
int ServerSetIp(const uint8_t address[4]);
int StartDHCPClient();
int ServerStartDHCPClient();
// The address of "eth0" in dotted form, or "No IP recieved" when it has none (no address, or 0.0.0.0).
int GetIpLinux(char* dst, size_t size);
int ServerGetIp(char* dst, size_t size);
// "%u.%u.%u.%u" of the four bytes; 0 when either is missing.
int ServerIp2String(const uint8_t* address, char* dst, size_t size);

// Keeps "hwether" in line with ETHERNET_NUMBER: rewritten only when its first line differs from the
// address formed from the vendor block (nothing is done while the number is unknown, 0). Returns 1.
int ServerInitMac();
// The MAC address text of ETHERNET_NUMBER (0 gives the block's first address). Returns 1.
int ServerCreateMac(char* dst, size_t size);
// The first line of "hwether" (at most 19 characters), or the fallback address. Returns 1.
int ServerGetMac(char* dst, size_t size);
// The fixed fallback MAC address text (a setting).
const char* NetworkFallbackMac();

// FTP fetches by busybox "ftpget", waited for. The local file is deleted first and again when the fetch
// fails, so a stale or partial file is never taken for the fetched one. Return 1 when the file came.
int GetServerFile(const char* host, const char* remote, const char* local);
int GetWwwFtpServerFile(const char* host, const char* user, const char* password, const char* remote,
                        const char* local);

enum PingResult { PING_NO_ANSWER = -1, PING_RUNNING = 0, PING_ANSWERED = 1 };
// Non-blocking ping of host through a child process: PING_RUNNING while it runs, then its result once.
// A call for another host than the running child's ends that child and starts anew.
int PingTimeSharing(const char* host);
// With wait set, PingTimeSharing every 100 ms until it gives a result; otherwise one call.
int ServerPingAddress(const char* host, int wait);
int ServerPingIp(const uint8_t address[4], int wait);
// One echo exchange within a second: 1 answered, 0 otherwise.
int PingSend(const char* host);

// The fixed address of settings 38 to 41 (each taken modulo 256) applied to "eth0".
int NetworkSetFixedAddress();
// Checks the MAC address file and sets the network interface up from the settings: the fixed address of
// setting 38 to 41 or DHCP.
int NetworkStart();
