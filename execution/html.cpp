// HTML writer: owns the writer's state (HTML_FD and the other page globals), every primitive that writes
// a piece of a page, the flush into the target page (which leaves a complete page on disk after every
// block: the end tags of all open elements are appended and cut off again at the next flush), the
// insertion of lines after a given line, and the start-up pages. Built into the web program with
// NEB_VESTRA set: then the stream is standard output, the texts are the web program's variants and the
// file operations are left out.
#include "execution/html.h"

#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/format.h"
#include "platform/platform.h"

#ifndef NEB_VESTRA
#include "core/context.h"
#include "core/general.h"
#include "core/log.h"
#include "core/tools.h"
#include "core/variable.h"
#endif

#ifdef NEB_VESTRA
FILE* HTML_FD = stdout;
#else
FILE* HTML_FD = nullptr;
#endif
int32_t HTML_LINE_NB = 0;
int32_t HTML_INDIC_END = 0;
int32_t HTML_RESULT_LINE = 0;
int32_t LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC = 0;
FILE* HTML_FD_INSERT = nullptr;

namespace {

const char* Or(const char* text, const char* fallback) { return text != nullptr ? text : fallback; }

// Every primitive goes through here: one call is one counted page line. Without a stream (the scratch
// file could not be opened) nothing is written or counted and the primitive reports 0.
__attribute__((format(printf, 1, 2))) int Put(const char* fmt, ...) {
  if (HTML_FD == nullptr) return 0;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(HTML_FD, fmt, ap);
  va_end(ap);
  ++HTML_LINE_NB;
  return 1;
}

}  // namespace

size_t HtmlEscape(char* dst, size_t size, const char* text) {
  if (size == 0) return 0;
  size_t n = 0;
  dst[0] = '\0';
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* piece = nullptr;
    switch (*p) {
      case '&': piece = "&amp;"; break;
      case '<': piece = "&lt;"; break;
      case '>': piece = "&gt;"; break;
      case '"': piece = "&quot;"; break;
      default: break;
    }
    size_t len = piece != nullptr ? strlen(piece) : 1;
    if (n + len >= size) break;  // a reference is never cut in half
    if (piece != nullptr) {
      memcpy(dst + n, piece, len);
    } else {
      dst[n] = *p;
    }
    n += len;
  }
  dst[n] = '\0';
  return n;
}

int HtmlEscapedWrite(FILE* stream, const char* text) {
  if (stream == nullptr || text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': fputs("&amp;", stream); break;
      case '<': fputs("&lt;", stream); break;
      case '>': fputs("&gt;", stream); break;
      case '"': fputs("&quot;", stream); break;
      default: fputc(*p, stream); break;
    }
  }
  return 1;
}

int HtmlBegin(int form) {
  switch (form) {
    case 0:
      if (!Put("<HTML>\n")) return 0;
      Put("<meta name=\"Author\" content=\"Veskar-Labs\">\n");
      Put("<meta http-equiv=\"Pragma\" content=\"no-cache\">\n");
      HTML_INDIC_END |= HTML_OPEN_HTML;
      return 1;
    case 1:
      if (!Put("<HEAD>\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_HEAD;
      return 1;
    case 2:
      if (!Put("<BODY>\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_BODY;
      return 1;
#ifndef NEB_VESTRA
    case 3:
      if (!Put("<body onload=\"doScroll();findString();\" onunload=\"detectScrollbar()\">\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_BODY;
      return 1;
#endif
    default:
      return 0;
  }
}

int HtmlEnd(int form, FILE* stream) {
  static constexpr const char* TAGS[] = {"</HTML>\n", "</HEAD>\n", "</BODY>\n"};
  static constexpr int32_t BITS[] = {HTML_OPEN_HTML, HTML_OPEN_HEAD, HTML_OPEN_BODY};
  if (form < 0 || form > 2) return 0;
  FILE* out = stream != nullptr ? stream : HTML_FD;
  if (out == nullptr) return 0;
  fputs(TAGS[form], out);
  ++HTML_LINE_NB;
  HTML_INDIC_END &= ~BITS[form];
  return 1;
}

int HtmlStyleSheet() {
  static constexpr const char* LINES[] = {"<STYLE TYPE=\"text/css\">", "<!--", "TBODY {", "   color:black;",
                                          "   font-family:arial;", "   font-size:10pt;", "}", "-->", "</STYLE>"};
  for (const char* line : LINES)
    if (!Put("%s\n", line)) return 0;
  return 1;
}

int HtmlSimpleTxt(const char* text) { return Put("%s\n", Or(text, "")); }

int HtmlTxt(char style, int size, const char* color, const char* align, const char* face, const char* text) {
  if (text == nullptr) return 0;
  char open[4] = "";
  char close[5] = "";
  if (style == 'B' || style == 'I' || style == 'U') {
    Format(open, sizeof open, "<%c>", style);
    Format(close, sizeof close, "</%c>", style);
  }
  return Put("%s <DIV align=\"%s\"> <FONT face=\"%s\" color=\"%s\" size=\"%d\">%s</FONT> </DIV> %s\n", open,
             Or(align, "center"), Or(face, "arial"), Or(color, "black"), size, text, close);
}

int HtmlSpaceLine() { return Put("<BR>\n"); }

int HtmlLine(int width, int size) { return Put("<HR width=\"%d%%\" size=\"%d\">\n", width, size); }

int HtmlImg(int width, int height, const char* source, const char* align, int unit) {
  if (source == nullptr) return 0;
  const char* percent = unit == 2 ? "%" : "";
  char w[24] = "";
  char h[24] = "";
  if (width != 0) Format(w, sizeof w, " width=%d%s", width, percent);
  if (height != 0) Format(h, sizeof h, " height=%d%s", height, percent);
  return Put("<IMG %s%s src=\"%s\" align=\"%s\">\n", w, h, source, Or(align, "center"));
}

int HtmlFile(int width, int height, const char* source, const char* align) {
  if (source == nullptr) return 0;
  char pre[80] = "";
  if (align != nullptr) Format(pre, sizeof pre, "<P align=\"%s\"> ", align);
  return Put("%s<IFRAME name=\"iframe\" width=%d%% height=%d%% src=\"%s\" ></IFRAME>%s\n", pre, width, height, source,
             align != nullptr ? " </P>" : "");
}

int HtmlRef(const char* link, const char* align, const char* text, const char* target, int size) {
  if (link == nullptr || text == nullptr || HTML_FD == nullptr) return 0;
  if (align != nullptr) fprintf(HTML_FD, "<DIV align=\"%s\">", align);
#ifdef NEB_VESTRA
  (void)size;
  fprintf(HTML_FD, "<A href=\"%s\"", link);
#else
  fprintf(HTML_FD, "<A href=\"%s\" size=\"%d\"", link, size);
#endif
  if (target != nullptr) fprintf(HTML_FD, " target=\"%s\"", target);
  return Put(">%s</A>%s\n", text, align != nullptr ? "</DIV>" : "");
}

int HtmlFormBeg(const char* action) {
  if (action == nullptr) return 0;
#ifdef NEB_VESTRA
  return Put("<FORM action=\"%s\" method=\"get\">\n", action);
#else
  return Put("<FORM action=\"%s\" method=\"get\" style=\"display:inline\">\n", action);
#endif
}

int HtmlFormEnd() { return Put("</FORM>\n"); }

int HtmlFormInput(const char* name, const char* type, const char* value, const char* align, int checked) {
  if (type == nullptr || value == nullptr || HTML_FD == nullptr) return 0;
  if (align != nullptr) fprintf(HTML_FD, "<P align=\"%s\"> ", align);
  fputs("<Input ", HTML_FD);
  if (name != nullptr) fprintf(HTML_FD, "name=\"%s\" ", name);
  fprintf(HTML_FD, "type=\"%s\" value=\"%s\"", type, value);
  if (align != nullptr) fprintf(HTML_FD, " align=\"%s\"", align);
  if (checked == 1) fputs(" CHECKED", HTML_FD);
  return Put(">%s\n", align != nullptr ? " </P>" : "");
}

int HtmlFormInputForceRefresh() {
  return Put("<INPUT TYPE=\"hidden\" onClick=\"history.go(0)\" VALUE=\"Refresh\">");
}

int HtmlTabBegin(int width, const char* align, const char* valign, int spacing, int padding) {
#ifdef NEB_VESTRA
  (void)valign;
  if (!Put("<TABLE align=\"%s\" width=\"%d%%\" cellspacing=\"%d\" cellpadding=\"%d\">\n", Or(align, "center"), width,
           spacing, padding))
    return 0;
#else
  if (!Put("<TABLE align=\"%s\" valign=\"%s\" width=\"%d%%\" cellspacing=\"%d\" cellpadding=\"%d\">\n",
           Or(align, "center"), Or(valign, "top"), width, spacing, padding))
    return 0;
#endif
  HTML_INDIC_END |= HTML_OPEN_TABLE;
  return 1;
}

int HtmlTabEnd() {
  if (!Put("</TABLE>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TABLE;
  return 1;
}

int HtmlTabBeginLine() {
  if (!Put("\t<TR>\n")) return 0;
  HTML_INDIC_END |= HTML_OPEN_TR;
  return 1;
}

int HtmlTabEndLine() {
  if (!Put("\t</TR>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TR;
  return 1;
}

int HtmlTabBeginColumnMinimal(int width) {
  if (!Put("\t\t<TD width=%d%%>\n\t\t", width)) return 0;
  HTML_INDIC_END |= HTML_OPEN_TD;
  return 1;
}

int HtmlTabBeginColumn(int width, const char* valign) {
#ifdef NEB_VESTRA
  (void)valign;
  return HtmlTabBeginColumnMinimal(width);
#else
  if (!Put("\t\t<TD valign=\"%s\" width=%d%%>\n\t\t", Or(valign, "top"), width)) return 0;
  HTML_INDIC_END |= HTML_OPEN_TD;
  return 1;
#endif
}

int HtmlTabEndColumn() {
  if (!Put("\t\t</TD>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TD;
  return 1;
}

int HtmlTabEndColumnMinimal() { return HtmlTabEndColumn(); }

int HtmlTabMakeTextColum(int width, char style, int size, const char* color, const char* align, const char* valign,
                         const char* face, const char* text) {
  if (!HtmlTabBeginColumn(width, valign)) return 0;
#ifdef NEB_VESTRA
  if (text != nullptr) HtmlTxt(style, size, color, align, face, text);
#else
  HtmlTxt(style, size, color, align, face, text);
#endif
  return HtmlTabEndColumn();
}

int HtmlTabMakeTextColumMinimal(const char* text, int width) {
  if (!HtmlTabBeginColumnMinimal(width)) return 0;
  Put("%s\n", Or(text, ""));
  return HtmlTabEndColumn();
}

#ifndef NEB_VESTRA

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
  Put("<meta name=\"Author\" content=\"Veskar-Labs\">\n");
  Put("<meta http-equiv=\"Pragma\" content=\"no-cache\">\n");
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

#endif  // NEB_VESTRA
