// HTML primitives: the pieces every page of the system is written with (tags, text, images, forms,
// table rows) and the escaping of texts from outside, shared by the controller's pages and the web
// program, each with its own stream in HTML_FD; the writer's state that they keep lives here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The writer's state: one page at a time (the controller opens its pages with HtmlOpen).
extern FILE* HTML_FD;                                  // stream of every primitive (null until a page is opened)
extern int32_t HTML_LINE_NB;                           // primitive calls since HtmlOpen
extern int32_t HTML_INDIC_END;                         // open elements, HtmlOpenElement bits

enum HtmlOpenElement : int32_t {
  HTML_OPEN_HTML = 1,
  HTML_OPEN_HEAD = 2,
  HTML_OPEN_BODY = 4,
  HTML_OPEN_TABLE = 8,
  HTML_OPEN_TR = 0x10,
  HTML_OPEN_TD = 0x20,
};

// Writes one counted page line (printf-like) to HTML_FD; 0 when there is no stream.
int HtmlPut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Optional texts are passed as null; a style letter of 0 (or any letter but B, I, U) means no style.
int HtmlBegin(int form);
int HtmlEnd(int form, FILE* stream = nullptr);
int HtmlStyleSheet();
int HtmlSimpleTxt(const char* text);
int HtmlTxt(char style, int size, const char* color, const char* align, const char* face, const char* text);
int HtmlSpaceLine();
int HtmlLine(int width, int size);
int HtmlImg(int width, int height, const char* source, const char* align, int unit);
int HtmlFile(int width, int height, const char* source, const char* align);
int HtmlRef(const char* link, const char* align, const char* text, const char* target, int size);
// style names the form's style attribute; null writes none.
int HtmlFormBeg(const char* action, const char* style = "display:inline");
int HtmlFormEnd();
int HtmlFormInput(const char* name, const char* type, const char* value, const char* align, int checked);
int HtmlFormInputForceRefresh();
int HtmlTabBegin(int width, const char* align, const char* valign, int spacing, int padding);
int HtmlTabEnd();
int HtmlTabBeginLine();
int HtmlTabEndLine();
int HtmlTabBeginColumn(int width, const char* valign);
int HtmlTabBeginColumnMinimal(int width);
int HtmlTabEndColumn();
int HtmlTabEndColumnMinimal();
int HtmlTabMakeTextColum(int width, char style, int size, const char* color, const char* align, const char* valign,
                         const char* face, const char* text);
int HtmlTabMakeTextColumMinimal(const char* text, int width);

// Texts from outside going into a page: "&", "<", ">" and '"' become character references. HtmlEscape
// writes into dst of size bytes (bounded, a reference is never cut) and returns the length written;
// HtmlEscapedWrite writes to a stream and returns 1.
size_t HtmlEscape(char* dst, size_t size, const char* text);
int HtmlEscapedWrite(FILE* stream, const char* text);
