// Firmware package upload: the package from the USB stick, from the update server or the copy kept for a
// restore; its verification before anything of it is unpacked; the objects of its description processed in
// their fixed order (module, front-panel and web files, single files, the controller program); the upload
// screen, its end notices and the report page "ext/www/upload.html"; the package versions kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

// The object types of a package's description, by code.
enum UploadObjectType : int32_t {
  UPLOAD_NONE = 0,
  UPLOAD_1UC = 1,
  UPLOAD_2UC = 2,
  UPLOAD_WEBSERVER = 3,
  UPLOAD_HOMEFILE = 4,
  UPLOAD_VERSION = 5,
  UPLOAD_NEBM7200 = 6,
  UPLOAD_FRONT = 7,
  UPLOAD_EXIT = 8,
};

constexpr int UPLOAD_OBJECTS_MAX = 20;

struct UploadObject {
  int32_t type;
  int32_t present;
  int32_t address;
  char presentVersion[10];
  char newVersion[10];
  char file[100];
  char slaveFile[100];
  char typeName[100];
  char module[100];
  char note[100];
};

struct UploadContext {
  int32_t count;
  UploadObject end;  // type 8, "EXIT": ends every continuation description
  UploadObject objects[UPLOAD_OBJECTS_MAX];
  UploadObject* current;
  ControllerContext* ctx;
  int32_t index;
  int32_t restore;
  int32_t ftp;
};

// The runs of the firmware menus: from the USB stick (1), from the update server (1 when the package
// was fetched and processed, 0 when the connection check or the download failed), and the restore of the
// package kept before the last upload (1).
int UploadProcess(ControllerContext* ctx);
int UploadProcessFtp(ControllerContext* ctx);
int UploadProcessReverse(ControllerContext* ctx);
// Continues an upload that restarted the controller or powered the unit down; 1.
int UploadStartUpProcess(ControllerContext* ctx);

int UploadInit(UploadContext* up);
int UploadExit(UploadContext* up);
int UploadCore(UploadContext* up);
int UploadGetObjectsDescriptions(UploadContext* up);
int UploadGetCurrentModulesData(UploadContext* up);
int UploadSetObjectsInOrder(UploadContext* up);
void UploadObjectInit(UploadObject* object);
int UploadSetStartUpDescription(UploadContext* up, const UploadObject* object);

int UploadProcessWebserver(UploadContext* up);
int UploadProcessHomefile(UploadContext* up);
int UploadProcessVersion(UploadContext* up);
int UploadProcess1uC(UploadContext* up);
int UploadProcess2uC(UploadContext* up);
int UploadProcessFront(UploadContext* up);
int UploadProcessNebm7200(UploadContext* up);
int UploadTryConnectToSlave(UploadContext* up);

// Screen and report of a run.
int UploadMenuInit(UploadContext* up);
int UploadMenuSetNewModule(UploadContext* up);
int UploadMenuSetNewStatus(UploadContext* up, const char* status);
int UploadMenuSendExitMessage(UploadContext* up, int code);
int UploadMenuWaitOKPressed(UploadContext* up);
int UploadLogInit(UploadContext* up);
int UploadLogSetNewModule(UploadContext* up);
int UploadLogSetMessage(const char* text);
int UploadLogExit();

// The package from the USB stick, or the copy kept for a restore, verified, put in place and unpacked: 1
// done, 0 no stick or no package (nothing changed), 2 the package was refused (nothing changed, the
// report says why).
int UploadGetAndUnpackArchiv();
int UploadGetAndUnpackArchivReverse();

// The package versions: "up_ver", "up_ver_old" and "up_ver_upl" of "ext/firmware/" (first line, 1 to 4
// characters), else "1.47", "-.--" and "1.47".
int UploadGetPacketVersion(char* version, int size);
int UploadGetOldPacketVersion(char* version, int size);
int UploadGetUploadPacketVersion(char* version, int size);

// A name a description gives for a file, folder or note: a relative path of plain names (letters, digits,
// blanks, ".", "_" and "-"; no empty, "." or ".." component); a folder may end in "/". 1 when it is one.
int UploadNameIsPlain(const char* name, int folder);
// The package at path checked whole before it is unpacked: its SHA-256 digest equals the one published in
// digestPath, it is a gzip-compressed tar whose members are plain files and folders below "arch/" (no
// absolute name, no ".." component, no link) and it holds "arch/process.exe". 1 when it passes.
int UploadPackageVerify(const char* path, const char* digestPath);

// The restart script "getnebm7200": keeps the running program as "nebm7200.old", puts newProgram in its
// place and starts it; when the new program fails to start, the old one comes back and starts, once.
// Written 0755; 1 when written.
int UploadWriteRestartScript(const char* newProgram);
