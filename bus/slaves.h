// Slave table: which module of each family answered on the instrument bus, at which address, with
// which serial number, firmware version and info text; discovery at start-up and after uploads, and
// polling of the pluggable extensions from the main loop.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

enum SlaveFamily : int {
  SLAVE_IO = 1,
  SLAVE_TRIGGER = 2,
  SLAVE_DIP = 3,
  SLAVE_FRONT = 4,
  SLAVE_ESD = 5,
  SLAVE_ENV = 6,
  SLAVE_CSHORT = 7,
  SLAVE_SURGE = 8,
  SLAVE_EFT = 9,
  SLAVE_BASIS = 10,
  SLAVE_CM = 11,
  SLAVE_ALL = 15,
  SLAVE_VARIAC = 16,
};

constexpr int SLAVE_FAMILY_COUNT = 17;  // entries 0 to 16; entry 0 belongs to no slave

struct SlaveRecord {
  int32_t family;
  int32_t address;  // 0 = not connected
  int32_t serial;
  char version[10];
  char info[30];
};

struct SlavesIntern {
  std::array<SlaveRecord, SLAVE_FAMILY_COUNT> slaves;
  int32_t debugId;  // exchanges with this bus address are traced on standard output
  int32_t seen[3];  // seen since start-up: ESD, short-disturbance unit, environment module
};

extern SlavesIntern SlavesInternValues;

int SlavesInitBegin();
int SlavesInitEnd();
int SlavesReInitAll();
void SlavesAskData(int family);
// 0 nothing changed, 1 an extension came back or went, 2 one was seen for the first time.
int SlavesPolling();
int SlavesExit();

int SlaveCreateId(int family);
int SlaveGetIdFamily(int address);
int SlaveGetId(int family);
void SlaveSetId(int family, int address);
int SlaveIsConnected(int family);
const char* SlaveGetVersion(int family);
int SlaveGetSn(int family);
const char* SlaveGetInfo(int family);
const char* SlaveGetName(int family);
int SlaveGetFamily(const char* name);
SlaveRecord* SlavesGetSlave(int family);
int SlavesInitSlave(SlaveRecord* record);
int SlavesGetDebugId();
void SlavesSetDebugId(int address);

// The slaves report: what is fitted, written at start-up (general/report.h) and extended by every module
// found later. Sections start with SLAVES_REPORT_SECTION and their title, entries with the entry line.
constexpr const char* SLAVES_REPORT = "slaves";
constexpr const char* SLAVES_REPORT_SECTION = "=============================\n";
constexpr const char* SLAVES_REPORT_ENTRY = "_____________________________\n";
// Appends one module's entry to the report; 0 when the file cannot be opened.
int SlavesAddToLog(const SlaveRecord* record);

// Reads an INIT reply ("version, serial, info") into a record; fields the reply lacks keep their values.
void SlavesParseInitReply(SlaveRecord* record, const char* reply);

// Kept for callers written against the first draft of this header, which passed the context.
inline int SlavesInitBegin(ControllerContext*) { return SlavesInitBegin(); }
inline int SlavesPolling(ControllerContext*) { return SlavesPolling(); }
