// The controller's context record, created once by main and handed to nearly every operation,
// and the identity and clock globals of the unit.
#pragma once

#include <cstdint>

#include "core/screen.h"

struct ControllerContext {
  int32_t menu;
  char screenName[32];
  int32_t testMode;
  const char* fileWord;
  int32_t language;
  uint32_t flags;  // bit 0 remote mode, bit 1 test running
  int32_t temperature;
  int32_t humidity;
  int32_t pressure;
  int32_t vs7DcAllowed;
  int32_t vs7AcAllowed;
  Lcdscreen screen;
  Lcdvars fields;
};

constexpr uint32_t FLAG_REMOTE = 1u;
constexpr uint32_t FLAG_RUNNING = 2u;

extern char DEVICE_FULL_NAME[50];
extern char SERIALNB[6];
extern char PACKET_VERSION[16];
extern char PACKET_VERSION_OLD[16];
extern uint32_t ETHERNET_NUMBER;
extern int32_t RTC_VALUES[6];  // day, month, two-digit year, hour, minute, second of the panel's clock

enum RtcIndex { RTC_DAY = 0, RTC_MONTH, RTC_YEAR, RTC_HOUR, RTC_MINUTE, RTC_SECOND };
