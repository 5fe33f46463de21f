// HTML writer, the controller's pages: owns the page's state beside the primitives', the scratch file
// every page is written into, the flush into the target page (which leaves a complete page on disk after
// every block: the end tags of all open elements are appended and cut off again at the next flush), the
// insertion of lines after a given line, and the start-up pages.
#include "execution/html.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/general.h"
#include "core/log.h"
#include "core/tools.h"
#include "core/variable.h"
#include "platform/platform.h"

int32_t HTML_RESULT_LINE = 0;
int32_t LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = 0;
FILE* HTML_FD_INSERT = nullptr;

namespace {

constexpr const char* SCRATCH = "/var/tmp/htmltmp1";
constexpr const char* TAIL = "/var/tmp/htmltmp2";

void CloseStream(FILE*& stream) {
  if (stream != nullptr) fclose(stream);
  stream = nullptr;
}

long FileSize(FILE* stream) {
  struct stat st {};
  if (stream == nullptr || fflush(stream) != 0 || fstat(fileno(stream), &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

// Copies the first count lines (as read back with the writer's 198-character limit) from one stream to
// another.
void CopyLines(FILE* from, FILE* to, int count) {
  char line[199];
  for (int i = 0; i < count && fgets(line, sizeof line, from) != nullptr; ++i)
    if (to != nullptr) fputs(line, to);
}

}  // namespace

int HtmlOpen() {
  CloseStream(HTML_FD);
  HTML_FD = PlatformOpenFile(SCRATCH, "w+e");
  HTML_LINE_NB = 0;
  HTML_INDIC_END = 0;
  // A page that was flushed and never closed must not make the next page's first flush cut its target.
  LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = 0;
  return HTML_FD != nullptr ? 1 : 0;
}

int HtmlActualize(const char* target) {
  if (target == nullptr) return 1;
  CloseStream(HTML_FD);
  char mapped[512];
  PlatformPath(target, mapped, sizeof mapped);
  if (mapped[0] != '\0') {
    // Cut the end tags that the previous flush appended (a page not yet flushed starts empty).
    int fd = open(mapped, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (ftruncate(fd, LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC) != 0) Log("Cannot cut the page (HtmlActualize)", 2);
      close(fd);
    }
    ToolsAppendFileToFile(SCRATCH, target);
    ToolsDeleteFile(SCRATCH);
    FILE* page = fopen(mapped, "ae");
    if (page != nullptr) {
      LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = static_cast<int32_t>(FileSize(page));
      if (HTML_INDIC_END & HTML_OPEN_TD) fputs("\t\t</TD>\n", page);
      if (HTML_INDIC_END & HTML_OPEN_TR) fputs("\t</TR>\n", page);
      if (HTML_INDIC_END & HTML_OPEN_TABLE) fputs("</TABLE>\n", page);
      if (HTML_INDIC_END & HTML_OPEN_HEAD) fputs("</HEAD>\n", page);
      if (HTML_INDIC_END & HTML_OPEN_BODY) fputs("</BODY>\n", page);
      if (HTML_INDIC_END & HTML_OPEN_HTML) fputs("</HTML>\n", page);
      fclose(page);
    }
  }
  HTML_FD = PlatformOpenFile(SCRATCH, "a+e");
  return 1;
}

int HtmlClose(const char* target) {
  HtmlActualize(target);
  CloseStream(HTML_FD);
  ToolsDeleteFile(SCRATCH);
  HTML_LINE_NB = 0;
  LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = 0;
  HTML_INDIC_END = 0;
  return 1;
}

int HtmlInsertBegin(int line, const char* target) {
  HtmlActualize(target);
  CloseStream(HTML_FD);
  CloseStream(HTML_FD_INSERT);
  if (target != nullptr) {
    // The end tags the flush appended are cut before the tail is set aside: the flush at the end of the
    // insertion appends them once, after the tail, so a page closed after an insertion ends only once.
    char mapped[512];
    PlatformPath(target, mapped, sizeof mapped);
    if (mapped[0] != '\0' && truncate(mapped, LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC) != 0 && errno != ENOENT)
      Log("Cannot cut the page (HtmlInsertBegin)", 2);
    ToolsDeleteFile(TAIL);  // a stale tail must never pass for this page's
    ToolsMoveFile(target, TAIL);
    HTML_FD_INSERT = PlatformOpenFile(TAIL, "re");
    if (HTML_FD_INSERT == nullptr) {
      // Never leave the page moved away: put it back, and the inserted lines go at its end.
      if (!ToolsIsFileExist(target)) ToolsMoveFile(TAIL, target);
    } else {
      FILE* page = PlatformOpenFile(target, "w+e");
      CopyLines(HTML_FD_INSERT, page, line - 1);
      LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = static_cast<int32_t>(FileSize(page));
      if (page != nullptr) fclose(page);
    }
  }
  HTML_FD = PlatformOpenFile(SCRATCH, "a+e");
  return 1;
}

int HtmlInsertEnd(int skip, const char* target) {
  if (HTML_FD_INSERT != nullptr) {
    CopyLines(HTML_FD_INSERT, nullptr, skip);
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, HTML_FD_INSERT)) > 0)
      if (HTML_FD != nullptr) fwrite(block, 1, n, HTML_FD);
    CloseStream(HTML_FD_INSERT);
    ToolsDeleteFile(TAIL);
  }
  HtmlActualize(target);
  return 1;
}

int HtmlProtocolsMax() {
  const Variable* v = GeneralGetVariable(SETTING_PROTOCOLS_MAX);
  if (v == nullptr) return 50;
  if (v->choices != nullptr) return VariableGetPositionInList(v, v->text);
  return v->intValue;
}

namespace {

// The second blank-separated word of the device name ("NEB7200 <module>" gives the module's name).
void SecondWord(const char* text, char* out, size_t size) {
  out[0] = '\0';
  const char* p = text;
  while (*p == ' ') ++p;
  while (*p != '\0' && *p != ' ') ++p;
  while (*p == ' ') ++p;
  size_t n = 0;
  while (p[n] != '\0' && p[n] != ' ') ++n;
  if (n >= size) n = size - 1;
  memcpy(out, p, n);
  out[n] = '\0';
}

// The statistics frame of the web program names "home/statistics/stat.html" while the page is written as
// "ext/www/stat.html": the folder "home" is made anew with a link "statistics" to the web folder, so the
// web server serves the framed address from the page the controller writes.
void HtmlLinkStatistics() {
  char home[512];
  char link[512];
  PlatformPath("ext/www/home", home, sizeof home);
  PlatformPath("ext/www/home/statistics", link, sizeof link);
  if (home[0] == '\0' || link[0] == '\0') return;
  mkdir(home, 0755);
  if (symlink("..", link) != 0) Log("No statistics link (HtmlInit)", 2);
}

}  // namespace

int HtmlInit() {
  char path[128];
  ToolsGetPath("ext/www/protocols/", PATH_CHECK | PATH_CREATE, path, sizeof path, nullptr);
  ToolsDeleteFolder("ext/www/home");
  HtmlLinkStatistics();

  // The page header of every framed page.
  HtmlOpen();
  HtmlBegin(1);
  HtmlTabBegin(100, "center", "top", 1, 1);
  HtmlTabBeginLine();
  HtmlTabBeginColumn(10, nullptr);
  HtmlTxt('I', 2, nullptr, "left", nullptr, "Ext.:");
  HtmlTxt('I', 2, nullptr, "left", nullptr, "Packet Version:");
  HtmlTxt('I', 2, nullptr, "left", nullptr, "S/N:");
  HtmlTabEndColumn();
  char ext[41];
  SecondWord(DEVICE_FULL_NAME, ext, sizeof ext);
  HtmlTabBeginColumn(10, nullptr);
  HtmlTxt(0, 2, nullptr, "left", nullptr, ext);
  HtmlTxt(0, 2, nullptr, "left", nullptr, PACKET_VERSION);
  HtmlTxt(0, 2, nullptr, "left", nullptr, SERIALNB);
  HtmlTabEndColumn();
  HtmlTabBeginColumn(60, nullptr);
  HtmlTxt('B', 6, nullptr, "center", nullptr, "NEB7200");
  HtmlTabEndColumn();
  HtmlTabBeginColumn(20, nullptr);
  HtmlImg(100, 0, "logos/vskl.bmp", "right", 2);
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlEnd(1);
  HtmlPut("<meta name=\"Author\" content=\"Veskar-Labs\">\n");
  HtmlPut("<meta http-equiv=\"Pragma\" content=\"no-cache\">\n");
  HtmlClose("ext/www/MainHeader.html");

  if (!ToolsIsFileExist("ext/www/protocol_list_header.html")) {
    HtmlOpen();
    HtmlBegin(0);
    HtmlSimpleTxt("<FRAMESET ROWS=\"10%,*\">");
    HtmlSimpleTxt("<FRAME SRC=\"MainHeader.html\" FRAMEBORDER=\"NO\" NORESIZE>");
    HtmlSimpleTxt("<FRAME SRC=\"protocol_list.html\" FRAMEBORDER=\"NO\" NORESIZE>");
    HtmlSimpleTxt("<NOFRAME> Your navigator doesn't support Frames. Please take an other internet navigator. </NOFRAME>");
    HtmlSimpleTxt("</FRAMESET>");
    HtmlClose("ext/www/protocol_list_header.html");
  }

  if (!ToolsIsFileExist("ext/www/logos/vskl.bmp")) {
    if (ToolsIsFileExist("ext/www/favicon.ico")) {
      ToolsCopyFile("ext/www/favicon.ico", "ext/www/logos/vskl.bmp");
    } else {
      Log("No icone for Html Header (HtmlInit)", 2);
    }
  }
  if (!ToolsIsFileExist("ext/www/logos/companylogo.bmp")) ToolsCopyFile("ext/www/favicon.ico", "ext/www/logos/companylogo.bmp");
  return 1;
}
