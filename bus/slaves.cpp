// Slave table, discovery and polling. A record's address is the only presence flag every driver
// reads: it is written when a module answers INIT and drops to 0 when it stops answering.
#include "bus/slaves.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "bus/basis.h"
#include "bus/link.h"
#include "bus/scan.h"
#include "bus/firmware/xmodem.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/platform.h"

SlavesIntern SlavesInternValues{};

namespace {

struct SlaveFamilyNames {
  const char* display;
  const char* shortName;
};

constexpr std::array<SlaveFamilyNames, SLAVE_FAMILY_COUNT> FAMILY_NAMES = {{
    {"Not NEBM7200", nullptr},
    {"Io processor", "Io processor"},
    {"Trigger", "Trigger"},
    {"EXT-NEB7200 D", "DIP"},
    {"Front", "Front"},
    {"EXT-NEB7200 E", "ESD"},
    {"EXT-NEB7200 AT/RS", "ATS"},
    {"EXT-NEB7200 CShort", "CShort"},
    {"EXT-NEB7200 S", "Surge"},
    {"EXT-NEB7200 F", "EFT"},
    {"Basis", "Basis"},
    {"EXT-NEB7200 C", "CM"},
    {"Unknow 1", "Unknow 1"},
    {"Unknow 2", "Unknow 2"},
    {"Unknow 3", "Unknow 3"},
    {"All NEBM7200", "All NEBM7200"},
    {"EXT-NEB7200 V", "Variac"},
}};

bool InTable(int family) { return family >= 0 && family < SLAVE_FAMILY_COUNT; }

// The polled extensions, in polling order, with the index of their seen flag.
constexpr std::array<int, 3> POLLED_FAMILIES = {SLAVE_ESD, SLAVE_CSHORT, SLAVE_ENV};

constexpr std::array<int, 6> FIXED_FAMILIES = {SLAVE_BASIS, SLAVE_EFT, SLAVE_SURGE, SLAVE_DIP, SLAVE_CM, SLAVE_VARIAC};

}  // namespace

void SlavesParseInitReply(SlaveRecord* record, const char* reply) {
  // As "%[^\n\t] %d %[^\n\t]": the version runs to the first line feed or tab (blanks belong to
  // it), then the serial number, then the info text. Each text is cut to its field only after it
  // was read whole, so an over-long version is never read on as the serial number.
  std::string_view s(reply);
  std::string_view version, info;
  int32_t serial = 0;
  if (!ScanTextUntil(s, "\n\t", &version)) return;
  ScanCopy(record->version, sizeof record->version, version);
  if (!ScanInt(s, &serial)) return;
  record->serial = serial;
  ScanSkipSpace(s);
  if (!ScanTextUntil(s, "\n\t", &info)) return;
  ScanCopy(record->info, sizeof record->info, info);
}

SlaveRecord* SlavesGetSlave(int family) {
  return &SlavesInternValues.slaves[InTable(family) ? family : 0];
}

int SlavesInitSlave(SlaveRecord* record) {
  record->family = 0;
  record->address = 0;
  record->serial = 0;
  record->version[0] = '\0';
  record->info[0] = '\0';
  return 1;
}

void SlavesAskData(int family) {
  SlaveRecord* record = SlavesGetSlave(family);
  record->family = family;
  if (family == SLAVE_VARIAC) {
    // The variac is part of the basis module and never asked on the bus.
    const SlaveRecord* basis = SlavesGetSlave(SLAVE_BASIS);
    record->address = SlaveCreateId(SLAVE_VARIAC);
    CopyText(record->version, basis->version);
    record->serial = basis->serial > 1200 ? basis->serial - 1200 : basis->serial;
    return;
  }
  record->address = family * 16;
  for (int attempt = 0; attempt < 3; ++attempt) {
    char reply[P2_REPLY_SIZE];
    if (P3Init(record->address, reply)) {
      SlavesParseInitReply(record, reply);
      return;
    }
  }
  record->address = 0;
}

int SlavesInitBegin() {
  SlavesInternValues.debugId = 2;
  SlavesInternValues.seen[0] = 0;
  SlavesInternValues.seen[1] = 0;
  for (auto& record : SlavesInternValues.slaves) SlavesInitSlave(&record);

  SlavesAskData(SLAVE_FRONT);
  if (SlaveGetId(SLAVE_FRONT) == 0) {
    PlatformSleepMs(200);
    SlavesAskData(SLAVE_FRONT);
  }
  if (SlaveGetId(SLAVE_FRONT) != 0) return 1;

  // A panel without firmware answers only its bootloader: load its firmware file.
  Log("NO FRONT detected (SlavesInitBegin)....", 2);
  Log("Try to Upload Firmware to front", 2);
  char path[128];
  Format(path, sizeof path, "%s%s", "/home/", "ext/firmware/Front.bin");
  for (int attempt = 1;; ++attempt) {
    if (Xmodem(SlaveCreateId(SLAVE_FRONT), path, nullptr, nullptr, 0, 0)) {
      Log("...done!", 2);
      break;
    }
    if (attempt == 5) {
      Log("...failed...", 2);
      break;
    }
    Log("NO FRONT detected (SlavesInitBegin)", 2);
    Log("Try to Upload Firmware to front...", 2);
  }
  return 1;
}

int SlavesInitEnd() {
  for (int family : FIXED_FAMILIES) SlavesAskData(family);
  return 1;
}

int SlavesReInitAll() {
  SlavesInitEnd();
  for (int family : POLLED_FAMILIES) SlavesAskData(family);
  return 1;
}

int SlavesPolling() {
  int result = 0;
  for (size_t i = 0; i < POLLED_FAMILIES.size(); ++i) {
    const int family = POLLED_FAMILIES[i];
    const int address = SlaveCreateId(family);
    SlaveRecord* record = SlavesGetSlave(family);
    const int oldAddress = record->address;
    const bool logged = family != SLAVE_ENV;  // the environment module comes and goes silently
    if (P3Init(address, nullptr)) {
      if (oldAddress != 0) continue;
      if (logged) LogF(1, "%s %d", "Slave is connected (SlavesPolling) SlaveNb:", family);
      // A first sighting since start-up stays the pass's result even when a later family only
      // came back or went, so the caller still refreshes the statistics.
      int change = SlavesInternValues.seen[i] ? 1 : 2;
      SlavesInternValues.seen[i] = 1;
      SlavesAskData(family);
      SlavesAddToLog(record);
      if (change > result) result = change;
      record->address = address;
      continue;
    }
    if (oldAddress == 0) continue;
    if (P3Init(address, nullptr)) return result;
    if (logged) LogF(1, "%s %d", "Slave is disconnected (SlavesPolling) SlaveNb:", family);
    if (result < 1) result = 1;
    record->address = 0;
  }
  return result;
}

int SlavesExit() {
  constexpr std::array<int, 9> STOP_ORDER = {9, 5, 8, 3, 11, 10, 6, 7, 4};
  for (int family : STOP_ORDER) {
    const int address = SlaveGetId(family);
    if (address != 0) P3Stop(address);
  }
  return 1;
}

int SlaveCreateId(int family) { return family == SLAVE_VARIAC ? 0xA0 : family * 16; }

int SlaveGetIdFamily(int address) { return address / 16; }

int SlaveGetId(int family) { return InTable(family) ? SlavesInternValues.slaves[family].address : 0; }

void SlaveSetId(int family, int address) {
  if (InTable(family)) SlavesInternValues.slaves[family].address = address;
}

int SlaveIsConnected(int family) {
  if (family == SLAVE_VARIAC) return BasisModuleIntVariacIsConnected();
  if (family >= 0 && family < SLAVE_VARIAC) return SlavesInternValues.slaves[family].address != 0 ? 1 : 0;
  return 0;
}

const char* SlaveGetVersion(int family) { return InTable(family) ? SlavesInternValues.slaves[family].version : "0.00"; }

int SlaveGetSn(int family) { return InTable(family) ? SlavesInternValues.slaves[family].serial : 0; }

const char* SlaveGetInfo(int family) { return InTable(family) ? SlavesInternValues.slaves[family].info : ""; }

const char* SlaveGetName(int family) { return family > 0 && InTable(family) ? FAMILY_NAMES[family].display : "Not NEBM7200"; }

int SlaveGetFamily(const char* name) {
  if (name == nullptr) return 0;
  for (int family = 1; family < SLAVE_FAMILY_COUNT; ++family)
    if (strcasecmp(name, FAMILY_NAMES[family].shortName) == 0) return family;
  return 0;
}

int SlavesGetDebugId() { return SlavesInternValues.debugId; }

void SlavesSetDebugId(int address) { SlavesInternValues.debugId = address; }

int SlavesAddToLog(const SlaveRecord* record) {
  if (record == nullptr) return 0;
  // The report is a record of the unit: a file that cannot be opened costs the entry, nothing else.
  FILE* f = fopen(SLAVES_REPORT, "ae");
  if (f == nullptr) return 0;
  fputs(SLAVES_REPORT_ENTRY, f);
  const int family = record->family;
  switch (family) {
    case SLAVE_FRONT:
    case SLAVE_ENV:
    case SLAVE_BASIS:
      fprintf(f, "%s v%s\n", SlaveGetName(family), record->version);
      break;
    case SLAVE_VARIAC:
      fprintf(f, "%s\n", SlaveGetName(family));
      break;
    default:
      // The EFT module names itself: its info text tells the variant that is fitted.
      fprintf(f, "%s\nSN: %d\nVersion: %s\n", family == SLAVE_EFT ? record->info : SlaveGetName(family),
              static_cast<int>(record->serial), record->version);
      break;
  }
  fclose(f);
  return 1;
}
