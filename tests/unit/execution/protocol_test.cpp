// Test protocols: a protocol written row by row as a test mode writes it is a complete, well-formed page
// after every row and after its result, with its head, parameters, paths, rows and result; texts from
// outside are escaped; finished protocols keep their own dated copies; the list page after every change
// with the count limit; "DELP"; the exports to the USB stick; and the deletion for space on a real small
// flash.
#include "execution/protocol.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller/connect.h"
#include "core/commands.h"
#include "core/format.h"
#include "core/general.h"
#include "core/variable.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "platform/platform.h"
#include "remote/dispatch.h"
#include "remote/parser.h"
#include "tests/unit/execution/tag_balance.h"
#include "tests/unit/small_flash.h"
#include "tests/unit/web_root.h"

namespace {

using nebtest::FileExists;
using nebtest::ReadFile;
using nebtest::WriteFile;

// RunLogResult turns this end code into the words "Test Completed".
constexpr int32_t END_COMPLETED = 4;

// Each case runs the real protocol code in the folder tree WebRoot sets up, with ctx playing the
// controller that a test mode would pass in. The file names follow from ctx.fileWord and
// RTC_VALUES, so a case steers them by changing these two between runs.
class Protocols : public WebRoot {
 protected:
  ControllerContext ctx{};
  PlatformCalls saved{};

  void SetUp() override {
    WebRoot::SetUp();
    ASSERT_EQ(mkdir("ext/www/protocols", 0755), 0);
    ControllerConnectLayers();
    ASSERT_EQ(GeneralInitVars(), 1);
    TemporaryLogOff = 0;
    saved = PLATFORM_CALLS;
    PLATFORM_CALLS.sleepMs = [](int) {};  // the exports' waits for the stick
    // With the file word "esd" this clock gives the dated copy "esd_2026-12-18_10H07M09S.html".
    // The cases below spell that name out, so a change here must be made there too.
    Clock(18, 12, 26, 10, 7, 9);
    ctx.testMode = 2;
    ctx.fileWord = "esd";
    // 14 degrees and 65% lie just outside the limits the head checks for test mode 2 (below 15,
    // above 60), so the first case gets both warnings.
    ctx.temperature = 14;
    ctx.humidity = 65;
    ctx.pressure = 1000;
  }
  void TearDown() override {
    PLATFORM_CALLS = saved;
    // A failed ASSERT can leave a case with the page still open. It is closed here, before WebRoot
    // takes its folders down and before the next case starts a page of its own.
    if (HTML_FD != nullptr) HtmlClose(nullptr);
    WebRoot::TearDown();
  }
  // The order is day, month, two-digit year, hour, minute, second. Six zeros stand for a panel
  // that has not sent its clock yet.
  static void Clock(int day, int month, int year, int hour, int minute, int second) {
    const int32_t v[6] = {day, month, year, hour, minute, second};
    std::copy(v, v + 6, RTC_VALUES);
  }
  // A failed ASSERT leaves only this function, not the case that called it: the case is marked as
  // failed but runs on with the old value.
  static void Set(int id, const char* text) { ASSERT_EQ(VariableSetValue(GeneralGetVariable(id), text, 0, 0.0f), 1); }
  std::string At(const std::string& relative) const { return Home() + "/" + relative; }
  std::string Page() const { return ReadFile(At(PROTOCOL_PAGE)); }
  // The protocols in the folder, in byte order.
  static std::vector<std::string> Folder() {
    std::vector<std::string> names;
    DIR* d = opendir("ext/www/protocols");
    while (d != nullptr) {
      const dirent* e = readdir(d);
      if (e == nullptr) break;
      // Names that begin with a dot are left out, "." and ".." among them, so a case that puts
      // such a file here must look for it by its full name. A folder that cannot be opened gives
      // an empty list.
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    if (d != nullptr) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The protocols the list page links, in its order (its first column, then its groups).
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    std::string page = ReadFile(At(PROTOCOL_LIST_PAGE));
    for (size_t at = page.find("href=\"protocols/"); at != std::string::npos; at = page.find("href=\"protocols/", at + 1)) {
      // 16 is the length of the text searched for, href="protocols/ (6 + 10 characters), so b
      // stands on the first character of the name, which runs up to the closing quote.
      size_t b = at + 16;
      names.push_back(page.substr(b, page.find('"', b) - b));
    }
    return names;
  }

  // A test as a mode writes it: head, parameter sections, the result heading, the paths with their rows,
  // each flushed; checks after every flush that the page on disk is whole.
  void WriteTest(int rows, std::vector<std::string>* failures = nullptr) {
    // TagBalance gives an empty text for a whole page, otherwise the problem. Problems are
    // collected with the step they followed, so one run shows every row that broke the page;
    // without a list they are dropped.
    auto check = [&](const std::string& when) {
      std::string problem = TagBalance(Page());
      if (!problem.empty() && failures != nullptr) failures->push_back(when + ": " + problem);
    };
    ASSERT_EQ(RunLogHead(&ctx), 1);
    CouplingList paths{};
    CouplingSetMode(&paths, nullptr, COUPLING_MODE_EUT_POWER);
    // The frequencies are in tenths of a kHz: 25, 100 and 5 appear on the page as 2.5kHz, 10.0kHz
    // and 0.5kHz. The 75 is the spikes per burst.
    const RampRecord ramp = {RAMP_SPIKE_FREQUENCY, 25, 100, 5, 75};
    ASSERT_EQ(RunLogParametersCoupling(&paths), 1);
    ASSERT_EQ(RunLogParametersRamp(&ramp), 1);
    ASSERT_EQ(RunLogParametersPower(), 1);
    HtmlActualize(PROTOCOL_PAGE);
    check("parameters");
    HtmlTxt('U', 2, "black", "left", "arial", "Test Results :");
    // The line number must be taken right after the heading and before the table begins:
    // RunLogResult puts the result in place of the heading at this line.
    HTML_RESULT_LINE = HTML_LINE_NB;
    HtmlTabBegin(100, "center", "top", 1, 1);
    for (int row = 0; row < rows; ++row) {
      // A path title over the full width comes before every fourth row. With 10 rows "Path L-PE"
      // stands before discharge 1, and "Path N-PE" before discharges 5 and 9.
      if (row % 4 == 0) {
        HtmlTabBeginLine();
        HtmlTabMakeTextColum(100, 'B', 2, "black", "left", "top", "arial", row == 0 ? "Path L-PE" : "Path N-PE");
        HtmlTabEndLine();
      }
      char text[32];
      Format(text, sizeof text, "discharge %d", row + 1);
      HtmlTabBeginLine();
      HtmlTabMakeTextColum(50, 0, 2, "black", "left", "top", "arial", text);
      HtmlTabMakeTextColum(50, 0, 2, "black", "left", "top", "arial", "passed");
      HtmlTabEndLine();
      // The result table is still open at this point, so the check after the flush shows that the
      // page on disk gets its end tags although writing goes on.
      HtmlActualize(PROTOCOL_PAGE);
      check("row " + std::to_string(row + 1));
    }
    ASSERT_EQ(RunLogResult(&ctx, END_COMPLETED), 1);
    check("result");
  }

  // Takes the same way as a line from the PC: the parser splits it into code and argument, then
  // the dispatcher runs it. The parser must accept every line, even one with a forbidden name, so
  // a refusal returned here comes from the command itself.
  int Delp(const char* line) {
    RemoteRequest req{};
    char text[REMOTE_TEXT_SIZE];
    Format(text, sizeof text, "%s", line);
    int32_t code = 0;
    EXPECT_EQ(RemoteReadCommand(text, &code, req.argument, 0), REMOTE_OK) << line;
    req.code = code;
    return RemoteCommand(&ctx, &req, 0);
  }
};

TEST_F(Protocols, AProtocolWrittenRowByRowIsWholeAfterEveryRowAndHoldsWhatItWasGiven) {
  Set(SETTING_COMPANY, "<b>A&B</b>");
  Set(SETTING_OPERATOR, "\"Jo\"");
  Set(SETTING_COMMENTS, "<script>alert(1)</script>");
  std::vector<std::string> failures;
  WriteTest(10, &failures);
  EXPECT_TRUE(failures.empty()) << failures.front();
  const std::string page = Page();
  // Head, parameters, the result where the heading stood, the paths and rows, in this order.
  const std::vector<std::string> order = {
      "&lt;b&gt;A&amp;B&lt;/b&gt;", "&quot;Jo&quot;", "18-12-2026", "&lt;script&gt;alert(1)&lt;/script&gt;",
      "Temperature &lt; 15\xB0!", "Relative Humidity &gt; 60%!", "Not correspond to IEC 61000-4-2!", "Coupling : EUT-Power",
      "Ramp kind : Spike Freq.", "Ramp start : 2.5kHz", "Ramp stop : 10.0kHz", "Ramp step : 0.5kHz",
      "Spike per Burst: 75", "Current Limit: ", "Start time :", "10:07:09", "Test Results :", "Test Completed",
      "Path L-PE", "discharge 1", "discharge 4", "Path N-PE", "discharge 10", "</BODY>\n</HTML>\n"};
  // Each search starts behind the piece found before, so a piece that is present but too early on
  // the page also fails. As the last piece is the end tags, at must finish on the page's size.
  size_t at = 0;
  for (const std::string& piece : order) {
    size_t found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page;
    at = found + piece.size();
  }
  EXPECT_EQ(at, page.size()) << "the page ends with its end tags";
  // The first and the last occurrence are the same, so there is exactly one; the loop above has
  // already shown that there is at least one.
  EXPECT_EQ(page.find("Test Results :"), page.rfind("Test Results :")) << "the heading is replaced";
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("</HTML>"), page.rfind("</HTML>"));
  // The finished protocol keeps its dated copy, and the list links it.
  EXPECT_EQ(ReadFile(At("ext/www/protocols/esd_2026-12-18_10H07M09S.html")), page);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"esd_2026-12-18_10H07M09S.html", "esd_2026-12-18_10H07M09S.html"}));
  EXPECT_FALSE(FileExists(Tmp("htmltmp1")));
  EXPECT_FALSE(FileExists(Tmp("htmltmp2")));
}

TEST_F(Protocols, HeadWithoutReadingsAndResultWords) {
  // The rows cover a temperature of 30000, shown as "--" without a warning; a pressure of 0, which
  // drops its line; warnings in mode 3, which do not name the IEC standard; and an end code
  // without a word, shown as "-".
  struct Case {
    int32_t temperature, humidity, pressure, mode, endCode;
    std::vector<std::string> present, absent;
  } cases[] = {
      {30000, 50, 1000, 2, 0x02FE, {"--\xB0", "Test FAILED"}, {"Not correspond"}},
      {20, 40, 0, 3, 5, {"Only for information:", "Internal measurements.", "Test Aborted"}, {"Pressure :"}},
      {85, 85, 1000, 3, 0xFF, {"Temperature &gt; 80\xB0!", "Relative Humidity &gt; 80%!", "Test Malfunction"}, {"IEC"}},
      {20, 40, 1000, 1, 0x1B, {"1000hPa", ">-</FONT>"}, {"!</FONT>"}},
  };
  for (const Case& c : cases) {
    ctx.temperature = c.temperature;
    ctx.humidity = c.humidity;
    ctx.pressure = c.pressure;
    ctx.testMode = c.mode;
    ASSERT_EQ(RunLogHead(&ctx), 1);
    HtmlTxt('U', 2, "black", "left", "arial", "Test Results :");
    HTML_RESULT_LINE = HTML_LINE_NB;
    HtmlTabBegin(100, "center", "top", 1, 1);
    ASSERT_EQ(RunLogResult(&ctx, c.endCode), 1);
    const std::string page = Page();
    EXPECT_EQ(TagBalance(page), "") << c.temperature;
    for (const std::string& p : c.present) EXPECT_NE(page.find(p), std::string::npos) << p;
    for (const std::string& a : c.absent) EXPECT_EQ(page.find(a), std::string::npos) << a;
  }
}

// Protocols that end in the same second, or before the panel sent a clock, each keep their own copy,
// listed newest first; beyond the maximum the oldest are deleted.
TEST_F(Protocols, EveryFinishedProtocolKeepsItsCopyWithinTheMaximum) {
  // Both runs end at the same clock time, so the second copy gets "_01" before the "S". In byte
  // order "_" comes after "S", which is why Folder gives the plain name first.
  WriteTest(1);
  WriteTest(2);
  Clock(0, 0, 0, 0, 0, 0);
  WriteTest(3);
  WriteTest(4);
  EXPECT_EQ(Folder(), (std::vector<std::string>{"esd_2000-00-00_00H00M00S.html", "esd_2000-00-00_00H00M00_01S.html",
                                                "esd_2026-12-18_10H07M09S.html", "esd_2026-12-18_10H07M09_01S.html",
                                                "last_protocol.html"}));
  // The contents show which run each copy holds: only the second run wrote a discharge 2, so
  // finding it in the plain name would mean the first copy was overwritten.
  EXPECT_NE(ReadFile(At("ext/www/protocols/esd_2026-12-18_10H07M09S.html")).find("discharge 1"), std::string::npos);
  EXPECT_EQ(ReadFile(At("ext/www/protocols/esd_2026-12-18_10H07M09S.html")).find("discharge 2"), std::string::npos);
  EXPECT_NE(ReadFile(At("ext/www/protocols/esd_2026-12-18_10H07M09_01S.html")).find("discharge 2"), std::string::npos);

  // Four dated copies exist at this point. The next finished protocol makes five, so with a
  // maximum of 3 the two oldest go, which are those with the zero date.
  Set(SETTING_PROTOCOLS_MAX, "3");
  ctx.fileWord = "eft";
  Clock(19, 12, 26, 8, 0, 0);
  WriteTest(1);
  const std::vector<std::string> kept = {"eft_2026-12-19_08H00M00S.html", "esd_2026-12-18_10H07M09_01S.html",
                                         "esd_2026-12-18_10H07M09S.html"};
  std::vector<std::string> listed = Listed();
  // Guards the iterators below, since begin() + 3 on a shorter list would be undefined.
  ASSERT_GE(listed.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3), kept);
  // The groups: EFT, then ESD newest first.
  EXPECT_EQ(std::vector<std::string>(listed.begin() + 3, listed.end()),
            (std::vector<std::string>{"eft_2026-12-19_08H00M00S.html", "esd_2026-12-18_10H07M09_01S.html",
                                      "esd_2026-12-18_10H07M09S.html"}));
  EXPECT_EQ(Folder().size(), 4u) << "three protocols and the page being written";
  const std::string list = ReadFile(At(PROTOCOL_LIST_PAGE));
  EXPECT_EQ(TagBalance("<HTML>" + list + "</HTML>"), "");
  // The button on the list page sends the same "DELP" line that the remote interface takes, so the
  // name in the hidden field must be exactly the file's name.
  EXPECT_NE(list.find("<Input name=\"REMOTE\" type=\"hidden\" value=\"DELP eft_2026-12-19_08H00M00S.html\">"),
            std::string::npos);
  EXPECT_NE(list.find("value=\"Delete all protocols\""), std::string::npos);
  EXPECT_NE(list.find("Protocols by test:"), std::string::npos);
}

TEST_F(Protocols, WithProtocolsOffNothingIsWritten) {
  Set(SETTING_PROTOCOLS_ON, "no");
  EXPECT_EQ(RunLogHead(&ctx), 0);
  EXPECT_EQ(RunLogParametersPower(), 0);
  EXPECT_EQ(RunLogResult(&ctx, END_COMPLETED), 0);
  EXPECT_TRUE(Folder().empty());
  // The setting is switched on again so that TemporaryLogOff alone has to keep the head from being
  // written.
  Set(SETTING_PROTOCOLS_ON, "yes");
  TemporaryLogOff = 1;
  EXPECT_EQ(RunLogHead(&ctx), 0);
  EXPECT_TRUE(Folder().empty());
  EXPECT_EQ(RunCheckSpace(&ctx), 1);
}

TEST_F(Protocols, DelpDeletesOnlyPlainNamesInTheFolder) {
  WriteTest(1);
  Clock(18, 12, 26, 10, 7, 10);
  WriteTest(1);
  ASSERT_TRUE(WriteFile(At("ext/www/secret.html"), "x"));
  // This name has no slash and its file really exists, so the refusal below must come from the
  // leading dots and not from a missing file.
  ASSERT_TRUE(WriteFile(At("ext/www/protocols/..x"), "x"));
  const char* refused[] = {"DELP ../secret.html", "DELP ..", "DELP protocols/../../secret.html", "DELP ..x",
                           "DELP /yaffs/home/ext/www/secret.html", "DELP -R"};
  for (const char* line : refused) EXPECT_EQ(Delp(line), REMOTE_INVALID_ARGUMENT) << line;
  EXPECT_TRUE(FileExists(At("ext/www/secret.html")));
  EXPECT_TRUE(FileExists(At("ext/www/protocols/..x")));
  // Two dated copies and last_protocol.html; Folder does not show "..x".
  EXPECT_EQ(Folder().size(), 3u);

  EXPECT_EQ(Delp("DELP esd_2026-12-18_10H07M09S.html"), REMOTE_OK);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"esd_2026-12-18_10H07M10S.html", "esd_2026-12-18_10H07M10S.html"}));
  // Without a name the command deletes all dated copies but leaves last_protocol.html, the page
  // being written.
  EXPECT_EQ(Delp("DELP"), REMOTE_OK);
  EXPECT_EQ(Folder(), (std::vector<std::string>{"last_protocol.html"}));
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(FileExists(At("ext/www/secret.html")));
}

TEST_F(Protocols, UsbExportsNeverDeleteEarlierExports) {
  ASSERT_EQ(mkdir("usb", 0755), 0);
  // The folder usb already exists, so it is the state file written next, and not the folder, that
  // tells the export a stick is there.
  EXPECT_EQ(CopyProtocolsToUsb(nullptr), 0) << "no stick";
  ASSERT_TRUE(WriteFile(At("usb_state"), "1 0\n"));
  ASSERT_EQ(system("mkdir -p usb/Corvane-7200/protocols log"), 0);
  ASSERT_TRUE(WriteFile(At("usb/Corvane-7200/protocols/eft_2025-01-01_00H00M00S.html"), "earlier"));
  ASSERT_TRUE(WriteFile(At("usb/Corvane-7200/action"), "old log"));
  ASSERT_TRUE(WriteFile(At("log/action"), "new log"));
  ASSERT_TRUE(WriteFile(At("ext/www/vestra.cgi"), "program"));
  WriteTest(1);
  const std::string name = "esd_2026-12-18_10H07M09S.html";

  EXPECT_EQ(CopyProtocolsToUsb(nullptr), 1);
  EXPECT_TRUE(FileExists(At("usb/Corvane-7200/protocols/" + name)));
  EXPECT_TRUE(FileExists(At("ext/www/protocols/" + name)));
  EXPECT_EQ(CopyRunLogToUsb(nullptr), 1);
  // rfind from position 0 asks whether the file begins with "new log": the log on the stick is
  // replaced, unlike the earlier protocols, and more text may follow.
  EXPECT_EQ(ReadFile(At("usb/Corvane-7200/action")).rfind("new log", 0), 0u);
  EXPECT_TRUE(FileExists(At("usb/Corvane-7200/protocol_list.html")));
  EXPECT_FALSE(FileExists(At("usb/Corvane-7200/vestra.cgi")));
  // The copy above has already put this protocol on the stick, so the move meets a file of the
  // same name there and must still succeed and clear the flash.
  EXPECT_EQ(MoveProtocolsToUsb(nullptr), 1);
  EXPECT_FALSE(FileExists(At("ext/www/protocols/" + name)));
  EXPECT_TRUE(FileExists(At("ext/www/protocols/last_protocol.html"))) << "the page being written stays";
  EXPECT_TRUE(FileExists(At("usb/Corvane-7200/protocols/" + name)));
  EXPECT_EQ(ReadFile(At("usb/Corvane-7200/protocols/eft_2025-01-01_00H00M00S.html")), "earlier");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Protocols, EstimateOfTheNextProtocol) {
  EXPECT_EQ(RunEstimateLogSizeKb(&ctx), 19);  // the ESD parameters are not there: the frame alone
  ctx.testMode = 0;
  EXPECT_EQ(RunEstimateLogSizeKb(&ctx), 19);
  EXPECT_EQ(RunEstimateLogSizeKb(nullptr), 19);
}

// On a real small flash the oldest protocols go first, until the next protocol finds room; with none left
// to delete the policy fails.
TEST_F(Protocols, DeletionForSpaceTakesTheOldestFirstUntilThereIsRoom) {
  // ASSERT macros need a void function, so the body reports by returning a text: empty for
  // success, otherwise the step that failed.
  std::string result = InSmallFlash(root_, [this]() -> std::string {
    if (system("mkdir -p ext/www/protocols") != 0) return "no folder";
    const std::string block(200 * 1024, 'p');
    std::vector<std::string> names;
    for (int day = 1; day <= 6; ++day) {
      char name[64];
      Format(name, sizeof name, "eft_2026-01-%02d_10H00M00S.html", day);
      names.emplace_back(name);
      if (!WriteFile(At("ext/www/protocols/" + names.back()), block)) return "cannot write a protocol";
    }
    const long free = PlatformFreeKb("/yaffs/home/ext");
    // The check wants 4999 + 19 = 5018 KB, the 19 being the estimate from the case above. The fill
    // leaves 4568 KB. Two protocols of 200 KB bring that to 4968, still too little; the third
    // brings 5168 and the deletion must stop there.
    const long fill = free - 4999 - 19 + 450;  // leaves 450 KB too little: three protocols must go
    if (fill <= 0) return "tmpfs too small";
    if (!WriteFile(At("ext/fill"), std::string(static_cast<size_t>(fill) * 1024, 'f'))) return "cannot fill";
    if (RunCheckSpace(&ctx) != 0) return "room before the deletion";
    if (RunDeleteProtocolsUntilSpaceEnough(nullptr) != 1) return "deletion failed";
    if (RunCheckSpace(&ctx) != 1) return "no room after the deletion";
    // The names were made in date order, so the last three are the newest; they are reversed
    // because the list page shows the newest first.
    std::vector<std::string> kept(names.begin() + 3, names.end());
    std::reverse(kept.begin(), kept.end());
    std::vector<std::string> listed = Listed();
    if (listed.size() < 3 || std::vector<std::string>(listed.begin(), listed.begin() + 3) != kept)
      return "listed after the deletion: " + std::to_string(listed.size());
    if (Folder() != std::vector<std::string>(names.begin() + 3, names.end())) return "the folder holds other files";
    // More than all protocols can give back.
    if (!WriteFile(At("ext/fill2"), std::string(800 * 1024, 'f'))) return "cannot fill more";
    if (RunDeleteProtocolsUntilSpaceEnough(nullptr) != 0) return "succeeded without room";
    if (!Folder().empty() || !Listed().empty()) return "protocols left";
    return "";
  }, "size=8m");
  // A result that begins with "SKIP" means the small flash was not available here, which skips the
  // case instead of failing it.
  if (result.rfind("SKIP", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

}  // namespace
