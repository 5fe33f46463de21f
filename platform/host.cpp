// Host form of the platform: every absolute path of the board lies below the unit root (NEB_UNIT_ROOT),
// mounts are recorded in the unit root's record file and never done, free space is that of the folders
// that stand for the board's file systems, the diagnostic web page reaches only files of the unit, and the
// network reaches loopback only (the interface's address is the unit's own stand-in file).
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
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

int PlatformResolveHost(const char* host, uint8_t out[4]) {
  if (host == nullptr) return 0;
  in_addr address{};
  if (strcmp(host, "localhost") == 0) {
    address.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET, host, &address) != 1) {
    return 0;  // a name: looking it up could send a query to a name server
  }
  memcpy(out, &address, 4);
  return out[0] == 127 ? 1 : 0;
}

int PlatformInterfaceAddress(const char* name, uint8_t out[4]) {
  if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr || ROOT[0] == '\0') return 0;
  char path[400];
  int n = snprintf(path, sizeof path, "%s/var/run/%s.address", ROOT, name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return 0;
  FILE* f = fopen(path, "re");
  if (f == nullptr) return 0;
  char line[32] = "";
  if (fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  fclose(f);
  line[strcspn(line, "\r\n")] = '\0';
  in_addr address{};
  if (inet_pton(AF_INET, line, &address) != 1) return 0;
  memcpy(out, &address, 4);
  return 1;
}

namespace {

// The controller's working directory, from which a relative argument of the diagnostic page is taken.
constexpr const char* UNIT_HOME = "/yaffs/home";

// Writes the board path that argument names (relative ones from the unit's home) with "." and ".."
// resolved by name alone; ".." at "/" stays at "/", as on the board. 0 when it does not fit.
int DiagnosticBoardPath(const char* argument, char* out, size_t size) {
  char whole[1024];
  int n = argument[0] == '/' ? snprintf(whole, sizeof whole, "%s", argument)
                             : snprintf(whole, sizeof whole, "%s/%s", UNIT_HOME, argument);
  if (n < 0 || static_cast<size_t>(n) >= sizeof whole || size < 2) return 0;
  size_t used = 0;
  for (const char* p = whole; *p != '\0';) {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    size_t length = static_cast<size_t>(end - p);
    if (length == 2 && p[0] == '.' && p[1] == '.') {
      while (used > 0 && out[--used] != '/') {
      }  // back to the parent's slash; "/" has no parent
    } else if (length > 0 && !(length == 1 && p[0] == '.')) {
      if (used + 1 + length >= size) return 0;
      out[used] = '/';
      memcpy(out + used + 1, p, length);
      used += 1 + length;
    }
    p = end;
  }
  if (used == 0) out[used++] = '/';
  out[used] = '\0';
  return 1;
}

// 1 when the file system resolves path (symbolic links included) to a place inside the unit root. A
// part that does not exist yet is judged by the folder it would lie in; a symbolic link that points to
// nothing is refused, since where it leads is not known.
int ResolvesInsideRoot(const char* path) {
  char root[PATH_MAX];
  char probe[PATH_MAX];
  char resolved[PATH_MAX];
  if (realpath(ROOT, root) == nullptr) return 0;
  int n = snprintf(probe, sizeof probe, "%s", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof probe) return 0;
  for (;;) {
    if (realpath(probe, resolved) != nullptr) {
      size_t r = strlen(root);
      if (r == 1) return 1;  // the unit root is the machine's own "/"
      return strncmp(resolved, root, r) == 0 && (resolved[r] == '\0' || resolved[r] == '/') ? 1 : 0;
    }
    if (errno != ENOENT && errno != ENOTDIR) return 0;
    struct stat st {};
    if (lstat(probe, &st) == 0 && S_ISLNK(st.st_mode)) return 0;
    char* slash = strrchr(probe, '/');
    if (slash == nullptr || slash == probe) return 0;
    *slash = '\0';
  }
}

// An argument with a ".." part: its meaning depends on links on the way, so it is given resolved.
int HasParentPart(const char* argument) {
  for (const char* p = argument; (p = strstr(p, "..")) != nullptr; p += 2)
    if ((p == argument || p[-1] == '/') && (p[2] == '\0' || p[2] == '/')) return 1;
  return 0;
}

}  // namespace

int PlatformDiagnosticArgument(const char* argument, int option, char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  if (argument == nullptr || ROOT[0] == '\0') return 0;
  if (option) {
    // "-L" makes ls and du follow every symbolic link they meet, also those that lead out of the root.
    return strchr(argument, 'L') == nullptr && PlatformPath(argument, out, size)[0] != '\0' ? 1 : 0;
  }
  char board[1024];
  char mapped[PATH_MAX];
  if (!DiagnosticBoardPath(argument, board, sizeof board)) return 0;
  if (PlatformPath(board, mapped, sizeof mapped)[0] == '\0' || !ResolvesInsideRoot(mapped)) return 0;
  // A plain relative name is given as written: the program runs in the unit's home, where it names the
  // file just checked.
  const char* given = argument[0] != '/' && !HasParentPart(argument) ? argument : board;
  return PlatformPath(given, out, size)[0] != '\0' ? 1 : 0;
}

const char* PlatformDiagnosticFolder(char* out, size_t size) { return PlatformPath(UNIT_HOME, out, size); }
