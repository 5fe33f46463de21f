// Firmware package upload.
#include "bus/firmware/upload.h"

#include "core/log.h"

// STUB: the firmware upload replaces these; until then the built-in package version stands.
int UploadGetPacketVersion(char*, int) { return 0; }
int UploadGetOldPacketVersion(char*, int) { return 0; }
int UploadStartUpProcess(ControllerContext*) { return 1; }

// STUB: the firmware upload replaces these; until then nothing is uploaded and the action log says so.
int UploadProcess(ControllerContext*) {
  Log("Firmware upload not built: nothing uploaded (UploadProcess)", 1);
  return 1;
}
int UploadProcessFtp(ControllerContext*) {
  Log("Firmware upload not built: nothing fetched (UploadProcessFtp)", 1);
  return 0;
}
int UploadProcessReverse(ControllerContext*) {
  Log("Firmware upload not built: nothing restored (UploadProcessReverse)", 1);
  return 1;
}
