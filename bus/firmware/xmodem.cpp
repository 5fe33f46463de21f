// Slave firmware loading through the slaves' bootloaders. Owns the Xmodem sender (wake-up, blocks,
// resends, end and cancel) and the two loaders that open a slave's bootloader before it: LOADF for a slave
// with this system's firmware, SEND "B" for an older module, whose calibration values are read first and
// written back in the numbering of the new firmware. Every load keeps the controller's only thread.
#include "bus/firmware/xmodem.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/link.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/log.h"
#include "core/serial.h"
#include "platform/platform.h"

namespace {

// XM_SEND and XM_CANCEL act at once, without reading a byte; START, WAIT, END1 and END2 each
// consume one received byte to choose the next state. XM_DONE ends the loop.
enum XmodemState { XM_START, XM_SEND, XM_WAIT, XM_END1, XM_END2, XM_CANCEL, XM_DONE };

void SendByte(uint8_t byte) {
  if (FD_TTY >= 0) ComPortSendChar(FD_TTY, byte);
}

// Optional reopen of the bus port on another device and optional line speed, around a transfer.
void PortSetUp(const char* port, int speed) {
  // Null or empty keeps the open port. A reopened port replaces the global FD_TTY, so all later
  // bus traffic uses the new device until it is reopened again.
  if (port != nullptr && port[0] != '\0') {
    if (FD_TTY >= 0) ComPortClose(FD_TTY);
    FD_TTY = ComPortOpen(port, O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
  }
  if (speed > 0 && FD_TTY >= 0) ComPortSetParameters(FD_TTY, speed, 8, 1, 0);
}

// Unsigned subtraction keeps the distance right when the tick counter wraps: from 0xFFFFFFF0 to
// 0x00000010 gives 32. It holds for distances below 2^31 ticks.
int32_t Since(uint32_t from) { return static_cast<int32_t>(PlatformTicks() - from); }

}  // namespace

int XmodemInit(const char* port, int speed) {
  PortSetUp(port, speed);
  PlatformSleepMs(200);
  return 1;
}

int XmodemStop(const char* port, int speed) {
  PortSetUp(port, speed);
  return 1;
}

// Blocks count from 1, so block 3 starts at 2 * XMODEM_DATA_SIZE. Returns 1 with a block, 2 when
// nothing is left to read at that offset, 0 for bad arguments or a file that does not open. A
// short last block is filled up with 0xFF; a file that ends exactly on a block boundary gets no
// extra padding block. The file is opened anew for each block, so it must stay in place during the
// whole transfer.
int XmodemGetPacket(const char* path, int n, XmodemPacket* packet) {
  if (packet == nullptr || n < 1) return 0;
  FILE* f = PlatformOpenFile(path, "rbe");
  if (f == nullptr) return 0;
  uint8_t* data = packet->bytes + 3;
  memset(data, 0xFF, XMODEM_DATA_SIZE);
  size_t got = 0;
  if (fseek(f, static_cast<long>(n - 1) * XMODEM_DATA_SIZE, SEEK_SET) == 0) got = fread(data, 1, XMODEM_DATA_SIZE, f);
  fclose(f);
  if (got == 0) return 2;
  if (got < static_cast<size_t>(XMODEM_DATA_SIZE)) memset(data + got, 0xFF, XMODEM_DATA_SIZE - got);
  return 1;
}

// Call it after XmodemGetPacket: the checksum is taken over the data already in the packet, modulo
// 256, without the three header bytes.
void XmodemPreparePacket(int n, XmodemPacket* packet) {
  if (packet == nullptr) return;
  const uint8_t number = static_cast<uint8_t>(n & 0xFF);
  packet->bytes[0] = XMODEM_SOH;
  packet->bytes[1] = number;
  // The number wraps at 256 and travels with its complement: block 1 sends 1 and 254, block 256
  // sends 0 and 255.
  packet->bytes[2] = static_cast<uint8_t>(255 - number);
  uint8_t sum = 0;
  for (int i = 0; i < XMODEM_DATA_SIZE; ++i) sum = static_cast<uint8_t>(sum + packet->bytes[3 + i]);
  packet->bytes[XMODEM_BLOCK_SIZE - 1] = sum;
}

// Returns 1 only when the slave has acknowledged the end of the transfer; a cancel from either
// side, silence or an unexpected answer gives 0. Once XmodemInit has run, every outcome passes
// through XmodemStop, so the port settings for afterwards are applied after a failure too.
int Xmodem(int address, const char* path, const char* portBefore, const char* portAfter, int speedBefore,
           int speedAfter) {
  XmodemPacket packet{};
  int block = 1;
  // An empty or unreadable file sends nothing and leaves the port alone.
  if (XmodemGetPacket(path, block, &packet) != 1) return 0;
  XmodemPreparePacket(block, &packet);

  XmodemInit(portBefore, speedBefore);
  const uint8_t a = static_cast<uint8_t>(address & 0xFF);
  const uint8_t wake[5] = {0x01, 0x00, 0xFF, a, a};
  if (FD_TTY >= 0) ComPortSendString(FD_TTY, wake, 5);
  // Started after the wake-up, so the port set-up and its pause do not count as silence.
  uint32_t lastActivity = PlatformTicks();

  XmodemState state = XM_START;
  int ok = 0;
  int resends = 0;
  while (state != XM_DONE) {
    // A transfer already being cancelled is left out, so it logs no silence message as well. On a
    // timeout the cancel byte goes out in this same pass.
    if (state != XM_CANCEL && Since(lastActivity) > XMODEM_SILENCE_TICKS) {
      Log("Xmodem: the slave went silent, transfer cancelled (Xmodem)", 2);
      state = XM_CANCEL;
    }
    if (state == XM_SEND) {
      if (FD_TTY >= 0) ComPortSendString(FD_TTY, packet.bytes, XMODEM_BLOCK_SIZE);
      // Sending does not renew lastActivity: the silence limit runs from the last byte received,
      // not from this block.
      state = XM_WAIT;
      continue;
    }
    if (state == XM_CANCEL) {
      SendByte(XMODEM_CAN);
      state = XM_DONE;
      continue;
    }
    uint8_t c = 0;
    if (!ComPortReceiveChar(FD_TTY, &c)) {
      PlatformSleepMs(1);  // nothing yet: the pass repeats without spinning
      continue;
    }
    lastActivity = PlatformTicks();
    switch (state) {
      case XM_START:
        PlatformSleepMs(100);
        // Renewed again so that the 100 ms pause is not counted as silence.
        lastActivity = PlatformTicks();
        state = c == XMODEM_NAK ? XM_SEND : XM_CANCEL;
        break;
      case XM_WAIT:
        if (c == XMODEM_ACK) {
          resends = 0;
          // The acknowledged block may be overwritten now. Until then the packet stays untouched,
          // which is what lets a NAK resend it without reading the file again.
          const int next = XmodemGetPacket(path, block + 1, &packet);
          if (next == 1) {
            ++block;
            XmodemPreparePacket(block, &packet);
            state = XM_SEND;
          } else if (next == 2) {
            PlatformSleepMs(10);
            SendByte(XMODEM_EOT);
            state = XM_END1;
          } else {
            // The file could not be opened for the next block. Sending EOT here would make the
            // slave take a partial image as complete.
            state = XM_CANCEL;
          }
        } else if (c == XMODEM_NAK) {
          // The count is per block, since an ACK resets it. With a limit of M a block goes out at
          // most M + 1 times, and the next NAK cancels.
          if (++resends > XMODEM_MAX_RESENDS) {
            LogF(2, "Xmodem: block %d refused %d times, transfer cancelled (Xmodem)", block, resends);
            state = XM_CANCEL;
          } else {
            state = XM_SEND;
          }
        } else if (c == XMODEM_CAN) {
          state = XM_DONE;  // the slave cancelled: nothing is sent back
        } else {
          state = XM_CANCEL;
        }
        break;
      case XM_END1:
        // The ending takes two EOTs: the first must be answered with NAK, the second with ACK. An
        // ACK to the first one cancels the transfer.
        if (c == XMODEM_NAK) {
          PlatformSleepMs(10);
          SendByte(XMODEM_EOT);
          state = XM_END2;
        } else {
          state = XM_CANCEL;
        }
        break;
      case XM_END2:
        ok = c == XMODEM_ACK;
        state = ok ? XM_DONE : XM_CANCEL;
        break;
      default:
        break;
    }
  }
  XmodemStop(portAfter, speedAfter);
  return ok;
}

namespace {

// The reply of an addressed command into reply; a frame counts only with reply text.
int CalibExchange(int address, const char* payload, char* reply) {
  return P2(address, payload, SLAVE_CMD_CALIB, reply, nullptr);
}

// Values count from 1, so value 6 starts 5 * slotSize bytes into the table. There is no range
// check here; callers compare count first.
const char* Slot(const char* slots, int slotSize, int n) { return slots + static_cast<size_t>(n - 1) * slotSize; }

}  // namespace

int P3OrvCalibNumber(int address, char* reply) { return CalibExchange(address, "N", reply); }

int P3OrvCalib(int address, int n, char* reply) {
  char payload[16];
  Format(payload, sizeof payload, "R\n%d", n);
  return CalibExchange(address, payload, reply);
}

int P3OrvGoBootloader(int address) {
  if (P2(address, "B", SLAVE_CMD_SEND, nullptr, nullptr) == SLAVE_REPLY_ACK) return 1;
  Log("Slave is not ready to load firmware (P3OrvGoBootloader)", 2);
  return 0;
}

// value3 is sent only together with value2; a null value1 goes out as an empty line, so the later
// values keep their positions.
int P3SendNebCalib(int address, int index, const char* value1, const char* value2, const char* value3) {
  // Two or three values of the longest reply text would not fit one message: each is cut to its share.
  const int values = value3 != nullptr && value2 != nullptr ? 3 : value2 != nullptr ? 2 : 1;
  // 8 bytes are held back for the command letter, the index and their line breaks, and 1 per value
  // for its own line break. If the limit were 108, three values would get 32 characters each: 99
  // bytes with line breaks, plus 5 for a two-digit index.
  const int share = (P2_PAYLOAD_MAX - 8) / values - 1;
  char payload[P2_PAYLOAD_MAX + 1];
  if (values == 1)
    Format(payload, sizeof payload, "P\n%i\n%.*s\n", index, share, value1 ? value1 : "");
  else if (values == 2)
    Format(payload, sizeof payload, "P\n%i\n%.*s\n%.*s\n", index, share, value1 ? value1 : "", share, value2);
  else
    Format(payload, sizeof payload, "P\n%i\n%.*s\n%.*s\n%.*s\n", index, share, value1 ? value1 : "", share, value2,
           share, value3);
  return P2(address, payload, SLAVE_CMD_SEND, nullptr, nullptr);
}

int P3EraseService(int address, int index) {
  char payload[16];
  Format(payload, sizeof payload, "E\n%i\n", index);
  return P2(address, payload, SLAVE_CMD_SEND, nullptr, nullptr);
}

// Returns -1 for no reply text, no leading number or a number out of range. 0 is a valid count:
// the firmware is then loaded with no values read.
int SlavesGetCalibNumberORV7200(int address) {
  char reply[P2_REPLY_SIZE] = "";
  if (P3OrvCalibNumber(address, reply) != SLAVE_REPLY_FRAME) return -1;
  char* end = nullptr;
  const long n = strtol(reply, &end, 10);
  if (end == reply) return -1;
  return n < -1 || n > 100000 ? -1 : static_cast<int>(n);
}

// Needs 19 old values, because the last pair reads 18 and 19; with fewer nothing is sent. Value 5
// is not carried over. Example for the pairs: pass 1, k = 2 writes index 15 from values 10 and 11.
int EsdWriteOrvCalibToNeb(int count, int slotSize, const char* slots) {
  if (count < 19 || slots == nullptr) return 0;
  const int a = SlaveGetId(SLAVE_ESD);
  for (int i = 1; i <= 4; ++i) P3SendNebCalib(a, i, Slot(slots, slotSize, i), nullptr, nullptr);
  // Index 6 to 12 take the value pairs (6, 7) to (18, 19); index 13 to 19 the same pairs again.
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 7; ++k)
      P3SendNebCalib(a, 6 + pass * 7 + k, Slot(slots, slotSize, 6 + 2 * k), Slot(slots, slotSize, 7 + 2 * k), nullptr);
  // These indices have no counterpart in the old table and get fixed values.
  for (int i = 20; i <= 26; ++i) P3SendNebCalib(a, i, "1000", "0", nullptr);
  P3EraseService(a, 99);
  return 1;
}

// Index 5 gets a fixed value instead of the old one; the others keep their numbers.
int DipWriteOrvCalibToNeb(int count, int slotSize, const char* slots) {
  if (count < 6 || slots == nullptr) return 0;
  const int a = SlaveGetId(SLAVE_DIP);
  for (int i = 1; i <= 6; ++i) P3SendNebCalib(a, i, i == 5 ? "65" : Slot(slots, slotSize, i), nullptr, nullptr);
  return 1;
}

namespace {

// minimum is both the count required and the count written: with minimum 7 and 9 old values, 1 to
// 7 are sent and the rest dropped.
int WriteBackInOrder(int address, int minimum, int count, int slotSize, const char* slots) {
  if (count < minimum || slots == nullptr) return 0;
  for (int i = 1; i <= minimum; ++i) P3SendNebCalib(address, i, Slot(slots, slotSize, i), nullptr, nullptr);
  return 1;
}

}  // namespace

int CShortWriteOrvCalibToNeb(int count, int slotSize, const char* slots) {
  return WriteBackInOrder(SlaveGetId(SLAVE_CSHORT), 7, count, slotSize, slots);
}

int CmWriteOrvCalibToNeb(int count, int slotSize, const char* slots) {
  return WriteBackInOrder(SlaveGetId(SLAVE_CM), 11, count, slotSize, slots);
}

int SlavesLoadFirmwareNEB7200(int address, const char* path) {
  P3LoadF(address, 1);
  P3LoadF(address, 2);
  PlatformSleepMs(700);
  return Xmodem(address, path, nullptr, nullptr, 0, 0);
}

// All values are read before the bootloader switch, so a failed read returns 0 with the old
// firmware still running. They are written only after a successful load, because the write-back
// uses the new firmware's numbering.
int SlavesLoadFirmwareORV7200(int address, const char* path) {
  const int count = SlavesGetCalibNumberORV7200(address);
  if (count < 0) return 0;
  // A count beyond any module's table is refused before the bootloader switch: the module keeps its firmware.
  if (count > ORV_CALIB_MAX) {
    LogF(2, "Calibration count %d out of range, firmware not loaded (SlavesLoadFirmwareORV7200)", count);
    return 0;
  }
  // Static, so slots beyond count may still hold values from an earlier load; the count checks in
  // the write-back functions keep those from being sent.
  static char slots[ORV_CALIB_MAX][ORV_CALIB_SLOT];
  for (int n = 1; n <= count; ++n) {
    char reply[P2_REPLY_SIZE] = "";
    if (P3OrvCalib(address, n, reply) != SLAVE_REPLY_FRAME) return 0;
    Log(reply, 2);
    CopyText(slots[n - 1], sizeof slots[n - 1], reply);
  }
  int loaded = 0;
  for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
    // A refusal does not end the attempt: Xmodem runs anyway and succeeds only if the slave
    // answers its wake-up with NAK.
    P3OrvGoBootloader(address);
    if (attempt == 0) PlatformSleepMs(700);
    loaded = Xmodem(address, path, nullptr, nullptr, 0, 0);
  }
  if (!loaded) {
    Log("Updating Firmware from ORV to NEB Failed!!!!", 2);
    return 0;
  }
  const char* table = &slots[0][0];
  // An address that matches none of the four gets no write-back, and the load still counts as
  // done.
  if (address == SlaveGetId(SLAVE_ESD)) EsdWriteOrvCalibToNeb(count, ORV_CALIB_SLOT, table);
  else if (address == SlaveGetId(SLAVE_DIP)) DipWriteOrvCalibToNeb(count, ORV_CALIB_SLOT, table);
  else if (address == SlaveGetId(SLAVE_CSHORT)) CShortWriteOrvCalibToNeb(count, ORV_CALIB_SLOT, table);
  else if (address == SlaveGetId(SLAVE_CM)) CmWriteOrvCalibToNeb(count, ORV_CALIB_SLOT, table);
  return 1;
}

// A version with a dot, or none at all, takes the LOADF way; one without a dot takes the way that
// saves the calibration. So "7.20" goes to the first and "720" to the second.
int SlavesLoadFirmware(int address, const char* path, const char* presentVersion) {
  const char* v = presentVersion ? presentVersion : "";
  if (v[0] == '\0' || strchr(v, '.') != nullptr) return SlavesLoadFirmwareNEB7200(address, path);
  return SlavesLoadFirmwareORV7200(address, path);
}
