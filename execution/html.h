// HTML writer, the controller's pages: the scratch file every page is written into through the shared
// primitives (core/html_primitives.h), the flush that leaves a complete page on disk after every block,
// the insertion of lines after a given line of a page, and the start-up pages.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/html_primitives.h"

// The page's state beside the primitives' (HTML_FD, HTML_LINE_NB, HTML_INDIC_END).
extern int32_t HTML_RESULT_LINE;                       // line after which the result table is inserted
extern int32_t LAST_ACTUALIZE_FILESIZE_BEFORE_INDIC;   // target size without the end tags of the last flush
extern FILE* HTML_FD_INSERT;                           // set-aside tail during an insertion ("/var/tmp/htmltmp2")

// Opens the scratch file as HTML_FD from empty and starts a page. Returns 1, or 0 without a stream.
int HtmlOpen();
int HtmlActualize(const char* target);
int HtmlClose(const char* target);
int HtmlInsertBegin(int line, const char* target);
int HtmlInsertEnd(int skip, const char* target);
int HtmlProtocolsMax();
int HtmlInit();
