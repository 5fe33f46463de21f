// Parts of the platform layer that are the same on the board and on a host: the clock, pauses,
// writes, child processes.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

ssize_t RealWrite(int fd, const void* data, size_t size) {
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

void RealSleepMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::atomic<uint32_t> TICK_OFFSET{0};  // ticks a test let pass

uint32_t RealTicks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 100u + static_cast<uint64_t>(ts.tv_nsec) / 10000000u) +
         TICK_OFFSET.load();
}

int RealSetTermios(int fd, const struct termios* t) { return tcsetattr(fd, TCSANOW, t); }

}  // namespace

PlatformCalls PLATFORM_CALLS = {RealWrite, RealSleepMs, RealTicks, RealSetTermios};

uint32_t PlatformTicks() { return PLATFORM_CALLS.ticks(); }
void PlatformSleepMs(int ms) { PLATFORM_CALLS.sleepMs(ms); }
void PlatformTicksAdvance(uint32_t ticks) { TICK_OFFSET += ticks; }
int PlatformSetTermios(int fd, const struct termios* t) { return PLATFORM_CALLS.setTermios(fd, t); }
ssize_t PlatformWrite(int fd, const void* data, size_t size) { return PLATFORM_CALLS.write(fd, data, size); }

FILE* PlatformOpenFile(const char* path, const char* mode) {
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  if (mapped[0] == '\0') return nullptr;
  return fopen(mapped, mode);
}

int PlatformRunChild(const char* program, const char* const argv[], int stdinNull) {
  char path[512];
  PlatformPath(program, path, sizeof path);
  if (path[0] == '\0') return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (stdinNull) {
      int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd >= 0) dup2(fd, 0);
    }
    execv(path, const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PlatformExec(const char* program, const char* const argv[]) {
  char path[512];
  PlatformPath(program, path, sizeof path);
  if (path[0] == '\0') return -1;
  execv(path, const_cast<char* const*>(argv));
  return -1;
}
