// The host unit never changes the machine: the busybox stand-in records the applets that would set the
// clock, load kernel modules or configure the network and does not run them, hands file applets to the
// real busybox, and lets "ftpget" reach a loopback server only.
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

struct Applet {
  int status;
  std::string output;
};

Applet RunBusybox(const UnitRoot& unit, const std::vector<std::string>& args) {
  ChildOptions o;
  o.argv = {unit.At("bin/busybox")};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.cwd = unit.Home();
  o.outPath = unit.At("applet.out");
  std::remove(o.outPath.c_str());
  int status = RunChild(o, milliseconds(10000));
  return {status, ReadFile(o.outPath)};
}

int CurrentYear() {
  time_t now = time(nullptr);
  tm t{};
  gmtime_r(&now, &t);
  return t.tm_year + 1900;
}

// How far the wall clock moved against the monotonic clock since the reference pair.
struct ClockPair {
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
  std::chrono::steady_clock::time_point mono = std::chrono::steady_clock::now();
  long DriftSeconds() const {
    auto wallMoved = std::chrono::system_clock::now() - wall;
    auto monoMoved = std::chrono::steady_clock::now() - mono;
    return std::labs(static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(wallMoved - monoMoved).count()));
  }
};

}  // namespace

TEST(HostSafety, MachineChangingAppletsAreRecordedAndNotRun) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  const std::string modulesBefore = ReadFile("/proc/modules");
  ASSERT_NE(CurrentYear(), 2030);
  const ClockPair clock;

  const std::vector<std::vector<std::string>> calls = {
      {"date", "-u", "010100002030.00"},   {"insmod", "x.ko"},
      {"ifconfig", "eth0", "10.1.2.3"},    {"udhcpc", "-n", "-q"},
      {"mount", "-t", "vfat", "/dev/sda1", "usb"}, {"umount", "usb"},
      {"rmmod", "x"},                      {"route", "add", "default", "gw", "10.1.2.1"},
      {"hwclock", "-w"},                   {"reboot"},
  };
  for (const auto& call : calls) {
    std::string line;
    for (const auto& a : call) line += (line.empty() ? "" : " ") + a;
    Applet r = RunBusybox(unit, call);
    EXPECT_EQ(r.status, 0) << line << ": " << r.output;
    EXPECT_EQ(r.output, "") << line;
    auto record = unit.RecordLines();
    ASSERT_FALSE(record.empty()) << line;
    EXPECT_EQ(record.back(), line);
  }

  EXPECT_NE(CurrentYear(), 2030) << "the host clock was set";
  EXPECT_LT(clock.DriftSeconds(), 30) << "the host clock was moved";
  EXPECT_EQ(ReadFile("/proc/modules"), modulesBefore) << "a kernel module was loaded or removed";
  EXPECT_FALSE(SomeInterfaceHas("10.1.2.3")) << "an interface was configured";
}

TEST(HostSafety, FileAppletsRunAndUnknownAppletsFail) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(WriteFile(unit.At("yaffs/home/a.txt"), "content\n"));

  EXPECT_EQ(RunBusybox(unit, {"cp", "a.txt", "b.txt"}).status, 0);
  EXPECT_EQ(ReadFile(unit.At("yaffs/home/b.txt")), "content\n");
  EXPECT_EQ(RunBusybox(unit, {"mv", "b.txt", "c.txt"}).status, 0);
  EXPECT_FALSE(FileExists(unit.At("yaffs/home/b.txt")));
  EXPECT_EQ(RunBusybox(unit, {"tar", "-czf", "t.tar.gz", "c.txt"}).status, 0);
  EXPECT_EQ(RunBusybox(unit, {"rm", "c.txt"}).status, 0);
  EXPECT_EQ(RunBusybox(unit, {"tar", "-xzf", "t.tar.gz", "-C", "ext"}).status, 0);
  EXPECT_EQ(ReadFile(unit.At("yaffs/home/ext/c.txt")), "content\n");
  EXPECT_NE(RunBusybox(unit, {"cp", "missing.txt", "d.txt"}).status, 0) << "a failing applet reports its failure";

  Applet unknown = RunBusybox(unit, {"telnetd"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.output.find("applet not found"), std::string::npos);

  auto record = unit.RecordLines();
  EXPECT_GE(FindLine(record, "cp a.txt b.txt"), 0);

  // The stand-in finds its root from where it lies: one installed in another root records there.
  const std::string bare = unit.At("yaffs/home/bare");
  ASSERT_TRUE(InstallBusyboxStandIn(bare));
  ChildOptions o;
  o.argv = {bare + "/bin/busybox", "insmod", "y.ko"};
  EXPECT_EQ(RunChild(o, milliseconds(10000)), 0);
  EXPECT_EQ(ReadFile(bare + "/record.log"), "insmod y.ko\n");
  EXPECT_EQ(FindLine(unit.RecordLines(), "insmod y.ko"), -1);
  EXPECT_GT(FindLine(record, "tar -xzf t.tar.gz -C ext"), FindLine(record, "tar -czf t.tar.gz c.txt"));
}

// The record stays bounded: the exchange files' moves, which come with every web request, are not
// recorded (a move out of the exchange folder is), and past its size limit the record starts anew with the
// next call, the lines before kept in record.log.1.
TEST(HostSafety, TheRecordStaysBounded) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  char physical[PATH_MAX];
  ASSERT_NE(realpath(unit.Path().c_str(), physical), nullptr);
  const std::string tmp = std::string(physical) + "/var/tmp/";
  ASSERT_TRUE(WriteFile(tmp + "vestra.action", "STAT\nNEXT_COM\n"));
  EXPECT_EQ(RunBusybox(unit, {"mv", tmp + "vestra.action", tmp + "vestra.action.tmp"}).status, 0);
  EXPECT_EQ(ReadFile(tmp + "vestra.action.tmp"), "STAT\nNEXT_COM\n");
  EXPECT_EQ(RunBusybox(unit, {"mv", tmp + "vestra.action.tmp", "moved"}).status, 0);
  EXPECT_EQ(unit.Record(), "mv " + tmp + "vestra.action.tmp moved\n");

  std::string full;
  while (full.size() <= 256 * 1024) full += "mv a b\n";
  ASSERT_TRUE(WriteFile(unit.At("record.log"), full));
  EXPECT_EQ(RunBusybox(unit, {"insmod", "z.ko"}).status, 0);
  EXPECT_EQ(unit.Record(), "insmod z.ko\n");
  EXPECT_EQ(ReadFile(unit.At("record.log.1")), full);
  EXPECT_EQ(RunBusybox(unit, {"date", "-u", "0101000020"}).status, 0);
  EXPECT_EQ(unit.Record(), "insmod z.ko\ndate -u 0101000020\n");
}

TEST(HostSafety, FtpgetReachesOnlyLoopback) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  const int closed = FreeTcpPort();

  // Refused by the stand-in itself, before any connection: its own message, not the FTP client's.
  for (const std::string host : {"192.0.2.1", "10.0.0.1", "128.0.0.1", "127.0.0.256", "localhost.example.com",
                                 "127.0.0.1.example.com", "::1"}) {
    Applet r = RunBusybox(unit, {"ftpget", "-u", "user", "-p", "pw", host, "local", "remote"});
    EXPECT_EQ(r.status, 1) << host;
    EXPECT_NE(r.output.find("only a loopback server"), std::string::npos) << host << ": " << r.output;
  }
  // Loopback servers reach the real client (which finds no server on a closed port).
  for (const std::string host : {"127.0.0.1", "127.1.2.3", "localhost"}) {
    Applet r = RunBusybox(unit, {"ftpget", "-P", std::to_string(closed), host, "local", "remote"});
    EXPECT_NE(r.status, 0) << host;
    EXPECT_EQ(r.output.find("only a loopback server"), std::string::npos) << host << ": " << r.output;
  }
  EXPECT_FALSE(FileExists(unit.At("yaffs/home/local")));
}

// The whole path: the panel reports a clock of 1 January 2030, the controller sets the system clock from
// it through busybox "date", and the host clock stays where it was.
TEST(HostSafety, ControllerSettingTheClockFromThePanelIsRecordedOnly) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_NE(CurrentYear(), 2030);
  const ClockPair clock;
  ASSERT_TRUE(unit.StartSimInProcess()) << unit.Error();
  ASSERT_EQ(unit.Sim()->SetClock(1, 1, 30, 0, 0, 0), 1);
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  ASSERT_TRUE(WaitFor([&] { return FindLine(unit.RecordLines(), "date -u 0101000020") >= 0; }, seconds(30)))
      << unit.Record();
  auto record = unit.RecordLines();
  EXPECT_EQ(record[static_cast<size_t>(FindLine(record, "date -u "))].substr(0, 22), "date -u 010100002030.0");
  EXPECT_NE(CurrentYear(), 2030) << "the host clock was set";
  EXPECT_LT(clock.DriftSeconds(), 30) << "the host clock was moved";
  EXPECT_EQ(unit.Sim()->ViolationCount(), 0) << unit.Violations();
}

// The network set-up at start-up (the default fixed address) goes through the unit's busybox: the stand-in
// records it, no interface of the machine gets the address.
TEST(HostSafety, ControllerNetworkSetUpIsRecordedOnly) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSimInProcess()) << unit.Error();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();

  ASSERT_TRUE(WaitFor([&] { return FindLine(unit.RecordLines(), "ifconfig eth0 192.168.0.140") >= 0; }, seconds(30)))
      << unit.Record();
  EXPECT_FALSE(SomeInterfaceHas("192.168.0.140"));
  EXPECT_EQ(unit.Sim()->ViolationCount(), 0) << unit.Violations();
}
