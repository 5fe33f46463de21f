// Firmware package upload: versions, sources, report.
#pragma once

#include "core/context.h"

int UploadGetPacketVersion(char* version, int size);
int UploadGetOldPacketVersion(char* version, int size);
int UploadStartUpProcess(ControllerContext* ctx);
