// The general settings table and the settings files of every table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/general.h"
#include "core/commands.h"
#include "tests/unit/iface_doubles.h"

using doubles::ReadLines;
using doubles::WriteFile;

namespace {

class GeneralTest : public doubles::Fixture {
 protected:
  // GoogleTest builds a new fixture object for each test, so each starts with its own folder and
  // no settings files. The relative paths below, such as var/general, lie in it.
  doubles::ScratchFolder folder;
};

// No settings file exists yet, so GetVariables has nothing to read and the values seen are those
// of the table.
TEST_F(GeneralTest, FirstStartHasTheTableDefaults) {
  GetVariables();
  EXPECT_STREQ(GeneralGetVariable(SETTING_BAUDRATE)->text, "115200");
  EXPECT_STREQ(GeneralGetVariable(SETTING_PROTOCOLS_ON)->text, "yes");
  EXPECT_EQ(GeneralGetVariable(SETTING_PROTOCOLS_MAX)->intValue, 50);
  EXPECT_STREQ(GeneralGetVariable(SETTING_POWER1_SOURCE)->text, "Main");
  EXPECT_STREQ(GeneralGetVariable(SETTING_POWER2_SOURCE)->text, "Variac");
  EXPECT_STREQ(GeneralGetVariable(SETTING_POWER_AUTO)->text, "off");
  EXPECT_EQ(GeneralGetVariable(SETTING_VARIAC_OUTPUT)->intValue, 5);
  EXPECT_EQ(GeneralGetVariable(SETTING_LOCAL_IP + 3)->intValue, 140);
  EXPECT_EQ(GeneralGetVariable(SETTING_FAIL_ACTION)->remoteId, 0x9801);
  // The general ids run from 1 to 63; the lookup gives null just outside that range, so callers
  // with a computed id have to check.
  for (int id : {0, 64, 78, 99, -1}) EXPECT_EQ(GeneralGetVariable(id), nullptr) << id;
  for (int id = 1; id <= 63; ++id) {
    ASSERT_NE(GeneralGetVariable(id), nullptr) << id;
    EXPECT_EQ(GeneralGetVariable(id)->id, id);
    EXPECT_EQ(GeneralGetVariable(id)->visible, 1);
  }
  // Id 79 exists twice among the scratch records: the delay and the jump target.
  Variable* delay = GeneralGetScratchVariable(SCRATCH_STEP_NUMBER, 0);
  // The second argument picks among records with the same id: 0 gives the delay, 1 the jump
  // target. They must be separate records, or setting one would change the other.
  Variable* jump = GeneralGetScratchVariable(SCRATCH_STEP_NUMBER, 1);
  ASSERT_NE(delay, nullptr);
  ASSERT_NE(jump, nullptr);
  EXPECT_NE(delay, jump);
  EXPECT_EQ(delay->intValue, 10);
  EXPECT_EQ(jump->intValue, 1);
  EXPECT_STREQ(GeneralGetScratchVariable(SCRATCH_STEP_TEXT, 0)->text, "No value");
  uint8_t ip[4];
  GeneralGetIpCorvantix(ip);
  // The address is assembled from four integer settings in a row; its last byte is the 140 seen
  // above at SETTING_LOCAL_IP + 3.
  EXPECT_EQ(ip[0], 192);
  EXPECT_EQ(ip[3], 140);
  GeneralGetIpServer(ip);
  EXPECT_EQ(ip[3], 130);
}

// A line's place in the file stands for its id: line index 3 of var/general is id 4, and the last
// field is the value. An id without a record therefore still needs its empty line, or the lines
// after it would move to the wrong ids.
TEST_F(GeneralTest, EveryFileIsWrittenWithOneLinePerId) {
  GetVariables();
  ASSERT_EQ(SetVariables(), 1);
  auto general = ReadLines("var/general");
  ASSERT_EQ(general.size(), 63u);
  EXPECT_EQ(general[3], "4 51 1 0 0 0 Main");
  EXPECT_EQ(general[13], "14 49 1 0 360 8 0");
  EXPECT_EQ(general[61], "62 49 1 1 1000 0 50");
  const struct { const char* path; size_t lines; } files[] = {
      {"var/eft", 30}, {"var/esd", 12}, {"var/surge", 29}, {"var/dipac", 25},
      {"var/dipdc", 13}, {"var/var", 8}, {"var/mf", 4}, {"var/cm", 63}};
  for (const auto& f : files) EXPECT_EQ(ReadLines(f.path).size(), f.lines) << f.path;
  // Ids without a record (the mode tables that are not built yet, surge 329, cm 862 and 863) give empty lines.
  EXPECT_EQ(ReadLines("var/surge")[28], "");
  EXPECT_EQ(ReadLines("var/cm")[62], "");
  // The mode of the test row writes its records.
  auto eft = ReadLines("var/eft");
  // The ids of this file start at 101, so index 0 is id 101 and index 4, which is empty, is id
  // 105.
  EXPECT_EQ(eft[0], "101 49 1 0 100 0 5");
  EXPECT_EQ(eft[1], "102 51 1 0 0 0 on");
  EXPECT_EQ(eft[4], "");
  // The file is written under a temporary name and then renamed, so after a successful save no
  // temporary file is left.
  EXPECT_NE(access("var/general.tmp", F_OK), 0);
}

TEST_F(GeneralTest, ChangedSettingsComeBackAfterARestart) {
  GetVariables();
  VariableSetValue(GeneralGetVariable(SETTING_CURRENT_LIMIT), nullptr, 7, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_COMPANY), "ACME Testing", 0, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_LANGUAGE), "Deutsch", 0, 0.0f);
  VariableSetValue(&doubles::MODE->vars[2], nullptr, 77, 0.0f);
  ASSERT_EQ(SetVariables(), 1);
  // Stands in for the restart: memory goes back to the defaults, and the two checks below prove
  // it, so the values found after GetVariables can only come from the files.
  ResetVariables();
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 16);
  EXPECT_EQ(doubles::MODE->vars[2].intValue, 30);
  GetVariables();
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 7);
  // Reading a number from the file renews its text as well, so the two forms of the value agree.
  EXPECT_STREQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->text, "7");
  EXPECT_STREQ(GeneralGetVariable(SETTING_COMPANY)->text, "ACME Testing");
  EXPECT_STREQ(GeneralGetVariable(SETTING_LANGUAGE)->text, "Deutsch");
  EXPECT_EQ(doubles::MODE->vars[2].intValue, 77);
}

// A line counts only if the id it names is the one its place stands for. Index 4 belongs to id 5
// but names id 6, so it is dropped and id 5 keeps "Variac", while the correct line after it gives
// id 6 its 9.
TEST_F(GeneralTest, AWrongLineIsRefusedAndRepairedAtTheNextSave) {
  GetVariables();
  ASSERT_EQ(SetVariables(), 1);
  auto lines = ReadLines("var/general");
  lines[3] = "4 51 1 0 0 0 VS7";
  lines[4] = "6 49 1 0 20 6 3";  // the fifth line names id 6
  lines[5] = "6 49 1 0 20 6 9";
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  for (int extra = 64; extra <= 70; ++extra) text += "1 49 1 1 8 0 3\n";  // lines past id 63 are ignored
  WriteFile("var/general", text);
  GetVariables();
  EXPECT_STREQ(GeneralGetVariable(SETTING_POWER1_SOURCE)->text, "VS7");
  EXPECT_STREQ(GeneralGetVariable(SETTING_POWER2_SOURCE)->text, "Variac");
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 9);
  // The surplus lines name id 1 with the value 3; the setting still being 1 shows that they were
  // not applied.
  EXPECT_EQ(GeneralGetVariable(SETTING_TEST_MODE)->intValue, 1);
  // A save writes the file anew from memory rather than editing it, so the wrong line gets its
  // proper id back and the surplus lines disappear.
  ASSERT_EQ(SetVariables(), 1);
  auto repaired = ReadLines("var/general");
  ASSERT_EQ(repaired.size(), 63u);
  EXPECT_EQ(repaired[4], "5 51 1 0 0 0 Variac");
  EXPECT_EQ(repaired[5], "6 49 1 0 20 6 9");
}

// The lookup of the test mode's table in a child that dies once its settings file is written out and
// before the file takes its name.
Variable* LookupThenDie(int id) {
  // var/eft holds 30 ids from 101, so 130 is its last lookup, made when 29 lines are written.
  // SIGKILL throws away what stdio still buffers, hence the flush first; it can't be caught
  // either, so no cleanup or rename can follow.
  if (id == 130) {
    fflush(nullptr);
    kill(getpid(), SIGKILL);
  }
  return doubles::FakeGetVariable(id);
}

TEST_F(GeneralTest, AProcessKilledBetweenWriteAndRenameLeavesTheOldFile) {
  GetVariables();
  VariableSetValue(&doubles::MODE->vars[0], nullptr, 44, 0.0f);
  ASSERT_EQ(SetVariables(), 1);
  const auto saved = ReadLines("var/eft");
  // The child works on a copy of the memory, so the replaced lookup and the value 77 never reach
  // the parent's tables.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rows[0].getVariable = LookupThenDie;
    VariableSetValue(&doubles::MODE->vars[0], nullptr, 77, 0.0f);
    SetVariables();
    // If the kill did not happen, the child must end here and not go on running tests; its normal
    // exit would then fail the WIFSIGNALED check.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The new values stand in the temporary file only; the settings file is the old one, whole.
  const auto partial = ReadLines("var/eft.tmp");
  // The 29 lines are ids 101 to 129, which places the kill after the writing had begun and before
  // the last id.
  ASSERT_EQ(partial.size(), 29u);
  EXPECT_EQ(partial[0], "101 49 1 0 100 0 77");
  EXPECT_EQ(ReadLines("var/eft"), saved);
  // Loading ignores the leftover temporary file with its 77 and takes 44 from the settings file.
  GetVariables();
  EXPECT_EQ(doubles::MODE->vars[0].intValue, 44);
  // The next orderly stop writes over the leftover and renames it.
  ASSERT_EQ(SetVariables(), 1);
  EXPECT_NE(access("var/eft.tmp", F_OK), 0);
  // Memory was reloaded from the old file, so saving again gives the same lines.
  EXPECT_EQ(ReadLines("var/eft"), saved);
}

TEST_F(GeneralTest, APowerCutDuringTheWriteLeavesTheOldFileReadable) {
  GetVariables();
  VariableSetValue(GeneralGetVariable(SETTING_CURRENT_LIMIT), nullptr, 12, 0.0f);
  ASSERT_EQ(SetVariables(), 1);
  auto saved = ReadLines("var/general");
  // A cut in the middle of the next write leaves a part of the temporary file behind.
  WriteFile("var/general.tmp", "1 49 1 1 8 0 3\n2 51 1 0 0 0 US");
  GetVariables();
  // 12 is neither the default nor in the cut file, so it can only come from var/general.
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 12);
  EXPECT_EQ(GeneralGetVariable(SETTING_TEST_MODE)->intValue, 1);
  // A write that cannot be completed leaves the old file as it was.
  unlink("var/general.tmp");
  // A folder under the temporary name makes opening it for writing fail, even for root, whom file
  // permissions would not stop.
  mkdir("var/general.tmp", 0755);
  VariableSetValue(GeneralGetVariable(SETTING_CURRENT_LIMIT), nullptr, 3, 0.0f);
  // The failure is reported as 0, and the old file is not touched because the rename comes only
  // after a complete write.
  EXPECT_EQ(GeneralExit(), 0);
  EXPECT_EQ(ReadLines("var/general"), saved);
  // The folder has to go before the next save can create its temporary file.
  rmdir("var/general.tmp");
  // The next orderly stop replaces the old file in one move.
  ASSERT_EQ(SetVariables(), 1);
  GetVariables();
  // The failed save lost nothing in memory: the 3 set before it is written by the next one.
  EXPECT_EQ(GeneralGetVariable(SETTING_CURRENT_LIMIT)->intValue, 3);
}

// Both resets change only the tables in memory. Until SetVariables runs, the files still hold
// 1234, so a process that dies before its orderly stop comes back with the old values.
TEST_F(GeneralTest, ResetsBringTheDefaultsBackInMemoryOnly) {
  GetVariables();
  VariableSetValue(GeneralGetVariable(SETTING_VPEAK_MAX), nullptr, 1234, 0.0f);
  VariableSetValue(&doubles::MODE->vars[0], nullptr, 44, 0.0f);
  ASSERT_EQ(SetVariables(), 1);
  auto saved = ReadLines("var/general");
  ResetVariables();
  EXPECT_EQ(GeneralGetVariable(SETTING_VPEAK_MAX)->intValue, 9999);
  EXPECT_EQ(doubles::MODE->vars[0].intValue, 5);
  EXPECT_EQ(ReadLines("var/general"), saved);  // the files keep the old values until the next orderly stop

  VariableSetValue(GeneralGetVariable(SETTING_VPEAK_MAX), nullptr, 1234, 0.0f);
  VariableSetValue(GeneralGetVariable(SETTING_OPERATOR), "Someone", 0, 0.0f);
  // The factory reset also clears the operator's name and the test mode's values, again without
  // writing var/general.
  EXPECT_EQ(ResetFactoryDefault(), 1);
  EXPECT_EQ(GeneralGetVariable(SETTING_VPEAK_MAX)->intValue, 9999);
  EXPECT_STREQ(GeneralGetVariable(SETTING_OPERATOR)->text, "-");
  EXPECT_EQ(doubles::MODE->vars[0].intValue, 5);
  EXPECT_EQ(ReadLines("var/general"), saved);
}

// The factory reset's folder work, with a unit root whose busybox runs only rm and cp (on the scratch
// folder, the working directory).
class FactoryReset : public GeneralTest {
 protected:
  // Builds a small unit root inside the scratch folder. Commands other than cp and rm do nothing
  // and succeed, so a reset that calls more tools can't touch the machine running the tests.
  void SetUp() override {
    GeneralTest::SetUp();
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string root = std::string(cwd) + "/root";
    ASSERT_EQ(system(("mkdir -p " + root + "/bin").c_str()), 0);
    WriteFile((root + "/bin/busybox").c_str(),
              "#!/bin/sh\ncase \"$1\" in\n  cp|rm) a=$1; shift; exec \"$a\" \"$@\" 2>/dev/null ;;\nesac\nexit 0\n");
    chmod((root + "/bin/busybox").c_str(), 0755);
    // Set before PlatformInit, so that the platform starts with this root and not with one left in
    // the environment.
    setenv("NEB_UNIT_ROOT", root.c_str(), 1);
    ASSERT_EQ(PlatformInit(), 1);
    ASSERT_EQ(system("mkdir -p ext/www/protocols log statistics ext/config/setup ext/savelog ext/firmware"), 0);
    // One marker file goes in each place the reset should clear, plus var/general, which it should
    // leave alone.
    for (const char* f : {"ext/www/protocols/run1.html", "log/action", "statistics/count", "ext/config/setup/mine",
                          "ext/savelog/old", "ext/www/diagnostic.tar.gz", "ext/firmware/up7200.tar.gz.old",
                          "ext/firmware/up_ver_old", "var/general"})
      WriteFile(f, "x\n");
  }
  static bool Exists(const char* path) { return access(path, F_OK) == 0; }
};

// The factory configuration is copied, not moved: it must still be in ext/firmware afterwards, or
// a second reset would have nothing to restore. The cleared folders must exist again too, because
// later writes expect them.
TEST_F(FactoryReset, ReplacesTheUnitsFoldersAndLeavesTheSettingsFiles) {
  ASSERT_EQ(system("mkdir -p ext/firmware/config/setup && echo f > ext/firmware/config/setup/factory"), 0);
  EXPECT_EQ(ResetFactoryDefault(), 1);
  for (const char* gone : {"ext/www/protocols/run1.html", "log/action", "statistics/count", "ext/config/setup/mine",
                           "ext/savelog/old", "ext/www/diagnostic.tar.gz", "ext/firmware/up7200.tar.gz.old",
                           "ext/firmware/up_ver_old"})
    EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* folder : {"ext/www/protocols", "log", "statistics", "ext/savelog"}) EXPECT_TRUE(Exists(folder)) << folder;
  EXPECT_TRUE(Exists("ext/config/setup/factory"));
  EXPECT_TRUE(Exists("ext/firmware/config/setup/factory"));
  EXPECT_EQ(ReadLines("var/general"), std::vector<std::string>{"x"});  // the defaults reach it at the next stop
}

// With no ext/firmware/config to copy from, deleting the setups would leave the unit without any.
// They are kept, the other folders are still cleared, and the reset reports success.
TEST_F(FactoryReset, WithoutAFactoryConfigurationTheSetupsStay) {
  EXPECT_EQ(ResetFactoryDefault(), 1);
  EXPECT_TRUE(Exists("ext/config/setup/mine"));
  EXPECT_FALSE(Exists("ext/www/protocols/run1.html"));
}

// The code selects the record, and short words are turned into the setting's own text, as "next"
// becomes "Next Setup" for 0x9801. A "?" and texts without a short form pass through unchanged.
// For an unknown code the result is 0, the record null and the argument untouched.
TEST_F(GeneralTest, RemoteBindingOfTheGeneralCodes) {
  RemoteRequest request{};
  struct Case { int code; const char* argument; int result; int id; const char* after; };
  const Case cases[] = {
      {0x9801, "next", 1, 19, "Next Setup"}, {0x9801, "INFO", 1, 19, "Protocol"}, {0x9801, "stop", 1, 19, "Stop RUN"},
      {0x9801, "?", 1, 19, "?"},             {0x9404, "VS7", 1, 4, "VS7"},        {0x940F, "External", 1, 50, "External"},
      {0x9505, "x", 1, 53, "x"},             {0x1234, "next", 0, 0, "next"},      {0x9413, "?", 0, 0, "?"}};
  for (const Case& c : cases) {
    // A fresh request for each case keeps the record pointer of the case before from hiding one
    // that was not set.
    request = RemoteRequest{};
    request.code = c.code;
    strcpy(request.argument, c.argument);
    EXPECT_EQ(GeneralRemote(&request), c.result) << c.code;
    EXPECT_STREQ(request.argument, c.after) << c.code;
    // The record must be the table's own entry and not a copy, so that a value set through the
    // request changes the setting itself.
    EXPECT_EQ(request.record, c.result ? GeneralGetVariable(c.id) : nullptr) << c.code;
  }
}

// The number is worked out from the language's name on each call: 1 for the default, 5 once the
// text is "Espanol".
TEST_F(GeneralTest, Language) {
  EXPECT_EQ(GeneralGetLanguage(), 1);
  VariableSetValue(GeneralGetVariable(SETTING_LANGUAGE), "Espanol", 0, 0.0f);
  EXPECT_EQ(GeneralGetLanguage(), 5);
}

}  // namespace
