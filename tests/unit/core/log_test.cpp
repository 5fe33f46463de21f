// The logs: line format and routing, the size and free-space archives (free space on a real small
// tmpfs), the 50-folder limit, archives made in one second, and live logs kept when their copy fails.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/log.h"
#include "core/storage.h"
#include "core/tools.h"
#include "tests/unit/core_root.h"
#include "tests/unit/small_flash.h"

namespace {

// Archive folders of ext/savelog/ in the archive's own order (newest date first).
std::vector<std::string> Archives() {
  // A missing folder makes scandir return -1 and leaves list null, so the loop is skipped,
  // free(nullptr) does nothing and the result is empty. Otherwise scandir allocates each entry and
  // the array itself, and both are freed here once the name is copied out.
  std::vector<std::string> names;
  struct dirent** list = nullptr;
  int n = scandir("ext/savelog/", &list, LogIsSavelog, ToolsCompareDate);
  for (int i = 0; i < n; ++i) {
    names.emplace_back(list[i]->d_name);
    free(list[i]);
  }
  free(list);
  return names;
}

class Logs : public CoreRoot {};

}  // namespace

TEST_F(Logs, StartLinesAndLineFormat) {
  WriteText("config.ini", "old");
  LogInit();
  // LogInit is expected to remove config.ini and to write "Start" to both logs, but "Initialize"
  // to the action log alone.
  EXPECT_FALSE(ToolsIsFileExist("config.ini"));
  EXPECT_EQ(ReadText("log/action"), "00:00:00 : [00] Start\n00:00:00 : [00] Initialize\n");
  EXPECT_EQ(ReadText("log/error"), "00:00:00 : [00] Start\n");

  LogReInit();
  // Both files are deleted so that the exact comparisons below see just the lines written from
  // here on.
  unlink("log/action");
  unlink("log/error");
  RTC_VALUES[RTC_HOUR] = 9;
  RTC_VALUES[RTC_MINUTE] = 5;
  RTC_VALUES[RTC_SECOND] = 7;
  // The number in brackets is this value as two hex digits, so 0x4A prints as [4A]. The clock
  // fields are padded to two digits, so 9, 5 and 7 print as 09:05:07.
  LOG_SLAVE = 0x4A;
  // The level picks the file: 0 and 1 go to the action log, 2 and 7 to the error log. LogInt takes
  // its level last, LogF takes it first.
  Log("Alpha (Test)", 0);
  Log("Beta", 1);
  Log("Gamma", 2);
  Log("Delta", 7);
  LogInt("Count", -3, 1);
  LogF(2, "Not open : %s (ComPortOpen)", "/dev/ttyS2");
  // While LOG_VALID is 0 a line is dropped, not held back: neither "Hidden" may show up after it
  // is set to 1 again.
  LOG_VALID = 0;
  Log("Hidden", 1);
  Log("Hidden", 2);
  LOG_VALID = 1;
  EXPECT_EQ(ReadText("log/action"), "09:05:07 : [4A] Alpha (Test)\n09:05:07 : [4A] Beta\n09:05:07 : [4A] Count -3\n");
  EXPECT_EQ(ReadText("log/error"),
            "09:05:07 : [4A] Gamma\n09:05:07 : [4A] Delta\n09:05:07 : [4A] Not open : /dev/ttyS2 (ComPortOpen)\n");
}

TEST_F(Logs, ArchivesPastTheSizeLimitAndNeverAtLevelZero) {
  // The test makes just the parent folder; ext/savelog/ below it has to come from the archiving
  // code.
  ASSERT_EQ(mkdir("ext", 0777), 0);
  LogReInit();
  const std::string line = "00:00:00 : [00] x\n";  // what Log("x", 2) appends
  // The line is 18 bytes long, so 249982 dots plus one line give exactly 250000.
  WriteText("log/error", std::string(250000 - line.size(), '.'));
  Log("x", 2);  // exactly 250000 bytes: still within the limit
  EXPECT_TRUE(Archives().empty());

  // The action log is now well past the limit, so if no archive appears after the next call, the
  // level is the reason and not the size.
  WriteText("log/action", std::string(300000, '.'));
  Log("x", 0);
  EXPECT_TRUE(Archives().empty()) << "level 0 must never archive";

  // Another 18-byte line makes 250018. The archived error log has that full size, so the line is
  // appended before the size is checked and the log is copied.
  Log("y", 2);  // 250018 bytes
  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  std::string folder = "ext/savelog/" + archives[0] + "/";
  // The folder name comes from the RTC values, which are all zero here; year 0 is written as 2000.
  EXPECT_EQ(archives[0], "savelog_2000-00-00_00H00M00s");
  EXPECT_EQ(ReadText(folder + "error").size(), 250018u);
  // The reason for archiving is found in the archived action log, so it must be written before
  // that file is copied.
  EXPECT_NE(ReadText(folder + "action").find("Delete Buffer (too big)"), std::string::npos);
  EXPECT_EQ(ReadText("log/error"), "") << "the live log starts again";
  EXPECT_TRUE(ToolsIsFileExist("log/action"));
}

// A fault's start and end lines go to the error log and to log/faults: archiving copies that file into
// the folder and leaves it, so the lines outlive the error log; past its own bound it makes one old copy.
TEST_F(Logs, KeptLinesOutliveTheArchivesOfTheErrorLog) {
  ASSERT_EQ(mkdir("ext", 0777), 0);
  LogReInit();
  LOG_SLAVE = 0x40;
  LogKept("No Status (Test)");
  const std::string kept = "00:00:00 : [40] No Status (Test)\n";
  EXPECT_EQ(ReadText("log/error"), kept);
  EXPECT_EQ(ReadText("log/faults"), kept);
  // This overwrites the kept line in the error log and brings the file to the limit, so the next
  // line triggers an archive. The "faults" file in the folder can then only have come from
  // log/faults.
  WriteText("log/error", std::string(250000, '.'));
  Log("x", 2);
  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(ReadText("ext/savelog/" + archives[0] + "/faults"), kept);
  EXPECT_EQ(ReadText("log/faults"), kept);
  // LOG_VALID silences kept lines just as it does ordinary ones.
  LOG_VALID = 0;
  LogKept("Hidden");
  LOG_VALID = 1;
  EXPECT_EQ(ReadText("log/faults"), kept);

  // "Last" makes a 21-byte line, so the file reaches 64021 bytes before it becomes faults.1. The
  // bound is checked after the append, and the line that crosses it goes along with the old copy.
  WriteText("log/faults", std::string(64000, '.'));
  LogKept("Last");
  EXPECT_EQ(ReadText("log/faults.1").size(), 64000u + 21u);
  LogKept("Next");
  // "Next" starts a fresh file and leaves faults.1 as it was. The line carries [00], not the [40]
  // set at the top: the slave number is back at 0 by this point.
  EXPECT_EQ(ReadText("log/faults"), "00:00:00 : [00] Next\n");
  EXPECT_EQ(ReadText("log/faults.1").size(), 64000u + 21u);
}

TEST_F(Logs, KeepsFiftyArchivesDroppingTheOldestDates) {
  ASSERT_EQ(system("mkdir -p ext/savelog/notes"), 0);  // no "20": not an archive, left alone
  std::vector<std::string> made;
  // 37 and 60 have no common factor, so k takes each value from 0 to 59 once. k = 0 gives
  // 2011-01-01 and k = 59 gives 2011-03-04; the remainder by 28 keeps the days valid in each
  // month.
  for (int i = 0; i < 60; ++i) {
    // Made in a shuffled order; the date part alone decides which are the oldest.
    int k = (i * 37) % 60;
    char name[64];
    snprintf(name, sizeof name, "savelog_2011-%02d-%02d_10H00M00s", 1 + k / 28, 1 + k % 28);
    ASSERT_EQ(mkdir(("ext/savelog/" + std::string(name)).c_str(), 0777), 0);
    made.push_back(name);
  }
  // The date fields are zero-padded, so sorting the names as text also sorts them by date, and
  // made[0] is the oldest.
  std::sort(made.begin(), made.end());  // oldest first
  LogReInit();
  Log("to archive", 1);
  // 2012-01-02 is later than all the prepared dates, so the new archive must come first in the
  // list.
  RTC_VALUES[RTC_YEAR] = 12;
  RTC_VALUES[RTC_MONTH] = 1;
  RTC_VALUES[RTC_DAY] = 2;
  // Empties the call record, so that the comparison at the end sees just what LogSave runs.
  TakeCalls();
  LogSave();

  auto archives = Archives();
  ASSERT_EQ(archives.size(), 50u);
  EXPECT_EQ(archives.front(), "savelog_2012-01-02_00H00M00s");
  for (int i = 0; i < 60; ++i) {
    // Fifty folders including the new one leave room for 49 of the 60, so the eleven oldest,
    // made[0] to made[10], must go.
    EXPECT_EQ(IsFolder("ext/savelog/" + made[i]), i >= 11) << made[i];
  }
  EXPECT_TRUE(IsFolder("ext/savelog/notes"));
  EXPECT_EQ(ReadText("ext/savelog/savelog_2012-01-02_00H00M00s/action"), "00:00:00 : [00] to archive\n");
  EXPECT_FALSE(ToolsIsFileExist("log/action"));
  EXPECT_FALSE(ToolsIsFileExist("log/error"));

  std::string calls = TakeCalls();
  std::string expected;
  // The order of the calls matters too: deletion walks the newest-first list, so made[10] goes
  // first and made[0] last, and all of it happens before the first copy. No kept line was logged
  // in this test, and no copy of log/faults is expected.
  for (int i = 10; i >= 0; --i) expected += "[rm][-R][ext/savelog/" + made[i] + "]\n";
  const std::string folder = "ext/savelog/savelog_2012-01-02_00H00M00s/";
  expected += "[cp][log/error][" + folder + "error]\n[cp][log/action][" + folder + "action]\n[cp][slaves][" +
              folder + "slaves]\n";
  EXPECT_EQ(calls, expected);
}

TEST_F(Logs, TwoArchivesInOneSecondAreBothKept) {
  ASSERT_EQ(mkdir("ext", 0777), 0);
  LogReInit();
  Log("first", 1);
  LogSave();
  // LogSave has removed the live logs, so logging is set up again before the second round. The
  // clock is not moved, which gives both archives the same date and second.
  LogReInit();
  Log("second", 1);
  LogSave();
  auto archives = Archives();
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(archives[0], "savelog_2000-00-00_00H00M00s_002") << "the later archive sorts as the newer";
  EXPECT_EQ(archives[1], "savelog_2000-00-00_00H00M00s");
  EXPECT_EQ(ReadText("ext/savelog/" + archives[1] + "/action"), "00:00:00 : [00] first\n");
  EXPECT_EQ(ReadText("ext/savelog/" + archives[0] + "/action"), "00:00:00 : [00] second\n");

  // Once the oldest is gone, the next still comes after the newest, also past ten of them.
  ASSERT_EQ(system("rm -r ext/savelog/savelog_2000-00-00_00H00M00s"), 0);
  // The plain name is free again and one folder is left, so neither taking the first free name nor
  // counting folders would give _003. Nine more archives join _002 to make ten; with three digits,
  // _010 and _011 still sort after _009.
  for (int i = 3; i <= 11; ++i) {
    LogReInit();
    Log(std::to_string(i).c_str(), 1);
    LogSave();
  }
  archives = Archives();
  ASSERT_EQ(archives.size(), 10u);
  EXPECT_EQ(archives[0], "savelog_2000-00-00_00H00M00s_011");
  EXPECT_EQ(archives[9], "savelog_2000-00-00_00H00M00s_002");
  EXPECT_EQ(ReadText("ext/savelog/" + archives[0] + "/action"), "00:00:00 : [00] 11\n");
}

TEST_F(Logs, ALiveLogWhoseCopyFailedIsKept) {
  // With a plain file named "ext", no folder can be created below it, so the copies have no
  // destination and LogSave must leave both logs alone.
  WriteText("ext", "not a folder");  // the archive folder cannot be made
  LogReInit();
  Log("keep me", 1);
  Log("and me", 2);
  LogSave();
  EXPECT_EQ(ReadText("log/action"), "00:00:00 : [00] keep me\n");
  EXPECT_EQ(ReadText("log/error"), "00:00:00 : [00] and me\n");
}

TEST_F(Logs, ArchivesWhenTheFlashHasLessThan2000KbFree) {
  // The lambda reports through its string: empty means passed, otherwise it names the first check
  // that failed. None of its own texts begins with SKIP, so such a result comes from InSmallFlash
  // and skips the test.
  std::string result = InSmallFlash(root, [] {
    LogReInit();
    // The return type is deduced, so each return has to yield std::string; a bare literal here
    // would not compile.
    if (!CheckDiskSpaceMtd3()) return std::string("a fresh 3 MB flash counts as short of space");
    Log("plenty", 1);
    if (!Archives().empty()) return std::string("archived with enough space");
    long freeKb = PlatformFreeKb("/yaffs");
    // With 3000 KB free, for example, the filler takes 1010 KB and leaves 1990, just under the
    // 2000 KB limit. The free space is measured again after the write instead of trusting this
    // sum.
    long fill = freeKb - 1990;  // leaves about 1990 KB
    if (fill <= 0) return std::string("tmpfs too small");
    WriteText("filler", std::string(static_cast<size_t>(fill) * 1024, 'f'));
    if (PlatformFreeKb("/yaffs") >= 2000) return std::string("filler did not take the space");
    if (CheckDiskSpaceMtd3() || CheckDiskSpaceMtd4()) return std::string("low space not seen by the checks");
    Log("zero", 0);
    if (!Archives().empty()) return std::string("level 0 archived");
    Log("one", 1);
    auto archives = Archives();
    if (archives.size() != 1) return "expected one archive, got " + std::to_string(archives.size());
    std::string action = ReadText("ext/savelog/" + archives[0] + "/action");
    // Both the line that triggered the archive and the note giving the reason must be in the
    // archived copy.
    if (action.find("] one\n") == std::string::npos ||
        action.find("] Backup Log (not enough Space on mtd3)\n") == std::string::npos)
      return "archived action log: " + action;
    if (ReadText("log/action") != "") return std::string("live log not started again");
    return std::string();
  });
  if (result.rfind("SKIP", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}
