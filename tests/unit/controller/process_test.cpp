// Process core: the main loop's deadlines across a wrap of the tick counter and its idle pause, the
// environment reading, the start-up order as the platform saw it, the orderly stop, and the daemon's
// refusal to start without a usable unit root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bus/link.h"
#include "core/format.h"
#include "panel/interface.h"
#include "controller/process.h"
#include "core/serial.h"
#include "core/tools.h"
#include "tests/unit/core_root.h"

namespace {

class Process : public CoreRoot {
 protected:
  ControllerContext ctx{};
  void SetUp() override {
    CoreRoot::SetUp();
    ProcessContextInit(&ctx);
    FD_TTY = -1;
    FD_REMOTE_TTY = -1;
  }
  void TearDown() override {
    ComPortExit();
    CoreRoot::TearDown();
  }
  void LayUnit(bool withWebFolder) {
    if (withWebFolder) {
      ASSERT_EQ(system("mkdir -p ext/www"), 0);
    }
    // The script notes its start in the busybox record, so the record shows its place among the calls,
    // and which port failures the error log held by then.
    WriteText("start_webserv.sh",
              "#!/bin/sh\necho started >> webserv.calls\necho '[start_webserv.sh]' >> \"$NEB_UNIT_ROOT/busybox.calls\"\n"
              "grep -c 'Not open' log/error > webserv.ports\n");
    chmod("start_webserv.sh", 0644);
    WriteText("usb_state", "1 0\n");
    WriteText("mmc_state", "1\n");
    WriteText("config.ini", "old\n");
  }
};

// Runs the built controller program with the given unit root (null: none); returns its exit status
// and what it wrote on standard error.
int RunController(const char* unitRoot, std::string* err) {
  std::string program = std::string(NEB_BINARY_DIR) + "/nebm7200";
  if (access(program.c_str(), X_OK) != 0) return -2;
  int fds[2];
  if (pipe(fds) != 0) return -3;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    if (unitRoot) {
      setenv("NEB_UNIT_ROOT", unitRoot, 1);
    } else {
      unsetenv("NEB_UNIT_ROOT");
    }
    execl(program.c_str(), "nebm7200", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether pieces occur in text in this order (other modules may add their own lines in between).
::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<std::string> pieces) {
  size_t at = 0;
  for (const std::string& p : pieces) {
    size_t found = text.find(p, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "\"" << p << "\" not in order in:\n" << text;
    at = found + p.size();
  }
  return ::testing::AssertionSuccess();
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

}  // namespace

TEST_F(Process, DeadlinesFireWhenPastAndSurviveATickWrap) {
  struct Due {
    uint32_t now, deadline;
    int due;
  };
  for (const Due& c : {Due{5, 4, 1}, Due{4, 4, 0}, Due{3, 4, 0}, Due{2, 0xFFFFFFFEu, 1}, Due{0xFFFFFFFEu, 2, 0}}) {
    EXPECT_EQ(MainLoopDue(c.now, c.deadline), c.due) << c.now << " vs " << c.deadline;
  }

  FakeSeam seam;
  MainLoopDeadlines d{};
  const uint32_t start = 0xFFFFFFF0u;
  MainLoopArm(&d, start);
  EXPECT_EQ(d.power, 0x0Eu);
  EXPECT_EQ(d.screen, 0x54u);
  EXPECT_EQ(d.slaves, 0x1E4u);
  EXPECT_EQ(d.environment, 0x342u);

  struct Step {
    uint32_t now;
    MainLoopDeadlines after;  // power, screen, slaves, environment
  };
  const Step steps[] = {
      {0xFFFFFFFFu, {0x0E, 0x54, 0x1E4, 0x342}},  // before the wrap: nothing is due yet
      {0x0E, {0x0E, 0x54, 0x1E4, 0x342}},         // at the deadline, not past it
      {0x0F, {0x2D, 0x54, 0x1E4, 0x342}},
      {0x55, {0x73, 0xB9, 0x1E4, 0x342}},
      {0x1E5, {0x203, 0x249, 0x3D9, 0x342}},
      {0x343, {0x361, 0x3A7, 0x3D9, 0x695}},
  };
  for (const Step& s : steps) {
    SEAM.now = s.now;
    MainLoopPass(&ctx, &d);
    EXPECT_EQ(d.power, s.after.power) << "at " << s.now;
    EXPECT_EQ(d.screen, s.after.screen) << "at " << s.now;
    EXPECT_EQ(d.slaves, s.after.slaves) << "at " << s.now;
    EXPECT_EQ(d.environment, s.after.environment) << "at " << s.now;
  }

  // A pass with nothing due, once with no bus exchange that waited and once with one: only the first
  // ends with the pause of one tick.
  SEAM.events.clear();
  MainLoopPass(&ctx, &d);
  const std::string idle = SEAM.events;
  PLATFORM_CALLS.ticks = [] {
    ++BUS_WAITED_EXCHANGES;
    return SEAM.now;
  };
  SEAM.events.clear();
  MainLoopPass(&ctx, &d);
  EXPECT_EQ(idle, SEAM.events + "s10 ");
}

TEST_F(Process, EnvironmentReadings) {
  EXPECT_EQ(ctx.temperature, 30000);
  EXPECT_EQ(ctx.humidity, 30000);
  EXPECT_EQ(ctx.pressure, 0);
  struct Case {
    int32_t env[3];
    bool fromEnvironment;
    int32_t temperature, humidity, pressure;
  };
  BasisMeasurement basis{};
  basis.values[BASIS_TEMPERATURE] = 21;
  basis.values[BASIS_HUMIDITY] = 40;
  const Case cases[] = {
      {{23, 45, 0}, true, 23, 45, 1},  {{23, 45, -7}, true, 23, 45, 1}, {{24, 50, 1013}, true, 24, 50, 1013},
      {{0, 0, 0}, false, 21, 40, 0},
  };
  for (const Case& c : cases) {
    MainLoopStoreEnvironment(&ctx, c.fromEnvironment ? c.env : nullptr, c.fromEnvironment ? nullptr : &basis);
    EXPECT_EQ(ctx.temperature, c.temperature);
    EXPECT_EQ(ctx.humidity, c.humidity);
    EXPECT_EQ(ctx.pressure, c.pressure);
  }
  MainLoopStoreEnvironment(&ctx, nullptr, nullptr);
  EXPECT_EQ(ctx.temperature, 21) << "no reading changes nothing";
}

TEST_F(Process, StartUpInItsOrder) {
  LayUnit(true);
  CopyText(DEVICE_FULL_NAME, "OTHER");
  RTC_VALUES[RTC_DAY] = 9;
  FakeSeam seam;
  EXPECT_EQ(InitNEBM7200(&ctx), 1);

  // The ports before the web server (its script found both failures logged), the web folder found at
  // once, the USB drivers after the web server and the last of the calls.
  EXPECT_EQ(ReadText("webserv.ports"), "2\n");
  EXPECT_EQ(ReadText("log/error").find("No web folder"), std::string::npos) << "ext/www/ is there: found";
  EXPECT_STREQ(DEVICE_FULL_NAME, "NEB7200");
  EXPECT_STREQ(SERIALNB, "0000");
  EXPECT_EQ(RTC_VALUES[RTC_DAY], 0);
  EXPECT_EQ(ReadText("log/action").rfind("00:00:00 : [00] Start\n00:00:00 : [00] Initialize\n", 0), 0u);
  EXPECT_EQ(ReadText("log/error").rfind("00:00:00 : [00] Start\n00:00:00 : [00] Not open : /dev/ttyS2 (ComPortOpen)\n"
                                        "00:00:00 : [00] Not open : /dev/ttyS1 (ComPortOpen)\n",
                                        0),
            0u);
  EXPECT_EQ(ReadText("webserv.calls"), "started\n") << "the web server script runs once";
  struct stat st {};
  ASSERT_EQ(stat("start_webserv.sh", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  std::string calls = TakeCalls();
  EXPECT_TRUE(InOrder(calls, {"[start_webserv.sh]\n", "[insmod][modules/scsi_wait_scan.ko]\n[insmod][modules/ohci-hcd.ko]\n"}));
  const std::string usb = "[insmod][modules/ohci-hcd.ko]\n";
  EXPECT_EQ(calls.substr(calls.size() - std::min(calls.size(), usb.size())), usb) << calls;
  EXPECT_EQ(Count(calls, "[insmod]"), 2);
  EXPECT_NE(ReadText(root + "/record.log").find("mount -t yaffs /dev/mtdblock4 ext/\n"), std::string::npos);
  for (const char* f : {"statistics", "log", "ext", "usb", "mmc"}) EXPECT_TRUE(IsFolder(f)) << f;
  for (const char* f : {"usb_state", "mmc_state", "config.ini"}) EXPECT_FALSE(ToolsIsFileExist(f)) << f;
  EXPECT_EQ(ctx.menu, 1);

  // The orderly stop: "Stop" in both logs, archived, statistics renewed, ports closed.
  EXPECT_EQ(EndNEBM7200(&ctx), 1);
  const std::string folder = "ext/savelog/savelog_2000-00-00_00H00M00s/";
  EXPECT_TRUE(InOrder(ReadText(folder + "action"), {"] Start\n", "] Initialize\n", "] Stop\n"}));
  EXPECT_TRUE(InOrder(ReadText(folder + "error"), {"] Start\n", "] Stop\n"}));
  EXPECT_TRUE(InOrder(TakeCalls(), {"[cp][log/error][" + folder + "error]\n[cp][log/action][" + folder +
                                        "action]\n[cp][slaves][" + folder + "slaves]\n",
                                    "[rm][-R][statistics/]\n"}));
  EXPECT_TRUE(IsFolder("statistics"));
  EXPECT_LT(FD_TTY, 0);
  EXPECT_LT(FD_REMOTE_TTY, 0);
}

// The web folder appears when the platform's clock (advanced by the pauses) reaches appearTicks; the
// first pause that finds the web server's script run notes the clock then.
struct WebFolderClock {
  uint32_t appearTicks;
  uint32_t serverTicks;
  bool serverSeen;
};
WebFolderClock WEB_CLOCK{};

void PauseAndMakeTheWebFolder(int ms) {
  if (!WEB_CLOCK.serverSeen && ToolsIsFileExist("webserv.calls")) {
    WEB_CLOCK.serverSeen = true;
    WEB_CLOCK.serverTicks = SEAM.now;
  }
  SEAM.now += static_cast<uint32_t>(ms / 10);
  if (SEAM.now >= WEB_CLOCK.appearTicks) mkdir("ext/www", 0755);
}

TEST_F(Process, StartUpWaitsTenSecondsForAMissingWebFolderAndGoesOn) {
  constexpr uint32_t NEVER = 0xFFFFFFFFu;
  struct Case {
    uint32_t appearTicks;  // when the folder appears (ticks of 10 ms)
    bool found;            // no "No web folder" line
    uint32_t serverFrom, serverBefore;  // when the web server's script ran (ticks)
  } cases[] = {
      // Appears during the wait: found at the next try (a second apart), the wait ends.
      {300, true, 300, 400},
      {900, true, 900, 1000},  // at the last try
      // Never: ten seconds of tries, then the start-up goes on without it (the start-up's own pauses
      // before the wait add well under a second).
      {NEVER, false, 1000, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appearTicks);
    ASSERT_EQ(system("rm -rf ext webserv.calls log/error"), 0);
    LayUnit(false);
    FakeSeam seam;
    WEB_CLOCK = WebFolderClock{c.appearTicks, 0, false};
    PLATFORM_CALLS.sleepMs = PauseAndMakeTheWebFolder;
    EXPECT_EQ(InitNEBM7200(&ctx), 1);
    EXPECT_EQ(ReadText("log/error").find("] No web folder ext/www/ (InitNEBM7200)\n") == std::string::npos, c.found)
        << ReadText("log/error");
    EXPECT_EQ(ReadText("webserv.calls"), "started\n");
    ASSERT_TRUE(WEB_CLOCK.serverSeen);
    EXPECT_GE(WEB_CLOCK.serverTicks, c.serverFrom);
    EXPECT_LT(WEB_CLOCK.serverTicks, c.serverBefore);
    EXPECT_EQ(ComPortExit(), 1);
  }
}

TEST_F(Process, TheDaemonRefusesToStartWithoutAUsableUnitRoot) {
  std::string err;
  int status = RunController(nullptr, &err);
  if (status == -2) GTEST_SKIP() << "nebm7200 not built";
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("NEB_UNIT_ROOT"), std::string::npos) << err;
  err.clear();
  EXPECT_EQ(RunController((root + "/does/not/exist").c_str(), &err), 1);
  EXPECT_NE(err.find("not writable"), std::string::npos) << err;
}
