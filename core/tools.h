// File-system work: shell tools run as "/bin/busybox" applets in a child process, direct file
// operations, the path operation ToolsGetPath and small numeric helpers. Paths are the board's:
// absolute ones are mapped by the platform (below the unit root on a host) unless already mapped.
#pragma once

#include <initializer_list>

#include <cstdint>

struct dirent;

// Runs one "/bin/busybox" applet with its arguments (absolute paths mapped by the platform) and waits for
// it; the exit status, or -1.
int ToolsRunBusybox(std::initializer_list<const char*> args);
int ToolsDeleteFolder(const char* path);
int ToolsCopyFile(const char* source, const char* destination);
int ToolsCopyFolder(const char* source, const char* destination);
int ToolsMoveFile(const char* source, const char* destination);
int ToolsMoveFolder(const char* source, const char* destination);
int ToolsInsertModule(const char* file);
// names: up to five, the list ends at the first null.
int ToolsCreateArchive(const char* archive, const char* const names[5]);
int ToolsUntar(const char* archive, const char* folder);
int SetRtc();

int ToolsDeleteFile(const char* path);
int ToolsCreateFolder(const char* path);
int ToolsIsFileExist(const char* path);
int ToolsAppendFileToFile(const char* source, const char* destination);
uint32_t ToolsGetTime();
int Puissance(int base, int exponent);
int ToolsPGCD(int a, int b);
// dst must hold 4 x strlen(text) + 1 bytes; size bounds the write.
int ToolsHexacharToString(const char* text, char* dst, int size);
int ToolsCompareDate(const struct dirent** a, const struct dirent** b);
int StartExternalProgram(const char* path);

enum ToolsPathFlags { PATH_CHECK = 1, PATH_CREATE = 2, PATH_NAME = 16, PATH_RELATIVE = 128 };
// Returns destination, or null ("none"); destination holds at least dstSize bytes.
char* ToolsGetPath(const char* path, int flags, char* destination, int dstSize, const char* base);
