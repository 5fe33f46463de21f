// The controller's self-update against a real FTP server on 127.0.0.1: a program whose digest matches is
// installed and started by the restart script, the old one kept beside it; a bad digest, a missing file, a
// dead server and an unreachable host install nothing and leave the running program as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "controller/connect.h"
#include "controller/process.h"
#include "core/digest.h"
#include "core/general.h"
#include "core/serial.h"
#include "core/variable.h"
#include "general/network.h"
#include "tests/support/ftp_server.h"
#include "tests/support/support.h"
#include "tests/unit/core_root.h"

using std::chrono::milliseconds;

namespace {

constexpr const char* OLD_PROGRAM = "#!/bin/sh\necho old >> started\n";
constexpr const char* NEW_PROGRAM = "#!/bin/sh\necho new >> started\n";

class SelfUpdate : public CoreRoot {
 protected:
  ControllerContext ctx{};
  std::unique_ptr<nebtest::ScratchDir> served;
  std::string release;

  void SetUp() override {
    CoreRoot::SetUp();
    ASSERT_TRUE(nebtest::InstallBusyboxStandIn(root));
    ControllerConnectLayers();
    ProcessContextInit(&ctx);
    FD_TTY = -1;
    FD_REMOTE_TTY = -1;
    GeneralInitVars();
    NetworkSettingsRead();
    SetServer(127, 0, 0, 1);
    ASSERT_EQ(system("mkdir -p ext/firmware usb/home log"), 0);
    WriteText("nebm7200", OLD_PROGRAM);
    chmod("nebm7200", 0755);
    served = std::make_unique<nebtest::ScratchDir>("neb-release");
    ASSERT_TRUE(served->Ok());
    release = served->Path() + "/NEBM7200/Release/";
    ASSERT_EQ(system(("mkdir -p " + release).c_str()), 0);
    WriteText(release + "nebm7200", NEW_PROGRAM);
  }
  void TearDown() override {
    ComPortExit();
    CoreRoot::TearDown();
  }
  void SetServer(int a, int b, int c, int d) {
    const int bytes[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) VariableSetIntValue(GeneralGetVariable(SETTING_SERVER_IP + i), bytes[i]);
  }
  // The digest file as "sha256sum" writes it.
  static std::string DigestLine(const std::string& text) {
    uint8_t digest[DIGEST_SIZE];
    DigestOfData(text.data(), text.size(), digest);
    std::string line;
    char hex[3];
    for (uint8_t byte : digest) {
      snprintf(hex, sizeof hex, "%02x", byte);
      line += hex;
    }
    return line + "  nebm7200\n";
  }
  bool FindInCalls(const std::string& applet) {
    return ReadText(root + "/record.log").find(applet) != std::string::npos;
  }
  bool Started(const std::string& which) {
    return nebtest::WaitFor([&] { return ReadText("started") == which + "\n"; }, milliseconds(10000));
  }
  // CopyNEBM7200 in a child process, which the restart replaces; its exit status (CopyNEBM7200's result
  // when it returned), or -1.
  int RunUpdate() {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(CopyNEBM7200(&ctx));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(SelfUpdate, AProgramWhoseDigestMatchesIsInstalledAndStarted) {
  WriteText(release + "nebm7200.sha256", DigestLine(NEW_PROGRAM));
  WriteText("ext/firmware/nebm7200", "stale program of an earlier attempt\n");
  nebtest::FtpServer ftp(served->Path());
  ASSERT_TRUE(ftp.Ok()) << ftp.Error();
  NETWORK_SETTINGS.ftpPort = ftp.Port();

  EXPECT_EQ(RunUpdate(), 0) << "the restart script's status: the new program started";
  EXPECT_TRUE(Started("new")) << ReadText("started");
  EXPECT_EQ(ReadText("nebm7200"), NEW_PROGRAM);
  EXPECT_EQ(ReadText("nebm7200.old"), OLD_PROGRAM) << "the old program is kept";
  // The stop before the restart archived the logs.
  ASSERT_EQ(system("cat ext/savelog/*/error > archived 2>/dev/null; true"), 0);
  EXPECT_NE(ReadText("archived").find("new program verified"), std::string::npos);
}

TEST_F(SelfUpdate, NothingIsInstalledWhenTheProgramIsNotTheOnePublished) {
  nebtest::FtpServer ftp(served->Path());
  ASSERT_TRUE(ftp.Ok()) << ftp.Error();
  struct Case {
    const char* name;
    std::string digestFile;  // "" none
    bool programThere;
    bool serverDead;
    const char* logged;
  } cases[] = {
      {"bad digest", DigestLine("another program"), true, false, "does not match"},
      {"no digest", "", true, false, "no digest"},
      {"no program", DigestLine(NEW_PROGRAM), false, false, "no new program"},
      {"dead server", DigestLine(NEW_PROGRAM), true, true, "no new program"},
  };
  for (const Case& c : cases) {
    unlink((release + "nebm7200.sha256").c_str());
    unlink((release + "nebm7200").c_str());
    if (!c.digestFile.empty()) WriteText(release + "nebm7200.sha256", c.digestFile);
    if (c.programThere) WriteText(release + "nebm7200", NEW_PROGRAM);
    NETWORK_SETTINGS.ftpPort = c.serverDead ? nebtest::FreeTcpPort() : ftp.Port();
    unlink("log/error");
    EXPECT_EQ(RunUpdate(), 0) << c.name;
    EXPECT_EQ(ReadText("nebm7200"), OLD_PROGRAM) << c.name;
    EXPECT_FALSE(nebtest::FileExists("started")) << c.name;
    EXPECT_FALSE(nebtest::FileExists("ext/firmware/nebm7200")) << c.name << ": a refused program is deleted";
    EXPECT_FALSE(nebtest::FileExists("getnebm7200")) << c.name;
    EXPECT_NE(ReadText("log/error").find(c.logged), std::string::npos) << c.name << ": " << ReadText("log/error");
  }
}

// A host outside loopback is not pinged from a host unit: "no answer", and without a USB stick nothing
// changes; with one, its program is checked the same way.
TEST_F(SelfUpdate, AnUnreachableHostFallsBackToTheUsbStick) {
  SetServer(192, 0, 2, 1);
  unlink("usb_state");
  EXPECT_EQ(RunUpdate(), 0);
  EXPECT_EQ(ReadText("nebm7200"), OLD_PROGRAM);
  EXPECT_EQ(FindInCalls("ftpget"), false);

  WriteText("usb_state", "1 0\n");
  WriteText("usb/home/nebm7200", NEW_PROGRAM);
  WriteText("usb/home/nebm7200.sha256", DigestLine("tampered"));
  EXPECT_EQ(RunUpdate(), 0);
  EXPECT_EQ(ReadText("nebm7200"), OLD_PROGRAM);

  WriteText("usb/home/nebm7200.sha256", DigestLine(NEW_PROGRAM));
  EXPECT_EQ(RunUpdate(), 0);
  EXPECT_TRUE(Started("new")) << ReadText("started");
  EXPECT_EQ(ReadText("nebm7200"), NEW_PROGRAM);
}

}  // namespace
