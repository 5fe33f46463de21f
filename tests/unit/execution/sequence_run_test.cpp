// The sequence engine and its protocol page, driven by panel keys through the test doubles: the runs of
// the setup steps are a double that returns the results a case names, so nothing waits for a test.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bus/slaves.h"
#include "core/general.h"
#include "execution/run.h"
#include "execution/sequence.h"
#include "execution/sequence_run.h"
#include "execution/setup.h"
#include "platform/platform.h"
#include "tests/unit/core_root.h"
#include "tests/unit/execution/operator_script.h"
#include "tests/unit/iface_doubles.h"

namespace {

// The queue that ScriptedRun takes its results from. A plain function gets no fixture passed in,
// so SetUp points this at the fixture's own deque and TearDown sets it back to null before that
// deque is destroyed.
std::deque<int>* RESULTS = nullptr;  // what the next runs return
int RUNS = 0;

// Stands in for the run of a setup step: it counts the call and hands out the front result. With
// no queue, or an empty one, it returns RUN_PASS, so a case has to name results only as far as the
// last one that is not a pass.
int ScriptedRun(ControllerContext*) {
  ++RUNS;
  if (RESULTS == nullptr || RESULTS->empty()) return RUN_PASS;
  const int r = RESULTS->front();
  RESULTS->pop_front();
  return r;
}

using operatorscript::Press;

// Run writes a sequence file, loads it and plays it with the given key presses, and Results reads
// back what the protocol page then shows. The script is declared before person, which is given its
// address, so the deque outlives the operator even without TearDown.
class SequenceRun : public doubles::Fixture {
 protected:
  doubles::ScratchFolder folder;
  std::deque<int> results;
  std::deque<Press> script;
  std::unique_ptr<operatorscript::Operator> person;

  // Every family's address is cleared before EFT alone gets one. That is what makes t1.sup a step
  // with its module present and e2.sup a step whose module is missing.
  void SetUp() override {
    doubles::Fixture::SetUp();
    person = std::make_unique<operatorscript::Operator>(&script, &ctx);
    MENU_CALLS.run = ScriptedRun;
    RESULTS = &results;
    RUNS = 0;
    for (int family = 0; family < SLAVE_FAMILY_COUNT; ++family) SlaveSetId(family, 0);
    SlaveSetId(SLAVE_EFT, 0x90);
    ASSERT_EQ(system("mkdir -p ext/config ext/www/protocols"), 0);
    WriteText("ext/config/t1.sup", "NEB7200\n1.00\nTST eft\n");
    WriteText("ext/config/e2.sup", "NEB7200\n1.00\nTST esd\n");
    SetupInit();
    SequenceInit();
  }
  // The operator goes first because it was given the addresses of the script and of ctx. RESULTS
  // must not keep pointing at a member of a fixture that is about to be destroyed.
  void TearDown() override {
    person.reset();
    RESULTS = nullptr;
    SlaveSetId(SLAVE_EFT, 0);
    doubles::Fixture::TearDown();
  }
  // The end line is added here, so callers pass step lines only. Each call overwrites seq.ssu and
  // lists the folder again, which lets one test run several sequences. The result is RunSequence's
  // own: the tests expect 0 for a sequence with an invalid step and 1 otherwise, even for one that
  // was aborted.
  int Run(const std::string& steps, std::vector<Press> presses) {
    WriteText("ext/config/seq.ssu", "NEB7200\n1.00\n" + steps + "LRN END\n");
    SequenceInitPath(FOLDER_FLASH);
    SequenceSetCurrentNb(1);
    EXPECT_EQ(SequenceReadFile(1), 1);
    script.assign(presses.begin(), presses.end());
    SEAM.now = 0;
    strcpy(ctx.screenName, "Run Sequence");  // the menu the sequence starts from
    return RunSequence(&ctx);
  }
  std::string Page() { return ReadText(SEQUENCE_PAGE); }
  // The result cells of the step rows, in order.
  std::vector<std::string> Results() {
    std::vector<std::string> found;
    const std::string page = Page();
    size_t at = 0;
    const std::string open = "\t\t\t<td valign=\"top\">";
    // A row: number, kind, start, stop, result.
    at = page.find("<b>Link</b>");
    // The search starts at the Link heading, so table rows above it are not taken for steps. After
    // a hit it goes on from that row's result cell, which moves it to the next row. A page without
    // the heading gives an empty list.
    while (at != std::string::npos && (at = page.find("\t\t<tr>\n\t\t\t<td valign=\"top\">", at)) != std::string::npos) {
      size_t cell = at;
      // The search starts at the row's own tag, so the first pass finds the number cell and the
      // fifth the result cell. Adding 1 steps past the previous hit, which would otherwise be
      // found again.
      for (int i = 0; i < 5 && cell != std::string::npos; ++i) cell = page.find(open, cell + 1);
      if (cell == std::string::npos) break;
      const size_t start = cell + open.size();
      found.push_back(page.substr(start, page.find("</td>", start) - start));
      at = start;
    }
    return found;
  }
  // Reads a counter from the fields the last screen of the run left in ctx: 2 gives the errors in
  // the first field, any other id the aborts in the second.
  int Counted(int id) { return ctx.fields.fields[id == 2 ? 0 : 1].variable->intValue; }
};

// Each case fixes the whole outcome of one sequence. A step that is never reached has no row:
// "Delay 5" and "Break" ended with No leave the single row ABORTED. A step carried out again gets
// a row each time, so one JumpTo 1 gives three PASS rows. Ending that loop counts no abort, since
// the jumps themselves passed, yet the page still says that the sequence was aborted.
TEST_F(SequenceRun, StepsRunInOrderWithTheirResultsCountsAndPage) {
  const Press finished{"Sequence finished", KEY_F1};
  const Press yes{"Sequence aborted", KEY_F1};
  const Press no{"Sequence aborted", KEY_F6};
  struct Case {
    const char* name;
    std::string steps;
    std::vector<Press> presses;
    std::deque<int> runResults;
    std::vector<std::string> rows;
    int errors, aborts, runs;
    bool completed;
  } cases[] = {
      {"a break ends on RUN, with no question", "Break Cable\n", {{"Break", KEY_RUN}, finished}, {}, {"PASS"}, 0, 0, 0,
       true},
      {"RUN in a delay, then Yes: the delay is an abort, the sequence goes on", "Delay 5\nBreak\n",
       {{"Delay", KEY_RUN}, yes, {"Break", KEY_RUN}, finished}, {}, {"ABORTED", "PASS"}, 0, 1, 0, true},
      {"RUN in a delay, then No: the sequence ends", "Delay 5\nBreak\n", {{"Delay", KEY_RUN}, no, finished}, {},
       {"ABORTED"}, 0, 1, 0, false},
      {"a delay runs out by itself", "Delay 2\n", {finished}, {}, {"PASS"}, 0, 0, 0, true},
      {"an emergency stop is an error and the next test runs", "t1.sup\nt1.sup\n", {finished},
       {RUN_EMERGENCY, RUN_PASS}, {"Emergency Stop", "PASS"}, 1, 0, 2, true},
      {"an aborted test asks; Yes goes on", "t1.sup\nt1.sup\n", {yes, finished}, {RUN_ABORTED, RUN_FAIL},
       {"ABORTED", "FAIL"}, 1, 1, 2, true},
      {"an aborted test asks; No ends the sequence", "t1.sup\nt1.sup\n", {no, finished}, {RUN_ABORTED}, {"ABORTED"},
       0, 1, 1, false},
      {"a loop of jumps stops on RUN and No", "JumpTo 1\n", {{"", 0}, {"", 0}, {"", KEY_RUN}, no, finished}, {},
       {"PASS", "PASS", "PASS"}, 0, 0, 0, false},
      {"a power step the input refuses is an error", "Power 2\nBreak\n", {{"Break", KEY_RUN}, finished}, {},
       {"FAIL: Power not Set", "PASS"}, 1, 0, 0, true},
      {"a missing module warns first; Yes runs, and the step has no slave", "e2.sup\n",
       {{"Sequence warning!", KEY_F1}, finished}, {}, {"ERROR: Slave Not Connected"}, 1, 0, 0, true},
  };
  // All cases share one fixture, so the queue and the run counter are set again by hand. Run
  // itself replaces the script and the sequence file.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    results = c.runResults;
    RUNS = 0;
    EXPECT_EQ(Run(c.steps, c.presses), 1);
    EXPECT_EQ(Results(), c.rows);
    EXPECT_EQ(RUNS, c.runs);
    EXPECT_EQ(Counted(2), c.errors);
    EXPECT_EQ(Counted(4), c.aborts);
    EXPECT_NE(Page().find(c.completed ? "Sequence Test Completed" : "Sequence Test Aborted"), std::string::npos);
    EXPECT_EQ(SequenceIsRunning(), 0);
    EXPECT_EQ(mode.shutDowns, 0);
    // A key left over would mean that a screen the case expects never came up, even if rows and
    // counters happen to match.
    EXPECT_TRUE(script.empty()) << "every key was taken";
  }
}

// A jump to step 5 of a two-step sequence refuses the whole sequence with 0, although the valid
// t1.sup stands before it. Answering the missing module warning with F6 returns 1, yet t1.sup,
// whose module is present, does not run either. RUNS is not reset between the two calls, so the
// one check covers both.
TEST_F(SequenceRun, AnInvalidStepRunsNothingAndTheWarningsNoRunsNothing) {
  EXPECT_EQ(Run("t1.sup\nJumpTo 5\n", {}), 0);
  EXPECT_EQ(Run("e2.sup\nt1.sup\n", {{"Sequence warning!", KEY_F6}}), 1);
  EXPECT_EQ(RUNS, 0);
  EXPECT_STREQ(ctx.screenName, "Sequence warning!");
}

// Run lists only the sequences anew, so the setup list still belongs to the learn folder when
// RunSequence starts. The step can pass only if the engine turns to the folder of the sequence for
// t1.sup.
TEST_F(SequenceRun, StepsLoadTheirSetupsFromTheSequencesFolder) {
  SetupInitPath(FOLDER_LEARN);  // as a learn command leaves it
  EXPECT_EQ(Run("t1.sup\n", {{"Sequence finished", KEY_F1}}), 1);
  EXPECT_EQ(RUNS, 1);
  EXPECT_EQ(Results(), std::vector<std::string>{"PASS"});
}

// The only row reads "Sequence ABORTED" and not the "ABORTED" of a step stopped with RUN, and the
// delay after the break gets no row.
TEST_F(SequenceRun, AShutDownDuringABreakEndsThePage) {
  EXPECT_EQ(Run("Break\nDelay 3\n", {{"Break", KEY_SHUTDOWN}}), 1);
  EXPECT_EQ(mode.shutDowns, 1);
  EXPECT_EQ(Results(), std::vector<std::string>{"Sequence ABORTED"});
  const std::string page = Page();
  EXPECT_NE(page.find("Sequence Test Aborted"), std::string::npos);
  // First and last hit are the same only if the text stands there once. The check before it is
  // needed, because a text that is absent would give npos twice and pass here.
  EXPECT_EQ(page.find("Sequence Test Aborted"), page.rfind("Sequence Test Aborted")) << "ended once";
  EXPECT_EQ(SequenceIsRunning(), 0);
}

TEST_F(SequenceRun, ThePageNamesTheSequenceAndLinksOnlyTestSteps) {
  VariableSetValue(GeneralGetVariable(SETTING_COMPANY), "A<b>&C", 0, 0.0f);
  EXPECT_EQ(Run("t1.sup\nDelay 1\nBreak Cable\n", {{"Break", KEY_RUN}, {"Sequence finished", KEY_F1}}), 1);
  const std::string page = Page();
  EXPECT_NE(page.find("<p>Sequence Setup: seq.ssu </p>\n"), std::string::npos);
  EXPECT_NE(page.find("A&lt;b&gt;&amp;C"), std::string::npos) << "texts from outside are escaped";
  EXPECT_NE(page.find("\t\t\t<td valign=\"top\">t1.sup</td>\n"), std::string::npos);
  EXPECT_NE(page.find("\t\t\t<td valign=\"top\">Delay 1</td>\n"), std::string::npos);
  EXPECT_NE(page.find("\t\t\t<td valign=\"top\">Break</td>\n"), std::string::npos) << "the break's text is not shown";
  EXPECT_EQ(page.find("Cable"), std::string::npos);
  // The double's run keeps no protocol: the test step says so, and it is the only link cell.
  EXPECT_EQ(CountOf(page, "<DIV align=\"left\">"), 1);
  EXPECT_NE(page.find("No Protocol created"), std::string::npos);

  // A run without room for its protocol: the link cell says why.
  MENU_CALLS.run = [](ControllerContext*) {
    // The flag is raised from inside the run, so it is set by the time the step writes its link
    // cell. It is a global, which is why it is cleared again after the run.
    TemporaryLogOff = 1;
    // The cast makes the deduced return type int, the type ScriptedRun has too; the lambda
    // converts to that function pointer only if the return types are the same.
    return static_cast<int>(RUN_PASS);
  };
  EXPECT_EQ(Run("t1.sup\n", {{"Sequence finished", KEY_F1}}), 1);
  TemporaryLogOff = 0;
  EXPECT_NE(Page().find("<font color=\"#FF0000\">No Protocol created: Not enough diskspace!</font>"), std::string::npos);
}

}  // namespace
