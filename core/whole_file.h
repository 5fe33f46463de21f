// Files written whole: settings files, the version mark, the identity and the screen mirror. The new
// text goes into a temporary file in the same folder ("<name>.tmp" unless the caller names another),
// is flushed to the disk and renamed over the old file, so a failed write or a power cut leaves the old
// file or the new one, never a broken one; on any failure the temporary is removed again. A file on the
// RAM disk ("/var/tmp/") is not flushed: a power cut takes it whatever was written, and on a host, where
// that folder lies on a real disk, the flush of every screen could hold the controller up for long.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t WHOLE_FILE_PATH = 512;

// One file being written whole. Plain record so that it can sit in a fixed global record; stream is
// null while none is open.
struct WholeFile {
  FILE* stream;                        // the open temporary, written with the stdio functions
  char path[WHOLE_FILE_PATH];          // the file to replace, as mapped by the platform
  char temporary[WHOLE_FILE_PATH];     // the temporary beside it, as mapped
  int flush;                           // the file outlives a power cut: flushed to the disk first
};

// Opens the temporary of path (a board path: absolute ones are mapped) from empty: "<path>.tmp", or
// temporary when one is named. Returns 1, or 0 (nothing open) when the names do not fit or the file
// cannot be created.
int WholeFileOpen(WholeFile* file, const char* path, const char* temporary = nullptr);
// Flushes the temporary to the disk, closes it and renames it over the file. Returns 1 when the new
// file took the name; 0 when anything failed or nothing was open, and then the temporary is gone and
// the old file is as it was.
int WholeFileCommit(WholeFile* file);
// Closes and removes the temporary of an open file; the old file stays. Nothing happens when none is open.
void WholeFileDrop(WholeFile* file);

// Writes the text of one call of writer (which returns 1, or 0 to give the write up) as the whole new
// content of path. Returns 1 when the new file took the name, 0 otherwise (the old file is left).
using WholeFileWriter = int (*)(FILE* stream, void* context);
int FileWriteWhole(const char* path, WholeFileWriter writer, void* context);
