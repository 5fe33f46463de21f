// The protocol pieces of the mains test runs beyond the protocol's shared row pattern
// (execution/protocol_page.h): the mode's picture in a set-up cell of the mode's own layout, and the result
// heading alone for a mode whose column titles follow their own layout.
#pragma once

// The mode's picture (a file below ext/www/logos/) at the right, 60 pixels high, addressed from the
// protocol folder.
int MainsLogPicture(const char* picture);
// "Test Results :" underlined; the result table of the end is inserted in its place.
int MainsLogResultHeading();
