// Network, MAC address, FTP fetch and ping. Owns the network settings outside the general settings table
// and the state of the one ping child (its process id lives in ServerIntern, beside the web exchange).
//
// The ping runs in a child process so that the controller never waits on the network for more than a
// moment: the child writes its result into "pingtmp.tmp" and renames it to "pingtmp", so the parent
// reads a whole result or none, and the parent gives the child a deadline of its own.
#include "general/network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/context.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/tools.h"
#include "core/variable.h"
#include "core/web_exchange.h"
#include "platform/platform.h"

namespace {

constexpr const char* SETTINGS_FILE = "ext/firmware/config/network";
constexpr const char* MAC_FILE = "hwether";
constexpr const char* PING_FILE = "/var/tmp/pingtmp";
constexpr const char* PING_FILE_TMP = "/var/tmp/pingtmp.tmp";
constexpr const char* INTERFACE = "eth0";
constexpr const char* NO_IP = "No IP recieved";
constexpr int MAC_LINE = 19;               // characters of the first line of "hwether" that are used
constexpr uint32_t BLOCK_ADDRESSES = 4096;
constexpr int FTP_DEFAULT_PORT = 21;
constexpr int PING_BUDGET_MS = 1000;       // one echo exchange
constexpr unsigned PING_ALARM_S = 1;       // the child's own end when the exchange hangs
constexpr uint32_t PING_DEADLINE = 300;    // ticks after which the parent ends a child that has not answered
constexpr int PING_PAUSE_MS = 20;          // after starting a child, so that a quick answer is seen next call
constexpr int PING_POLL_MS = 100;

const NetworkSettingsRecord DEFAULT_SETTINGS = {
    {0x02, 0x00, 0x00},    // a locally administered range until the unit's file names the maker's block
    0x007,
    "02:00:00:00:00:01",
    "",
    "update",
    "",
    "",
    FTP_DEFAULT_PORT,
};

// The running ping child's host and start, beside its process id in ServerIntern.
char PING_HOST[64] = "";
uint32_t PING_STARTED = 0;
// The result files' paths as the platform maps them, ready before the child's alarm may need them.
char PING_PATH[512] = "";
char PING_PATH_TMP[512] = "";

// The child's result: written whole into the temporary file, then renamed into place. Only
// async-signal-safe calls, since the alarm's handler uses it too.
void PingWriteResult(const char* result) {
  int fd = open(PING_PATH_TMP, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ssize_t w = write(fd, result, strlen(result));
  close(fd);
  if (w == static_cast<ssize_t>(strlen(result))) rename(PING_PATH_TMP, PING_PATH);
}

// The alarm of the ping child: the exchange took too long, "no".
void PingAlarm(int) {
  PingWriteResult("no\n");
  _exit(1);
}

void PingForget(int stop) {
  pid_t pid = ServerIntern.pingChild;
  ServerIntern.pingChild = 0;
  PING_HOST[0] = '\0';
  if (pid <= 0) return;
  if (stop) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The child's result, deleted once read: PING_ANSWERED for "ok", PING_NO_ANSWER for anything else,
// PING_RUNNING while there is none.
int TakePingResult() {
  FILE* f = fopen(PING_PATH, "re");
  if (f == nullptr) return PING_RUNNING;
  char line[8] = "";
  if (fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  fclose(f);
  unlink(PING_PATH);
  return strstr(line, "ok") != nullptr ? PING_ANSWERED : PING_NO_ANSWER;
}

int PingStart(const char* host) {
  PlatformPath(PING_FILE, PING_PATH, sizeof PING_PATH);
  PlatformPath(PING_FILE_TMP, PING_PATH_TMP, sizeof PING_PATH_TMP);
  if (PING_PATH[0] == '\0' || PING_PATH_TMP[0] == '\0') return 0;
  unlink(PING_PATH);
  unlink(PING_PATH_TMP);
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    struct sigaction action {};
    action.sa_handler = PingAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(PING_ALARM_S);  // before the host is resolved, which may hang on the board
    int answered = PingSend(host);
    alarm(0);
    PingWriteResult(answered ? "ok\n" : "no\n");
    _exit(answered ? 0 : 1);
  }
  ServerIntern.pingChild = pid;
  CopyText(PING_HOST, host);
  PING_STARTED = PlatformTicks();
  PlatformSleepMs(PING_PAUSE_MS);
  return 1;
}

void ParseMacBytes(const char* text, uint8_t out[3]) {
  unsigned b[3];
  if (sscanf(text, "%2x:%2x:%2x", &b[0], &b[1], &b[2]) == 3)
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(b[i]);
}

void FormatMac(uint32_t number, char* dst, size_t size) {
  if (number < 1) number = 1;
  if (number > BLOCK_ADDRESSES) number = BLOCK_ADDRESSES;
  // The block base lies one below the block's first address.
  uint32_t low = ((static_cast<uint32_t>(NETWORK_SETTINGS.vendorBlock & 0x0FFFu) << 12) - 1u + number) & 0xFFFFFFu;
  Format(dst, size, "%02X:%02X:%02X:%02X:%02X:%02X", NETWORK_SETTINGS.vendorOui[0], NETWORK_SETTINGS.vendorOui[1],
         NETWORK_SETTINGS.vendorOui[2], low >> 16, (low >> 8) & 0xFFu, low & 0xFFu);
}

// The first line of "hwether", cut at its newline; "" when the file is missing or empty.
void ReadMacFile(char* dst, size_t size) {
  char line[MAC_LINE + 1] = "";
  if (FILE* f = fopen(MAC_FILE, "re")) {
    if (fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
    fclose(f);
  }
  line[strcspn(line, "\r\n")] = '\0';
  CopyText(dst, size, line);
}

int RunFetch(std::initializer_list<const char*> args, const char* host, const char* remote, const char* local) {
  ToolsDeleteFile(local);
  int status = ToolsRunBusybox(args);
  if (status == 0 && ToolsIsFileExist(local)) return 1;
  ToolsDeleteFile(local);  // whatever a failed transfer left is no fetched file
  LogF(2, "FTP fetch of %s from %s failed (%d)", remote, host, status);
  return 0;
}

}  // namespace

NetworkSettingsRecord NETWORK_SETTINGS = DEFAULT_SETTINGS;

int NetworkSettingsRead() {
  NETWORK_SETTINGS = DEFAULT_SETTINGS;
  FILE* f = fopen(SETTINGS_FILE, "re");
  if (f == nullptr) return 0;
  char line[200];
  while (fgets(line, sizeof line, f) != nullptr) {
    line[strcspn(line, "\r\n")] = '\0';
    char* value = strchr(line, '=');
    if (value == nullptr || line[0] == '#') continue;
    *value++ = '\0';
    NetworkSettingsRecord& s = NETWORK_SETTINGS;
    if (strcmp(line, "vendor_oui") == 0) {
      ParseMacBytes(value, s.vendorOui);
    } else if (strcmp(line, "vendor_block") == 0) {
      s.vendorBlock = static_cast<uint16_t>(strtoul(value, nullptr, 0) & 0x0FFFu);
    } else if (strcmp(line, "fallback_mac") == 0) {
      CopyText(s.fallbackMac, value);
    } else if (strcmp(line, "ftp_server") == 0) {
      CopyText(s.ftpServer, value);
    } else if (strcmp(line, "ftp_user") == 0) {
      CopyText(s.ftpUser, value);
    } else if (strcmp(line, "ftp_password") == 0) {
      CopyText(s.ftpPassword, value);
    } else if (strcmp(line, "public_host") == 0) {
      CopyText(s.publicHost, value);
    } else if (strcmp(line, "ftp_port") == 0) {
      long port = strtol(value, nullptr, 10);
      if (port > 0 && port < 65536) s.ftpPort = static_cast<int32_t>(port);
    }
  }
  fclose(f);
  return 1;
}

int SetIpLinux(const char* address) {
  if (address == nullptr) return 0;
  return ToolsRunBusybox({"ifconfig", INTERFACE, address}) == 0 ? 1 : 0;
}

int ServerSetIp(const uint8_t address[4]) {
  char text[16];
  if (!ServerIp2String(address, text, sizeof text)) return 0;
  SetIpLinux(text);
  return 1;
}

// "-n" gives up when no lease comes, "-q" ends once one has come: the caller waits for either.
int StartDHCPClient() { return ToolsRunBusybox({"udhcpc", "-n", "-q"}) == 0 ? 1 : 0; }

int ServerStartDHCPClient() {
  StartDHCPClient();
  return 1;
}

int GetIpLinux(char* dst, size_t size) {
  uint8_t address[4] = {0, 0, 0, 0};
  PlatformInterfaceAddress(INTERFACE, address);
  char text[16];
  ServerIp2String(address, text, sizeof text);
  LogF(2, "ReadedIP:%s", text);
  int none = address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
  if (dst != nullptr) CopyText(dst, size, none ? NO_IP : text);
  return none ? 0 : 1;
}

int ServerGetIp(char* dst, size_t size) {
  GetIpLinux(dst, size);
  return 1;
}

int ServerIp2String(const uint8_t* address, char* dst, size_t size) {
  if (address == nullptr || dst == nullptr || size == 0) return 0;
  Format(dst, size, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  return 1;
}

int ServerCreateMac(char* dst, size_t size) {
  if (dst == nullptr || size == 0) return 0;
  FormatMac(ETHERNET_NUMBER, dst, size);
  return 1;
}

int ServerInitMac() {
  if (ETHERNET_NUMBER == 0) return 1;  // not read from the basis module yet
  char formed[20];
  FormatMac(ETHERNET_NUMBER, formed, sizeof formed);
  char present[20];
  ReadMacFile(present, sizeof present);
  if (strcmp(present, formed) == 0) return 1;
  if (FILE* f = fopen(MAC_FILE, "we")) {
    fprintf(f, "%s\n", formed);
    fclose(f);
    LogF(2, "MAC address %s written to hwether (ServerInitMac)", formed);
  } else {
    Log("Cannot write hwether (ServerInitMac)", 2);
  }
  return 1;
}

int ServerGetMac(char* dst, size_t size) {
  if (dst == nullptr || size == 0) return 0;
  ReadMacFile(dst, size);
  if (dst[0] == '\0') CopyText(dst, size, NETWORK_SETTINGS.fallbackMac);
  return 1;
}

const char* NetworkFallbackMac() { return NETWORK_SETTINGS.fallbackMac; }

int GetServerFile(const char* host, const char* remote, const char* local) {
  if (host == nullptr || remote == nullptr || local == nullptr) return 0;
  char port[8];
  Format(port, sizeof port, "%d", NETWORK_SETTINGS.ftpPort);
  if (NETWORK_SETTINGS.ftpPort == FTP_DEFAULT_PORT) return RunFetch({"ftpget", host, local, remote}, host, remote, local);
  return RunFetch({"ftpget", "-P", port, host, local, remote}, host, remote, local);
}

int GetWwwFtpServerFile(const char* host, const char* user, const char* password, const char* remote,
                        const char* local) {
  if (host == nullptr || user == nullptr || password == nullptr || remote == nullptr || local == nullptr) return 0;
  char port[8];
  Format(port, sizeof port, "%d", NETWORK_SETTINGS.ftpPort);
  if (NETWORK_SETTINGS.ftpPort == FTP_DEFAULT_PORT)
    return RunFetch({"ftpget", "-u", user, "-p", password, host, local, remote}, host, remote, local);
  return RunFetch({"ftpget", "-u", user, "-p", password, "-P", port, host, local, remote}, host, remote, local);
}

int PingSend(const char* host) { return PlatformIcmpEcho(host, PING_BUDGET_MS); }

int PingTimeSharing(const char* host) {
  if (host == nullptr || strlen(host) >= sizeof PING_HOST) return PING_NO_ANSWER;
  // A result is only ever the one of the host asked for.
  if (ServerIntern.pingChild != 0 && strcmp(host, PING_HOST) != 0) PingForget(1);
  if (ServerIntern.pingChild == 0 && !PingStart(host)) return PING_NO_ANSWER;

  int result = TakePingResult();
  if (result != PING_RUNNING) {
    PingForget(0);
    return result;
  }
  pid_t pid = ServerIntern.pingChild;
  if (waitpid(pid, nullptr, WNOHANG) == pid) {
    // Ended: its result came just now, or it died without one.
    ServerIntern.pingChild = 0;
    PING_HOST[0] = '\0';
    return TakePingResult() == PING_ANSWERED ? PING_ANSWERED : PING_NO_ANSWER;
  }
  if (static_cast<int32_t>(PlatformTicks() - PING_STARTED) > static_cast<int32_t>(PING_DEADLINE)) {
    PingForget(1);
    return PING_NO_ANSWER;
  }
  return PING_RUNNING;
}

int ServerPingAddress(const char* host, int wait) {
  int result = PingTimeSharing(host);
  while (wait && result == PING_RUNNING) {
    PlatformSleepMs(PING_POLL_MS);
    result = PingTimeSharing(host);
  }
  return result;
}

int ServerPingIp(const uint8_t address[4], int wait) {
  char text[16];
  if (!ServerIp2String(address, text, sizeof text)) return PING_NO_ANSWER;
  return ServerPingAddress(text, wait);
}

int NetworkSetFixedAddress() {
  uint8_t ip[4];
  GeneralGetIpCorvantix(ip);
  return ServerSetIp(ip);
}

int NetworkStart() {
  NetworkSettingsRead();
  ServerInitMac();
  if (VariableGetPositionInList(GeneralGetVariable(SETTING_IP_MODE), nullptr) == 1)
    NetworkSetFixedAddress();
  else
    ServerStartDHCPClient();
  return 1;
}
