// Board form of the platform: paths as written, real mounts, the flash's own free space.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

int PlatformInit() { return 1; }

const char* PlatformRoot() { return ""; }

const char* PlatformPath(const char* path, char* out, size_t size) {
  if (size == 0) return out;
  out[0] = '\0';
  if (path == nullptr) return out;
  int n = snprintf(out, size, "%s", path);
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
  return static_cast<long>((static_cast<unsigned long long>(st.f_bsize) * st.f_bfree) / 1024ull);
}
