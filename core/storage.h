// Storage: the data flash, the USB stick and its state, the memory-card folder, free-space checks and
// the statistics folder.
#pragma once

#include "core/context.h"

extern int USB_STATE;
extern int USB_MINOR;

int ExtInit();
int MMCInit();
int USBInit();
int USBState();
int USBRemountWithSync();
int USBRemountWithoutSync();
int StatisticsInit();
int CheckDiskSpaceMtd3();
int CheckDiskSpaceMtd4();
// 1 when either flash is short of space (an unmeasurable one never counts as short).
int StorageSpaceIsShort();
