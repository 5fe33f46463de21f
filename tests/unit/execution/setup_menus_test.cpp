// The setup editor menus driven by keys as the operator presses them: the list pages, storing and
// deleting setups, building, editing, undoing, saving under a new name and running a sequence.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "bus/slaves.h"
#include "core/general.h"
#include "core/tools.h"
#include "execution/sequence.h"
#include "execution/sequence_run.h"
#include "execution/setup.h"
#include "tests/unit/core_root.h"
#include "tests/unit/execution/operator_script.h"
#include "tests/unit/iface_doubles.h"

namespace {

using operatorscript::Press;
// The two header lines of every setup and sequence file written here.
const std::string HEAD = "NEB7200\n1.00\n";

// Key hands one key at a time to MenuAction, and a test then looks at the menu, fields and popup
// in ctx. The scripted operator is for screens that wait for keys inside a single call; its script
// stays empty until a test starts a sequence.
class SetupMenus : public doubles::Fixture {
 protected:
  doubles::ScratchFolder folder;
  std::deque<Press> script;
  std::unique_ptr<operatorscript::Operator> person;

  // Only EFT gets an address, so loading a setup of another module type can be seen to fail.
  void SetUp() override {
    doubles::Fixture::SetUp();
    person = std::make_unique<operatorscript::Operator>(&script, &ctx);
    for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
    SlaveSetId(SLAVE_EFT, 0x90);
    ASSERT_EQ(system("mkdir -p ext/config ext/www/protocols"), 0);
    SetupInit();
    SequenceInit();
  }
  // The operator was given the addresses of script and ctx, so it goes before the base class takes
  // its own state down.
  void TearDown() override {
    person.reset();
    SlaveSetId(SLAVE_EFT, 0);
    doubles::Fixture::TearDown();
  }
  // Goes to a menu directly, without the keys that lead there. GetMenuLcd has to follow, because
  // it builds the fields and lines for the new menu number.
  void Show(int menu) {
    ctx.menu = menu;
    GetMenuLcd(&ctx);
  }
  void Key(int key) { MenuAction(&ctx, key); }
  // Only the low byte of the popup is compared with the POPUP_ names.
  int Popup() const { return ctx.screen.popup & 0xFF; }
  Variable* Scratch(int id, int second = 0) { return GeneralGetScratchVariable(id, second); }
  // Only writes the files; the list does not know them until SetupInitPath reads the folder.
  void Setups(int n) {
    for (int i = 1; i <= n; ++i) WriteText("ext/config/s" + std::to_string(i) + ".sup", HEAD + "TST eft\n");
  }
  std::string Sequence(const char* name) { return ReadText(std::string("ext/config/") + name + ".ssu"); }
  // Opens sequence entry `entry` of the first page in the editor.
  void Edit(int entry) {
    Show(MENU_SEQUENCE_LIST);
    // The cursor counts from 1 and its first place is the page field, so entry 1 is at cursor 2.
    ctx.fields.cursor = entry + 1;
    Key(KEY_F3);
    // A failing ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(ctx.menu, MENU_SEQUENCE_EDIT);
  }
  // Adds a step after step `after` from menu 27 with kind position `kind`.
  void AddStep(int after, int kind, void (*fill)(SetupMenus*)) {
    ASSERT_EQ(ctx.menu, MENU_SEQUENCE_EDIT);
    // Cursor 1 stands for "after step 0", which puts the new step first.
    ctx.fields.cursor = after + 1;
    Key(KEY_F3);
    ASSERT_EQ(ctx.menu, MENU_SEQUENCE_NEXT);
    // The kind goes in first and the menu is built again, so that fill finds the fields of that
    // kind. The positions used here are 1 for a setup, 2 for power, 3 for a delay and 4 for a
    // break. Without fill the step takes the values the menu offers, which for power gives "Power
    // 1".
    VariableSetIntValue(Scratch(SCRATCH_STEP_KIND), kind);
    GetMenuLcd(&ctx);
    if (fill != nullptr) fill(this);
    Key(KEY_F6);
  }
};

// A page has its page field plus two fields for each entry, a name and a type. Six setups
// therefore give 1 + 2 * 4 = 9 fields on page 1 and 1 + 2 * 2 = 5 on page 2. The names of a full
// page are fields 1 to 4 and their types fields 5 to 8, so field 5 is the type of s1.
TEST_F(SetupMenus, ListPagesShowFourEntriesAndWrapAround) {
  Setups(6);
  SetupInitPath(FOLDER_FLASH);
  VariableSetIntValue(Scratch(SCRATCH_SETUP_PAGE), 1);
  Show(MENU_SETUP_LIST);
  EXPECT_EQ(ctx.fields.count, 9);
  EXPECT_NE(std::string(ctx.screen.lines[0]).find("/2"), std::string::npos) << ctx.screen.lines[0];
  EXPECT_STREQ(ctx.fields.fields[1].variable->text, "s1");
  EXPECT_STREQ(ctx.fields.fields[5].help, "EFT (Burst)");
  struct Step {
    int key;
    int page;
    int fields;
  } steps[] = {{KEY_F6, 2, 5}, {KEY_F6, 1, 9}, {KEY_F5, 2, 5}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(Scratch(SCRATCH_SETUP_PAGE)->intValue, s.page);
    EXPECT_EQ(ctx.fields.count, s.fields);
  }
  ctx.fields.cursor = 1;  // the page field of page 2: its arithmetic names entry 4, which is not shown
  Key(KEY_F4);
  EXPECT_EQ(Popup(), POPUP_NONE);
  Key(KEY_PRINT);
  EXPECT_EQ(Popup(), POPUP_NONE);
  // The maximum is raised first so that a page past the end can stand in the variable; showing the
  // menu must then correct it.
  VariableSetMax(Scratch(SCRATCH_SETUP_PAGE), 99);
  VariableSetIntValue(Scratch(SCRATCH_SETUP_PAGE), 5);
  Show(MENU_SETUP_LIST);
  EXPECT_EQ(Scratch(SCRATCH_SETUP_PAGE)->intValue, 2) << "lowered to the last page";

  ASSERT_EQ(system("rm ext/config/*.sup"), 0);
  SetupInitPath(FOLDER_FLASH);
  Show(MENU_SETUP_LIST);
  EXPECT_EQ(ctx.fields.count, 1) << "the page field alone";
  Key(KEY_F3);
  EXPECT_EQ(ctx.menu, MENU_SETUP_LIST);
  EXPECT_EQ(Popup(), POPUP_NONE);
}

// Covers a store under a new name, the question before an existing one is overwritten, refused
// names, and loading and deleting from the list. After a refused name the operator is still in the
// store menu.
TEST_F(SetupMenus, StoringOverwritingLoadingAndDeletingSetups) {
  SetupInitPath(FOLDER_FLASH);
  Show(MENU_SETUP_ADD);
  EXPECT_STREQ(GeneralGetVariable(SETTING_SETUP_NAME)->text, "eft") << "the mode's word is the first name";
  Key(KEY_F6);
  EXPECT_EQ(ctx.menu, MENU_SETUP_LIST);
  EXPECT_TRUE(ToolsIsFileExist("ext/config/eft.sup"));
  Show(MENU_SETUP_ADD);
  Key(KEY_F6);
  EXPECT_EQ(Popup(), POPUP_OVERWRITE_SETUP);
  VariableSetValue(&mode.vars[0], "77", 0, 0.0f);
  // Put on page 2 so that the 1 expected below can come only from the store going back to the
  // first page.
  VariableSetIntValue(Scratch(SCRATCH_SETUP_PAGE), 2);
  Key(KEY_F1);
  EXPECT_EQ(ctx.menu, MENU_SETUP_LIST);
  EXPECT_EQ(Scratch(SCRATCH_SETUP_PAGE)->intValue, 1);
  for (const char* bad : {"a/b", "..", "   "}) {
    Show(MENU_SETUP_ADD);
    VariableSetValue(GeneralGetVariable(SETTING_SETUP_NAME), bad, 0, 0.0f);
    Key(KEY_F6);
    EXPECT_EQ(Popup(), POPUP_BAD_VALUES) << bad << ": a failure is never shown as done";
    EXPECT_EQ(ctx.menu, MENU_SETUP_ADD);
  }

  Setups(2);  // eft, s1, s2
  SetupInitPath(FOLDER_FLASH);
  Show(MENU_SETUP_LIST);
  // A different mode is set first, so that the 1 below must come from the loaded file.
  ctx.testMode = 3;
  ctx.fields.cursor = 2;
  Key(KEY_F3);
  EXPECT_EQ(ctx.testMode, 1) << "the loaded setup's mode";
  EXPECT_EQ(ctx.menu, 101);
  WriteText("ext/config/s3.sup", HEAD + "TST esd\n");
  SetupInitPath(FOLDER_FLASH);
  Show(MENU_SETUP_LIST);
  // The list is now eft, s1, s2, s3, so cursor 5 is s3, whose ESD module is not connected.
  ctx.fields.cursor = 5;
  Key(KEY_F3);
  EXPECT_EQ(Popup(), POPUP_EXTENSION_MISSING);
  // Closes the message, so that the next keys reach the list again.
  Key(KEY_F1);

  ctx.fields.cursor = 3;  // s1
  Key(KEY_F4);
  EXPECT_EQ(Popup(), POPUP_DELETE_SETUP);
  ctx.fields.cursor = 4;  // moved meanwhile: the question was about s1
  Key(KEY_F1);
  EXPECT_FALSE(ToolsIsFileExist("ext/config/s1.sup"));
  EXPECT_TRUE(ToolsIsFileExist("ext/config/s2.sup"));
}

TEST_F(SetupMenus, ASequenceBuiltOnThePanelRunsWithItsBreakAndDelay) {
  WriteText("ext/config/myeft.sup", HEAD + "TST eft\n");
  Show(MENU_SETUP_EDITOR);
  Key(KEY_F6);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_LIST);
  Key(KEY_F2);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_ADD);
  VariableSetValue(GeneralGetVariable(SETTING_SEQUENCE_NAME), "walk", 0, 0.0f);
  Key(KEY_F6);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_LIST);
  EXPECT_EQ(Sequence("walk"), HEAD + "LRN END\n");
  Edit(1);
  // The parameter is a plain function pointer, so the lambda can capture nothing. Scratch is
  // protected and cannot be called through a SetupMenus pointer from the derived test class, which
  // is why the variable is fetched through the general function.
  AddStep(0, 3, [](SetupMenus*) { VariableSetIntValue(GeneralGetScratchVariable(SCRATCH_STEP_NUMBER, 0), 3); });
  EXPECT_EQ(ctx.menu, MENU_SEQUENCE_EDIT);
  AddStep(1, 4, [](SetupMenus*) { VariableSetValue(GeneralGetScratchVariable(SCRATCH_STEP_TEXT, 0), "Cable", 0, 0.0f); });
  // A test step with no setup chosen, and a break text that would be another step, are refused.
  AddStep(2, 1, nullptr);
  EXPECT_EQ(Popup(), POPUP_NO_VALID_PARAMETER);
  // This key answers the message. The file compared a few lines below shows that neither refused
  // step was stored.
  Key(KEY_F6);
  VariableSetIntValue(Scratch(SCRATCH_STEP_KIND), 4);
  GetMenuLcd(&ctx);
  VariableSetValue(Scratch(SCRATCH_STEP_TEXT), "see x.sup", 0, 0.0f);
  Key(KEY_F6);
  EXPECT_EQ(Popup(), POPUP_NO_VALID_PARAMETER);
  Key(KEY_F6);
  EXPECT_EQ(Sequence("walk"), HEAD + "Delay 3\nBreak Cable\nLRN END\n");
  VariableSetIntValue(Scratch(SCRATCH_STEP_KIND), 1);
  GetMenuLcd(&ctx);
  // F3 opens the list of setups and F2 there picks the entry under the cursor. The name is kept
  // without its extension; the stored line gets ".sup", while the editor shows it as " 3.myeft".
  Key(KEY_F3);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_SETUPS);
  ctx.fields.cursor = 2;
  Key(KEY_F2);
  EXPECT_STREQ(SequenceGetTestToAdd(), "myeft");
  Key(KEY_F6);
  EXPECT_EQ(Sequence("walk"), HEAD + "Delay 3\nBreak Cable\nmyeft.sup\nLRN END\n");
  EXPECT_STREQ(ctx.fields.fields[3].help, " 3.myeft");
  // Leaving with F1 after edits asks whether to keep them. F1 keeps them and drops the backup; F6
  // in the next test brings the old file back.
  Key(KEY_F1);
  EXPECT_EQ(Popup(), POPUP_SAVE_CHANGES);
  Key(KEY_F1);
  EXPECT_EQ(ctx.menu, MENU_SEQUENCE_LIST);
  EXPECT_FALSE(ToolsIsFileExist("ext/config/seq_backup"));

  ctx.fields.cursor = 2;
  Key(KEY_RUN);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_RUN);
  // The script is filled only now, because the next RUN key does not return until the sequence is
  // over and its screens need keys meanwhile.
  script = {{"Break", KEY_RUN}, {"Sequence finished", KEY_F1}};
  const uint32_t start = SEAM.now;
  Key(KEY_RUN);
  EXPECT_TRUE(script.empty());
  // The clock counts 100 to the second, so a delay of 3 makes at least 300.
  EXPECT_GE(SEAM.now - start, 300u) << "the delay counted its three seconds down";
  EXPECT_EQ(mode.runs, 1);
  EXPECT_EQ(ctx.menu, MENU_SEQUENCE_LIST);
  const std::string page = ReadText(SEQUENCE_PAGE);
  // One row each for the delay, the break and the setup.
  EXPECT_EQ(CountOf(page, "<td valign=\"top\">PASS</td>"), 3) << page;
  EXPECT_NE(page.find("Sequence Test Completed"), std::string::npos);
}

// Covers the three ways out of an edited sequence: undo, save under a new name, and save under its
// own name. Under a new name the edits move to the new file and the old one gets its former text
// back.
TEST_F(SetupMenus, UndoSaveAsAndDeleteActOnTheSequenceAskedAbout) {
  const std::string original = HEAD + "Delay 1\nLRN END\n";
  WriteText("ext/config/a.ssu", original);
  WriteText("ext/config/b.ssu", HEAD + "Delay 2\nLRN END\n");
  SequenceInitPath(FOLDER_FLASH);
  VariableSetIntValue(Scratch(SCRATCH_SEQUENCE_PAGE), 1);
  Edit(1);
  AddStep(1, 2, nullptr);
  EXPECT_EQ(Sequence("a"), HEAD + "Delay 1\nPower 1\nLRN END\n");
  Key(KEY_F1);
  ASSERT_EQ(Popup(), POPUP_SAVE_CHANGES);
  Key(KEY_F6);
  EXPECT_EQ(Sequence("a"), original) << "undone byte for byte";

  Edit(1);
  AddStep(0, 2, nullptr);
  Key(KEY_F2);
  ASSERT_EQ(ctx.menu, MENU_SEQUENCE_SAVE);
  EXPECT_STREQ(GeneralGetVariable(SETTING_SEQUENCE_NAME)->text, "a");
  VariableSetValue(GeneralGetVariable(SETTING_SEQUENCE_NAME), "../x", 0, 0.0f);
  Key(KEY_F6);
  EXPECT_EQ(Popup(), POPUP_BAD_VALUES);
  EXPECT_FALSE(ToolsIsFileExist("ext/x.ssu"));
  Key(KEY_F1);
  VariableSetValue(GeneralGetVariable(SETTING_SEQUENCE_NAME), "c", 0, 0.0f);
  Key(KEY_F6);
  EXPECT_EQ(ctx.menu, MENU_SEQUENCE_LIST);
  EXPECT_EQ(Sequence("c"), HEAD + "Power 1\nDelay 1\nLRN END\n") << "the edits under the new name";
  EXPECT_EQ(Sequence("a"), original) << "the old one as before the edits";

  Edit(2);  // b
  AddStep(1, 2, nullptr);
  Key(KEY_F2);
  // With the unchanged name there is no question about overwriting, and the backup goes since
  // nothing is left to undo.
  Key(KEY_F6);  // the same name: the edits stay
  EXPECT_EQ(Sequence("b"), HEAD + "Delay 2\nPower 1\nLRN END\n");
  EXPECT_FALSE(ToolsIsFileExist("ext/config/seq_backup"));

  Show(MENU_SEQUENCE_LIST);  // a, b, c
  ctx.fields.cursor = 3;
  Key(KEY_F4);
  ASSERT_EQ(Popup(), POPUP_DELETE_SEQUENCE);
  // The question was asked about b at cursor 3. Moving to a before the answer must not change
  // which file is deleted.
  ctx.fields.cursor = 2;
  Key(KEY_F1);
  EXPECT_FALSE(ToolsIsFileExist("ext/config/b.ssu"));
  EXPECT_TRUE(ToolsIsFileExist("ext/config/a.ssu"));
}

}  // namespace
