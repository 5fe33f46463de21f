// Random bytes as a slave's answer: the frame reader must end every exchange inside its buffer,
// with a consistent result, and the INIT reply parser must stay inside its fields.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/link.h"
#include "bus/slaves.h"
#include "core/log.h"
#include "platform/platform.h"

namespace {

uint64_t CLOCK_MS = 0;
void FakeSleep(int ms) { CLOCK_MS += static_cast<uint64_t>(ms); }
uint32_t FakeTicks() { return static_cast<uint32_t>(CLOCK_MS / 10); }

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PLATFORM_CALLS.sleepMs = FakeSleep;
  PLATFORM_CALLS.ticks = FakeTicks;
  LOG_VALID = 0;  // the reader's log lines would only fill the log files
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return 0;
  const int mode = size > 0 && (data[0] & 1) ? 1 : 2;
  const int single = size > 0 && (data[0] & 2) ? 1 : 0;
  if (size > 1 && write(fds[1], data + 1, size - 1) < 0) abort();

  // Read answers until the bytes are used up; each must end by a result, never past the buffer.
  for (int exchange = 0; exchange < 8; ++exchange) {
    uint8_t buffer[P1_BUFFER_SIZE + 16];
    memset(buffer, 0xEE, sizeof buffer);
    uint8_t length = 0xAA;
    int result = P1ComRead(fds[0], buffer, 3, &length, mode, single);
    Check(result == 0 || result == 1 || (single && (result == 6 || result == 21)));
    if (result == 1) {
      Check(length >= 1 && buffer[length] == 0 && buffer[P1_BUFFER_SIZE - 1] == 0);
    } else {
      Check(buffer[0] == 0 && length == 0);
    }
    for (size_t i = P1_BUFFER_SIZE; i < sizeof buffer; ++i) Check(buffer[i] == 0xEE);
    int left = 0;
    if (ioctl(fds[0], FIONREAD, &left) != 0 || left == 0) break;
  }
  close(fds[0]);
  close(fds[1]);

  std::string text(reinterpret_cast<const char*>(data), size);
  SlaveRecord record{};
  SlavesParseInitReply(&record, text.substr(0, P2_REPLY_SIZE - 1).c_str());
  Check(strnlen(record.version, sizeof record.version) < sizeof record.version);
  Check(strnlen(record.info, sizeof record.info) < sizeof record.info);
  return 0;
}
