// Firmware package upload.
#include "bus/firmware/upload.h"

// STUB: the firmware upload replaces these; until then the built-in package version stands.
int UploadGetPacketVersion(char*, int) { return 0; }
int UploadGetOldPacketVersion(char*, int) { return 0; }
int UploadStartUpProcess(ControllerContext*) { return 1; }
