// The two log files "log/action" (levels 0 and 1) and "log/error" (every other level), and their archive:
// dated folders in "ext/savelog/", at most 50 kept. Lines carry the front panel's clock and the bus
// address of the module addressed last. The start and end lines of repeated faults also go to
// "log/faults", which archiving copies but never empties.
#include "core/log.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/format.h"
#include "core/tools.h"
#include "platform/platform.h"

uint8_t LOG_VALID = 1;
uint8_t LOG_SLAVE = 0;

namespace {

constexpr const char* LOG_ACTION = "log/action";
constexpr const char* LOG_ERROR = "log/error";
constexpr const char* SAVELOG = "ext/savelog/";
constexpr long LOG_MAX_BYTES = 250000;
constexpr long LOG_MIN_FREE_KB = 2000;
constexpr long LOG_FREE_KB_UNKNOWN = 15000;  // a failed query never archives
constexpr int SAVELOG_KEEP = 49;             // with the new folder, 50 remain
// The first line of a fault and the line of its end must outlive the error log's archives (a module
// failing for hours fills them with other lines): they are also written to "log/faults", which
// archiving copies into each folder and leaves in place. Its own bound: past LOG_FAULTS_MAX_BYTES it
// becomes "log/faults.1" (the one before goes), so at most twice that stays on the flash, and only
// the oldest faults of a long history ever go.
constexpr const char* LOG_FAULTS = "log/faults";
constexpr const char* LOG_FAULTS_OLD = "log/faults.1";
constexpr long LOG_FAULTS_MAX_BYTES = 64000;

int LOG_UNWRITABLE_TOLD = 0;

// Flags, "config.ini" gone, "log/" and both files present: what a start and every archive need.
void LogPrepare() {
  LOG_VALID = 1;
  LOG_SLAVE = 0;
  unlink("config.ini");
  if (DIR* d = opendir("log/")) {
    closedir(d);
  } else {
    mkdir("log/", 0777);
  }
  for (const char* name : {LOG_ERROR, LOG_ACTION}) {
    FILE* f = fopen(name, "ae");
    if (f) {
      fclose(f);
    } else if (!LOG_UNWRITABLE_TOLD) {
      // The daemon runs on without logs; say so once where a person starting it can see it.
      fprintf(stderr, "nebm7200: cannot write %s: %s\n", name, strerror(errno));
      LOG_UNWRITABLE_TOLD = 1;
    }
  }
}

// Makes the dated archive folder. Archives made in one second (always so while the panel has not given
// its clock) get "_002", "_003", ... after the date, one more than the highest there, so none overwrites
// another and the newest still sorts first.
int LogMakeArchiveFolder(char* folder, size_t size) {
  char base[128];
  Format(base, sizeof base, "savelog_20%02d-%02d-%02d_%02dH%02dM%02ds", RTC_VALUES[RTC_YEAR], RTC_VALUES[RTC_MONTH],
         RTC_VALUES[RTC_DAY], RTC_VALUES[RTC_HOUR], RTC_VALUES[RTC_MINUTE], RTC_VALUES[RTC_SECOND]);
  size_t baseLength = strlen(base);
  int highest = 0;
  if (DIR* d = opendir(SAVELOG)) {
    while (const struct dirent* e = readdir(d)) {
      if (strncmp(e->d_name, base, baseLength) != 0) continue;
      const char* rest = e->d_name + baseLength;
      if (rest[0] == '\0') {
        if (highest < 1) highest = 1;
      } else if (rest[0] == '_' && strlen(rest) == 4 && isdigit(static_cast<unsigned char>(rest[1])) &&
                 isdigit(static_cast<unsigned char>(rest[2])) && isdigit(static_cast<unsigned char>(rest[3]))) {
        int n = atoi(rest + 1);
        if (n > highest) highest = n;
      }
    }
    closedir(d);
  }
  if (highest == 0) {
    Format(folder, size, "%s%s/", SAVELOG, base);
  } else if (highest < 999) {
    Format(folder, size, "%s%s_%03d/", SAVELOG, base, highest + 1);
  } else {
    return 0;  // no name left for this second: the live logs stay
  }
  return mkdir(folder, 0777) == 0 ? 1 : 0;
}

}  // namespace

namespace {

// Appends one line to file; returns the file's size after it (0 when it could not be written).
long LogAppend(const char* file, const char* message) {
  long size = 0;
  if (FILE* f = fopen(file, "ae")) {
    char time[40];
    Format(time, sizeof time, "%02d:%02d:%02d ", RTC_VALUES[RTC_HOUR], RTC_VALUES[RTC_MINUTE], RTC_VALUES[RTC_SECOND]);
    fprintf(f, "%s: [%02X] %s\n", time, static_cast<unsigned>(LOG_SLAVE), message ? message : "");
    fflush(f);
    size = ftell(f);
    fclose(f);
  }
  return size;
}

}  // namespace

int Log(const char* message, int level) {
  if (LOG_VALID == 0) return 1;
  const char* file = (level == 0 || level == 1) ? LOG_ACTION : LOG_ERROR;
  const long size = LogAppend(file, message);
  if (level == 0) return 1;

  long freeKb = PlatformFreeKb("/yaffs");
  if (freeKb < 0) freeKb = LOG_FREE_KB_UNKNOWN;
  if (freeKb < LOG_MIN_FREE_KB) {
    Log("Backup Log (not enough Space on mtd3)", 0);
    LogSave();
    LogReInit();
  }
  if (size > LOG_MAX_BYTES) {
    Log("Delete Buffer (too big)", 0);
    LogSave();
    LogReInit();
  }
  return 1;
}

int LogKept(const char* message) {
  if (LOG_VALID == 0) return 1;
  if (LogAppend(LOG_FAULTS, message) > LOG_FAULTS_MAX_BYTES) rename(LOG_FAULTS, LOG_FAULTS_OLD);
  return Log(message, 2);
}

int LogInt(const char* text, int value, int level) {
  char line[512];
  Format(line, sizeof line, "%s %d", text ? text : "", value);
  return Log(line, level);
}

int LogF(int level, const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  FormatV(line, sizeof line, fmt, ap);
  va_end(ap);
  return Log(line, level);
}

int LogInit() {
  LogPrepare();
  Log("Start", 2);
  Log("Start", 1);
  Log("Initialize", 1);
  return 1;
}

int LogReInit() {
  LogPrepare();
  return 1;
}

int LogExit() {
  Log("Stop", 1);
  Log("Stop", 2);
  LogSave();
  return 1;
}

int LogIsSavelog(const struct dirent* entry) { return entry != nullptr && strstr(entry->d_name, "20") != nullptr; }

int LogSave() {
  if (DIR* d = opendir(SAVELOG)) {
    closedir(d);
  } else {
    mkdir(SAVELOG, 0777);
  }

  struct dirent** list = nullptr;
  int count = scandir(SAVELOG, &list, LogIsSavelog, ToolsCompareDate);
  for (int i = 0; i < count; ++i) {
    if (i >= SAVELOG_KEEP) {
      char old[400];
      Format(old, sizeof old, "%s%s", SAVELOG, list[i]->d_name);
      ToolsDeleteFolder(old);
    }
    free(list[i]);
  }
  free(list);

  char folder[200] = "";
  if (!LogMakeArchiveFolder(folder, sizeof folder)) folder[0] = '\0';
  struct Copy {
    const char* live;
    const char* name;
    bool ifPresent;  // copied only when it exists (a unit without faults has no faults file)
  };
  // The faults file is copied (each archive then holds the faults up to it) and stays live.
  constexpr Copy COPIES[] = {
      {LOG_ERROR, "error", false}, {LOG_ACTION, "action", false}, {"slaves", "slaves", false}, {LOG_FAULTS, "faults", true}};
  constexpr size_t COPY_COUNT = sizeof COPIES / sizeof COPIES[0];
  char copies[COPY_COUNT][260];
  for (size_t i = 0; i < COPY_COUNT; ++i) {
    Format(copies[i], sizeof copies[i], "%s%s", folder, COPIES[i].name);
    if (folder[0] == '\0' || (COPIES[i].ifPresent && !ToolsIsFileExist(COPIES[i].live))) continue;
    ToolsCopyFile(COPIES[i].live, copies[i]);
  }
  // A live log goes only once its copy exists: a failed copy (flash full, "ext/" missing) keeps it.
  for (size_t i = 0; i < 2; ++i) {
    if (folder[0] != '\0' && ToolsIsFileExist(copies[i])) ToolsDeleteFile(COPIES[i].live);
  }
  return 1;
}
