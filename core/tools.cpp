// File-system work of the controller: the shell tools (one "/bin/busybox" applet in a child process that
// is waited for), direct file operations, the path operation ToolsGetPath that every module uses to find
// or create its folders, the system clock set from the panel's clock, and small numeric helpers.
#include "core/tools.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/format.h"
#include "platform/platform.h"

namespace {

constexpr const char* BUSYBOX = "/bin/busybox";
constexpr size_t PATH_LIMIT = 100;  // longer paths are refused, never cut (a cut path names another folder)

// A path of the board as the platform keeps it (below the unit root on a host); relative paths and
// arguments that are no absolute paths come back as they are.
void MapPath(const char* path, char* out, size_t size) {
  if (path != nullptr && path[0] == '/') {
    PlatformPath(path, out, size);
  } else {
    CopyText(out, size, path);
  }
}

struct Mapped {
  char text[512];
  explicit Mapped(const char* path) { MapPath(path, text, sizeof text); }
};

int FolderOpens(const char* path) {
  DIR* d = opendir(path);
  if (d == nullptr) return 0;
  closedir(d);
  return 1;
}

}  // namespace

// argv[0] is "busybox", then the applet and its arguments (absolute paths mapped), ending with a null.
int ToolsRunBusybox(std::initializer_list<const char*> args) {
  static constexpr size_t MAX_ARGS = 10;
  char mapped[MAX_ARGS][512];
  const char* argv[MAX_ARGS + 2] = {"busybox"};
  size_t n = 0;
  for (const char* a : args) {
    if (a == nullptr || n >= MAX_ARGS) break;
    MapPath(a, mapped[n], sizeof mapped[n]);
    argv[1 + n] = mapped[n];
    ++n;
  }
  argv[1 + n] = nullptr;
  return PlatformRunChild(BUSYBOX, argv);
}

int ToolsDeleteFolder(const char* path) { return ToolsRunBusybox({"rm", "-R", path}); }
int ToolsCopyFile(const char* source, const char* destination) { return ToolsRunBusybox({"cp", source, destination}); }
int ToolsCopyFolder(const char* source, const char* destination) {
  return ToolsRunBusybox({"cp", "-R", source, destination});
}
int ToolsMoveFile(const char* source, const char* destination) { return ToolsRunBusybox({"mv", source, destination}); }
int ToolsMoveFolder(const char* source, const char* destination) { return ToolsRunBusybox({"mv", source, destination}); }
int ToolsInsertModule(const char* file) { return ToolsRunBusybox({"insmod", file}); }

int ToolsCreateArchive(const char* archive, const char* const names[5]) {
  const char* n[5] = {};
  for (int i = 0; i < 5 && names != nullptr && names[i] != nullptr; ++i) n[i] = names[i];
  // RunBusybox stops at the first null, which ends the list as the callers expect.
  return ToolsRunBusybox({"tar", "-czf", archive, n[0], n[1], n[2], n[3], n[4]});
}

int ToolsUntar(const char* archive, const char* folder) { return ToolsRunBusybox({"tar", "-xzf", archive, "-C", folder}); }

int SetRtc() {
  char when[64];
  Format(when, sizeof when, "%02d%02d%02d%02d20%02d.%02d", RTC_VALUES[RTC_MONTH], RTC_VALUES[RTC_DAY],
         RTC_VALUES[RTC_HOUR], RTC_VALUES[RTC_MINUTE], RTC_VALUES[RTC_YEAR], RTC_VALUES[RTC_SECOND]);
  return ToolsRunBusybox({"date", "-u", when});
}

int ToolsDeleteFile(const char* path) { return path ? unlink(Mapped(path).text) : -1; }

int ToolsCreateFolder(const char* path) { return (path && mkdir(Mapped(path).text, 0777) == 0) ? 1 : 0; }

int ToolsIsFileExist(const char* path) {
  FILE* f = path ? fopen(Mapped(path).text, "re") : nullptr;
  if (f == nullptr) return 0;
  fclose(f);
  return 1;
}

int ToolsAppendFileToFile(const char* source, const char* destination) {
  FILE* in = source ? fopen(Mapped(source).text, "rbe") : nullptr;
  FILE* out = destination ? fopen(Mapped(destination).text, "abe") : nullptr;
  if (in && out) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
  }
  if (in) fclose(in);
  if (out) fclose(out);
  return 0;
}

uint32_t ToolsGetTime() { return PlatformTicks(); }

int Puissance(int base, int exponent) {
  // Saturates instead of overflowing: the result of an overflowing int product is undefined.
  long long r = 1;
  for (int i = 0; i < exponent; ++i) {
    r *= base;
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
  }
  return static_cast<int>(r);
}

int ToolsPGCD(int a, int b) {
  // In 64 bits so INT_MIN % -1 cannot trap; gcd(a, 0) is a.
  long long x = a, y = b;
  while (y != 0) {
    long long r = x % y;
    x = y;
    y = r;
  }
  if (x > INT_MAX) return INT_MAX;
  return static_cast<int>(x);
}

int ToolsHexacharToString(const char* text, char* dst, int size) {
  if (dst == nullptr || size <= 0) return 0;
  dst[0] = '\0';
  if (text == nullptr) return 1;
  size_t used = 0;
  size_t cap = static_cast<size_t>(size);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char piece[8];
    if (*p < 32) {
      Format(piece, sizeof piece, "[%02X]", *p);
    } else {
      piece[0] = static_cast<char>(*p);
      piece[1] = '\0';
    }
    size_t len = strlen(piece);
    if (used + len >= cap) break;  // cut at a whole piece
    memcpy(dst + used, piece, len + 1);
    used += len;
  }
  return 1;
}

int ToolsCompareDate(const struct dirent** a, const struct dirent** b) {
  auto datePart = [](const struct dirent* e) {
    const char* u = strchr(e->d_name, '_');
    return u ? u : e->d_name;
  };
  return strcmp(datePart(*b), datePart(*a));
}

int StartExternalProgram(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  // A bare name is executed as "./name": never through a search of PATH.
  char program[300];
  if (strchr(path, '/') == nullptr) {
    Format(program, sizeof program, "./%s", path);
  } else {
    CopyText(program, path);
  }
  char mapped[512];
  PlatformPath(program, mapped, sizeof mapped);
  if (mapped[0] != '\0') chmod(mapped, 0777);
  const char* argv[] = {program, nullptr};
  PlatformExec(program, argv);
  return 0;
}

char* ToolsGetPath(const char* path, int flags, char* destination, int dstSize, const char* base) {
  if (destination != nullptr && dstSize > 0) destination[0] = '\0';
  if (path == nullptr) return nullptr;
  size_t length = strlen(path);
  if (length > PATH_LIMIT) return nullptr;

  if (flags & PATH_CHECK) {
    // Absolute paths are walked where the platform keeps them; relative ones as written.
    char walk[512];
    PlatformPath(path, walk, sizeof walk);
    if (walk[0] == '\0' && length > 0) return nullptr;
    size_t offset = strlen(walk) - length;  // the platform's prefix, if any
    for (size_t i = offset; walk[i] != '\0'; ++i) {
      if (walk[i] != '/' || i == 0) continue;
      char saved = walk[i + 1];
      walk[i + 1] = '\0';
      int ok = FolderOpens(walk);
      if (!ok && (flags & PATH_CREATE)) ok = (mkdir(walk, 0777) == 0) || FolderOpens(walk);
      walk[i + 1] = saved;
      if (!ok) return nullptr;
    }
  }

  if (destination == nullptr || dstSize <= 0 || length == 0) return nullptr;
  size_t cap = static_cast<size_t>(dstSize);
  std::string_view p(path, length);

  if (flags & PATH_NAME) {
    size_t slash = p.rfind('/');
    std::string_view name = (slash == std::string_view::npos) ? p : p.substr(slash + 1);
    if (name.size() >= cap) return nullptr;
    memcpy(destination, name.data(), name.size());
    destination[name.size()] = '\0';
    return destination;
  }

  if ((flags & PATH_RELATIVE) && base != nullptr && base[0] != '\0') {
    // Drop the leading folders both share (whole components), climb out of the rest of the base.
    std::string_view b(base);
    size_t pi = 0, bi = 0;
    while (true) {
      size_t pe = p.find('/', pi), be = b.find('/', bi);
      if (pe == std::string_view::npos || be == std::string_view::npos) break;
      if (p.substr(pi, pe - pi) != b.substr(bi, be - bi)) break;
      pi = pe + 1;
      bi = be + 1;
    }
    size_t ups = 0;
    for (size_t i = bi; i < b.size(); ++i) {
      if (b[i] == '/') ++ups;
    }
    if (bi < b.size() && b.back() != '/') ++ups;  // a base without its final "/" is still a folder
    std::string_view rest = p.substr(pi);
    if (ups * 3 + rest.size() >= cap) return nullptr;
    size_t used = 0;
    for (size_t i = 0; i < ups; ++i, used += 3) memcpy(destination + used, "../", 3);
    memcpy(destination + used, rest.data(), rest.size());
    destination[used + rest.size()] = '\0';
    return destination;
  }

  if (length >= cap) return nullptr;
  memcpy(destination, path, length + 1);
  return destination;
}
