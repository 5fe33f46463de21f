// Parts of the platform layer that are the same on the board and on a host: the clock, pauses,
// writes, child processes and the ICMP echo (whose target the board and host forms resolve).
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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


ssize_t RealSendTo(int fd, const void* data, size_t size, const sockaddr* to, unsigned toSize) {
  return sendto(fd, data, size, 0, to, static_cast<socklen_t>(toSize));
}

// Milliseconds of the monotonic clock, for the echo's time budget.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

constexpr int ICMP_ECHO_REPLY = 0;
constexpr int ICMP_ECHO_REQUEST = 8;
constexpr size_t ECHO_SIZE = 64;       // the request: 8 bytes of header, zero data
constexpr size_t RECEIVE_SIZE = 192;
constexpr int ICMP_PROTOCOL_NUMBER = IPPROTO_ICMP;

// The Internet checksum: the ones' complement of the ones'-complement sum of the 16-bit words.
uint16_t InternetChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size & 1u) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFFu) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xFFFFu);
}

uint16_t ECHO_SEQUENCE = 0;

// 1 when datagram (an IP packet as a raw socket delivers it) is the echo reply to our request.
int IsOurReply(const uint8_t* datagram, size_t size, uint16_t id, uint16_t sequence) {
  if (size < 20) return 0;
  size_t header = static_cast<size_t>(datagram[0] & 0x0Fu) * 4;
  if (header < 20 || size < header + 8) return 0;
  const uint8_t* icmp = datagram + header;
  return icmp[0] == ICMP_ECHO_REPLY && icmp[1] == 0 && (icmp[4] << 8 | icmp[5]) == id &&
                 (icmp[6] << 8 | icmp[7]) == sequence
             ? 1
             : 0;
}

}  // namespace

PlatformCalls PLATFORM_CALLS = {RealWrite, RealSleepMs, RealTicks, RealSetTermios, RealSendTo};

int PlatformIcmpEcho(const char* host, int budgetMs) {
  const int64_t deadline = NowMs() + (budgetMs > 0 ? budgetMs : 0);
  uint8_t address[4];
  if (host == nullptr || !PlatformResolveHost(host, address)) return 0;
  // The protocol's number itself: a table look-up would need the name service libraries, which the
  // board's static program does not carry, and gives the same 1.
  int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, ICMP_PROTOCOL_NUMBER);
  if (fd < 0) return 0;
  // The raw socket is all that needs the privilege.
  if (setuid(getuid()) != 0) {
    close(fd);
    return 0;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  memcpy(&to.sin_addr, address, 4);

  const uint16_t id = static_cast<uint16_t>(getpid() & 0xFFFF);
  const uint16_t sequence = ++ECHO_SEQUENCE;
  uint8_t request[ECHO_SIZE] = {};
  request[0] = ICMP_ECHO_REQUEST;
  request[4] = static_cast<uint8_t>(id >> 8);
  request[5] = static_cast<uint8_t>(id & 0xFFu);
  request[6] = static_cast<uint8_t>(sequence >> 8);
  request[7] = static_cast<uint8_t>(sequence & 0xFFu);
  uint16_t sum = InternetChecksum(request, sizeof request);
  request[2] = static_cast<uint8_t>(sum >> 8);
  request[3] = static_cast<uint8_t>(sum & 0xFFu);
  if (PLATFORM_CALLS.sendTo(fd, request, sizeof request, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
      static_cast<ssize_t>(sizeof request)) {
    close(fd);
    return 0;
  }
  // Everything the socket receives until the budget ends: our own request on loopback, other hosts'
  // replies and other programs' pings come too, and only the reply to this request from the target counts.
  int answered = 0;
  for (int64_t left = deadline - NowMs(); !answered && left > 0; left = deadline - NowMs()) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    uint8_t datagram[RECEIVE_SIZE];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t n = recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    answered = from.sin_family == AF_INET && memcmp(&from.sin_addr, address, 4) == 0 &&
               IsOurReply(datagram, static_cast<size_t>(n), id, sequence);
  }
  close(fd);
  return answered;
}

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
