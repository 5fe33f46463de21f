// Sequence files: loading the steps, the check of each step, the step editor's insert and delete, the
// backup that undoes a series of edits, and the info text of the list.
#include <gtest/gtest.h>

#include <string>

#include "bus/slaves.h"
#include "controller/connect.h"
#include "core/general.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "tests/unit/core_root.h"

namespace {

// The two lines a sequence or setup file must start with. They are not steps: the first line after
// them is SequenceTest.lines[0].
const std::string HEAD = "NEB7200\n1.00\n";

// The tests call the sequence functions directly, without a panel. Load replaces s.ssu and reads
// it into the global SequenceTest, whose steps, lines and status the tests then look at.
class SequenceFiles : public CoreRoot {
 protected:
  // The slave addresses are global, so they are cleared before EFT gets its own. With EFT alone
  // connected, myeft.sup is a valid step and myesd.sup lacks its module.
  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    GeneralInitVars();
    for (auto& s : SlavesInternValues.slaves) s.address = 0;
    SlaveSetId(SLAVE_EFT, 0x90);
    SetupInit();
    SequenceInit();
    ASSERT_EQ(system("mkdir -p ext/config"), 0);
    WriteText("ext/config/myeft.sup", HEAD + "TST eft\n");
    WriteText("ext/config/myesd.sup", HEAD + "TST esd\n");
  }
  // Writes sequence "s" and loads it (it is entry 1 of the list).
  int Load(const std::string& steps) {
    WriteText("ext/config/s.ssu", HEAD + steps);
    SequenceInitPath(FOLDER_FLASH);
    return SequenceReadFile(1);
  }
  // Reads the file on disk and not the loaded steps, so an edit shows here before the sequence is
  // read again.
  std::string File() { return ReadText("ext/config/s.ssu"); }
};

TEST_F(SequenceFiles, LoadsAtMostNinetyNineStepsUpToItsEnd) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += "Delay 1\n";
  EXPECT_EQ(Load(many + "LRN END\n"), 1);
  EXPECT_EQ(SequenceTest.steps, 99);
  EXPECT_EQ(Load("myeft.sup\r\nPower 1\n"), 1) << "no end line: every step line";
  EXPECT_EQ(SequenceTest.steps, 2);
  EXPECT_EQ(SequenceTest.setupSteps, 1);
  EXPECT_STREQ(SequenceTest.lines[0], "myeft.sup");
  EXPECT_EQ(Load("Delay 1\nLRN END\nDelay 2\n"), 1);
  EXPECT_EQ(SequenceTest.steps, 1);
  WriteText("ext/config/s.ssu", "NEB7200\n1.01\nDelay 1\n");
  EXPECT_EQ(SequenceReadFile(1), 12);
  EXPECT_EQ(SequenceReadFile(5), 11);
}

// The pairs stand on both sides of a limit: a delay goes from 1 to 1000, and a break text may have
// 15 characters but not 16. A word must match as a whole, so "Breakfast" is no break.
TEST_F(SequenceFiles, EachStepIsCheckedByItsFirstWord) {
  struct Case {
    const char* line;
    const char* verdict;
    int status;
  } cases[] = {
      {"myeft.sup", "Setup File OK", STEP_OK},
      {"nosuch.sup", "ERROR Test Not found", STEP_ERROR},
      {"myesd.sup", "ERROR Ext. missing", STEP_MODULE_MISSING},
      {"Power 1", "Command OK", STEP_OK},
      {"Power OFF", "Command OK", STEP_OK},
      {"Power 3", "ERROR Bad Parameter", STEP_ERROR},
      {"Power", "ERROR Bad Parameter", STEP_ERROR},
      {"Delay 1000", "Command OK", STEP_OK},
      {"Delay 0", "ERROR Bad Parameter", STEP_ERROR},
      {"Delay 1001", "ERROR Bad Parameter", STEP_ERROR},
      {"Delay 5x", "ERROR Bad Parameter", STEP_ERROR},
      {"Break", "Command OK", STEP_OK},
      {"Break 123456789012345", "Command OK", STEP_OK},
      {"Break 1234567890123456", "ERROR Bad Parameter", STEP_ERROR},
      {"Break see a.sup", "Command OK", STEP_OK},  // a break's text never makes it another step
      {"Break Power cable", "Command OK", STEP_OK},
      {"Breakfast", "ERROR Bad Command", STEP_ERROR},
      {"JumpTo 5", "ERROR Bad Parameter", STEP_ERROR},
      {"JumpTo 4", "Command OK", STEP_OK},
      {"JumpTo 0", "ERROR Bad Parameter", STEP_ERROR},
      {"../x.sup", "ERROR Bad Command", STEP_ERROR},
      {"hello", "ERROR Bad Command", STEP_ERROR},
  };
  for (const Case& c : cases) {
    // Three more steps make the sequence four steps long, which is why JumpTo 4 is valid and
    // JumpTo 5 is not.
    ASSERT_EQ(Load(std::string(c.line) + "\nDelay 1\nDelay 2\nDelay 3\nLRN END\n"), 1);
    EXPECT_STREQ(SequenceGetTestInfo(1), c.verdict) << c.line;
    EXPECT_EQ(SequenceTest.status[0], c.status) << c.line;
  }
}

// A step goes in after the given position, where 0 means before the first step, and its value
// comes as a number or as a text but not as both. The edits go straight to the file. Every refused
// call must leave the file byte for byte as it was.
TEST_F(SequenceFiles, StepsInsertWhereAskedAndDeleteOnlyAStep) {
  ASSERT_EQ(Load("Delay 1\nDelay 2\nLRN END\n"), 1);
  EXPECT_EQ(SequenceAddTest(STEP_POWER, 0, "1", 1, 0), 1);
  EXPECT_EQ(File(), HEAD + "Power 1\nDelay 1\nDelay 2\nLRN END\n") << "after step 0: the first";
  EXPECT_EQ(SequenceIsModified(), 1);
  // Reading again brings SequenceTest in line with the edited file before the next edit names a
  // position in it.
  SequenceReadFile(1);
  EXPECT_EQ(SequenceAddTest(STEP_BREAK, 0, "Cable  ", 1, 3), 1);
  EXPECT_EQ(File(), HEAD + "Power 1\nDelay 1\nDelay 2\nBreak Cable\nLRN END\n") << "after the last: before the end";
  SequenceReadFile(1);
  EXPECT_EQ(SequenceAddTest(STEP_SETUP, 0, "myeft.sup", 1, 1), 1);
  SequenceReadFile(1);
  EXPECT_EQ(SequenceAddTest(STEP_DELAY, 7, nullptr, 1, 0), 1);
  SequenceReadFile(1);
  EXPECT_STREQ(SequenceTest.lines[0], "Delay 7");
  EXPECT_STREQ(SequenceTest.lines[2], "myeft.sup");
  const std::string before = File();
  // The sequence has six steps here, so 0 to 6 are positions to insert after, and -1 and 7 lie
  // just outside.
  for (int after : {-1, SequenceTest.steps + 1}) EXPECT_EQ(SequenceAddTest(STEP_JUMP, 1, nullptr, 1, after), 0);
  EXPECT_EQ(SequenceAddTest(STEP_DELAY, 5, "text", 1, 0), 0) << "a number and a text";
  EXPECT_EQ(SequenceAddTest(9, 5, nullptr, 1, 0), 0) << "no such kind";
  // Deleting counts from 1: position 0 is good for inserting but names no step to delete.
  for (int n : {0, -1, SequenceTest.steps + 1}) EXPECT_EQ(SequenceDeleteTest(n, 1), 0) << n;
  EXPECT_EQ(File(), before);
  EXPECT_EQ(SequenceDeleteTest(1, 1), 1);
  EXPECT_EQ(File(), HEAD + "Power 1\nmyeft.sup\nDelay 1\nDelay 2\nBreak Cable\nLRN END\n");

  std::string full;
  for (int i = 0; i < 99; ++i) full += "Delay 1\n";
  ASSERT_EQ(Load(full + "LRN END\n"), 1);
  EXPECT_EQ(SequenceAddTest(STEP_DELAY, 2, nullptr, 1, 5), 0) << "99 steps";
  EXPECT_EQ(File(), HEAD + full + "LRN END\n");
}

// There is one backup file, and it belongs to the sequence it was made from. The refused restore
// onto t must also leave the backup in place, because the restore onto s right after it still
// needs it. A successful restore uses the backup up.
TEST_F(SequenceFiles, ABackupIsRestoredOnlyOntoItsOwnSequence) {
  ASSERT_EQ(Load("Delay 1\nLRN END\n"), 1);
  const std::string original = File();
  WriteText("ext/config/t.ssu", HEAD + "Delay 9\nLRN END\n");
  SequenceInitPath(FOLDER_FLASH);  // s is 1, t is 2
  EXPECT_EQ(SequenceBackupSeq(1), 1);
  SequenceReadFile(1);
  ASSERT_EQ(SequenceAddTest(STEP_DELAY, 3, nullptr, 1, 1), 1);
  EXPECT_EQ(SequenceBackupRestore(2), 11) << "the backup is s's";
  EXPECT_EQ(ReadText("ext/config/t.ssu"), HEAD + "Delay 9\nLRN END\n");
  EXPECT_EQ(SequenceBackupRestore(1), 1);
  EXPECT_EQ(File(), original);
  EXPECT_FALSE(ToolsIsFileExist("ext/config/seq_backup"));
  EXPECT_EQ(SequenceBackupRestore(1), 11) << "no backup left";
  EXPECT_EQ(File(), original);
}

TEST_F(SequenceFiles, NewSequencesAndTheListInfo) {
  EXPECT_EQ(SequenceCreate("fresh"), SETUP_DONE);
  EXPECT_EQ(ReadText("ext/config/fresh.ssu"), HEAD + "LRN END\n");
  EXPECT_EQ(SequenceCreate("fresh"), SETUP_EXISTS);
  EXPECT_EQ(SequenceCreate("a/b"), SETUP_BAD_NAME);
  WriteText("ext/config/info.ssu", HEAD + "myeft.sup\nPower 1\nx.sup\nOff\nPower Off\nz.sup\nLRN END\nDelay 1\n");
  WriteText("ext/config/junk.ssu", "NEB7200\n");
  SequenceInitPath(FOLDER_FLASH);  // fresh, info, junk
  // The .sup lines count as tests and the two Power lines as commands. "Off" alone is neither, and
  // "Delay 1" stands after the end line, so the number of tests below is 3 + 2 = 5. Entry 3 has a
  // first line but no version, and entry 4 is past the end of the list.
  EXPECT_STREQ(SequenceGetSeqInfo(2, 1), "Tests: 3 Commands: 2");
  EXPECT_STREQ(SequenceGetSeqInfo(3, 1), "Bad Setup file");
  EXPECT_STREQ(SequenceGetSeqInfo(4, 1), "read error");
  EXPECT_EQ(SequenceGetNumberOfTests(2), 5);
  // The refused rename must leave "fresh" in place, or the next one would have nothing to rename.
  EXPECT_EQ(SequenceRename("fresh", "info"), 0) << "a taken name";
  EXPECT_EQ(SequenceRename("fresh", "other"), 1);
  EXPECT_TRUE(ToolsIsFileExist("ext/config/other.ssu"));
}

}  // namespace
