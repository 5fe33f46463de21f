// The list of setup or sequence files of one folder, which the setup files and the sequence files each
// keep: the folder, its files of one suffix in byte order, the current entry, paths of names, renames,
// the texts to and from buffers, the pages of four entries the menus show, and the copies between the
// flash and the USB stick. One list module serves both, so the twins cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct dirent;

constexpr int FILE_LIST_MAX = 200;       // a new name is refused when the list holds this many files
constexpr int FILE_NAME_MAX = 15;        // characters of a setup or sequence name
constexpr int FILE_ENTRY_LIMIT = 20;     // a listed entry is shorter than this
constexpr int FILE_PATH_SIZE = 96;
constexpr int FILE_LINE_SIZE = 200;      // lines of setup and sequence files are read with this limit
constexpr int FILE_PAGE_LINES = 4;

// Folder numbers of SetupInitPath and SequenceInitPath.
enum FileFolder { FOLDER_CURRENT = 0, FOLDER_FLASH = 1, FOLDER_USB = 2, FOLDER_LEARN = 3 };
constexpr const char* FOLDER_FLASH_PATH = "ext/config/";
constexpr const char* FOLDER_USB_PATH = "usb/config/";
constexpr const char* FOLDER_LEARN_PATH = "/var/tmp/lrn/";

// SetupFileResult, shared by the setup and the sequence files.
enum SetupFileResult : int {
  SETUP_DONE = 1,
  SETUP_BAD_NAME = 10,
  SETUP_EXISTS = 11,
  SETUP_LIST_FULL = 12,
  SETUP_CANNOT_CREATE = 13,
  SETUP_CANNOT_READ = 14,
  SETUP_BAD_MODE = 15,
  SETUP_BAD_FIRST_LINE = 16,
  SETUP_BAD_VERSION = 17,
  SETUP_MODULE_MISSING = 18,
};

// The log texts of one kind of list.
struct FileListTexts {
  const char* badName;    // "Bad setup name"
  const char* getPath;    // "SetupGetPath"
  const char* notExist;   // "Setup not exist"
  const char* rename;     // "SetupRename"
};

struct FileList {
  const char* suffix;  // ".sup" or ".ssu"
  const FileListTexts* texts;
  char folder[32];
  int32_t files;
  int32_t current;  // 1-based position in the list
  char currentName[FILE_NAME_MAX + 1];
  struct dirent** entries;
};

// The start-up state: the flash folder, no list, no current entry.
void FileListInit(FileList* list);
// Selects the folder (FileFolder; any other number the flash) and rescans; the number of files.
int FileListInitPath(FileList* list, int folder);
// The FileFolder of the list's folder.
int FileListFolderNumber(const FileList* list);
int FileListIsInList(const FileList* list, const char* entry);
// The file of a name with suffix: SETUP_BAD_NAME, SETUP_EXISTS, SETUP_LIST_FULL (new, but 200 files) or
// SETUP_DONE (new). The name is cut to 15 characters and loses its trailing blanks; a name that is empty,
// only blanks, or not a plain name (a "/", "..", a leading "-", control bytes) is bad. path may be null.
int FileListGetPath(FileList* list, const char* name, char* path, size_t size, const char* suffix);
// Renames a file of the list's folder; 1, or 0 (logged) when the old one is missing or the new name is
// bad or taken, or the rename failed.
int FileListRename(FileList* list, const char* oldName, const char* newName);
// Deletes the file of a name and rescans; 1 when it existed.
int FileListDelete(FileList* list, const char* name);
// Removes the last four characters of a name that holds the suffix; 1 when it did.
int FileListRemoveSuffix(const FileList* list, char* name);
// Appends "%s\n" of every entry while the whole text with its NUL fits size; 0 when there is no list.
int FileListToBuffer(const FileList* list, char* buffer, size_t size);
// The whole text of a file into buffer, whole lines while they fit with the NUL: 1, 0 when it does not
// exist, 11 when it cannot be opened.
int FileListFileToBuffer(FileList* list, const char* name, char* buffer, size_t size);
// Writes text as the file of name (written whole, replacing an existing one): 1, the name check's 10 or
// 12, or 13 when it cannot be written.
int FileListBufferToFile(FileList* list, const char* text, const char* name);

// Pages of four entries over count entries.
int FileListPageCount(int count);
int FileListFirstInPage(int page, int count);
int FileListLastInPage(int page, int count);
// The name of entry position (1-based) without its suffix, at most 15 characters, stored as the current
// name and copied to out when given; "" out of range.
const char* FileListNameByPosition(FileList* list, int position, char* out, size_t size);

// Copies the file of name to the other storage (setting 2 says where the files in use lie): 1 copied,
// SETUP_EXISTS when the destination exists (nothing copied; with overwrite it is replaced whole), 0
// without a USB stick or when the copy failed.
int FileListCopyUsb(const FileList* list, const char* name, int overwrite);
// Deletes the file of name in the destination folder of the copy; 1.
int FileListDeleteUsbCopy(const FileList* list, const char* name);
// The destination path of the copy of name into path.
void FileListUsbCopyPath(const FileList* list, const char* name, char* path, size_t size);

// Copies source over destination whole: the copy goes to a temporary beside the destination, which is
// renamed over it, so a power cut leaves the old file or the new one. 1 done, 0 (destination untouched).
int FileCopyWhole(const char* source, const char* destination);
// Writes path (a file of the list's folder) whole through writer, by a temporary of the folder that no
// list takes for one of its files; 1 when the new file took the name.
int FileListWrite(const FileList* list, const char* path, int (*writer)(FILE* stream, void* context), void* context);
// Opens an existing file for reading; null, with the log "Error with file (op)" when it is missing and
// "Error with file 2 (op)" when it cannot be opened.
FILE* FileOpenLogged(const char* path, const char* op);
// Reads one line of at most FILE_LINE_SIZE - 1 bytes without its LF and a CR before it; the rest of a
// longer line is read away. 0 at the end of the file.
int FileReadLine(FILE* file, char* line, size_t size);
