// HTML writer.
#include "execution/html.h"

// STUB: the HTML writer replaces this start-up of its pages.
int HtmlInit() { return 1; }
