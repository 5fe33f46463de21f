// The protocol rows of the mains test runs: the shared pattern of their tables, cells and end rows.
#include "modes/mains/common/protocol_rows.h"

#include "core/format.h"
#include "core/html_primitives.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "execution/run.h"

int MainsLogTable() { return HtmlTabBegin(100, "center", "top", 1, 1); }

int MainsLogText(char style, const char* colour, const char* text) {
  return HtmlTxt(style, 2, colour != nullptr ? colour : "black", "left", "arial", text != nullptr ? text : "");
}

int MainsLogCellBegin(int width) { return HtmlTabBeginColumn(width, "top"); }

int MainsLogCellEnd() { return HtmlTabEndColumn(); }

int MainsLogRow(const MainsLogCell* cells, int count) {
  HtmlTabBeginLine();
  for (int i = 0; i < count; ++i) {
    MainsLogCellBegin(cells[i].width);
    MainsLogText(0, cells[i].colour, cells[i].text);
    MainsLogCellEnd();
  }
  return HtmlTabEndLine();
}

int MainsLogPicture(const char* picture) {
  char path[128];
  Format(path, sizeof path, "ext/www/logos/%s", picture);
  char relative[160];
  if (ToolsGetPath(path, PATH_RELATIVE, relative, sizeof relative, "ext/www/protocols/") == nullptr)
    Format(relative, sizeof relative, "../logos/%s", picture);
  return HtmlImg(0, 60, relative, "right", 0);
}

int MainsLogResultHeading() {
  MainsLogText('U', nullptr, "Test Results :");
  // The result table goes in place of this heading line (it brings its own heading).
  HTML_RESULT_LINE = HTML_LINE_NB;
  return 1;
}

void MainsLogEndResult(int32_t endCode, const char** text, const char** colour) {
  *text = RunLogEndWord(endCode, colour);
}

int MainsLogFlush() {
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}
