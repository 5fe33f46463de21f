// The protocol pieces of the mains test runs beyond the shared row pattern: the picture and the heading.
#include "modes/mains/common/protocol_rows.h"

#include "core/format.h"
#include "core/html_primitives.h"
#include "core/tools.h"
#include "execution/html.h"
#include "execution/protocol_page.h"

int MainsLogPicture(const char* picture) {
  char path[128];
  Format(path, sizeof path, "ext/www/logos/%s", picture);
  char relative[160];
  if (ToolsGetPath(path, PATH_RELATIVE, relative, sizeof relative, "ext/www/protocols/") == nullptr)
    Format(relative, sizeof relative, "../logos/%s", picture);
  return HtmlImg(0, 60, relative, "right", 0);
}

int MainsLogResultHeading() {
  RunLogLine('U', "Test Results :");
  // The result table goes in place of this heading line (it brings its own heading).
  HTML_RESULT_LINE = HTML_LINE_NB;
  return 1;
}
