// Setup files and the setup, learn and list commands of the remote line: what a stored setup holds, that
// it loads back to the same parameters, which names and files are refused (and that a refusal changes
// nothing), the list and its pages, and the learn transfer from the PC's side.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bus/slaves.h"
#include "controller/connect.h"
#include "core/format.h"
#include "core/general.h"
#include "core/storage.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "core/variable.h"
#include "execution/setup.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "remote/global.h"
#include "remote/link.h"
#include "remote/parser.h"
#include "tests/unit/core_root.h"

namespace {

// The variables of mode 1 by their number. In this file 101 is VNOM, 102 POL, 103 the test time,
// 107 the repetition, 126 the ramp and 127 the start of the chosen ramp.
Variable* Eft(int id) { return TestModeGet(1)->getVariable(id); }
std::string Text(int id) { return VariableGetStrValue(Eft(id)); }

// Each test starts with an empty setup folder, default parameters and a context that is in remote
// mode with test mode 1. Commands go through Remote, which parses and carries out one line; the
// other tests call the setup functions directly.
class SetupFiles : public CoreRoot {
 protected:
  ControllerContext ctx{};

  // The modes' variables, the slave addresses and INTERFACE_STR are global and would carry over
  // from the test before, so each is set again. Only EFT is connected, which makes an ESD setup
  // one that cannot be loaded.
  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    GeneralInitVars();
    for (int m = 1; m <= TEST_MODE_COUNT; ++m) TestModeGet(m)->initVars();
    for (auto& s : SlavesInternValues.slaves) s.address = 0;
    SlaveSetId(SLAVE_EFT, 0x90);
    ctx = ControllerContext{};
    ctx.testMode = 1;
    ctx.fileWord = "eft";
    ctx.menu = MENU_TEST;
    // Learning the current settings from the PC is refused without this flag; the test of that
    // clears it.
    ctx.flags = FLAG_REMOTE;
    INTERFACE_STR = InterfaceStruct{};
    RemoteResetDescriptions();
    SetupInit();
    SetupInitPath(FOLDER_FLASH);
  }

  // One remote line as the message polling leaves it: the received message and the parsed request.
  int Remote(const std::string& message, std::string* answer = nullptr) {
    Format(INTERFACE_STR.buffer, sizeof INTERFACE_STR.buffer, "%s", message.c_str());
    INTERFACE_STR.source = SOURCE_REMOTE;
    char text[REMOTE_TEXT_SIZE];
    // The parser gets its own copy of the text, so whatever it does there leaves the received
    // message in the buffer whole.
    Format(text, sizeof text, "%s", message.c_str());
    RemoteRequest* r = &INTERFACE_STR.request;
    // Each line must at least parse. A refusal that a test expects therefore comes from
    // RemoteGlobal and not from an unknown command.
    const int parsed = RemoteReadCommand(text, &r->code, r->argument, ctx.flags);
    EXPECT_EQ(parsed, REMOTE_OK) << message;
    // The request is global, so an answer of the previous line would otherwise be taken for this
    // one's when a command writes none.
    r->answer[0] = '\0';
    const int result = RemoteGlobal(&ctx, r);
    if (answer != nullptr) *answer = r->answer;
    return result;
  }
};

// The file has the header, then the TST line, then one command for each parameter. TST has to come
// first, because it decides whose parameters the following lines set.
TEST_F(SetupFiles, StoredSetupIsAScriptThatLoadsBackTheSameParameters) {
  ASSERT_EQ(VariableSetValue(Eft(101), "2300", 0, 0.0f), 1);
  ASSERT_EQ(VariableSetValue(Eft(102), "neg", 0, 0.0f), 1);
  ASSERT_EQ(VariableSetValue(Eft(126), "Spike Freq", 0, 0.0f), 1);
  ASSERT_EQ(VariableSetValue(Eft(127), "7.5", 0, 0.0f), 1);  // the ramp start of the chosen ramp
  ASSERT_EQ(SetupCreate("first", 1), SETUP_DONE);
  const std::string file = ReadText("ext/config/first.sup");
  EXPECT_EQ(file.rfind("NEB7200\n1.00\nTST eft\nVNOM 2300\nPOL neg\n", 0), 0u) << file;
  EXPECT_NE(file.find("\nRAK Spike Freq\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nPO1 "), std::string::npos) << "the power settings follow: " << file;
  EXPECT_EQ(SetupGetPositionNb(), 1);
  EXPECT_EQ(SetupCreate("first", 1), SETUP_EXISTS) << "an existing setup is not overwritten";

  // Moves the parameters away from what was stored. The start of the Spike Freq ramp becomes 5 and
  // then No Ramp is chosen, so the load has to choose the ramp again before it sets the start. In
  // the other order 7.5 would not reach the ramp it belongs to.
  for (int id : {101, 102, 126}) VariableSetIntValue(Eft(id), 1);
  VariableSetValue(Eft(126), "Spike Freq", 0, 0.0f);
  VariableSetValue(Eft(127), "5", 0, 0.0f);
  VariableSetValue(Eft(126), "No Ramp", 0, 0.0f);
  int32_t mode = 0;
  EXPECT_EQ(SetupLoad("first", &mode), SETUP_DONE);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(Text(101), "2300");
  EXPECT_EQ(Text(102), "neg");
  EXPECT_EQ(Text(126), "Spike Freq");
  EXPECT_EQ(Text(127), "7.5");
}

// A name that is merely too long is cut to 15 characters and can then match an existing file, as
// the one ending in XYZ does. One of 300 characters is refused outright. The cases only ask for a
// path, so the list stays the same throughout.
TEST_F(SetupFiles, NamesOutsideTheFolderAreBadAndLongOnesAreCut) {
  WriteText("ext/config/abcdefghijklmno.sup", "x");
  SetupInitPath(FOLDER_CURRENT);
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {"", SETUP_BAD_NAME},          {"   ", SETUP_BAD_NAME},       {"a/b", SETUP_BAD_NAME},
      {"..", SETUP_BAD_NAME},        {"-rf", SETUP_BAD_NAME},       {std::string(300, 'a'), SETUP_BAD_NAME},
      {"new one", SETUP_DONE},       {"abcdefghijklmnoXYZ", SETUP_EXISTS},  // cut to its first 15
      {"abcdefghijklmno  ", SETUP_EXISTS},
  };
  for (const Case& c : cases) {
    char path[FILE_PATH_SIZE];
    EXPECT_EQ(SetupGetPath(c.name.c_str(), path, sizeof path, ".sup"), c.result) << c.name;
  }
}

// The header is checked line by line: first line, version, then mode. A file that stops before its
// mode line cannot be read, while another command in that place is a bad mode. The 9 in mode and
// the default 1000 of VNOM must both survive each refusal.
TEST_F(SetupFiles, ABadFileIsRefusedWithItsResultAndChangesNothing) {
  const std::string body = "VNOM 777\n";
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"NEB7000\n1.00\nTST eft\n", SETUP_BAD_FIRST_LINE},
      {"NEB7200\n1.01\nTST eft\n", SETUP_BAD_VERSION},
      {"NEB7200\n1.00\nTST nosuch\n", SETUP_BAD_MODE},
      {"NEB7200\n1.00\nPOL neg\n", SETUP_BAD_MODE},
      {"NEB7200\n1.00\n", SETUP_CANNOT_READ},
      {"", SETUP_CANNOT_READ},
      {"NEB7200\n1.00\nTST esd\n", SETUP_MODULE_MISSING},
  };
  for (const Case& c : cases) {
    // The VNOM line follows the TST line, so a load that set parameters before it had decided
    // would leave 777. Texts without TST get no such line, because it would stand in the place of
    // a header line and change the expected result.
    WriteText("ext/config/bad.sup", std::string(c.text) + (std::string(c.text).find("TST") != std::string::npos ? body : ""));
    int32_t mode = 9;
    EXPECT_EQ(SetupLoad("bad", &mode), c.result) << c.text;
    EXPECT_EQ(mode, 9) << c.text;
    EXPECT_EQ(Text(101), "1000") << c.text;
  }
  int32_t mode = 0;
  EXPECT_EQ(SetupLoad("nosuch", &mode), SETUP_CANNOT_READ);
  // The same file must fail once its module is gone: the connection is looked up at the time of
  // the load.
  SlaveSetId(SLAVE_EFT, 0);
  WriteText("ext/config/bad.sup", "NEB7200\n1.00\nTST eft\n" + body);
  EXPECT_EQ(SetupLoad("bad", &mode), SETUP_MODULE_MISSING) << "the EFT module unplugged";
  EXPECT_EQ(Text(101), "1000");
}

// TST is accepted in capitals. A line that cannot be applied does not end the load, so the good
// lines after it still count: 99999 becomes the maximum 1000, while "abc" leaves the test time at
// 60. The SETD line must not act from within a file, as on the remote line it deletes a setup.
TEST_F(SetupFiles, BadLinesAreSkippedAndTheOthersApply) {
  // CR LF line ends, a command of another group, an unknown mnemonic, junk for a number, a value out of
  // range (set to its bound) and a last line without its newline.
  WriteText("ext/config/mixed.sup",
            "NEB7200\r\n1.00\r\nTST EFT\r\nNOPE 5\r\nSETD first\r\nTTM abc\r\nREP 99999\r\nVNOM 1500\r\nPOL neg");
  int32_t mode = 0;
  ASSERT_EQ(SetupLoad("mixed", &mode), SETUP_DONE);
  EXPECT_EQ(Text(101), "1500");
  EXPECT_EQ(Text(102), "neg");
  EXPECT_EQ(Text(103), "60") << "junk leaves the test time";
  EXPECT_EQ(Eft(107)->intValue, 1000) << "the repetition at its maximum";
}

// A page has four entries and an empty list still has one page, so 4 files give 1 page, 5 give 2
// and 9 give 3.
TEST_F(SetupFiles, ListIsSortedFullAtTwoHundredAndPagedByFour) {
  for (int files : {0, 1, 4, 5, 8, 9}) {
    ASSERT_EQ(system("rm -rf ext/config && mkdir -p ext/config"), 0);
    // The names are written from s9 downwards, so s1 in first place further down comes from the
    // sorting and not from the order of writing.
    for (int i = 0; i < files; ++i) WriteText("ext/config/s" + std::to_string(9 - i) + ".sup", "x");
    SetupInitPath(FOLDER_FLASH);
    EXPECT_EQ(SetupGetPageNb(), files <= 4 ? 1 : files <= 8 ? 2 : 3) << files;
  }
  char name[16];
  EXPECT_STREQ(SetupGetNameByPosition(1, name, sizeof name), "s1");
  // Place 2 on page 2 is entry (2 - 1) * 4 + 2 = 6.
  EXPECT_STREQ(SetupGetNameWithMenuPositions(2, 2, name, sizeof name), "s6");
  EXPECT_STREQ(SetupGetNameByPosition(10, name, sizeof name), "");
  EXPECT_EQ(SetupGetFirstPositionInPage(0), 0);
  EXPECT_EQ(SetupGetFirstPositionInPage(4), 1) << "a page beyond the list starts at 1";
  // The third page would end at 12 but stops at the last of the nine entries.
  EXPECT_EQ(SetupGetLastPositionInPage(3), 9);

  // With the nine files from before there are more than the 200 the list takes. A new name is then
  // refused, while a name already in the list is still found.
  for (int i = 0; i < 200; ++i) WriteText("ext/config/f" + std::to_string(1000 + i) + ".sup", "x");
  SetupInitPath(FOLDER_FLASH);
  char path[FILE_PATH_SIZE];
  EXPECT_EQ(SetupGetPath("another", path, sizeof path, ".sup"), SETUP_LIST_FULL);
  EXPECT_EQ(SetupGetPath("f1000", path, sizeof path, ".sup"), SETUP_EXISTS);
  char small[21] = "";  // two names, their line ends and the NUL
  EXPECT_EQ(SetupList2Buffer(small, sizeof small), 1);
  EXPECT_STREQ(small, "f1000.sup\nf1001.sup\n") << "only whole names that fit";
}

// Walks through a PC session: store, send, list, read back, load, rename and delete. In the list
// the setups come before the sequences.
TEST_F(SetupFiles, APcStoresListsReadsBackAndLoadsASetupAndASequence) {
  VariableSetValue(Eft(101), "3000", 0, 0.0f);
  std::string answer;
  EXPECT_EQ(Remote("SETS first"), REMOTE_OK);
  const std::string stored = ReadText("ext/config/first.sup");
  const std::string sequence = "NEB7200\n1.00\nfirst.sup\nDelay 5\nLRN END\n";
  EXPECT_EQ(Remote("LRN seq.ssu\n" + sequence), REMOTE_OK);
  EXPECT_EQ(ReadText("ext/config/seq.ssu"), sequence);
  EXPECT_EQ(Remote("LRN copy.sup\n  \n" + stored), REMOTE_OK) << "leading blanks and line ends skipped";

  EXPECT_EQ(Remote("SUP?", &answer), REMOTE_OK);
  EXPECT_EQ(answer, "SUP\ncopy.sup\nfirst.sup\nseq.ssu\nSUP END\n");
  EXPECT_EQ(Remote("LRN first.sup?", &answer), REMOTE_OK);
  EXPECT_EQ(answer, stored + "LRN END\n") << "byte for byte";
  EXPECT_EQ(Remote("LRN seq.ssu?", &answer), REMOTE_OK);
  // The end line stands there twice: the first belongs to the stored sequence, the second closes
  // the transfer. A setup has none of its own, so its answer shows one.
  EXPECT_EQ(answer, sequence + "LRN END\n");
  EXPECT_EQ(Remote("LRN nosuch.sup?", &answer), REMOTE_OK);
  EXPECT_EQ(answer, "LRN END\n");

  // The value and the mode are changed first, so that 3000 and mode 1 can come only from the
  // loaded copy.
  VariableSetValue(Eft(101), "500", 0, 0.0f);
  ctx.testMode = 3;
  EXPECT_EQ(Remote("SETL copy"), REMOTE_OK);
  EXPECT_EQ(Text(101), "3000");
  EXPECT_EQ(ctx.testMode, 1);
  EXPECT_EQ(ctx.menu, MENU_REMOTE);
  // A tab separates the two names, since a name may contain blanks.
  EXPECT_EQ(Remote("SETR copy\tsecond"), REMOTE_OK);
  EXPECT_TRUE(ToolsIsFileExist("ext/config/second.sup"));
  // After the refusal "second" must still exist, because the SETD that follows has to find it.
  EXPECT_EQ(Remote("SETR second\tfirst"), REMOTE_INVALID_ARGUMENT) << "a taken name";
  EXPECT_EQ(Remote("SETD second"), REMOTE_OK);
  EXPECT_FALSE(ToolsIsFileExist("ext/config/second.sup"));
  EXPECT_EQ(Remote("SETL second"), REMOTE_INVALID_ARGUMENT) << "a setup that is not there";
}

// The name current_test, in either case, stands for the parameters in use and not for a file. A
// text with a bad header leaves the 2500 from the transfer before it, and without the remote flag
// even a good text is refused.
TEST_F(SetupFiles, LearnOfTheCurrentSettings) {
  std::string answer;
  EXPECT_EQ(Remote("LRN ?", &answer), REMOTE_OK);
  EXPECT_EQ(answer.rfind("NEB7200\n1.00\nTST eft\nVNOM 1000\n", 0), 0u) << answer;
  // The end line is 8 characters long with its line end, so this compares just the tail of the
  // answer.
  EXPECT_EQ(answer.substr(answer.size() - 8), "LRN END\n");
  EXPECT_FALSE(ToolsIsFileExist("/var/tmp/lrn/lrn.sup")) << "no scratch file remains";

  EXPECT_EQ(Remote("LRN current_test\nNEB7200\n1.00\nTST eft\nVNOM 2500\n"), REMOTE_OK);
  EXPECT_EQ(Text(101), "2500");
  EXPECT_EQ(Remote("LRN CURRENT_TEST\nNEB7201\n1.00\nTST eft\nVNOM 600\n"), REMOTE_INVALID_ARGUMENT);
  EXPECT_EQ(Text(101), "2500");
  EXPECT_FALSE(ToolsIsFileExist("/var/tmp/lrn/lrn.sup"));
  ctx.flags = 0;
  EXPECT_EQ(Remote("LRN current_test\nNEB7200\n1.00\nTST eft\nVNOM 700\n"), REMOTE_ONLY_REMOTE)
      << "the panel's settings change only in remote mode";
  EXPECT_EQ(Text(101), "2500");
}

// The lines fail in different ways: names that lead out of the folder, names over 15 characters, a
// rename without its second name, a learn without a text, and a query where none exists. SETS
// refuses a name of 18 characters, although SetupGetPath by itself would only cut it.
TEST_F(SetupFiles, BadNamesAndTransfersAreRefusedAndTouchNothing) {
  WriteText("ext/config/keep.sup", "NEB7200\n1.00\nTST eft\n");
  const std::string before = TakeCalls();
  for (const std::string& line : std::vector<std::string>{"SETS a/b", "SETS ..", "SETS -x", "SETS " + std::string(300, 'a'), "SETS averyverylongname1", "SETD ../keep",
        "SETL ../ext/config/keep", "SETR keep\t../x", "SETR keep", "SETS?", "LRN", "LRN a.sup", "LRN ../x.sup\nNEB7200\n",
        "LRN " + std::string(16, 'k') + ".sup\nNEB7200\n", "LRN ../../x.sup?"}) {
    EXPECT_EQ(Remote(line), REMOTE_INVALID_ARGUMENT) << line;
  }
  EXPECT_EQ(ReadText("ext/config/keep.sup"), "NEB7200\n1.00\nTST eft\n");
  EXPECT_EQ(TakeCalls(), "") << "no file tool ran";
  // Marks the received text as incomplete. Name and header are good here, so this flag alone
  // causes the refusal. It is global and has to be cleared again.
  REMOTE_INTERN.learnCut = 1;
  EXPECT_EQ(Remote("LRN keep.sup\nNEB7200\n1.00\n"), REMOTE_INVALID_ARGUMENT) << "a text the line cut";
  REMOTE_INTERN.learnCut = 0;
  EXPECT_EQ(ReadText("ext/config/keep.sup"), "NEB7200\n1.00\nTST eft\n");
  std::string answer;
  EXPECT_EQ(Remote("SUP", &answer), REMOTE_OK);
  EXPECT_EQ(answer, "") << "no list without \"?\"";
}

// A power cut in the middle of a store (the process killed while the new text is half written) leaves the
// old file, and what was left behind is never listed; the next store goes through.
TEST_F(SetupFiles, AStoreKilledMidwayLeavesTheOldFile) {
  const std::string old = "NEB7200\n1.00\nTST eft\nVNOM 500\n";
  WriteText("ext/config/kept.sup", old);
  SetupInitPath(FOLDER_FLASH);
  // The store has to die without any chance to tidy up, and SIGKILL cannot be caught, so it runs
  // in a child process and the test itself lives on.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto halfThenCut = [](FILE* f, void*) {
      fputs("NEB7200\n1.0", f);
      // Without the flush the half text would still be in the stream's own buffer and vanish with
      // the process, and the file would not be half written.
      fflush(f);
      raise(SIGKILL);
      return 1;
    };
    FileListWrite(&SetupIntern, "ext/config/kept.sup", halfThenCut, nullptr);
    // Reached only if the write came back without the kill, and the check for a signal then fails.
    // _exit ends the child without running the rest of the test program a second time.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadText("ext/config/kept.sup"), old);
  SetupInitPath(FOLDER_FLASH);
  // The folder is listed again after the kill; one entry means that nothing half written shows up
  // as a setup.
  EXPECT_EQ(SetupGetPositionNb(), 1);
  EXPECT_EQ(Remote("LRN kept.sup\nNEB7200\n1.00\nTST eft\nVNOM 900\n"), REMOTE_OK);
  EXPECT_EQ(ReadText("ext/config/kept.sup"), "NEB7200\n1.00\nTST eft\nVNOM 900\n");
}

}  // namespace
