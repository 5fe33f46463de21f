// HTML primitives: every piece of a page (tags, text, images, forms, table rows) written to HTML_FD as
// one counted page line, and the escaping of texts from outside. The controller's pages and the web
// program write with the same primitives; each sets HTML_FD to its own stream.
#include "core/html_primitives.h"

#include <cstdarg>
#include <cstring>

#include "core/format.h"

// Writes pages piece by piece to one shared stream and keeps two facts about them: how many pieces
// were written and which elements are open. HTML_FD has to be set first, since without it the
// primitives write nothing and return 0. Opening functions set a bit in HTML_INDIC_END and the
// matching closing functions clear it. Longer pieces are put together with direct writes and
// finished by a single HtmlPut, so they count once. Texts and attributes go out as given, so text
// from outside has to pass through the escaping functions first.
FILE* HTML_FD = nullptr;
int32_t HTML_LINE_NB = 0;
int32_t HTML_INDIC_END = 0;

namespace {

// Only null takes the fallback; an empty text stays empty.
const char* Or(const char* text, const char* fallback) { return text != nullptr ? text : fallback; }

}  // namespace

// Every primitive goes through here: one call is one counted page line. Without a stream (the scratch
// file could not be opened) nothing is written or counted and the primitive reports 0.
int HtmlPut(const char* fmt, ...) {
  if (HTML_FD == nullptr) return 0;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(HTML_FD, fmt, ap);
  va_end(ap);
  // Counts calls, not line feeds: the opening of a table column writes two lines but adds 1.
  ++HTML_LINE_NB;
  return 1;
}

size_t HtmlEscape(char* dst, size_t size, const char* text) {
  // With no room even for the terminator, dst is not touched.
  if (size == 0) return 0;
  size_t n = 0;
  dst[0] = '\0';
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Stays null for a character that is copied unchanged.
    const char* piece = nullptr;
    switch (*p) {
      case '&': piece = "&amp;"; break;
      case '<': piece = "&lt;"; break;
      case '>': piece = "&gt;"; break;
      case '"': piece = "&quot;"; break;
      default: break;
    }
    size_t len = piece != nullptr ? strlen(piece) : 1;
    // The >= keeps one byte for the terminator. For "a&b" and size 6, the reference would need 1 +
    // 5 = 6, so the result is "a"; with size 7 it fits and the result is "a&amp;". Copying stops
    // at the first piece that does not fit, even if a later one would.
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

// Needs no buffer, so the text may have any length. It does not add to HTML_LINE_NB.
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
      // Only the first write is checked: it fails only without a stream, and that does not change
      // before the next ones.
      if (!HtmlPut("<HTML>\n")) return 0;
      HtmlPut("<meta name=\"Author\" content=\"Veskar-Labs\">\n");
      HtmlPut("<meta http-equiv=\"Pragma\" content=\"no-cache\">\n");
      HTML_INDIC_END |= HTML_OPEN_HTML;
      return 1;
    case 1:
      if (!HtmlPut("<HEAD>\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_HEAD;
      return 1;
    case 2:
      if (!HtmlPut("<BODY>\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_BODY;
      return 1;
    case 3:
      // The page must supply the three script functions named here. This body sets the same bit as
      // form 2 and is closed by HtmlEnd(2).
      if (!HtmlPut("<body onload=\"doScroll();findString();\" onunload=\"detectScrollbar()\">\n")) return 0;
      HTML_INDIC_END |= HTML_OPEN_BODY;
      return 1;
    default:
      return 0;
  }
}

// Closes what HtmlBegin opened, form by form; TAGS and BITS are indexed by form and must stay in
// the same order.
int HtmlEnd(int form, FILE* stream) {
  static constexpr const char* TAGS[] = {"</HTML>\n", "</HEAD>\n", "</BODY>\n"};
  static constexpr int32_t BITS[] = {HTML_OPEN_HTML, HTML_OPEN_HEAD, HTML_OPEN_BODY};
  if (form < 0 || form > 2) return 0;
  // A stream given by the caller takes precedence over HTML_FD. HtmlPut cannot be used for that,
  // so the line is counted here by hand.
  FILE* out = stream != nullptr ? stream : HTML_FD;
  if (out == nullptr) return 0;
  fputs(TAGS[form], out);
  ++HTML_LINE_NB;
  HTML_INDIC_END &= ~BITS[form];
  return 1;
}

int HtmlStyleSheet() {
  // The comment marks around the rules keep browsers without style support from showing them as
  // text.
  static constexpr const char* LINES[] = {"<STYLE TYPE=\"text/css\">", "<!--", "TBODY {", "   color:black;",
                                          "   font-family:arial;", "   font-size:10pt;", "}", "-->", "</STYLE>"};
  for (const char* line : LINES)
    if (!HtmlPut("%s\n", line)) return 0;
  return 1;
}

int HtmlSimpleTxt(const char* text) { return HtmlPut("%s\n", Or(text, "")); }

int HtmlTxt(char style, int size, const char* color, const char* align, const char* face, const char* text) {
  if (text == nullptr) return 0;
  // Sized exactly for "<B>" and "</B>" with their terminators; both stay empty when there is no
  // style.
  char open[4] = "";
  char close[5] = "";
  if (style == 'B' || style == 'I' || style == 'U') {
    Format(open, sizeof open, "<%c>", style);
    Format(close, sizeof close, "</%c>", style);
  }
  return HtmlPut("%s <DIV align=\"%s\"> <FONT face=\"%s\" color=\"%s\" size=\"%d\">%s</FONT> </DIV> %s\n", open,
             Or(align, "center"), Or(face, "arial"), Or(color, "black"), size, text, close);
}

int HtmlSpaceLine() { return HtmlPut("<BR>\n"); }

int HtmlLine(int width, int size) { return HtmlPut("<HR width=\"%d%%\" size=\"%d\">\n", width, size); }

int HtmlImg(int width, int height, const char* source, const char* align, int unit) {
  if (source == nullptr) return 0;
  // Unit 2 makes both sizes percentages; any other unit leaves plain numbers.
  const char* percent = unit == 2 ? "%" : "";
  char w[24] = "";
  char h[24] = "";
  // A size of 0 leaves the attribute out, and the browser then uses the image's own size.
  if (width != 0) Format(w, sizeof w, " width=%d%s", width, percent);
  if (height != 0) Format(h, sizeof h, " height=%d%s", height, percent);
  return HtmlPut("<IMG %s%s src=\"%s\" align=\"%s\">\n", w, h, source, Or(align, "center"));
}

int HtmlFile(int width, int height, const char* source, const char* align) {
  if (source == nullptr) return 0;
  char pre[80] = "";
  if (align != nullptr) Format(pre, sizeof pre, "<P align=\"%s\"> ", align);
  // The frame has a fixed name, so a link whose target is "iframe" opens inside it.
  return HtmlPut("%s<IFRAME name=\"iframe\" width=%d%% height=%d%% src=\"%s\" ></IFRAME>%s\n", pre, width, height, source,
             align != nullptr ? " </P>" : "");
}

int HtmlRef(const char* link, const char* align, const char* text, const char* target, int size) {
  // The stream is checked here because the direct writes below come before HtmlPut could refuse.
  if (link == nullptr || text == nullptr || HTML_FD == nullptr) return 0;
  if (align != nullptr) fprintf(HTML_FD, "<DIV align=\"%s\">", align);
  fprintf(HTML_FD, "<A href=\"%s\" size=\"%d\"", link, size);
  if (target != nullptr) fprintf(HTML_FD, " target=\"%s\"", target);
  // Closes the opening tag begun above and counts the whole link as one line. The DIV is closed
  // only if it was opened.
  return HtmlPut(">%s</A>%s\n", text, align != nullptr ? "</DIV>" : "");
}

int HtmlFormBeg(const char* action, const char* style) {
  if (action == nullptr) return 0;
  if (style == nullptr) return HtmlPut("<FORM action=\"%s\" method=\"get\">\n", action);
  return HtmlPut("<FORM action=\"%s\" method=\"get\" style=\"%s\">\n", action, style);
}

int HtmlFormEnd() { return HtmlPut("</FORM>\n"); }

int HtmlFormInput(const char* name, const char* type, const char* value, const char* align, int checked) {
  if (type == nullptr || value == nullptr || HTML_FD == nullptr) return 0;
  if (align != nullptr) fprintf(HTML_FD, "<P align=\"%s\"> ", align);
  fputs("<Input ", HTML_FD);
  // Browsers do not send an input without a name, which suits a plain submit button.
  if (name != nullptr) fprintf(HTML_FD, "name=\"%s\" ", name);
  fprintf(HTML_FD, "type=\"%s\" value=\"%s\"", type, value);
  if (align != nullptr) fprintf(HTML_FD, " align=\"%s\"", align);
  // Only the value 1 marks the input; any other leaves it unmarked.
  if (checked == 1) fputs(" CHECKED", HTML_FD);
  return HtmlPut(">%s\n", align != nullptr ? " </P>" : "");
}

int HtmlFormInputForceRefresh() {
  return HtmlPut("<INPUT TYPE=\"hidden\" onClick=\"history.go(0)\" VALUE=\"Refresh\">");
}

int HtmlTabBegin(int width, const char* align, const char* valign, int spacing, int padding) {
  if (!HtmlPut("<TABLE align=\"%s\" valign=\"%s\" width=\"%d%%\" cellspacing=\"%d\" cellpadding=\"%d\">\n",
           Or(align, "center"), Or(valign, "top"), width, spacing, padding))
    return 0;
  // One bit stands for all tables: it tells that one is open, not how many.
  HTML_INDIC_END |= HTML_OPEN_TABLE;
  return 1;
}

int HtmlTabEnd() {
  if (!HtmlPut("</TABLE>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TABLE;
  return 1;
}

int HtmlTabBeginLine() {
  if (!HtmlPut("\t<TR>\n")) return 0;
  HTML_INDIC_END |= HTML_OPEN_TR;
  return 1;
}

int HtmlTabEndLine() {
  if (!HtmlPut("\t</TR>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TR;
  return 1;
}

int HtmlTabBeginColumnMinimal(int width) {
  if (!HtmlPut("\t\t<TD width=%d%%>\n\t\t", width)) return 0;
  HTML_INDIC_END |= HTML_OPEN_TD;
  return 1;
}

int HtmlTabBeginColumn(int width, const char* valign) {
  if (!HtmlPut("\t\t<TD valign=\"%s\" width=%d%%>\n\t\t", Or(valign, "top"), width)) return 0;
  HTML_INDIC_END |= HTML_OPEN_TD;
  return 1;
}

int HtmlTabEndColumn() {
  if (!HtmlPut("\t\t</TD>\n")) return 0;
  HTML_INDIC_END &= ~HTML_OPEN_TD;
  return 1;
}

int HtmlTabEndColumnMinimal() { return HtmlTabEndColumn(); }

int HtmlTabMakeTextColum(int width, char style, int size, const char* color, const char* align, const char* valign,
                         const char* face, const char* text) {
  if (!HtmlTabBeginColumn(width, valign)) return 0;
  // The result is ignored on purpose of the layout: a null text writes nothing, yet the cell is
  // still closed and the row keeps its columns.
  HtmlTxt(style, size, color, align, face, text);
  return HtmlTabEndColumn();
}

int HtmlTabMakeTextColumMinimal(const char* text, int width) {
  if (!HtmlTabBeginColumnMinimal(width)) return 0;
  // Plain text without font or alignment; null gives an empty cell.
  HtmlPut("%s\n", Or(text, ""));
  return HtmlTabEndColumn();
}
