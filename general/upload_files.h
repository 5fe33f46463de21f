// The files of the firmware upload under "ext/firmware/" and the small file helpers its modules share
// (general/upload.cpp, general/upload_objects.cpp, general/package.cpp).
#pragma once

constexpr const char* UPLOAD_FIRMWARE = "ext/firmware/";
constexpr const char* UPLOAD_ARCH = "ext/firmware/arch/";
constexpr const char* UPLOAD_DESCRIPTION = "ext/firmware/arch/process.exe";
constexpr const char* UPLOAD_NEWSTART = "ext/firmware/arch/newstart";
constexpr const char* UPLOAD_PACKAGE = "ext/firmware/up7200.tar.gz";
constexpr const char* UPLOAD_PACKAGE_TMP = "ext/firmware/up7200.tar.gz.tmp";
constexpr const char* UPLOAD_PACKAGE_OLD = "ext/firmware/up7200.tar.gz.old";
constexpr const char* UPLOAD_VER_UPL = "ext/firmware/up_ver_upl";

// 1 when both files exist with the same size (a copy that came whole).
int UploadSameFile(const char* a, const char* b);
// Mode 0755 for a program or script, 0644 for data; never world-writable. 1 when set.
int UploadSetMode(const char* path, int program);
// Writes the SHA-256 digest of file into digestPath as "sha256sum" does; 1 when written.
int UploadWriteDigest(const char* file, const char* digestPath);
