// Board form of the platform: paths as written, real mounts, the flash's own free space, the real network
// interface and name look-up.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Hands the platform calls to the operating system and turns their results into the platform's own
// conventions: an empty string for a path that cannot be given, -1 for unknown free space, 1 or 0
// for look-ups. No state is kept here, so no call depends on an earlier PlatformInit.
int PlatformInit() { return 1; }

const char* PlatformRoot() { return ""; }

const char* PlatformPath(const char* path, char* out, size_t size) {
  if (size == 0) return out;
  out[0] = '\0';
  if (path == nullptr) return out;
  int n = snprintf(out, size, "%s", path);
  // snprintf returns the full length, so a cut path is emptied rather than left naming another
  // file: with size 8, seven characters fit and eight give "".
  if (n < 0 || static_cast<size_t>(n) >= size) out[0] = '\0';
  return out;
}

int PlatformDiagnosticArgument(const char* argument, int, char* out, size_t size) {
  if (size == 0) return 0;
  return PlatformPath(argument, out, size)[0] != '\0' ? 1 : 0;
}

const char* PlatformDiagnosticFolder(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return out;
}

void PlatformRecord(const char*) {}

int PlatformRaisePriority() {
  // nice returns the new value, which may be -1: only errno tells a refusal.
  errno = 0;
  return nice(-20) == -1 && errno != 0 ? 0 : 1;
}

int PlatformMount(const char* source, const char* target, const char* type, unsigned long flags, const char* options) {
  return mount(source, target, type, flags, options);
}

int PlatformUmount(const char* target) { return umount(target); }

long PlatformFreeKb(const char* path) {
  struct statvfs st {};
  if (statvfs(path, &st) != 0) return -1;
  // Multiplied in 64 bits: 2,000,000 free blocks of 4096 bytes exceed 32 bits before the division
  // gives 8,000,000 KB.
  return static_cast<long>((static_cast<unsigned long long>(st.f_bsize) * st.f_bfree) / 1024ull);
}

int PlatformResolveHost(const char* host, uint8_t out[4]) {
  if (host == nullptr || host[0] == '\0') return 0;
  if (inet_pton(AF_INET, host, out) == 1) return 1;  // a dotted address needs no look-up
  addrinfo hints{};
  // Restricting the results to IPv4 is what makes the sockaddr_in cast below valid; the first
  // result is taken.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
  memcpy(out, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
  freeaddrinfo(found);
  return 1;
}

int PlatformInterfaceAddress(const char* name, uint8_t out[4]) {
  // The name must leave room for its terminator, which the zeroed request supplies because memcpy
  // copies only the characters.
  if (name == nullptr || strlen(name) >= IFNAMSIZ) return 0;
  // The socket only gives the ioctl a descriptor to work on; nothing is sent through it.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  ifreq request{};
  memcpy(request.ifr_name, name, strlen(name));
  request.ifr_addr.sa_family = AF_INET;
  int ok = ioctl(fd, SIOCGIFADDR, &request) == 0;
  close(fd);
  if (!ok) return 0;
  memcpy(out, &reinterpret_cast<const sockaddr_in*>(&request.ifr_addr)->sin_addr, 4);
  return 1;
}
