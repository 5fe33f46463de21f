// The list of setup or sequence files of one folder (see file_list.h). Every file of these lists that is
// written goes through a temporary beside it that is renamed over the old file, so a power cut leaves the
// old file or the new one; the temporaries carry no list suffix, so a left-over one is never listed.
#include "execution/file_list.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/storage.h"
#include "core/tools.h"
#include "core/variable.h"
#include "core/whole_file.h"
#include "platform/platform.h"
#include "remote/link.h"

namespace {

constexpr const char* WRITE_TEMPORARY = ".write.part";  // in the folder of the file written
constexpr const char* COPY_TEMPORARY = ".copy.part";

// scandir allocates each entry and the array on its own, so both levels are freed. The pointer and
// the count are reset together, which makes a second call harmless.
void FreeEntries(FileList* list) {
  if (list->entries != nullptr) {
    for (int i = 0; i < list->files; ++i) free(list->entries[i]);
    free(list->entries);
  }
  list->entries = nullptr;
  list->files = 0;
}

// The suffix the scan filter looks for (scandir's filter takes no context; one scan runs at a time).
const char* SCAN_SUFFIX = nullptr;

void Rescan(FileList* list) {
  // Names taken from the old entries are dead after this. When the scan then fails or finds
  // nothing, the list simply stays empty.
  FreeEntries(list);
  if (strcmp(list->folder, FOLDER_LEARN_PATH) == 0) return;  // the learn folder is never listed
  char mapped[256];
  PlatformPath(list->folder, mapped, sizeof mapped);
  SCAN_SUFFIX = list->suffix;
  struct dirent** entries = nullptr;
  const int n = scandir(
      mapped, &entries,
      [](const struct dirent* e) {
        // The limit of 20 just admits a 15-character name with a four-character suffix, 19 in all.
        return strstr(e->d_name, SCAN_SUFFIX) != nullptr && strlen(e->d_name) < FILE_ENTRY_LIMIT ? 1 : 0;
      },
      alphasort);
  if (n <= 0) {
    // A scan that matched nothing can still hand over an array, while a failed one leaves the
    // pointer null.
    if (entries != nullptr) free(entries);
    return;
  }
  list->entries = entries;
  list->files = n;
}

// The folder of a path with its "/", into out.
void FolderOf(const char* path, char* out, size_t size) {
  CopyText(out, size, path);
  char* slash = strrchr(out, '/');
  // The cut falls behind the last slash, so a file name can be appended directly. A path without a
  // slash gives "", the current directory.
  if (slash != nullptr)
    slash[1] = '\0';
  else
    out[0] = '\0';
}

// The second choice of the setting means the stick. A missing setting counts as flash.
int UsbStorage() {
  const Variable* v = GeneralGetVariable(SETTING_STORAGE);
  return v != nullptr && VariableGetPositionInList(v, nullptr) == 2 ? 1 : 0;
}

struct TextWrite {
  const char* text;
};
// Writer callback for FileListWrite: nonzero lets the temporary take the name, 0 drops it. The
// text goes out as it is, with no line end added.
int WriteText(FILE* stream, void* context) {
  const char* text = static_cast<TextWrite*>(context)->text;
  return fputs(text, stream) >= 0 ? 1 : 0;
}

}  // namespace

// entries must be null or come from an earlier scan, since it is freed here. suffix and texts are
// left alone and must be set by the list's owner.
void FileListInit(FileList* list) {
  FreeEntries(list);
  CopyText(list->folder, FOLDER_FLASH_PATH);
  list->current = 0;
  list->currentName[0] = '\0';
}

int FileListInitPath(FileList* list, int folder) {
  const char* path = FOLDER_FLASH_PATH;
  if (folder == FOLDER_CURRENT)
    path = list->folder[0] != '\0' ? list->folder : FOLDER_FLASH_PATH;
  else if (folder == FOLDER_USB)
    path = FOLDER_USB_PATH;
  else if (folder == FOLDER_LEARN)
    path = FOLDER_LEARN_PATH;
  // With FOLDER_CURRENT, path can point into list->folder itself, so the text goes through a local
  // copy instead of being copied onto itself.
  char selected[sizeof list->folder];
  CopyText(selected, path);
  CopyText(list->folder, selected);
  // The folder is checked and created before the scan, so that a first use finds an empty folder
  // and not a missing one.
  ToolsGetPath(list->folder, PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  Rescan(list);
  return list->files;
}

int FileListFolderNumber(const FileList* list) {
  if (strcmp(list->folder, FOLDER_USB_PATH) == 0) return FOLDER_USB;
  if (strcmp(list->folder, FOLDER_LEARN_PATH) == 0) return FOLDER_LEARN;
  return FOLDER_FLASH;
}

// The same test as the filter in Rescan; change both together, or names accepted here would not
// match what is listed.
int FileListIsInList(const FileList* list, const char* entry) {
  return entry != nullptr && strstr(entry, list->suffix) != nullptr && strlen(entry) < FILE_ENTRY_LIMIT ? 1 : 0;
}

// Classifies a name and builds its path. Callers read the result by purpose: reading and deleting
// need SETUP_EXISTS, a new name needs SETUP_DONE. Once the name is accepted, path is filled
// whatever the result; for a bad name it is "".
int FileListGetPath(FileList* list, const char* name, char* path, size_t size, const char* suffix) {
  if (path != nullptr && size > 0) path[0] = '\0';
  char cut[FILE_NAME_MAX + 1] = "";
  if (name != nullptr) CopyText(cut, name);
  size_t n = strlen(cut);
  while (n > 0 && cut[n - 1] == ' ') cut[--n] = '\0';
  if (name == nullptr || name[0] == '\0') {
    LogF(2, "%s (%s)", list->texts->badName, list->texts->getPath);
    return SETUP_BAD_NAME;
  }
  // Only a plain name stays inside the folder, whether it came from the remote line, the web or a panel edit.
  if (n == 0 || !RemoteIsPlainName(name) || !RemoteIsPlainName(cut)) {
    LogF(2, "%s 2 (%s)", list->texts->badName, list->texts->getPath);
    return SETUP_BAD_NAME;
  }
  char full[FILE_PATH_SIZE];
  Format(full, sizeof full, "%s%s%s", list->folder, cut, suffix != nullptr ? suffix : "");
  if (path != nullptr) CopyText(path, size, full);
  // Existence comes before the count, so a file already there can still be replaced when the list
  // is full. This looks at the disk, while the count dates from the last scan.
  if (ToolsIsFileExist(full)) return SETUP_EXISTS;
  if (list->files >= FILE_LIST_MAX) return SETUP_LIST_FULL;
  return SETUP_DONE;
}

int FileListRename(FileList* list, const char* oldName, const char* newName) {
  char from[FILE_PATH_SIZE];
  char to[FILE_PATH_SIZE];
  if (FileListGetPath(list, oldName, from, sizeof from, list->suffix) != SETUP_EXISTS) {
    LogF(2, "%s (%s)", list->texts->notExist, list->texts->rename);
    return 0;
  }
  // Only SETUP_DONE passes: a taken name, the old name itself included, is refused, and so is a
  // new name while the list is full.
  if (FileListGetPath(list, newName, to, sizeof to, list->suffix) != SETUP_DONE) {
    LogF(2, "Can not overwrite (%s)", list->texts->rename);
    return 0;
  }
  const int moved = ToolsMoveFile(from, to) == 0 && ToolsIsFileExist(to);
  PlatformSleepMs(100);
  // Rescanned after a failed move too, so the list follows what is really in the folder.
  Rescan(list);
  if (!moved) LogF(2, "Rename failed (%s)", list->texts->rename);
  return moved ? 1 : 0;
}

int FileListDelete(FileList* list, const char* name) {
  char path[FILE_PATH_SIZE];
  if (FileListGetPath(list, name, path, sizeof path, list->suffix) != SETUP_EXISTS) return 0;
  ToolsDeleteFile(path);
  Rescan(list);
  return 1;
}

int FileListRemoveSuffix(const FileList* list, char* name) {
  if (name == nullptr || strstr(name, list->suffix) == nullptr) return 0;
  const size_t n = strlen(name);
  // Assumes a suffix of four characters: "abc.sup" has 7, so the end goes to index 3 and "abc"
  // remains.
  name[n >= 4 ? n - 4 : 0] = '\0';
  return 1;
}

// Appends, so buffer must already hold a terminated string; "SUP\n" from the caller stays in
// front, and a second list can follow the first.
int FileListToBuffer(const FileList* list, char* buffer, size_t size) {
  if (list->entries == nullptr || list->files == 0) return 0;
  for (int i = 0; i < list->files; ++i) {
    const size_t used = strlen(buffer);
    const size_t need = strlen(list->entries[i]->d_name) + 1;
    // need counts the name and its line end, the further 1 the NUL. With 4 bytes used, "a.sup"
    // needs 6, so size must be at least 11. Entries are never split, and a cut list still returns
    // 1.
    if (used + need + 1 > size) {
      Log("List cut: the answer is full (FileListToBuffer)", 1);
      break;
    }
    Format(buffer + used, size - used, "%s\n", list->entries[i]->d_name);
  }
  return 1;
}

int FileListFileToBuffer(FileList* list, const char* name, char* buffer, size_t size) {
  if (size > 0) buffer[0] = '\0';
  char path[FILE_PATH_SIZE];
  if (FileListGetPath(list, name, path, sizeof path, list->suffix) != SETUP_EXISTS) return 0;
  FILE* f = PlatformOpenFile(path, "re");
  if (f == nullptr) return SETUP_EXISTS;
  char line[FILE_LINE_SIZE];
  size_t used = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    const size_t n = strlen(line);
    // Stops at the first piece that does not fit, so the buffer holds the start of the file
    // without gaps. A line longer than 199 bytes arrives in several pieces and can be cut between
    // them.
    if (used + n + 1 > size) {
      Log("File text cut: the answer is full (FileListFileToBuffer)", 1);
      break;
    }
    // The NUL is copied along and overwritten by the next piece, so the buffer is terminated after
    // every round.
    memcpy(buffer + used, line, n + 1);
    used += n;
  }
  fclose(f);
  return 1;
}

// An existing file is replaced, and a null text writes an empty file. The list is not rescanned: a
// new file shows only after the next scan.
int FileListBufferToFile(FileList* list, const char* text, const char* name) {
  char path[FILE_PATH_SIZE];
  const int checked = FileListGetPath(list, name, path, sizeof path, list->suffix);
  if (checked != SETUP_DONE && checked != SETUP_EXISTS) return checked;
  TextWrite write{text != nullptr ? text : ""};
  return FileListWrite(list, path, WriteText, &write) ? SETUP_DONE : SETUP_CANNOT_CREATE;
}

int FileListWrite(const FileList* list, const char* path, int (*writer)(FILE* stream, void* context), void* context) {
  char temporary[FILE_PATH_SIZE];
  // The temporary lies in list->folder, so path must be in that folder too for the rename to stay
  // within one file system. The name is fixed, so one write per folder may run at a time.
  Format(temporary, sizeof temporary, "%s%s", list->folder, WRITE_TEMPORARY);
  WholeFile file{};
  if (!WholeFileOpen(&file, path, temporary)) return 0;
  if (!writer(file.stream, context)) {
    WholeFileDrop(&file);
    return 0;
  }
  return WholeFileCommit(&file);
}

// The caller closes the returned stream.
FILE* FileOpenLogged(const char* path, const char* op) {
  if (path == nullptr || path[0] == '\0' || !ToolsIsFileExist(path)) {
    LogF(2, "Error with file (%s)", op);
    return nullptr;
  }
  FILE* f = PlatformOpenFile(path, "re");
  if (f == nullptr) LogF(2, "Error with file 2 (%s)", op);
  return f;
}

// Rounds up: 8 entries give 2 pages, 9 give 3. An empty list still has one page.
int FileListPageCount(int count) { return count > 0 ? (count - 1) / FILE_PAGE_LINES + 1 : 1; }

int FileListFirstInPage(int page, int count) {
  if (page <= 0) return 0;
  // Positions are 1-based: page 1 starts at 1, page 2 at 5, page 3 at 9. A page past the end falls
  // back to 1: with 10 entries, page 4 would start at 13.
  const int first = FILE_PAGE_LINES * page - 3;
  return first > count ? 1 : first;
}

int FileListLastInPage(int page, int count) {
  const int last = FileListFirstInPage(page, count) + 3;
  // The last page may be short: with 10 entries, page 3 runs from 9 to 10. An empty list gives
  // first 1 and last 0, so a loop over the page does nothing.
  return last > count ? count : last;
}

// The returned pointer is the list's own currentName, overwritten by the next call; list->current
// is not changed.
const char* FileListNameByPosition(FileList* list, int position, char* out, size_t size) {
  list->currentName[0] = '\0';
  if (position >= 1 && position <= list->files && list->entries != nullptr) {
    char name[FILE_ENTRY_LIMIT + 1];
    CopyText(name, list->entries[position - 1]->d_name);
    const size_t n = strlen(name);
    name[n >= 4 ? n - 4 : 0] = '\0';
    CopyText(list->currentName, name);
  }
  if (out != nullptr && size > 0) CopyText(out, size, list->currentName);
  return list->currentName;
}

// The destination is the storage not in use. The name is not checked here, so callers do that
// first.
void FileListUsbCopyPath(const FileList* list, const char* name, char* path, size_t size) {
  Format(path, size, "%s%s%s", UsbStorage() ? FOLDER_FLASH_PATH : FOLDER_USB_PATH, name, list->suffix);
}

int FileListCopyUsb(const FileList* list, const char* name, int overwrite) {
  if (USBState() != 1 || name == nullptr || !RemoteIsPlainName(name)) return 0;
  const bool fromUsb = UsbStorage() != 0;
  char source[FILE_PATH_SIZE];
  char destination[FILE_PATH_SIZE];
  Format(source, sizeof source, "%s%s%s", fromUsb ? FOLDER_USB_PATH : FOLDER_FLASH_PATH, name, list->suffix);
  FileListUsbCopyPath(list, name, destination, sizeof destination);
  ToolsGetPath(fromUsb ? FOLDER_FLASH_PATH : FOLDER_USB_PATH, PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  // SETUP_EXISTS is nonzero, so callers must compare with 1 and not just test for success.
  if (!overwrite && ToolsIsFileExist(destination)) return SETUP_EXISTS;
  return FileCopyWhole(source, destination);
}

int FileListDeleteUsbCopy(const FileList* list, const char* name) {
  if (name == nullptr || !RemoteIsPlainName(name)) return 1;
  char destination[FILE_PATH_SIZE];
  // The setting is read anew here. If it changed since the copy, this path names the file on the
  // other storage.
  FileListUsbCopyPath(list, name, destination, sizeof destination);
  ToolsDeleteFile(destination);
  return 1;
}

int FileCopyWhole(const char* source, const char* destination) {
  FILE* in = PlatformOpenFile(source, "re");
  if (in == nullptr) return 0;
  char folder[FILE_PATH_SIZE];
  FolderOf(destination, folder, sizeof folder);
  // Room for the longest folder: 95 characters and the 10 of ".copy.part" make 105 of 112.
  char temporary[FILE_PATH_SIZE + 16];
  Format(temporary, sizeof temporary, "%s%s", folder, COPY_TEMPORARY);
  WholeFile out{};
  int ok = WholeFileOpen(&out, destination, temporary);
  char block[512];
  size_t n = 0;
  while (ok && (n = fread(block, 1, sizeof block, in)) > 0)
    if (fwrite(block, 1, n, out.stream) != n) ok = 0;
  // fread returns 0 at the end and on an error alike. Without this test a half-read source would
  // replace the destination.
  if (ok && ferror(in)) ok = 0;
  fclose(in);
  if (!ok) {
    WholeFileDrop(&out);
    return 0;
  }
  return WholeFileCommit(&out);
}

// An empty line returns 1 with "", so only the result tells the end of the file.
int FileReadLine(FILE* file, char* line, size_t size) {
  if (size == 0) return 0;
  line[0] = '\0';
  const size_t limit = size < FILE_LINE_SIZE ? size : FILE_LINE_SIZE;
  if (fgets(line, static_cast<int>(limit), file) == nullptr) return 0;
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[--n] = '\0';
  } else {
    // No line end in the buffer means a cut line or a last line without one. Of 250 bytes, 199 are
    // kept and 51 read away with the LF, so the next call starts on a new line.
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  return 1;
}
