// The network module: the MAC address file from the Ethernet number, the interface address as read back,
// the ping (answered on loopback, silent in a namespace where nothing answers, refused without a packet
// for any other target) and the FTP fetches against a real FTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <string>

#include "core/context.h"
#include "core/general.h"
#include "core/web_exchange.h"
#include "general/network.h"
#include "platform/platform.h"
#include "tests/support/ftp_server.h"
#include "tests/support/support.h"
#include "tests/unit/core_root.h"

using std::chrono::milliseconds;

namespace {

class Network : public CoreRoot {
 protected:
  void SetUp() override {
    CoreRoot::SetUp();
    NetworkSettingsRead();  // the defaults: no settings file
    ETHERNET_NUMBER = 0;
    LogReInit();
  }
  void TearDown() override {
    ETHERNET_NUMBER = 0;
    CoreRoot::TearDown();
  }
  std::string Logs() { return ReadText("log/error") + ReadText("log/action"); }
};

// Polls the ping until it gives a result; the calls before it (all PING_RUNNING) are counted.
int PingUntilResult(const char* host, int* pending, milliseconds limit = milliseconds(5000)) {
  int result = PING_RUNNING;
  *pending = 0;
  nebtest::WaitFor(
      [&] {
        result = PingTimeSharing(host);
        if (result == PING_RUNNING) ++*pending;
        return result != PING_RUNNING;
      },
      limit);
  return result;
}

TEST_F(Network, TheMacAddressFollowsTheEthernetNumberInTheVendorBlock) {
  ASSERT_EQ(system("mkdir -p ext/firmware/config"), 0);
  WriteText("ext/firmware/config/network", "vendor_oui=02:12:34\nvendor_block=0xABC\nfallback_mac=02:99:99:99:99:99\n");
  ASSERT_EQ(NetworkSettingsRead(), 1);
  struct Case {
    uint32_t number;
    const char* mac;
  } cases[] = {
      {1, "02:12:34:AB:C0:00"},     // the block's first address
      {2, "02:12:34:AB:C0:01"},
      {4096, "02:12:34:AB:CF:FF"},  // its last
      {5000, "02:12:34:AB:CF:FF"},  // beyond the block: the last as well
  };
  for (const Case& c : cases) {
    unlink("hwether");
    ETHERNET_NUMBER = c.number;
    EXPECT_EQ(ServerInitMac(), 1);
    EXPECT_EQ(ReadText("hwether"), std::string(c.mac) + "\n") << c.number;
    char created[20];
    ServerCreateMac(created, sizeof created);
    EXPECT_STREQ(created, c.mac) << c.number;
    char read[20];
    ServerGetMac(read, sizeof read);
    EXPECT_STREQ(read, c.mac) << c.number;
  }
  ETHERNET_NUMBER = 0;
  char created[20];
  ServerCreateMac(created, sizeof created);
  EXPECT_STREQ(created, "02:12:34:AB:C0:00") << "an unknown number gives the first address";

  // The fallback wherever the file is missing or empty.
  unlink("hwether");
  char read[20];
  ServerGetMac(read, sizeof read);
  EXPECT_STREQ(read, "02:99:99:99:99:99");
  WriteText("hwether", "");
  ServerGetMac(read, sizeof read);
  EXPECT_STREQ(read, "02:99:99:99:99:99");
}

TEST_F(Network, HwetherIsRewrittenOnlyWhenItDiffers) {
  ETHERNET_NUMBER = 0xB0C;  // an address with letters in it
  char formed[20];
  ServerCreateMac(formed, sizeof formed);
  const std::string mac = formed;
  std::string lower = mac;
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  ASSERT_NE(lower, mac);

  struct Case {
    const char* name;
    bool present;
    std::string before;
    bool rewritten;
  } cases[] = {
      {"the same address", true, mac + "\n", false},
      {"the same address without its newline", true, mac, false},
      {"lower case", true, lower + "\n", true},
      {"another address", true, "02:00:00:00:00:07\n", true},
      {"empty", true, "", true},
      {"missing", false, "", true},
  };
  for (const Case& c : cases) {
    unlink("hwether");
    if (c.present) {
      WriteText("hwether", c.before);
      utimbuf old{1000000000, 1000000000};
      ASSERT_EQ(utime("hwether", &old), 0);
    }
    EXPECT_EQ(ServerInitMac(), 1);
    struct stat st {};
    ASSERT_EQ(stat("hwether", &st), 0) << c.name;
    EXPECT_EQ(st.st_mtime != 1000000000, c.rewritten) << c.name;
    EXPECT_EQ(ReadText("hwether"), c.rewritten ? mac + "\n" : c.before) << c.name;
  }

  // While the number is unknown nothing is written.
  ETHERNET_NUMBER = 0;
  WriteText("hwether", "02:00:00:00:00:07\n");
  EXPECT_EQ(ServerInitMac(), 1);
  EXPECT_EQ(ReadText("hwether"), "02:00:00:00:00:07\n");
}

TEST_F(Network, TheInterfaceAddressIsNoneOnlyWhenMissingOrZero) {
  ASSERT_EQ(system("mkdir -p ../../var/run"), 0);
  const std::string file = root + "/var/run/eth0.address";
  struct Case {
    const char* content;  // null: no address at all
    const char* shown;
    const char* logged;
  } cases[] = {
      {nullptr, "No IP recieved", "ReadedIP:0.0.0.0"},
      {"0.0.0.0\n", "No IP recieved", "ReadedIP:0.0.0.0"},
      {"10.0.0.5\n", "10.0.0.5", "ReadedIP:10.0.0.5"},
      {"100.0.0.1\n", "100.0.0.1", "ReadedIP:100.0.0.1"},
      {"192.168.0.0\n", "192.168.0.0", "ReadedIP:192.168.0.0"},
      {"not an address\n", "No IP recieved", "ReadedIP:0.0.0.0"},
  };
  for (const Case& c : cases) {
    unlink(file.c_str());
    if (c.content) WriteText(file, c.content);
    LogReInit();
    unlink("log/error");
    unlink("log/action");
    char shown[40];
    ServerGetIp(shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown) << (c.content ? c.content : "none");
    EXPECT_NE(Logs().find(std::string(c.logged) + "\n"), std::string::npos) << Logs();
  }
}

TEST_F(Network, AddressSetUpAndDhcpGoThroughBusybox) {
  const uint8_t ip[4] = {192, 168, 0, 140};
  EXPECT_EQ(ServerSetIp(ip), 1);
  EXPECT_EQ(ServerStartDHCPClient(), 1);
  EXPECT_EQ(TakeCalls(), "[ifconfig][eth0][192.168.0.140]\n[udhcpc][-n][-q]\n");
  char text[16];
  EXPECT_EQ(ServerIp2String(nullptr, text, sizeof text), 0);
}

// The controller's own request, which the raw socket receives first on loopback, is not taken for the answer.
TEST_F(Network, PingAnswersFromLoopback) {
  int pending = 0;
  EXPECT_EQ(PingUntilResult("127.0.0.1", &pending), PING_ANSWERED);
  EXPECT_EQ(ServerIntern.pingChild, 0) << "the child is forgotten once its result is read";
  EXPECT_EQ(ServerPingAddress("localhost", 1), PING_ANSWERED);
  const uint8_t ip[4] = {127, 0, 0, 1};
  EXPECT_EQ(ServerPingIp(ip, 1), PING_ANSWERED);
}

// A target outside loopback is refused before a socket is opened: nothing is sent, no name is looked up.
TEST_F(Network, PingOfAnotherNetworkSendsNothing) {
  static int sent = 0;
  sent = 0;
  PlatformCalls saved = PLATFORM_CALLS;
  PLATFORM_CALLS.sendTo = [](int fd, const void* data, size_t size, const sockaddr* to, unsigned toSize) -> ssize_t {
    ++sent;
    return sendto(fd, data, size, 0, to, toSize);
  };
  for (const char* host : {"192.0.2.1", "10.0.0.1", "8.8.8.8", "128.0.0.1", "example.com", "localhost.example.com", ""}) {
    EXPECT_EQ(PingSend(host), 0) << host;
    EXPECT_EQ(sent, 0) << host;
  }
  EXPECT_EQ(PingSend("127.0.0.1"), 1) << "the seam does see what is sent";
  EXPECT_EQ(sent, 1);
  PLATFORM_CALLS = saved;

  int pending = 0;
  EXPECT_EQ(PingUntilResult("192.0.2.1", &pending), PING_NO_ANSWER);
}

// In a network namespace of its own whose loopback ignores echo requests, nothing answers: the ping says
// so after its second, without an earlier false answer. Then, while a child for the silent 127.0.0.1 still
// waits and loopback answers again, a ping of "localhost" gets its own answer, not that child's "no".
// Run in a child process, which alone enters the namespace; the machine's own setting is never touched.
TEST_F(Network, PingOfASilentLoopbackGivesNoAnswerAfterASecond) {
  char before[64] = "";
  ASSERT_GT(readlink("/proc/self/ns/net", before, sizeof before - 1), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    char after[64] = "";
    if (readlink("/proc/self/ns/net", after, sizeof after - 1) <= 0 || strcmp(before, after) == 0) _exit(77);
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    strcpy(lo.ifr_name, "lo");
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &lo) != 0) _exit(78);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    if (ioctl(s, SIOCSIFFLAGS, &lo) != 0) _exit(78);
    close(s);
    auto ignoreEcho = [](const char* value) {
      int fd = open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY | O_CLOEXEC);
      int ok = fd >= 0 && write(fd, value, 2) == 2;
      if (fd >= 0) close(fd);
      return ok;
    };
    if (!ignoreEcho("1\n")) _exit(78);
    auto start = std::chrono::steady_clock::now();
    int first = PingTimeSharing("127.0.0.1");
    int pending = 0;
    int result = PingUntilResult("127.0.0.1", &pending);
    auto took = std::chrono::steady_clock::now() - start;
    if (first != PING_RUNNING) _exit(1);
    if (result != PING_NO_ANSWER) _exit(2);
    if (took < milliseconds(900) || took > milliseconds(4000)) _exit(3);
    if (PingTimeSharing("127.0.0.1") != PING_RUNNING) _exit(4);
    if (!ignoreEcho("0\n")) _exit(78);
    if (PingUntilResult("localhost", &pending) != PING_ANSWERED) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "78 set-up, 1 first call, 2 result, 3 timing, 5 another host's result";
  char now[64] = "";
  ASSERT_GT(readlink("/proc/self/ns/net", now, sizeof now - 1), 0);
  EXPECT_STREQ(now, before);
}

class NetworkFtp : public Network {
 protected:
  std::unique_ptr<nebtest::ScratchDir> served;
  void SetUp() override {
    Network::SetUp();
    ASSERT_TRUE(nebtest::InstallBusyboxStandIn(root));  // the unit's own: ftpget reaches loopback only
    served = std::make_unique<nebtest::ScratchDir>("neb-ftp");
    ASSERT_TRUE(served->Ok());
    ASSERT_TRUE(nebtest::WriteFile(served->Path() + "/up7200.upl", "package\n"));
  }
};

TEST_F(NetworkFtp, FetchesReportWhatCame) {
  nebtest::FtpServer ftp(served->Path(), "update", "s3cret-word");
  ASSERT_TRUE(ftp.Ok()) << ftp.Error();
  NETWORK_SETTINGS.ftpPort = ftp.Port();

  EXPECT_EQ(GetServerFile("127.0.0.1", "up7200.upl", "fetched"), 1);
  EXPECT_EQ(ReadText("fetched"), "package\n");
  EXPECT_EQ(GetWwwFtpServerFile("127.0.0.1", "update", "s3cret-word", "up7200.upl", "fetched2"), 1);
  EXPECT_EQ(ReadText("fetched2"), "package\n");

  // A stale file of an earlier fetch never stands for one that did not come.
  struct Case {
    const char* name;
    const char* password;
    const char* remote;
  } failing[] = {
      {"missing remote file", "s3cret-word", "absent.upl"},
      {"wrong password", "wrong-word", "up7200.upl"},
  };
  for (const Case& c : failing) {
    WriteText("fetched", "stale\n");
    EXPECT_EQ(GetWwwFtpServerFile("127.0.0.1", "update", c.password, c.remote, "fetched"), 0) << c.name;
    EXPECT_FALSE(nebtest::FileExists("fetched")) << c.name;
  }
  ftp.Stop();
  WriteText("fetched", "stale\n");
  EXPECT_EQ(GetServerFile("127.0.0.1", "up7200.upl", "fetched"), 0) << "a dead server";
  EXPECT_FALSE(nebtest::FileExists("fetched"));

  // The password is in no log: the unit's nor the host's record of the applets.
  for (const std::string& text : {Logs(), ReadText(root + "/record.log")}) {
    EXPECT_EQ(text.find("s3cret-word"), std::string::npos) << text;
    EXPECT_EQ(text.find("wrong-word"), std::string::npos) << text;
  }
  EXPECT_NE(ReadText(root + "/record.log").find("ftpget -u update -p *** -P"), std::string::npos);
}

TEST_F(Network, TheFtpPasswordHasNoBuiltInValue) {
  EXPECT_STREQ(NETWORK_SETTINGS.ftpPassword, "");
  EXPECT_STREQ(NETWORK_SETTINGS.ftpUser, "update");
  ASSERT_EQ(system("mkdir -p ext/firmware/config"), 0);
  WriteText("ext/firmware/config/network", "ftp_password=from-the-file\nftp_port=2121\n");
  ASSERT_EQ(NetworkSettingsRead(), 1);
  EXPECT_STREQ(NETWORK_SETTINGS.ftpPassword, "from-the-file");
  EXPECT_EQ(NETWORK_SETTINGS.ftpPort, 2121);
}

}  // namespace
