// The sequence protocol: one page per sequence, grown piece by piece in "last_seq_protocol.html" (opened
// and closed for each piece, so the web can show it while the sequence runs) and copied to a dated name
// beside the test protocols at the end. Texts from the settings and the files are escaped; each test
// step links the protocol its own run kept, or says that it kept none.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/format.h"
#include "core/general.h"
#include "core/html_primitives.h"
#include "core/log.h"
#include "core/tools.h"
#include "execution/protocol.h"
#include "execution/protocol_page.h"
#include "execution/sequence.h"
#include "execution/sequence_run.h"
#include "panel/interface.h"
#include "platform/platform.h"

namespace {

// The comparison is strict: 5000 KB free is enough, 4999 is not.
constexpr long ROOM_MIN_KB = 4999;
constexpr long UNMEASURED_KB = 40000;  // a failed measurement counts as room
constexpr const char* LOGO = "ext/www/logos/companylogo.bmp";

// One piece of the page: opened ("w+" for the first, else "a+") and closed again.
class Piece {
 public:
  // A failed open is not reported: the output methods then do nothing, and callers can write
  // without checking. The destructor closes the file, so a piece reaches the disk when its scope
  // ends.
  explicit Piece(const char* mode) : f_(PlatformOpenFile(SEQUENCE_PAGE, mode)) {}
  ~Piece() {
    if (f_ != nullptr) fclose(f_);
  }
  // Two copies would close the same FILE twice.
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;
  bool Open() const { return f_ != nullptr; }
  void Put(const char* text) {
    if (f_ != nullptr) fputs(text, f_);
  }
  // The format is argument 2 because the object itself counts as argument 1; this lets the
  // compiler check the values against it.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (f_ == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f_, fmt, ap);
    va_end(ap);
  }
  // A cell or value from outside: escaped.
  void Escaped(const char* fmt, const char* text) {
    // fmt must hold exactly one %s. The text is passed as its value, so a percent sign in a
    // setting or file name is printed and not taken as a format.
    char escaped[256];
    HtmlEscape(escaped, sizeof escaped, text != nullptr ? text : "");
    Printf(fmt, escaped);
  }

 private:
  FILE* f_;
};

const char* Setting(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetStrValue(v) : "";
}

// 0 to 7 are the results for which RunSequenceLogEndTest adds a protocol cell; the named codes
// belong to the other steps and to the end of the sequence. An unknown result leaves its cell
// empty.
const char* ResultText(int result) {
  switch (result) {
    case 0: case STEP_RESULT_DELAY_DONE: case STEP_RESULT_BREAK_DONE: case STEP_RESULT_JUMP_DONE: return "PASS";
    case 1: case STEP_RESULT_FAIL: return "FAIL";
    case 2: case STEP_RESULT_DELAY_STOPPED: return "ABORTED";
    case 3: return "Emergency Stop";
    case 4: return "ERROR: bad Setup values";
    case 5: return "ERROR: Generator Malfunction";
    case 6: return "ERROR: Slave Not Connected";
    case 7: return "ERROR: Power Values wrong";
    case STEP_RESULT_ABORT: return "ABORT";
    case STEP_RESULT_POWER_SET: return "PASS: Power Set";
    case STEP_RESULT_POWER_NOT_SET: return "FAIL: Power not Set";
    case STEP_RESULT_SHUT_DOWN: return "Sequence ABORTED";
    default: return "";
  }
}

void Time(Piece& page) {
  page.Printf("\t\t\t<td valign=\"top\">%02d:%02d:%02d</td>\n", RTC_VALUES[RTC_HOUR] % 100,
              RTC_VALUES[RTC_MINUTE] % 100, RTC_VALUES[RTC_SECOND] % 100);
}

// Only the value is escaped; the label goes out as it is, so it must be fixed text. IdentityRow
// follows the same rule.
void HeaderRow(Piece& page, const char* label, const char* value) {
  page.Put("\t\t\t\t\t<tr>\n");
  page.Printf("\t\t\t\t\t\t<td valign=\"top\"><i>%s</i></td>\n", label);
  page.Escaped("\t\t\t\t\t\t<td valign=\"top\"><b>%s</b></td>\n", value);
  page.Put("\t\t\t\t\t</tr>\n");
}

void IdentityRow(Piece& page, const char* first, const char* bold, const char* second, const char* plain) {
  page.Put("\t\t<tr>\n");
  page.Printf("\t\t\t<td valign=\"top\"><i>%s</i></td>\n", first);
  page.Escaped("\t\t\t<td valign=\"top\"><b>%s</b></td>\n", bold);
  page.Printf("\t\t\t<td valign=\"top\"><i>%s</i></td>\n", second);
  page.Escaped("\t\t\t<td valign=\"top\">%s</td>\n", plain);
  page.Put("\t\t</tr>\n");
}

// Leaves the step table and the body open on purpose: rows are appended later, and
// RunSequenceLogEnd, or RunSequenceCheckSpace when room runs out, closes them.
void Head(Piece& page, ControllerContext* ctx) {
  page.Put("<HTML>\n<HEAD>\n<meta name=\"Author\" content=\"Veskar-Labs\">\n");
  page.Put("<meta http-equiv=\"Pragma\" content=\"no-cache\">\n<meta http-equiv=\"Window-target\" content=\"_top\">\n ");
  page.Put("<style>\nbody{\n\t\tfont-family:Arial;\n\t\tfont-size:13px;\n}\n");
  page.Put("table{\n\t\tfont-family:Arial;\n\t\tfont-size:13px;\n}\n</style>\n");
  page.Put("<table width=\"100%\">\n\t\t<colgroup>\n\t\t\t<col width=\"50%\">\n\t\t\t<col width=\"50%\">\n\t\t</colgroup>\n");
  page.Put("\t\t<tr>\n\t\t\t<td valign=\"top\">");
  page.Put("\t\t\t\t<table width=\"100%\">\n\t\t\t\t\t<colgroup>\n\t\t\t\t\t\t<col width=\"50%\">\n");
  page.Put("\t\t\t\t\t\t<col width=\"50%\">\n\t\t\t\t\t</colgroup>\n");
  HeaderRow(page, "Test Company:", Setting(SETTING_COMPANY));
  HeaderRow(page, "Test Operator:", Setting(SETTING_OPERATOR));
  char date[16];
  // The remainder allows the year as 24 or 2024; both print as "2024". The ten characters fit the
  // buffer.
  Format(date, sizeof date, "%02d-%02d-20%02d", RTC_VALUES[RTC_DAY] % 100, RTC_VALUES[RTC_MONTH] % 100,
         RTC_VALUES[RTC_YEAR] % 100);
  HeaderRow(page, "Date :", date);
  page.Put("\t\t\t\t</table>\n           </td>\n");
  char logo[128];
  // The logo is addressed relative to the protocol folder, where the final copy of the page goes;
  // the fixed path stands in if none can be worked out.
  if (ToolsGetPath(LOGO, PATH_RELATIVE, logo, sizeof logo, PROTOCOL_FOLDER) == nullptr)
    CopyText(logo, "../logos/companylogo.bmp");
  page.Put("\t\t\t<td valign=\"top\">\t\t\t\t<IMG ");
  page.Printf(" \t\t\t\theight=%d \t\t\t\tsrc=\"%s\" align=\"%s\">\n", 60, logo, "right");
  page.Put("           </td>\n\t\t</tr>\n</table>\n");
  page.Printf("<HR width=\"%d%%\" size=\"%d\">\n", 100, 5);
  page.Put("<table width=\"100%\">\n\t\t<colgroup>\n");
  for (int i = 0; i < 4; ++i) page.Put("\t\t\t<col width=\"25%\">\n");
  page.Put("\t\t</colgroup>\n");
  IdentityRow(page, "Device:", "NEB7200", "Description:", Setting(SETTING_EUT_DESCRIPTION));
  IdentityRow(page, "Serial Number:", SERIALNB, "Serial Number:", Setting(SETTING_EUT_SERIAL));
  IdentityRow(page, "Packet Version:", PACKET_VERSION, "Comments:", Setting(SETTING_COMMENTS));
  page.Put("</table>\n</HEAD>\n");
  page.Printf("<HR width=\"%d%%\" size=\"%d\">\n", 100, 5);
  page.Put("<body onload=\"doScroll();findString();\" onunload=\"detectScrollbar()\">\n");
  char name[FILE_NAME_MAX + 1] = "";
  const int current = SequenceGetCurrentNb();
  // With no valid current sequence the name stays empty and the line reads "Sequence Setup: .ssu".
  if (current >= 1 && current <= SequenceGetPositionNb()) SequenceGetNameByPosition(current, name, sizeof name);
  page.Escaped("<p>Sequence Setup: %s.ssu </p>\n", name);
  page.Put("<table cellspacing=\"20\">\n\t\t<tr>\n");
  // The order of the columns is a contract: RunSequenceLogStartTest fills the first three,
  // RunSequenceLogEndTest the rest.
  for (const char* title : {"Test Number", "Test Kind", "Start Time", "Stop Time", "Result", "Link"})
    page.Printf("\t\t\t<td valign=\"top\"><b>%s</b></td>\n", title);
  page.Put("\t\t</tr>\n");
  (void)ctx;
}

}  // namespace

// Asked before each append after the head. RunSequenceLogInit does not reset loggingStopped, so
// the caller must start a sequence with it cleared.
int RunSequenceCheckSpace(SequenceValues* values) {
  // Once stopped, logging stays stopped even if room returns; otherwise rows would follow the
  // closing tags, or the notice would be written twice.
  if (values->loggingStopped) return 0;
  // The first measurement is just a probe: if it works, its value is replaced by that of the data
  // folder. A negative result from either becomes 40000 KB, so a failing measurement does not stop
  // the logging.
  long free = PlatformFreeKb("/yaffs");
  if (free >= 0) free = PlatformFreeKb("/yaffs/home/ext");
  if (free < 0) free = UNMEASURED_KB;
  if (free > ROOM_MIN_KB) return 1;
  Log("No Diskspace during Sequence: Stop Sequence Logging", 2);
  values->loggingStopped = 1;
  Piece page("a+e");
  page.Put("</table>\n<font color=\"#FF0000\">");
  page.Put("<p><b>Stopped Sequence logging, because there is no Diskspace left!</b></p>\n");
  page.Put("</font></BODY>\n</HTML>\n");
  return 0;
}

int RunSequenceLogInit(ControllerContext* ctx, SequenceValues* values) {
  ToolsGetPath(PROTOCOL_FOLDER, PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  {
    // "w+" empties the page of the previous sequence. The inner block closes the file before the
    // web is told to show it.
    Piece page("w+e");
    if (page.Open()) Head(page, ctx);
  }
  (void)values;
  InterfaceSendCommand(ctx, OUTPUT_WEB, '3');
  PlatformSleepMs(1000);
  return 1;
}

// Opens the row of a step and leaves it unfinished for RunSequenceLogEndTest, so the two must be
// called in pairs around the step. index counts from 0, the printed number from 1.
int RunSequenceLogStartTest(int index, SequenceValues* values) {
  const int number = index + 1;
  values->stepText[0] = '\0';
  if (number >= 1 && number <= SequenceTest.steps) {
    const char* line = SequenceTest.lines[index];
    const size_t n = strlen(line);
    size_t keep = n;
    // A setup line may keep four characters more than other steps, for its suffix. "Motor.sup" has
    // 9: 9 - 4 = 5, within the limit, plus 4 keeps the whole line.
    if (strstr(line, ".sup") != nullptr) {
      keep = (n >= 4 ? n - 4 : 0);
      if (keep > FILE_NAME_MAX) keep = FILE_NAME_MAX;
      keep += 4;
    } else if (keep > FILE_NAME_MAX) {
      keep = FILE_NAME_MAX;
    }
    if (keep > n) keep = n;
    Format(values->stepText, sizeof values->stepText, "%.*s", static_cast<int>(keep), line);
  }
  // Done before the space check, as is the next copy, so the step text and current name are right
  // even when nothing is logged.
  CopyText(SequenceTest.currentName, values->stepText);
  // The protocol a test step's run keeps is the one RunLogList names after it.
  CopyText(values->protocolBefore, RunLogLastName());
  if (!RunSequenceCheckSpace(values)) return 0;
  Piece page("a+e");
  page.Printf("\t\t<tr>\n\t\t\t<td valign=\"top\">%d</td>\n", number);
  // A break shows its kind without its text.
  page.Escaped("\t\t\t<td valign=\"top\">%s</td>\n", strstr(values->stepText, "Break") != nullptr ? "Break" : values->stepText);
  Time(page);
  return 1;
}

int RunSequenceLogEndTest(int result, SequenceValues* values) {
  if (!RunSequenceCheckSpace(values)) return 0;
  Piece page("a+e");
  Time(page);
  page.Printf("\t\t\t<td valign=\"top\">%s</td>\n", ResultText(result));
  // Only results of a test run get the link cell; a delay, break, jump or power step ends its row
  // after the result.
  if (result >= 0 && result <= 7) {
    page.Printf("\t\t\t<td valign=\"top\"><DIV align=\"%s\">", "left");
    // Compared with the name noted at the start of the step: an unchanged name is the protocol of
    // an earlier run, and linking it would credit this step with another test's page.
    const char* kept = RunLogLastName();
    if (TemporaryLogOff) {
      page.Put("<font color=\"#FF0000\">No Protocol created: Not enough diskspace!</font>");
    } else if (kept[0] != '\0' && strcmp(kept, values->protocolBefore) != 0) {
      // The name is used both as link address and as link text; having no folder, it resolves
      // beside the page that holds it.
      char escaped[128];
      HtmlEscape(escaped, sizeof escaped, kept);
      page.Printf("<A href=\"%s\" size=\"%d\" target=\"%s\">%s</A>", escaped, 2, "_blank", escaped);
    } else {
      page.Put("<font color=\"#FF0000\">No Protocol created</font>");
    }
    page.Put("</DIV>\n</td>\n");
  }
  page.Put("\t\t</tr>\n");
  return 1;
}

int RunSequenceLogEnd(int completed, SequenceValues* values) {
  // Recorded first, so the outcome is known even when logging has stopped.
  values->completed = completed;
  // If logging stopped, the page already has its closing tags and the notice, so nothing is added;
  // the shortened page is still copied below.
  if (RunSequenceCheckSpace(values)) {
    Piece page("a+e");
    page.Put("</table>\n");
    page.Put(completed == 1 ? "<p><b>Sequence Test Completed</b></p>\n" : "<p><b>Sequence Test Aborted</b></p>\n");
    page.Put("</BODY>\n</HTML>\n");
  }
  char name[64];
  // Without a free name the page remains only as SEQUENCE_PAGE, until the next sequence overwrites
  // it. The result is 1 all the same.
  if (!RunLogFinalName("sequence", name, sizeof name)) {
    Log("Sequence protocol not kept: every name of this second is taken (RunSequenceLogEnd)", 2);
    return 1;
  }
  char path[128];
  Format(path, sizeof path, "%s%s", PROTOCOL_FOLDER, name);
  // The last piece went out of scope above, so the file is closed and complete when copied. It is
  // copied, not moved, so the page the web shows stays in place.
  ToolsCopyFile(SEQUENCE_PAGE, path);
  return 1;
}
