// Host form of the platform: every absolute path of the board lies below the unit root (NEB_UNIT_ROOT),
// mounts are recorded in the unit root's record file and never done, free space is that of the folders
// that stand for the board's file systems.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
char ROOT[256] = "";
}

int PlatformInit() {
  ROOT[0] = '\0';  // a failed start keeps no unit root of an earlier one
  const char* root = getenv("NEB_UNIT_ROOT");
  if (root == nullptr || root[0] != '/') {
    fprintf(stderr, "NEB_UNIT_ROOT must name the unit root folder (an absolute path)\n");
    return 0;
  }
  size_t n = strlen(root);
  while (n > 1 && root[n - 1] == '/') --n;
  if (n >= sizeof ROOT - 1) {
    fprintf(stderr, "NEB_UNIT_ROOT is too long\n");
    return 0;
  }
  memcpy(ROOT, root, n);
  ROOT[n] = '\0';
  return 1;
}

const char* PlatformRoot() { return ROOT; }

const char* PlatformPath(const char* path, char* out, size_t size) {
  if (size == 0) return out;
  out[0] = '\0';
  if (path == nullptr) return out;
  // Until the unit root is known no absolute path is handed out: a host path such as "/bin/busybox"
  // must never reach the machine's own programs and devices.
  if (path[0] == '/' && ROOT[0] == '\0') return out;
  int n = (path[0] == '/') ? snprintf(out, size, "%s%s", ROOT, path) : snprintf(out, size, "%s", path);
  if (n < 0 || static_cast<size_t>(n) >= size) out[0] = '\0';
  return out;
}

void PlatformRecord(const char* line) {
  char path[300];
  snprintf(path, sizeof path, "%s/record.log", ROOT);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  char buf[600];
  int n = snprintf(buf, sizeof buf, "%s\n", line);
  if (n > 0) {
    if (static_cast<size_t>(n) >= sizeof buf) n = sizeof buf - 1;
    ssize_t w = write(fd, buf, static_cast<size_t>(n));
    (void)w;
  }
  close(fd);
}

// The host's programs share the machine: the controller and what it starts keep the given priority.
int PlatformRaisePriority() { return 1; }

int PlatformMount(const char* source, const char* target, const char* type, unsigned long flags, const char* options) {
  char line[512];
  snprintf(line, sizeof line, "mount -t %s%s%s%s %s %s", type ? type : "", (flags & 32) ? " -o remount" : "",
           (options && options[0]) ? " -o " : "", (options && options[0]) ? options : "", source ? source : "",
           target ? target : "");
  PlatformRecord(line);
  return 0;
}

int PlatformUmount(const char* target) {
  char line[300];
  snprintf(line, sizeof line, "umount %s", target ? target : "");
  PlatformRecord(line);
  return 0;
}

long PlatformFreeKb(const char* path) {
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  struct statvfs st {};
  if (mapped[0] == '\0' || statvfs(mapped, &st) != 0) return -1;
  return static_cast<long>((static_cast<unsigned long long>(st.f_bsize) * st.f_bfree) / 1024ull);
}
