// Files written whole: a temporary beside the file, flushed to the disk and renamed over the old one.
// Every file of the controller that is replaced as a whole goes through here, so the rule that a failed
// write leaves the old file (and no temporary) is kept in one place.
#include "core/whole_file.h"

#include <cstring>
#include <unistd.h>

#include "core/format.h"
#include "platform/platform.h"

namespace {

void Forget(WholeFile* file) {
  file->stream = nullptr;
  file->path[0] = '\0';
  file->temporary[0] = '\0';
  file->flush = 0;
}

constexpr char RAM_DISK[] = "/var/tmp/";

}  // namespace

int WholeFileOpen(WholeFile* file, const char* path, const char* temporary) {
  if (file == nullptr) return 0;
  Forget(file);
  if (path == nullptr) return 0;
  PlatformPath(path, file->path, sizeof file->path);
  file->flush = strncmp(path, RAM_DISK, sizeof RAM_DISK - 1) != 0 ? 1 : 0;
  if (temporary != nullptr) {
    PlatformPath(temporary, file->temporary, sizeof file->temporary);
  } else {
    // A name that does not fit is refused whole: a cut temporary could name another file.
    int n = Format(file->temporary, sizeof file->temporary, "%s.tmp", file->path);
    if (n <= 0 || static_cast<size_t>(n) != strlen(file->path) + 4) file->temporary[0] = '\0';
  }
  if (file->path[0] == '\0' || file->temporary[0] == '\0') {
    Forget(file);
    return 0;
  }
  // Opened from empty: a temporary left by a process that was stopped midway is written over.
  file->stream = fopen(file->temporary, "we");
  if (file->stream == nullptr) {
    Forget(file);
    return 0;
  }
  return 1;
}

int WholeFileCommit(WholeFile* file) {
  if (file == nullptr || file->stream == nullptr) return 0;
  FILE* stream = file->stream;
  bool ok = ferror(stream) == 0;
  ok = fflush(stream) == 0 && ok;
  if (file->flush) ok = fsync(fileno(stream)) == 0 && ok;
  ok = fclose(stream) == 0 && ok;
  file->stream = nullptr;
  if (!ok || rename(file->temporary, file->path) != 0) {
    unlink(file->temporary);
    Forget(file);
    return 0;
  }
  Forget(file);
  return 1;
}

void WholeFileDrop(WholeFile* file) {
  if (file == nullptr || file->stream == nullptr) return;
  fclose(file->stream);
  unlink(file->temporary);
  Forget(file);
}

int FileWriteWhole(const char* path, WholeFileWriter writer, void* context) {
  if (writer == nullptr) return 0;
  WholeFile file;
  if (!WholeFileOpen(&file, path)) return 0;
  if (!writer(file.stream, context)) {
    WholeFileDrop(&file);
    return 0;
  }
  return WholeFileCommit(&file);
}
