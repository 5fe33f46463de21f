// The launcher: "./run.sh --headless --root DIR --http-port N" (pointed at this build's programs) brings the
// unit up and says when it is ready, SIGTERM leaves none of its processes, and later starts on the same root
// work, also after a launcher that was killed outright and left its processes, links, FIFO and pid files
// behind. A controller that ends (the remote "KILL") is told with its log's last lines, and the launcher
// then stops the rest of the unit and fails.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

pid_t IdFromFile(const std::string& path) { return static_cast<pid_t>(atoi(ReadFile(path).c_str())); }

// One run of the launcher and the processes it reports in <root>/var/run.
struct Launch {
  pid_t script = 0;
  pid_t sim = 0;
  pid_t controllerGroup = 0;
  pid_t httpd = 0;
};

// The index of the last line holding text, or -1.
int LastLine(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

class RunScript : public ::testing::Test {
 protected:
  UnitRoot unit;

  Launch Start(const std::string& out = "run.out") {
    ChildOptions o;
    o.argv = {"/bin/bash", SourcePath("run.sh"), "--headless", "--root", unit.Path(), "--http-port",
              std::to_string(unit.HttpPort()), "--build-dir", BinaryPath("")};
    o.outPath = unit.At(out);
    Launch l;
    l.script = StartChild(o);
    launches.push_back(l.script);
    return l;
  }

  // Up: the logs and the record show a complete start-up and the web server answers.
  bool Up(Launch* l, int* actionLinesBefore) {
    bool up = WaitFor(
        [&] {
          // An orderly stop archives the log, so the new start is the last "Start" of the live log, with
          // no "Stop" after it; the busybox record, never archived, shows the new start-up's applets.
          auto action = ReadLines(unit.At("yaffs/home/log/action"));
          auto record = unit.RecordLines();
          int start = LastLine(action, "] Start");
          int scsi = FindLine(record, "insmod modules/scsi_wait_scan.ko", recordBefore);
          std::string page;
          return start >= 0 && FindLine(action, "] Initialize", start) > start &&
                 FindLine(action, "] Stop", start) < 0 && scsi >= 0 &&
                 FindLine(record, "insmod modules/ohci-hcd.ko", scsi) > scsi &&
                 HttpGet(unit.HttpPort(), "/", &page);
        },
        seconds(30));
    l->sim = IdFromFile(unit.At("var/run/unitsim.pid"));
    l->controllerGroup = IdFromFile(unit.At("var/run/nebm7200.pgid"));
    l->httpd = IdFromFile(unit.At("var/run/httpd.pid"));
    *actionLinesBefore = static_cast<int>(ReadLines(unit.At("yaffs/home/log/action")).size());
    recordBefore = static_cast<int>(unit.RecordLines().size());
    return up;
  }

  void ExpectNoneLeft(const Launch& l) {
    EXPECT_FALSE(ProcessAlive(l.script));
    EXPECT_FALSE(ProcessAlive(l.sim)) << "simulator " << l.sim;
    EXPECT_FALSE(GroupAlive(l.controllerGroup)) << "controller group " << l.controllerGroup;
    EXPECT_FALSE(ProcessAlive(l.httpd)) << "web server " << l.httpd;
    EXPECT_FALSE(PortOpen(unit.HttpPort()));
  }

  void TearDown() override {
    ReleasePort();
    // Whatever a failed test left: the launchers' groups, then what their pid files name.
    for (pid_t p : launches) StopGroup(p);
    pid_t g = IdFromFile(unit.At("var/run/nebm7200.pgid"));
    if (g > 0) StopGroup(g);
  }

  // A listening socket on 127.0.0.1:port, as another program on the machine would hold it.
  bool HoldPort(int port) {
    held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return held >= 0 && bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(held, 4) == 0;
  }
  void ReleasePort() {
    if (held >= 0) close(held);
    held = -1;
  }

  std::vector<pid_t> launches;
  int held = -1;
  int recordBefore = 0;
};

}  // namespace

TEST_F(RunScript, StartsTheUnitAndStopsEverythingOnSigterm) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  int actionLines = 0;

  // First start: up, then SIGTERM ends the launcher and everything it started.
  Launch first = Start();
  ASSERT_GT(first.script, 0);
  ASSERT_TRUE(Up(&first, &actionLines)) << ReadFile(unit.At("run.out")) << unit.Record();
  EXPECT_NE(ReadFile(unit.At("run.out")).find("http://127.0.0.1:" + std::to_string(unit.HttpPort()) + "/"),
            std::string::npos);
  EXPECT_GT(first.sim, 0);
  EXPECT_GT(first.controllerGroup, 0);
  EXPECT_GT(first.httpd, 0);
  EXPECT_EQ(unit.Violations(), "");

  // Ready is said once the unit is up.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(unit.At("run.out")).find("\nUnit ready: ") != std::string::npos; },
                      seconds(10)))
      << ReadFile(unit.At("run.out"));

  // A second launcher on the running root is refused, stops nothing and leaves the running unit alone.
  Launch refused = Start("refused.out");
  int status = 0;
  ASSERT_TRUE(WaitChild(refused.script, seconds(20), &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(ReadFile(unit.At("refused.out")).find("already running"), std::string::npos);
  EXPECT_EQ(ReadFile(unit.At("refused.out")).find("Stopping"), std::string::npos);
  EXPECT_TRUE(ProcessAlive(first.sim));
  EXPECT_TRUE(GroupAlive(first.controllerGroup));

  kill(first.script, SIGTERM);
  ASSERT_TRUE(WaitChild(first.script, seconds(20), &status)) << ReadFile(unit.At("run.out"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectNoneLeft(first);

  // A port that another program holds is refused before anything starts.
  {
    UnitRoot other;
    ChildOptions o;
    o.argv = {"/bin/bash", SourcePath("run.sh"), "--headless", "--root", other.Path(), "--http-port",
              std::to_string(unit.HttpPort()), "--build-dir", BinaryPath("")};
    o.outPath = other.At("run.out");
    ASSERT_TRUE(HoldPort(unit.HttpPort()));
    EXPECT_EQ(RunChild(o, seconds(30)), 1);
    ReleasePort();
    EXPECT_NE(ReadFile(other.At("run.out")).find("in use"), std::string::npos) << ReadFile(other.At("run.out"));
    EXPECT_EQ(ReadFile(other.At("run.out")).find("Stopping"), std::string::npos) << ReadFile(other.At("run.out"));
    EXPECT_FALSE(FileExists(other.At("dev/ttyS2")));
  }

  // Second start on the same root, then the launcher is killed outright: its processes run on and its
  // links, FIFO and pid files stay behind.
  Launch second = Start();
  ASSERT_TRUE(Up(&second, &actionLines)) << ReadFile(unit.At("run.out")) << unit.Record();
  kill(second.script, SIGKILL);
  ASSERT_TRUE(WaitChild(second.script, seconds(5), &status));

  // Third start: takes over from the stale state, comes up, and stops cleanly.
  Launch third = Start();
  ASSERT_TRUE(Up(&third, &actionLines)) << ReadFile(unit.At("run.out")) << unit.Record();
  EXPECT_FALSE(ProcessAlive(second.sim));
  EXPECT_FALSE(GroupAlive(second.controllerGroup));
  EXPECT_NE(second.httpd, third.httpd);
  EXPECT_FALSE(ProcessAlive(second.httpd));
  kill(third.script, SIGTERM);
  ASSERT_TRUE(WaitChild(third.script, seconds(20), &status));
  ExpectNoneLeft(third);
}

// Ctrl-C and SIGTERM, the stops README gives, end the controller in order: a setting changed from the
// remote line is kept for the next start on the same root, and the log says "Stop" each time.
TEST_F(RunScript, ASignalStopKeepsTheSettingsForTheNextStart) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  int actionLines = 0;
  struct Round {
    int signal;
    const char* voltage;
  };
  std::string expected = "9999";  // the default
  int stops = 0;
  for (Round round : {Round{SIGTERM, "200"}, Round{SIGINT, "150"}, Round{SIGTERM, ""}}) {
    Launch l = Start();
    ASSERT_TRUE(Up(&l, &actionLines)) << ReadFile(unit.At("run.out")) << unit.Record();
    RemotePc pc;
    ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
    std::string answer;
    // The EUT limits are remote-mode settings.
    ASSERT_TRUE(WaitFor([&] { return pc.Send("REN") && pc.Ask("VMAX?", &answer); }, seconds(30)));
    while (pc.ReadAnswer(&answer, nullptr, milliseconds(300))) {
    }
    ASSERT_TRUE(pc.Ask("VMAX?", &answer));
    EXPECT_EQ(answer, expected) << "the setting of the previous run";
    if (round.voltage[0] == '\0') break;
    ASSERT_TRUE(pc.Send(std::string("VMAX ") + round.voltage));
    EXPECT_EQ(pc.LastResult(), "0");
    expected = round.voltage;
    pc.Close();

    kill(l.script, round.signal);
    int status = 0;
    ASSERT_TRUE(WaitChild(l.script, seconds(30), &status)) << ReadFile(unit.At("run.out"));
    ExpectNoneLeft(l);
    ++stops;
    // The orderly end logs "Stop" and archives the log.
    int logged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(unit.At("yaffs/home/ext/savelog")))
      if (FindLine(ReadLines(entry.path().string() + "/action"), "] Stop") >= 0) ++logged;
    EXPECT_EQ(logged, stops) << "one archived log with its Stop line per stop";
  }
}

// "KILL" from a PC on the remote line ends the controller: the launcher tells so with the reason from the
// controller's log, stops the simulator and the web server, and ends with a failure.
TEST_F(RunScript, TellsTheControllersEndAndStopsTheRest) {
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  int actionLines = 0;
  Launch l = Start();
  ASSERT_GT(l.script, 0);
  ASSERT_TRUE(Up(&l, &actionLines)) << ReadFile(unit.At("run.out")) << unit.Record();
  ASSERT_TRUE(WaitFor([&] { return ReadFile(unit.At("run.out")).find("\nUnit ready: ") != std::string::npos; },
                      seconds(10)))
      << ReadFile(unit.At("run.out"));

  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit.At("dev/pc")));
  ASSERT_TRUE(pc.Send("KILL"));
  int status = 0;
  ASSERT_TRUE(WaitChild(l.script, seconds(20), &status)) << ReadFile(unit.At("run.out"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string out = ReadFile(unit.At("run.out"));
  size_t ended = out.find("the controller ended (");
  ASSERT_NE(ended, std::string::npos) << out;
  EXPECT_NE(out.find("Remote KILL: controller program stopped", ended), std::string::npos) << out;
  EXPECT_NE(out.find("Stopping the rest of the unit", ended), std::string::npos) << out;
  ExpectNoneLeft(l);
}
