// Firmware package upload: versions, sources, report.
#pragma once

#include "core/context.h"

int UploadGetPacketVersion(char* version, int size);
int UploadGetOldPacketVersion(char* version, int size);
int UploadStartUpProcess(ControllerContext* ctx);
// The upload runs of the firmware menus: from the USB stick (1), from the update server (1 when the package
// was fetched and processed, 0 when the connection check or the download failed), and the restore of the
// package kept before the last upload (1).
int UploadProcess(ControllerContext* ctx);
int UploadProcessFtp(ControllerContext* ctx);
int UploadProcessReverse(ControllerContext* ctx);
