// The objects of a firmware package: the description "process.exe" read into them, their present data from
// the slave table, their fixed processing order, and the process of each type (module firmware through the
// slaves' bootloaders, the front panel's firmware, web folders, single files, the package version and the
// controller program with its restart script); the continuation description that carries the objects still
// to do across a restart or a power-down.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "bus/firmware/xmodem.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/log.h"
#include "core/serial.h"
#include "core/tools.h"
#include "general/calls.h"
#include "general/upload.h"
#include "general/upload_files.h"
#include "platform/platform.h"

namespace {

constexpr const char* UP_VER_SLAVES = "ext/firmware/up_ver_slaves/";
constexpr const char* FRONT_COPY = "ext/firmware/Front.bin";
constexpr const char* RESTART_SCRIPT = "getnebm7200";
constexpr const char* THIS_VERSION = "1.47";  // of this controller program
constexpr int SECOND_CPU_ADDRESS = 5;
constexpr int LINE_MAX = 148;

constexpr const char* STATUS_SAME = "Same version.          ";
constexpr const char* STATUS_BAD = "Bad binary.            ";
constexpr const char* STATUS_DISCONNECTED = "Extension disconnected.";
constexpr const char* STATUS_RETRY = "Retry in progress...   ";
constexpr const char* STATUS_FAILED = "Upload Failed...       ";
constexpr const char* STATUS_UPLOAD = "Upload...              ";
constexpr const char* STATUS_OK = "OK. Verify...          ";

constexpr const char* REPORT_SAME = "No upload: Same version.";
constexpr const char* REPORT_BAD = "Error: Bad binary.";
constexpr const char* REPORT_COPY = "Error: Copy failed.";
constexpr const char* REPORT_RETRY = "Error: Communication fault, retry.";
constexpr const char* REPORT_ABORT = "Error: Abort upload for this module.";
constexpr const char* REPORT_COMPLETE = "Complete.";

struct TypeRow {
  const char* name;
  int order;
};
// By type code; unknown types (0) come after every known one and install nothing.
constexpr TypeRow TYPES[] = {{"", 9},        {"1uC", 3},      {"2uC", 4},      {"WEBSERVER", 5}, {"HOMEFILE", 6},
                             {"VERSION", 1}, {"NEBM7200", 2}, {"FRONT", 7},    {"EXIT", 8}};

int TypeOrder(int type) { return type >= 0 && type <= UPLOAD_EXIT ? TYPES[type].order : 9; }

// A description value into its field; a value longer than the field is refused (the field stays empty).
void TakeValue(char* field, size_t size, const char* value, const char* keyword) {
  if (strlen(value) >= size) {
    field[0] = '\0';
    LogF(2, "Upload description: %s value too long, ignored (UploadGetObjectsDescriptions)", keyword);
    return;
  }
  CopyText(field, size, value);
}

void Pause(int ms) { PlatformSleepMs(ms); }

void Status(UploadContext* up, const char* text) { UploadMenuSetNewStatus(up, text); }

void Report(const char* text) { UploadLogSetMessage(text); }

// A module name from the package: one plain component that names a known family.
int ModuleFamily(const UploadObject* o) {
  if (strchr(o->module, '/') != nullptr || !UploadNameIsPlain(o->module, 0)) return 0;
  return SlaveGetFamily(o->module);
}

// "ext/firmware/arch/" + name into path when name is plain and names a regular file there; else 0.
int PackageFile(const char* name, char* path, size_t size) {
  if (!UploadNameIsPlain(name, 0)) return 0;
  Format(path, size, "%s%s", UPLOAD_ARCH, name);
  char mapped[256];
  struct stat st {};
  return stat(PlatformPath(path, mapped, sizeof mapped), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int IsProgram(const char* path) {
  char mapped[256];
  struct stat st {};
  return stat(PlatformPath(path, mapped, sizeof mapped), &st) == 0 && (st.st_mode & 0111) ? 1 : 0;
}

// Every folder on the way to path (its last component excluded), 0755.
int MakeFolders(const char* path) {
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  for (char* p = mapped + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(mapped, 0755) != 0 && errno != EEXIST) return 0;
    *p = '/';
  }
  return 1;
}

// Modes below a copied folder: folders and programs 0755, data 0644.
void SetTreeModes(const char* mapped) {
  DIR* d = opendir(mapped);
  if (d == nullptr) return;
  chmod(mapped, 0755);
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char child[512];
    Format(child, sizeof child, "%s/%s", mapped, e->d_name);
    struct stat st {};
    if (lstat(child, &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) SetTreeModes(child);
    else if (S_ISREG(st.st_mode)) chmod(child, (st.st_mode & 0111) ? 0755 : 0644);
  }
  closedir(d);
}

// 1 when every file below the package folder is a plain file or folder (no link leads out of it).
int FolderIsPlain(const char* mapped) {
  DIR* d = opendir(mapped);
  if (d == nullptr) return 0;
  int plain = 1;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char child[512];
    Format(child, sizeof child, "%s/%s", mapped, e->d_name);
    struct stat st {};
    if (lstat(child, &st) != 0 || !(S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && FolderIsPlain(child)))) plain = 0;
  }
  closedir(d);
  return plain;
}

int WriteLine(const char* path, const char* text) {
  FILE* f = PlatformOpenFile(path, "we");
  if (f == nullptr) return 0;
  fprintf(f, "%s\n", text);
  fclose(f);
  return UploadSetMode(path, 0);
}

// The version meant for the module, read by the slaves' version check.
void WriteSlaveVersion(const UploadObject* o) {
  char mapped[256];
  if (mkdir(PlatformPath(UP_VER_SLAVES, mapped, sizeof mapped), 0755) != 0 && errno != EEXIST) return;
  char path[160];
  Format(path, sizeof path, "%s%s", UP_VER_SLAVES, o->module);
  WriteLine(path, o->newVersion);
}

// The common first steps of the module and front-panel objects: the module's version file, the present
// check and the refusals. 1 with the firmware's path when the load is to be tried.
int LoadPrepared(UploadContext* up, char* path, size_t size) {
  UploadObject* o = up->current;
  if (ModuleFamily(o) == 0) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    Pause(1000);
    return 0;
  }
  WriteSlaveVersion(o);
  if (!o->present) {
    Status(up, STATUS_DISCONNECTED);
    Report("Extension disconnected: test one time.");
  }
  if (strcasecmp(o->presentVersion, o->newVersion) == 0) {
    Status(up, STATUS_SAME);
    Report(REPORT_SAME);
    Pause(1000);
    return 0;
  }
  if (!PackageFile(o->file, path, size)) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    Pause(1000);
    return 0;
  }
  return 1;
}

// The first processor's load with its retry and the reconnection checks; the result of the last load.
int LoadFirstProcessor(UploadContext* up, const char* path, int wasPresent) {
  UploadObject* o = up->current;
  int loaded = SlavesLoadFirmware(o->address, path, o->presentVersion);
  if (!wasPresent) UploadTryConnectToSlave(up);
  if (!loaded && o->present) {
    Status(up, STATUS_RETRY);
    Report(REPORT_RETRY);
    Pause(1000);
    loaded = SlavesLoadFirmware(o->address, path, o->presentVersion);
    if (!wasPresent) UploadTryConnectToSlave(up);
  }
  if (!loaded || !o->present) {
    Status(up, STATUS_FAILED);
    Report("Upload of Firmware Failed  ");
  }
  return loaded;
}

// Appends the objects after the current one, then the end object, to the continuation description.
void SaveRemaining(UploadContext* up, int from) {
  for (int i = from; i < up->count; ++i) UploadSetStartUpDescription(up, &up->objects[i]);
  UploadSetStartUpDescription(up, &up->end);
}

}  // namespace

void UploadObjectInit(UploadObject* o) {
  if (o != nullptr) *o = UploadObject{};
}

int UploadGetObjectsDescriptions(UploadContext* up) {
  up->count = 0;
  FILE* f = PlatformOpenFile(UPLOAD_DESCRIPTION, "re");
  if (f == nullptr) return 0;
  char line[LINE_MAX + 2];
  while (up->count < UPLOAD_OBJECTS_MAX && fgets(line, sizeof line, f) != nullptr) {
    char* lf = strchr(line, '\n');
    if (lf == nullptr && !feof(f)) {
      // An over-long line is refused whole: its tail is never read as a line of its own.
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
      LogF(2, "Upload description: line longer than %d characters ignored (UploadGetObjectsDescriptions)", LINE_MAX);
      continue;
    }
    if (lf != nullptr) *lf = '\0';
    for (char* p = line; *p; ++p)
      if (static_cast<unsigned char>(*p) < 0x20) *p = ' ';
    char* value = line;
    while (*value && *value != ' ') ++value;
    const size_t keywordLength = static_cast<size_t>(value - line);
    while (*value == ' ') ++value;
    char keyword[16] = "";
    if (keywordLength == 0 || keywordLength >= sizeof keyword) continue;
    memcpy(keyword, line, keywordLength);
    UploadObject* o = &up->objects[up->count];
    if (strcasecmp(keyword, "BEGIN") == 0) {
      UploadObjectInit(o);
    } else if (strcasecmp(keyword, "END") == 0) {
      ++up->count;
    } else if (strcasecmp(keyword, "TYPE") == 0) {
      TakeValue(o->typeName, sizeof o->typeName, value, "TYPE");
      o->type = UPLOAD_NONE;
      for (int t = UPLOAD_1UC; t <= UPLOAD_EXIT; ++t)
        if (strcasecmp(value, TYPES[t].name) == 0) o->type = t;
    } else if (strcasecmp(keyword, "MODULE") == 0) {
      TakeValue(o->module, sizeof o->module, value, "MODULE");
    } else if (strcmp(keyword, "VERSION") == 0) {
      TakeValue(o->newVersion, sizeof o->newVersion, value, "VERSION");
    } else if (strcasecmp(keyword, "MASTER") == 0 || strcasecmp(keyword, "FILE") == 0 ||
               strcasecmp(keyword, "FOLDER") == 0) {
      TakeValue(o->file, sizeof o->file, value, keyword);
    } else if (strcasecmp(keyword, "SLAVE") == 0) {
      TakeValue(o->slaveFile, sizeof o->slaveFile, value, "SLAVE");
    } else if (strcasecmp(keyword, "NOTE") == 0) {
      TakeValue(o->note, sizeof o->note, value, "NOTE");
    }
  }
  fclose(f);
  return 1;
}

int UploadGetCurrentModulesData(UploadContext* up) {
  for (int i = 0; i < up->count; ++i) {
    UploadObject* o = &up->objects[i];
    o->address = 0;
    o->present = 1;
    switch (o->type) {
      case UPLOAD_1UC:
      case UPLOAD_2UC:
      case UPLOAD_FRONT: {
        const int family = ModuleFamily(o);
        if (family == 0) {
          o->present = 0;  // refused when it is processed
          CopyText(o->presentVersion, "-");
          break;
        }
        if (family == SLAVE_FRONT) {
          o->type = UPLOAD_FRONT;
          CopyText(o->typeName, "FRONT");
        }
        o->address = SlaveGetId(family);
        o->present = o->address != 0 || family == SLAVE_FRONT;
        if (o->address == 0) o->address = family == SLAVE_VARIAC ? SlaveCreateId(SLAVE_BASIS) : family * 16;
        CopyText(o->presentVersion, SlaveGetVersion(family));
        break;
      }
      case UPLOAD_VERSION:
        CopyText(o->presentVersion, PACKET_VERSION);
        break;
      case UPLOAD_NEBM7200:
        CopyText(o->presentVersion, THIS_VERSION);
        break;
      default:
        CopyText(o->presentVersion, "-");
        break;
    }
  }
  return 1;
}

int UploadSetObjectsInOrder(UploadContext* up) {
  std::stable_sort(up->objects, up->objects + up->count,
                   [](const UploadObject& a, const UploadObject& b) { return TypeOrder(a.type) < TypeOrder(b.type); });
  return 1;
}

int UploadSetStartUpDescription(UploadContext*, const UploadObject* o) {
  if (o == nullptr || o->type < UPLOAD_1UC || o->type > UPLOAD_EXIT) return 0;
  FILE* f = PlatformOpenFile(UPLOAD_NEWSTART, "ae");
  if (f == nullptr) return 1;  // only the continuation after a restart is lost
  fprintf(f, "%s\n", "BEGIN");
  fprintf(f, "%s %s\n", "TYPE", TYPES[o->type].name);
  fprintf(f, "%s %s\n", "MODULE", o->module);
  fprintf(f, "%s %s\n", "VERSION", o->newVersion);
  switch (o->type) {
    case UPLOAD_1UC:
    case UPLOAD_2UC:
    case UPLOAD_FRONT:
      fprintf(f, "%s %s\n", "MASTER", o->file);
      break;
    case UPLOAD_WEBSERVER:
      fprintf(f, "%s %s\n", "FOLDER", o->file);
      break;
    case UPLOAD_HOMEFILE:
    case UPLOAD_NEBM7200:
      fprintf(f, "%s %s\n", "FILE", o->file);
      break;
    default:
      break;
  }
  if (o->type == UPLOAD_2UC) fprintf(f, "%s %s\n", "SLAVE", o->slaveFile);
  fprintf(f, "%s %s\n", "NOTE", o->note);
  fprintf(f, "%s\n\n", "END");
  fclose(f);
  UploadSetMode(UPLOAD_NEWSTART, 0);
  return 1;
}

int UploadCore(UploadContext* up) {
  const int described = UploadGetObjectsDescriptions(up);
  UploadGetCurrentModulesData(up);
  UploadSetObjectsInOrder(up);
  if (!described) {
    Log("Bad Upload Packet File", 2);
    UploadMenuSendExitMessage(up, 4);
    UploadMenuWaitOKPressed(up);
    Report(REPORT_BAD);
    return 0;
  }
  UploadMenuInit(up);  // the object count is known now
  for (int i = 0; i < up->count; ++i) {
    UploadObject* o = &up->objects[i];
    if (o->type == UPLOAD_EXIT) continue;
    up->current = o;
    up->index = i + 1;
    UploadMenuSetNewModule(up);
    UploadLogSetNewModule(up);
    switch (o->type) {
      case UPLOAD_1UC: UploadProcess1uC(up); break;
      case UPLOAD_2UC: UploadProcess2uC(up); break;
      case UPLOAD_WEBSERVER: UploadProcessWebserver(up); break;
      case UPLOAD_HOMEFILE: UploadProcessHomefile(up); break;
      case UPLOAD_VERSION: UploadProcessVersion(up); break;
      case UPLOAD_NEBM7200:
      case UPLOAD_FRONT:
        ToolsDeleteFile(UPLOAD_NEWSTART);
        SaveRemaining(up, i + 1);
        if (o->type == UPLOAD_NEBM7200) UploadProcessNebm7200(up);
        else UploadProcessFront(up);
        ToolsDeleteFile(UPLOAD_NEWSTART);
        break;
      default:
        break;
    }
    Pause(2000);
  }
  up->current = nullptr;
  return 1;
}

int UploadProcessWebserver(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char source[160], mapped[512];
  Format(source, sizeof source, "%s%s", UPLOAD_ARCH, o->file);
  const size_t n = strlen(o->file);
  struct stat st {};
  if (n == 0 || o->file[n - 1] != '/' || !UploadNameIsPlain(o->file, 1) ||
      stat(PlatformPath(source, mapped, sizeof mapped), &st) != 0 || !S_ISDIR(st.st_mode) || !FolderIsPlain(mapped)) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    return 1;
  }
  int copied = ToolsRunBusybox({"cp", "-R", source, "ext/"}) == 0;
  if (copied && strcmp(o->file, "config/") == 0) {
    // The configuration folder is also the factory configuration.
    ToolsDeleteFolder("ext/firmware/config/");
    copied = ToolsRunBusybox({"cp", "-R", source, "ext/firmware/"}) == 0;
    SetTreeModes(PlatformPath("ext/firmware/config", mapped, sizeof mapped));
  }
  // The folder's last component is what the copy made under "ext/".
  char folder[100];
  CopyText(folder, o->file);
  folder[n - 1] = '\0';
  const char* last = strrchr(folder, '/');
  char destination[160];
  Format(destination, sizeof destination, "ext/%s", last ? last + 1 : folder);
  SetTreeModes(PlatformPath(destination, mapped, sizeof mapped));
  if (!copied) {
    Status(up, STATUS_FAILED);
    Report(REPORT_COPY);
    return 1;
  }
  Status(up, STATUS_OK);
  Report(REPORT_COMPLETE);
  Pause(1000);
  return 1;
}

int UploadProcessHomefile(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char source[160];
  if (!PackageFile(o->file, source, sizeof source)) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
  } else {
    char destination[160];
    Format(destination, sizeof destination, "/%s", o->file);
    if (!MakeFolders(destination) || ToolsCopyFile(source, destination) != 0) {
      Status(up, STATUS_FAILED);
      Report(REPORT_COPY);
    } else {
      UploadSetMode(destination, IsProgram(source));
      Status(up, STATUS_OK);
      Report(REPORT_COMPLETE);
    }
  }
  Pause(1000);
  return 1;
}

int UploadProcessVersion(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  if (strcasecmp(o->presentVersion, o->newVersion) == 0) {
    Status(up, STATUS_SAME);
    Report(REPORT_SAME);
  }
  WriteLine(UPLOAD_VER_UPL, o->newVersion);
  return 1;
}

int UploadTryConnectToSlave(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  Pause(1000);
  SlavesReInitAll();
  const int family = ModuleFamily(o);
  if (family != 0 && SlaveGetId(family) != 0) {
    o->present = 1;
    o->address = SlaveGetId(family);
  }
  return o->present;
}

int UploadProcess1uC(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char path[160];
  const int wasPresent = o->present;
  if (!LoadPrepared(up, path, sizeof path)) return 0;
  const int loaded = LoadFirstProcessor(up, path, wasPresent);
  if (loaded && o->present) {
    if (!wasPresent) {
      Status(up, STATUS_UPLOAD);
      Pause(2000);
    }
    Status(up, STATUS_OK);
    Report(REPORT_COMPLETE);
  } else {
    Report(REPORT_ABORT);
  }
  Pause(1000);
  return loaded;
}

int UploadProcess2uC(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char path[160];
  const int wasPresent = o->present;
  if (!LoadPrepared(up, path, sizeof path)) return 0;
  int loaded = LoadFirstProcessor(up, path, wasPresent);
  if (!loaded || !o->present) {
    Report(REPORT_ABORT);
    Pause(1000);
    return loaded;
  }
  if (!wasPresent) Status(up, STATUS_UPLOAD);
  Pause(2000);
  // The module opens the loader of its second processor, which answers at its own address.
  if (!P3Send(o->address, "u")) {
    Status(up, STATUS_RETRY);
    Report(REPORT_RETRY);
    Pause(1000);
    if (!P3Send(o->address, "u")) {
      Report(REPORT_ABORT);
      Pause(1000);
      return 0;
    }
  }
  Status(up, STATUS_UPLOAD);
  Pause(500);
  char slavePath[160];
  if (!PackageFile(o->slaveFile, slavePath, sizeof slavePath)) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    Pause(1000);
    return 0;
  }
  loaded = SlavesLoadFirmware(SECOND_CPU_ADDRESS, slavePath, o->presentVersion);
  if (!loaded) {
    Status(up, STATUS_RETRY);
    Report(REPORT_RETRY);
    Pause(500);
    loaded = SlavesLoadFirmware(SECOND_CPU_ADDRESS, slavePath, o->presentVersion);
  }
  if (loaded) {
    Status(up, STATUS_OK);
    Report(REPORT_COMPLETE);
  } else {
    Report(REPORT_ABORT);
  }
  Pause(1000);
  return loaded;
}

int UploadProcessFront(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char path[160];
  // Only the panel's own family may become the image the start-up recovery loads into the panel.
  if (ModuleFamily(o) != SLAVE_FRONT) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    Pause(1000);
    return 0;
  }
  if (!LoadPrepared(up, path, sizeof path)) return 0;
  if (ToolsCopyFile(path, FRONT_COPY) == 0) UploadSetMode(FRONT_COPY, 0);
  UploadMenuSendExitMessage(up, 1);
  UploadMenuWaitOKPressed(up);
  Report("No screen, power will shut down after upload.");
  int loaded = SlavesLoadFirmware(o->address, path, o->presentVersion);
  if (!loaded && o->present) {
    Report(REPORT_RETRY);
    Pause(1000);
    loaded = SlavesLoadFirmware(o->address, path, o->presentVersion);
  }
  if (loaded) {
    Report(REPORT_COMPLETE);
    Report("Close all before power down.");
    // The continuation description stays: the rest is processed after the next power-up.
    GENERAL_CALLS.endProgram(up->ctx);
    exit(0);
  }
  Report(REPORT_ABORT);
  Log("Upload of Front Firmware failed", 2);
  UploadMenuInit(up);
  Pause(1000);
  return 0;
}

int UploadWriteRestartScript(const char* newProgram) {
  FILE* f = PlatformOpenFile(RESTART_SCRIPT, "we");
  if (f == nullptr) return 0;
  // The running program is kept as "nebm7200.old", the new one is copied beside it and renamed into
  // place, so a power cut leaves one whole program; when the new one cannot start, the old one comes back
  // and starts.
  fprintf(f,
          "#!/bin/sh\n"
          "\n"
          "cp \"nebm7200\" \"nebm7200.old\"\n"
          "cp \"%s\" \"nebm7200.new\" && chmod 755 \"nebm7200.new\" && mv -f \"nebm7200.new\" \"nebm7200\"\n"
          "./nebm7200 || { cp \"nebm7200.old\" \"nebm7200\"; ./nebm7200; }\n"
          "\n",
          newProgram);
  fclose(f);
  return UploadSetMode(RESTART_SCRIPT, 1);
}

int UploadProcessNebm7200(UploadContext* up) {
  UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char path[160];
  if (strcasecmp(o->newVersion, THIS_VERSION) == 0) {
    Status(up, STATUS_SAME);
    Report(REPORT_SAME);
    Pause(1000);
    return 1;
  }
  if (!PackageFile(o->file, path, sizeof path)) {
    Status(up, STATUS_BAD);
    Report(REPORT_BAD);
    Pause(1000);
    return 1;
  }
  UploadMenuSendExitMessage(up, 2);
  UploadMenuWaitOKPressed(up);
  Report("Close all before NEBM7200 restart.");
  GENERAL_CALLS.endProgram(up->ctx);
  if (UploadWriteRestartScript(path)) {
    const char* const argv[] = {RESTART_SCRIPT, nullptr};
    PlatformExec(RESTART_SCRIPT, argv);
  }
  // The script did not start: this program goes on. Only what the stop closed is opened again (never the
  // whole start-up, which would run the rest of this upload a second time inside this one).
  ToolsDeleteFile(UPLOAD_NEWSTART);
  LogInit();
  ComPortInit();
  Report("Error on NEBM7200 restart.");
  Log("Controller restart script could not run (UploadProcessNebm7200)", 2);
  UploadMenuInit(up);
  Pause(1000);
  return 1;
}
