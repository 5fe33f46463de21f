// Files and shell tools: the path operation, the exact argv of every busybox applet, the numeric helpers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sys/wait.h>

#include "core/storage.h"
#include "core/tools.h"
#include "tests/unit/core_root.h"

namespace {
class Tools : public CoreRoot {};
}  // namespace

TEST_F(Tools, GetPath) {
  struct Case {
    const char* path;
    int flags;
    const char* base;
    bool withDestination;
    const char* result;  // null: none
    const char* folderAfter;
    bool folderExists;
  };
  // The path would fit into the 128-byte destination, so the refusal does not come from the buffer
  // size.
  const std::string longPath = std::string(95, 'a') + "/b/c/d";  // 101 characters
  // Flag 3 creates the folder part, 1 does not, 16 yields the bare file name and 128 the path
  // relative to base. From ext/www/protocols/ to ext/www/logos/mf.jpg the shared part is ext/www/,
  // so one step up gives ../logos/mf.jpg. An empty or null base returns the path unchanged.
  const Case cases[] = {
      {"ext/config/", 3, nullptr, false, nullptr, "ext/config", true},
      {"ext/config/", 3, nullptr, true, "ext/config/", "ext/config", true},
      {"var/lrn/file.sup", 3, nullptr, true, "var/lrn/file.sup", "var/lrn", true},  // the file is not made
      {"missing/x", 1, nullptr, true, nullptr, "missing", false},
      {"log/action", 16, nullptr, true, "action", nullptr, false},
      {"action", 16, nullptr, true, "action", nullptr, false},
      {"ext/www/logos/mf.jpg", 128, "ext/www/protocols/", true, "../logos/mf.jpg", nullptr, false},
      {"ext/www/logos/companylogo.bmp", 128, "ext/www/protocols/", true, "../logos/companylogo.bmp", nullptr, false},
      {"ext/www/protocols/", 128, "ext/www/", true, "protocols/", nullptr, false},
      {"ext/www2/a", 128, "ext/www/", true, "../www2/a", nullptr, false},  // whole folders, not characters
      {"ext/www/a.html", 128, "", true, "ext/www/a.html", nullptr, false},
      {"ext/www/a.html", 128, nullptr, true, "ext/www/a.html", nullptr, false},
      {"", 16, nullptr, true, nullptr, nullptr, false},
      {longPath.c_str(), 3, nullptr, true, nullptr, "aaaa", false},  // refused, never cut
  };
  for (const Case& c : cases) {
    // The buffer starts with text in it, so the check for "" proves that a refused path clears the
    // destination.
    char dst[128] = "junk";
    // Without a destination the result is null even on success, yet the folder must still be
    // created, as the first row expects.
    char* r = ToolsGetPath(c.path, c.flags, c.withDestination ? dst : nullptr, sizeof dst, c.base);
    SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
    if (c.result == nullptr) {
      EXPECT_EQ(r, nullptr);
      if (c.withDestination) {
        EXPECT_STREQ(dst, "");
      }
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_STREQ(r, c.result);
    }
    if (c.folderAfter) {
      EXPECT_EQ(IsFolder(c.folderAfter), c.folderExists);
    }
  }
  EXPECT_FALSE(ToolsIsFileExist("var/lrn/file.sup"));
}

TEST_F(Tools, EveryShellToolRunsBusyboxWithItsExactArguments) {
  RTC_VALUES[RTC_DAY] = 3;
  RTC_VALUES[RTC_MONTH] = 3;
  RTC_VALUES[RTC_YEAR] = 11;
  RTC_VALUES[RTC_HOUR] = 9;
  RTC_VALUES[RTC_MINUTE] = 5;
  RTC_VALUES[RTC_SECOND] = 7;
  // A null ends the list early, so the two names after it must not reach tar. The second list has
  // no null and must stop after its five entries.
  const char* const twoNames[5] = {"log/error", "log/action", nullptr, "never", "never"};
  const char* const fiveNames[5] = {"a", "b", "c", "d", "e"};
  struct Case {
    std::function<void()> call;
    const char* argv;
  };
  // In the date argument the order is month, day, hour, minute, year and, after the dot, second:
  // 03 03 09 05 2011 .07.
  const Case cases[] = {
      {[] { ToolsDeleteFolder("ext/old/"); }, "[rm][-R][ext/old/]"},
      {[] { ToolsCopyFile("log/error", "usb/error"); }, "[cp][log/error][usb/error]"},
      {[] { ToolsCopyFolder("ext/www/", "usb/www/"); }, "[cp][-R][ext/www/][usb/www/]"},
      {[] { ToolsMoveFile("a.tmp", "a"); }, "[mv][a.tmp][a]"},
      {[] { ToolsMoveFolder("ext/x/", "ext/y/"); }, "[mv][ext/x/][ext/y/]"},
      {[] { ToolsInsertModule("modules/ohci-hcd.ko"); }, "[insmod][modules/ohci-hcd.ko]"},
      {[&] { ToolsCreateArchive("d.tar.gz", twoNames); }, "[tar][-czf][d.tar.gz][log/error][log/action]"},
      {[&] { ToolsCreateArchive("e.tar.gz", fiveNames); }, "[tar][-czf][e.tar.gz][a][b][c][d][e]"},
      {[] { ToolsUntar("usb/up7200.upl", "ext/firmware/"); }, "[tar][-xzf][usb/up7200.upl][-C][ext/firmware/]"},
      {[] { SetRtc(); }, "[date][-u][030309052011.07]"},
  };
  for (const Case& c : cases) {
    // Calls left from the previous case are thrown away, so each comparison covers exactly one
    // tool.
    TakeCalls();
    c.call();
    EXPECT_EQ(TakeCalls(), std::string(c.argv) + "\n");
  }
  // Absolute paths of the board lie below the unit root on a host, for the applets as for the rest.
  ToolsMoveFile("/var/tmp/vestra.action", "/var/tmp/vestra.action.tmp");
  // Relative names in the table above pass through unchanged; only absolute ones get the root put
  // in front.
  EXPECT_EQ(TakeCalls(), "[mv][" + root + "/var/tmp/vestra.action][" + root + "/var/tmp/vestra.action.tmp]\n");
}

TEST_F(Tools, FileHelpers) {
  WriteText("a", "one\n");
  WriteText("b", "two\n");
  // The content of the first file is added to the end of the second. A missing source leaves the
  // target as it was.
  EXPECT_EQ(ToolsAppendFileToFile("a", "b"), 0);
  EXPECT_EQ(ReadText("b"), "two\none\n");
  ToolsAppendFileToFile("missing", "b");
  EXPECT_EQ(ReadText("b"), "two\none\n");
  EXPECT_EQ(ToolsDeleteFile("a"), 0);
  EXPECT_FALSE(ToolsIsFileExist("a"));
  // Success is 1 here, whereas deleting and appending report it with 0.
  EXPECT_EQ(ToolsCreateFolder("f"), 1);
  EXPECT_TRUE(IsFolder("f"));
  EXPECT_EQ(ToolsCreateFolder("/var/tmp/lrn"), 1);
  EXPECT_TRUE(IsFolder(root + "/var/tmp/lrn"));
  // The file is written under its real path and then looked up by its board path, which shows that
  // both name the same file.
  WriteText(root + "/var/tmp/x", "x");
  EXPECT_TRUE(ToolsIsFileExist("/var/tmp/x"));
  EXPECT_EQ(ToolsDeleteFile("/var/tmp/x"), 0);
  EXPECT_FALSE(ToolsIsFileExist("/var/tmp/x"));
}

// A process that never named its unit root must not reach the machine's own busybox (its "date" would
// set the host's clock).
TEST(ToolsWithoutUnitRoot, NoAppletRunsAndNoAbsolutePathIsTouched) {
  // The child changes its environment and platform state, which would spoil the later tests in
  // this process. It leaves through _exit, so it does not run the parent's exit handlers or flush
  // its copied output.
  pid_t pid = fork();
  if (pid == 0) {
    // No unit root, as after a start without NEB_UNIT_ROOT.
    unsetenv("NEB_UNIT_ROOT");
    PlatformInit();
    // Starts non-empty, so an empty string afterwards shows that PlatformPath refused the path.
    char mapped[64] = "x";
    PlatformPath("/bin/busybox", mapped, sizeof mapped);
    int ran = SetRtc();
    // All three conditions share one exit code: no mapped path, SetRtc returning -1, and an
    // absolute path not found even if the host has that file.
    _exit(mapped[0] == '\0' && ran == -1 && !ToolsIsFileExist("/etc/hostname") ? 0 : 1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ToolsNumbers, PuissancePgcdAndHexText) {
  struct Power {
    int base, exponent, result;
  };
  // An exponent of zero or below gives 1. 10^12 does not fit into an int and is held at INT_MAX,
  // while (-2)^31 is exactly INT_MIN.
  for (const Power& p : {Power{2, 0, 1}, Power{2, -3, 1}, Power{7, 1, 7}, Power{10, 3, 1000}, Power{-2, 3, -8},
                         Power{10, 12, INT_MAX}, Power{-2, 31, INT_MIN}}) {
    EXPECT_EQ(Puissance(p.base, p.exponent), p.result) << p.base << "^" << p.exponent;
  }
  EXPECT_EQ(ToolsPGCD(12, 18), 6);
  EXPECT_EQ(ToolsPGCD(12, 0), 12);
  EXPECT_EQ(ToolsPGCD(0, 5), 5);
  // The quotient of INT_MIN and -1 does not fit into an int, and on some processors the remainder
  // stops the program as well. abs leaves the sign of the result open.
  EXPECT_EQ(abs(ToolsPGCD(INT_MIN, -1)), 1) << "no trap on INT_MIN % -1";

  char out[32];
  // Unprintable bytes become two hex digits in brackets: newline (10) turns into [0A].
  ToolsHexacharToString("V\n1\x02", out, sizeof out);
  EXPECT_STREQ(out, "V[0A]1[02]");
  char small[6];
  // "ab" plus "[0A]" needs six characters and the end mark, one more than the buffer has. The
  // piece is dropped whole, and "cd" is not added after the gap although it would fit.
  ToolsHexacharToString("ab\ncd", small, sizeof small);
  EXPECT_STREQ(small, "ab") << "cut at a whole piece within the buffer";
}
