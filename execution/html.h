// HTML writer: the primitives every page of the system is written with (test protocols, protocol list,
// statistics page, start-up pages), the flush that leaves a complete page on disk after every block, and
// the insertion of lines after a given line of a page. The web program compiles the same primitives with
// standard output as their stream (its few differing texts are chosen when NEB_VESTRA is set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The writer's state: one page at a time.
extern FILE* HTML_FD;                                  // stream of every primitive (scratch "/var/tmp/htmltmp1")
extern int32_t HTML_LINE_NB;                           // primitive calls since HtmlOpen
extern int32_t HTML_INDIC_END;                         // open elements, HtmlOpenElement bits
extern int32_t HTML_RESULT_LINE;                       // line after which the result table is inserted
extern int32_t LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC;   // target size without the end tags of the last flush
extern FILE* HTML_FD_INSERT;                           // set-aside tail during an insertion ("/var/tmp/htmltmp2")

enum HtmlOpenElement : int32_t {
  HTML_OPEN_HTML = 1,
  HTML_OPEN_HEAD = 2,
  HTML_OPEN_BODY = 4,
  HTML_OPEN_TABLE = 8,
  HTML_OPEN_TR = 0x10,
  HTML_OPEN_TD = 0x20,
};

// Optional texts are passed as null; a style letter of 0 (or any letter but B, I, U) means no style.
int HtmlOpen();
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
int HtmlFormBeg(const char* action);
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

#ifndef NEB_VESTRA
int HtmlActualize(const char* target);
int HtmlClose(const char* target);
int HtmlInsertBegin(int line, const char* target);
int HtmlInsertEnd(int skip, const char* target);
int HtmlProtocolsMax();
int HtmlInit();
#endif
