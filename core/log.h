// The two log files "log/action" and "log/error" and their archive in "ext/savelog/".
#pragma once

#include <cstdint>

struct dirent;

extern uint8_t LOG_VALID;  // while 0, Log writes nothing
extern uint8_t LOG_SLAVE;  // bus address of the module addressed last, printed in every line

int Log(const char* message, int level);
// A level-2 line that must outlive the error log's archives: written to "log/error" and to "log/faults".
int LogKept(const char* message);
int LogInt(const char* text, int value, int level);
// printf-style convenience used by modules that log formatted texts; the line is bounded.
int LogF(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int LogInit();
int LogReInit();
int LogExit();
int LogSave();
int LogIsSavelog(const struct dirent* entry);
