// Slave firmware loading: the Xmodem sender that talks to a slave's bootloader, and the two loaders that
// switch a slave into its bootloader (a slave with this system's firmware, or an older module whose
// calibration values are read before the load and written back afterwards).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int XMODEM_DATA_SIZE = 128;
constexpr int XMODEM_BLOCK_SIZE = 132;
constexpr uint8_t XMODEM_SOH = 0x01;
constexpr uint8_t XMODEM_EOT = 0x04;
constexpr uint8_t XMODEM_ACK = 0x06;
constexpr uint8_t XMODEM_NAK = 0x15;
constexpr uint8_t XMODEM_CAN = 0x18;
constexpr int XMODEM_SILENCE_TICKS = 200;
// A block the slave refuses this many times more ends the transfer: a slave that NAKs forever would
// otherwise keep the controller's only thread for good.
constexpr int XMODEM_MAX_RESENDS = 10;

// One block as written on the bus: SOH, number, 255 - number, 128 data bytes, the sum of the data.
struct XmodemPacket {
  uint8_t bytes[XMODEM_BLOCK_SIZE];
};

// Sends the file to the bootloader of the slave at that bus address; the ports and speeds are
// changed around the transfer only when given (none and 0 keep the bus port as it is).
// Returns 1 when the transfer was completed and acknowledged, else 0.
int Xmodem(int address, const char* path, const char* portBefore, const char* portAfter, int speedBefore,
           int speedAfter);
int XmodemInit(const char* port, int speed);
int XmodemStop(const char* port, int speed);
// Block n (1-based) of the file into the packet's data, filled up with 0xFF: 1, 2 past the end of the file,
// 0 when the file cannot be opened.
int XmodemGetPacket(const char* path, int n, XmodemPacket* packet);
void XmodemPreparePacket(int n, XmodemPacket* packet);

// The largest calibration count an older module may report: the write-back uses at most 19 values, and a
// count beyond any module's table is a faulty answer, refused before the module leaves its firmware.
constexpr int ORV_CALIB_MAX = 64;
constexpr int ORV_CALIB_SLOT = 255;

// Loads the file into the slave at that address: this system's loader for a present version that is
// empty or holds a ".", else the older modules' loader. 1 when the image was transferred.
int SlavesLoadFirmware(int address, const char* path, const char* presentVersion);
int SlavesLoadFirmwareNEB7200(int address, const char* path);
int SlavesLoadFirmwareORV7200(int address, const char* path);
// The calibration count of an older module, -1 when it does not answer or gives none.
int SlavesGetCalibNumberORV7200(int address);
int P3OrvCalibNumber(int address, char* reply);
int P3OrvCalib(int address, int n, char* reply);
int P3OrvGoBootloader(int address);
// value2 and value3 may be null.
int P3SendNebCalib(int address, int index, const char* value1, const char* value2, const char* value3);
int P3EraseService(int address, int index);
// The write-back of an older module's values (slot n - 1 holds value n) into its new firmware; 0 without
// sending anything when the count is below the module's minimum.
int EsdWriteOrvCalibToNeb(int count, int slotSize, const char* slots);
int DipWriteOrvCalibToNeb(int count, int slotSize, const char* slots);
int CShortWriteOrvCalibToNeb(int count, int slotSize, const char* slots);
int CmWriteOrvCalibToNeb(int count, int slotSize, const char* slots);
