// The firmware package's checks: the digest published beside it, the members of its tar file listed from
// the uncompressed archive before anything is unpacked (plain files and folders below "arch/" only), the
// rule for the names a description gives, and the digest written beside a kept package. The unit checks a
// package's integrity, not who made it.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/digest.h"
#include "core/format.h"
#include "core/log.h"
#include "core/tools.h"
#include "general/upload.h"
#include "general/upload_files.h"
#include "platform/platform.h"

namespace {

constexpr const char* CHECK_ARCHIVE = "/var/tmp/upcheck.tar.gz";
constexpr const char* CHECK_TAR = "/var/tmp/upcheck.tar";
constexpr int TAR_BLOCK = 512;

// One member name of the archive: relative, no "." or ".." component, below "arch/".
int MemberNameIsSafe(const char* name) {
  if (name[0] == '/' || name[0] == '\0') return 0;
  while (name[0] == '.' && name[1] == '/') name += 2;
  if (strncmp(name, "arch/", 5) != 0 && strcmp(name, "arch") != 0) return 0;
  for (const char* p = name; *p;) {
    const char* end = strchr(p, '/');
    const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    if ((n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return 0;
    if (end == nullptr) break;
    p = end + 1;
  }
  return 1;
}

long OctalField(const unsigned char* field, int width) {
  long v = 0;
  for (int i = 0; i < width && field[i] >= '0' && field[i] <= '7'; ++i) v = v * 8 + (field[i] - '0');
  return v;
}

// Walks the uncompressed archive's headers: 1 when every member is safe and the description is among them.
int MembersAreSafe(FILE* tar) {
  unsigned char header[TAR_BLOCK];
  int description = 0;
  while (fread(header, 1, TAR_BLOCK, tar) == static_cast<size_t>(TAR_BLOCK)) {
    bool zero = true;
    for (unsigned char c : header) zero = zero && c == 0;
    if (zero) return description;
    char name[256] = "";
    // A name cut at 100 bytes continues in the prefix field of the ustar form.
    if (memcmp(header + 257, "ustar", 5) == 0 && header[345] != 0)
      Format(name, sizeof name, "%.155s/%.100s", reinterpret_cast<const char*>(header + 345),
             reinterpret_cast<const char*>(header));
    else
      Format(name, sizeof name, "%.100s", reinterpret_cast<const char*>(header));
    const char type = static_cast<char>(header[156]);
    // Plain files and folders only: links, devices and the extended headers that rename a member are refused.
    if (type != '0' && type != '\0' && type != '5') {
      LogF(2, "Upload packet member of type %c refused: %s (UploadPackageVerify)", isprint(type) ? type : '?', name);
      return 0;
    }
    if (!MemberNameIsSafe(name)) {
      LogF(2, "Upload packet member name refused: %s (UploadPackageVerify)", name);
      return 0;
    }
    const char* plain = name;
    while (plain[0] == '.' && plain[1] == '/') plain += 2;
    if (strcmp(plain, "arch/process.exe") == 0) description = 1;
    const long size = type == '5' ? 0 : OctalField(header + 124, 12);
    if (size < 0 || fseek(tar, (size + TAR_BLOCK - 1) / TAR_BLOCK * TAR_BLOCK, SEEK_CUR) != 0) return 0;
  }
  return 0;  // cut short: no end blocks
}

}  // namespace

int UploadNameIsPlain(const char* name, int folder) {
  if (name == nullptr || name[0] == '\0' || name[0] == '/') return 0;
  const size_t length = strlen(name);
  size_t end = length;
  if (name[length - 1] == '/') {
    if (!folder) return 0;
    end = length - 1;
  }
  size_t start = 0;
  while (start <= end) {
    size_t stop = start;
    while (stop < end && name[stop] != '/') ++stop;
    const size_t n = stop - start;
    if (n == 0) return 0;
    if ((n == 1 && name[start] == '.') || (n == 2 && name[start] == '.' && name[start + 1] == '.')) return 0;
    for (size_t i = start; i < stop; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (!isalnum(c) && c != ' ' && c != '.' && c != '_' && c != '-') return 0;
    }
    start = stop + 1;
  }
  return 1;
}

int UploadPackageVerify(const char* path, const char* digestPath) {
  char published[DIGEST_TEXT_SIZE], actual[DIGEST_TEXT_SIZE];
  if (!DigestReadPublished(digestPath, published)) {
    LogF(2, "Upload packet refused: no digest beside it (UploadPackageVerify)");
    return 0;
  }
  if (!DigestOfFile(path, actual) || strcmp(published, actual) != 0) {
    LogF(2, "Upload packet refused: its digest does not match (UploadPackageVerify)");
    return 0;
  }
  // The members are listed from an uncompressed copy, so that nothing is written outside its folder.
  ToolsDeleteFile(CHECK_ARCHIVE);
  ToolsDeleteFile(CHECK_TAR);
  int safe = 0;
  if (ToolsCopyFile(path, CHECK_ARCHIVE) == 0 && ToolsRunBusybox({"gunzip", "-f", CHECK_ARCHIVE}) == 0) {
    if (FILE* tar = PlatformOpenFile(CHECK_TAR, "rbe")) {
      safe = MembersAreSafe(tar);
      fclose(tar);
    }
  }
  if (!safe) Log("Upload packet refused: not a package of plain files with its description (UploadPackageVerify)", 2);
  ToolsDeleteFile(CHECK_ARCHIVE);
  ToolsDeleteFile(CHECK_TAR);
  return safe;
}

int UploadWriteDigest(const char* file, const char* digestPath) {
  char digest[DIGEST_TEXT_SIZE];
  if (!DigestOfFile(file, digest)) return 0;
  FILE* f = PlatformOpenFile(digestPath, "we");
  if (f == nullptr) return 0;
  const char* base = strrchr(file, '/');
  fprintf(f, "%s  %s\n", digest, base ? base + 1 : file);
  fclose(f);
  return UploadSetMode(digestPath, 0);
}
