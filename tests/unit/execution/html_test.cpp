// HTML writer: a page on disk is complete and well formed after every flush, flushes are idempotent,
// insertion keeps the head, inserts and restores the tail, and the primitives' exact texts.
#include "execution/html.h"

#include <cctype>
#include <string>
#include <vector>

#include "tests/unit/execution/tag_balance.h"
#include "tests/unit/web_root.h"

namespace {

// Fixture for tests that drive the HTML writer and compare the page it leaves on disk with exact
// text. The writer keeps its open stream, line count and open-tag flags in globals, so a test
// opens a page, calls the primitives, flushes with HtmlActualize and ends with HtmlClose before
// reading the result back.
class Html : public WebRoot {
 protected:
  void SetUp() override {
    WebRoot::SetUp();
    // The base set-up has to run first: the path is relative, and mkdir makes only the last
    // folder, so ext/www must already exist.
    ASSERT_EQ(mkdir("ext/www/protocols", 0755), 0);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test with its page still open. Closing it here keeps that stream
    // out of the next test, and it happens before the base class tears down.
    if (HTML_FD != nullptr) HtmlClose(nullptr);
    WebRoot::TearDown();
  }
  static constexpr const char* PAGE = "ext/www/protocols/last_protocol.html";
  std::string Page() const { return nebtest::ReadFile(Home() + "/" + PAGE); }
  // The text one primitive call writes.
  template <typename F>
  std::string Written(F call) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_EQ(HtmlOpen(), 1);
    call();
    HtmlClose(PAGE);
    return Page();
  }
};

TEST_F(Html, APageWrittenRowByRowIsCompleteAfterEveryFlush) {
  ASSERT_EQ(HtmlOpen(), 1);
  HtmlBegin(0);
  HtmlStyleSheet();
  HtmlBegin(2);
  HtmlTxt('B', 4, nullptr, nullptr, nullptr, "Protocol");
  HtmlTabBegin(100, nullptr, nullptr, 1, 1);
  HtmlActualize(PAGE);
  EXPECT_EQ(TagBalance(Page()), "");
  for (int row = 0; row < 20; ++row) {
    HtmlTabBeginLine();
    HtmlTabMakeTextColum(50, 0, 2, nullptr, "left", nullptr, nullptr, "time");
    HtmlTabBeginColumn(50, nullptr);
    HtmlTxt(0, 2, "red", "left", nullptr, "value");
    // Rows 0, 3, up to 18 are flushed here, so the end tags for the open cell and row must give
    // way again when the real ones follow.
    if (row % 3 == 0) HtmlActualize(PAGE);  // a flush in the middle of a row: TD and TR open
    HtmlTabEndColumn();
    HtmlTabEndLine();
    HtmlActualize(PAGE);
    std::string page = Page();
    // This also holds when neither search finds the tag; the length check below rules that out.
    ASSERT_EQ(TagBalance(page), "") << "after row " << row;
    // The end tags are only at the end, once.
    EXPECT_EQ(page.find("</TABLE>"), page.rfind("</TABLE>"));
    // 9 + 8 + 8 = 25 characters: the three end tags with their line ends are the last thing on the
    // page.
    EXPECT_EQ(page.size() - page.rfind("</TABLE>\n</BODY>\n</HTML>\n"), 25u);
  }
  HtmlTabEnd();
  HtmlEnd(2);
  HtmlEnd(0);
  HtmlClose(PAGE);
  EXPECT_EQ(TagBalance(Page()), "");
  EXPECT_EQ(HTML_INDIC_END, 0);
  EXPECT_EQ(LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC, 0);
}

TEST_F(Html, FlushAppendsTheEndTagsInnermostFirstAndTwoFlushesLeaveThePageAlike) {
  ASSERT_EQ(HtmlOpen(), 1);
  HtmlBegin(0);
  HtmlBegin(2);
  HtmlTabBegin(80, "left", nullptr, 0, 2);
  HtmlTabBeginLine();
  HtmlTabBeginColumnMinimal(10);
  HtmlActualize(PAGE);
  std::string first = Page();
  const std::string tags = "\t\t</TD>\n\t</TR>\n</TABLE>\n</BODY>\n</HTML>\n";
  // Without this guard a shorter page would make the subtraction wrap, and substr would throw.
  ASSERT_GE(first.size(), tags.size());
  EXPECT_EQ(first.substr(first.size() - tags.size()), tags);
  HtmlActualize(PAGE);
  EXPECT_EQ(Page(), first);
  // The end tags neither count as lines nor close anything in the writer.
  EXPECT_EQ(HTML_INDIC_END, HTML_OPEN_HTML | HTML_OPEN_BODY | HTML_OPEN_TABLE | HTML_OPEN_TR | HTML_OPEN_TD);
  // The five end-tag lines are left out of the count; counted, they would have made it 12 after
  // one flush and 17 after two.
  EXPECT_EQ(HTML_LINE_NB, 7);
}

TEST_F(Html, InsertionKeepsTheHeadInsertsAndRestoresTheTail) {
  struct Case {
    int line;
    int skip;
    std::string expected;
  };
  const Case cases[] = {
      {3, 1, "L1\nL2\nX1\nX2\nL4\nL5\n"},
      {3, 0, "L1\nL2\nX1\nX2\nL3\nL4\nL5\n"},
      {1, 0, "X1\nX2\nL1\nL2\nL3\nL4\nL5\n"},
      {6, 0, "L1\nL2\nL3\nL4\nL5\nX1\nX2\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(HtmlOpen(), 1);
    for (const char* l : {"L1", "L2", "L3", "L4", "L5"}) HtmlSimpleTxt(l);
    // The insertion works on the page file, so the five lines are flushed to it first.
    HtmlActualize(PAGE);
    HtmlInsertBegin(c.line, PAGE);
    HtmlSimpleTxt("X1");
    HtmlSimpleTxt("X2");
    HtmlInsertEnd(c.skip, PAGE);
    HtmlClose(PAGE);
    EXPECT_EQ(Page(), c.expected) << "insert after line " << c.line << ", skip " << c.skip;
    EXPECT_FALSE(nebtest::FileExists(Tmp("htmltmp2")));
    EXPECT_FALSE(nebtest::FileExists(Tmp("htmltmp1")));
  }
}

TEST_F(Html, InsertionCountsLinesAsReadBackWithTheLineLimit) {
  ASSERT_EQ(HtmlOpen(), 1);
  std::string longLine(250, 'a');  // read back as two lines of the page
  HtmlSimpleTxt(longLine.c_str());
  HtmlSimpleTxt("L2");
  HtmlActualize(PAGE);
  HtmlInsertBegin(3, PAGE);
  HtmlSimpleTxt("X");
  HtmlInsertEnd(0, PAGE);
  HtmlClose(PAGE);
  EXPECT_EQ(Page(), longLine + "\nX\nL2\n");
}

TEST_F(Html, PrimitiveTexts) {
  EXPECT_EQ(Written([] { HtmlTxt('U', 2, nullptr, nullptr, nullptr, "t"); }),
            "<U> <DIV align=\"center\"> <FONT face=\"arial\" color=\"black\" size=\"2\">t</FONT> </DIV> </U>\n");
  // An unknown style letter writes no style tag, but the spaces around it stay.
  EXPECT_EQ(Written([] { HtmlTxt('X', 1, "red", "left", "courier", "t"); }),
            " <DIV align=\"left\"> <FONT face=\"courier\" color=\"red\" size=\"1\">t</FONT> </DIV> \n");
  EXPECT_EQ(Written([] { HtmlTxt(0, 1, nullptr, nullptr, nullptr, "t"); })[0], ' ');
  // Height 0 turns the width into a percentage and leaves the height out; a null alignment becomes
  // center.
  EXPECT_EQ(Written([] { HtmlImg(50, 0, "a.bmp", nullptr, 2); }), "<IMG  width=50% src=\"a.bmp\" align=\"center\">\n");
  EXPECT_EQ(Written([] { HtmlImg(50, 20, "a.bmp", "right", 1); }),
            "<IMG  width=50 height=20 src=\"a.bmp\" align=\"right\">\n");
  EXPECT_EQ(Written([] { HtmlFile(100, 80, "s.html", "center"); }),
            "<P align=\"center\"> <IFRAME name=\"iframe\" width=100% height=80% src=\"s.html\" ></IFRAME> </P>\n");
  EXPECT_EQ(Written([] { HtmlRef("p.html", nullptr, "go", "_top", 3); }), "<A href=\"p.html\" size=\"3\" target=\"_top\">go</A>\n");
  EXPECT_EQ(Written([] { HtmlFormInput("REMOTE", "hidden", "DELP", nullptr, 1); }),
            "<Input name=\"REMOTE\" type=\"hidden\" value=\"DELP\" CHECKED>\n");
  EXPECT_EQ(Written([] { HtmlFormInput(nullptr, "submit", "Send", "left", 0); }),
            "<P align=\"left\"> <Input type=\"submit\" value=\"Send\" align=\"left\"> </P>\n");
  EXPECT_EQ(Written([] { HtmlLine(80, 2); }), "<HR width=\"80%\" size=\"2\">\n");
  // A missing mandatory text writes nothing.
  EXPECT_EQ(Written([] {
              EXPECT_EQ(HtmlTxt('B', 1, nullptr, nullptr, nullptr, nullptr), 0);
              EXPECT_EQ(HtmlImg(1, 1, nullptr, nullptr, 1), 0);
              EXPECT_EQ(HtmlFormInput("n", nullptr, "v", nullptr, 0), 0);
              EXPECT_EQ(HtmlBegin(4), 0);
            }),
            "");
}

TEST_F(Html, EveryPrimitiveCountsOneLineAlsoWithoutALineEnd) {
  ASSERT_EQ(HtmlOpen(), 1);
  HtmlFormInputForceRefresh();
  HtmlSpaceLine();
  // The first call writes no line end, so the count is 2 although the page has one line so far.
  EXPECT_EQ(HTML_LINE_NB, 2);
  HtmlBegin(0);
  HtmlStyleSheet();
  EXPECT_EQ(HTML_LINE_NB, 2 + 3 + 9);
  HtmlTabMakeTextColumMinimal("x", 5);
  EXPECT_EQ(HTML_LINE_NB, 17);
  HtmlClose(PAGE);
  EXPECT_EQ(Page().substr(0, 73), "<INPUT TYPE=\"hidden\" onClick=\"history.go(0)\" VALUE=\"Refresh\"><BR>\n<HTML>\n");
}

TEST_F(Html, EscapeKeepsReferencesWhole) {
  char out[12];
  // The result is the length without the terminator: 1 + 4 + 1 + 4 = 10, leaving one of the 12
  // bytes unused.
  EXPECT_EQ(HtmlEscape(out, sizeof out, "a<b>\"&"), 10u);
  EXPECT_STREQ(out, "a&lt;b&gt;");  // the quote's reference would not fit whole: it is left out with the rest
  char big[64];
  HtmlEscape(big, sizeof big, "<script>\"x\"&");
  EXPECT_STREQ(big, "&lt;script&gt;&quot;x&quot;&amp;");
}

TEST_F(Html, StartUpPagesAndTheStatisticsLink) {
  ASSERT_EQ(mkdir("ext/www/home", 0755), 0);
  // A leftover from an earlier run, which HtmlInit must clear out of the home folder.
  ASSERT_TRUE(nebtest::WriteFile(Home() + "/ext/www/home/old", "x"));
  ASSERT_TRUE(nebtest::WriteFile(Home() + "/ext/www/stat.html", "<BODY>stats</BODY>\n"));
  ASSERT_EQ(HtmlInit(), 1);
  std::string header = nebtest::ReadFile(Home() + "/ext/www/MainHeader.html");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(header.rfind("<HEAD>\n", 0), 0u);
  EXPECT_NE(header.find("Packet Version:"), std::string::npos);
  EXPECT_NE(header.find("NEB7200"), std::string::npos);
  EXPECT_EQ(TagBalance(header), "");
  std::string frames = nebtest::ReadFile(Home() + "/ext/www/protocol_list_header.html");
  EXPECT_EQ(frames.rfind("<HTML>\n", 0), 0u);
  EXPECT_EQ(frames.substr(frames.size() - 20), "</FRAMESET>\n</HTML>\n");
  EXPECT_FALSE(nebtest::FileExists(Home() + "/ext/www/home/old"));
  // The statistics frame's address reaches the page the controller writes.
  EXPECT_EQ(nebtest::ReadFile(Home() + "/ext/www/home/statistics/stat.html"), "<BODY>stats</BODY>\n");
  struct stat st {};
  EXPECT_EQ(stat("ext/www/protocols", &st), 0);
}

}  // namespace
