// Fuzz target: arbitrary bytes as a batch of web requests taken over by the controller. Every request
// taken must fit its buffer and end with a NUL, and the batch must end within a bounded number of polls
// (a last request without its end is waited for half a second, on a clock that moves 100 ms a poll).
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/web_exchange.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace {

uint32_t TICKS = 0;
uint32_t FakeTicks() { return TICKS; }

std::string Root() {
  // Removed when the campaign ends (a static object outlives every input).
  static nebtest::ScratchDir dir("nebfuzz");
  static std::string root;
  if (!root.empty()) return root;
  if (!dir.Ok()) abort();
  root = dir.Path();
  mkdir((root + "/var").c_str(), 0755);
  mkdir((root + "/var/tmp").c_str(), 0755);
  setenv("NEB_UNIT_ROOT", root.c_str(), 1);
  if (!PlatformInit()) abort();
  PLATFORM_CALLS.ticks = FakeTicks;
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string batch = Root() + "/var/tmp/vestra.action.tmp";
  if (size == 0) return 0;
  // The first byte picks the buffer size, so short buffers are tried as well as the controller's.
  int bufferSize = data[0] % 2 == 0 ? SERVER_REQUEST_SIZE : 3 + data[0] % 64;
  FILE* f = fopen(batch.c_str(), "we");
  if (f == nullptr) abort();
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimes(batch.c_str(), old);  // a batch nobody writes to any more (its age must not matter)
  ServerIntern.batchLine = 1;  // taken over as the controller does after its rename
  char buf[SERVER_REQUEST_SIZE + 16];
  for (int polls = 0; ServerIntern.batchLine != 0; ++polls) {
    // Every poll consumes at least one line, but for the polls that wait for an unfinished last request.
    if (polls > static_cast<int>(size) + 2 + 8) abort();
    TICKS += 10;
    memset(buf, 'Z', sizeof buf);
    int code = ServerGetVestra(buf, bufferSize);
    if (memchr(buf, '\0', static_cast<size_t>(bufferSize)) == nullptr) abort();
    if (code != 0 && code != 2 && code != 3 && code != 4 && code != 5 && code != 6) abort();
    if (code == 0 && buf[0] != '\0') abort();
  }
  return 0;
}
