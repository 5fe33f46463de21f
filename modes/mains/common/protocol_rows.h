// The protocol rows of the mains test runs, written through the HTML writer into the page being built:
// the table, section and cell pattern their sections share, the mode's picture, the result heading where
// the result table goes, the event and end rows of a table of rows, and the result text of an end. Each
// writer leaves the flush (HtmlActualize of the protocol page) to the mode's writer that called it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One cell of a row: its width in %, its text colour (null black) and text.
struct MainsLogCell {
  int width;
  const char* colour;
  const char* text;
};

// A table of the page's pattern (full width, centred, top-aligned, spacing and padding 1); 1.
int MainsLogTable();
// One line of text (size 2, left, arial) in the given style letter (0 plain, 'B', 'U') and colour (null black).
int MainsLogText(char style, const char* colour, const char* text);
// A cell holding lines written by the caller: its begin and end.
int MainsLogCellBegin(int width);
int MainsLogCellEnd();
// One row of cells.
int MainsLogRow(const MainsLogCell* cells, int count);
template <size_t N>
int MainsLogRow(const std::array<MainsLogCell, N>& cells) { return MainsLogRow(cells.data(), static_cast<int>(N)); }
// The mode's picture (a file below ext/www/logos/) at the right, 60 pixels high, addressed from the
// protocol folder.
int MainsLogPicture(const char* picture);
// "Test Results :" underlined; the result table of the end is inserted in its place.
int MainsLogResultHeading();
// The result text and its colour of a path's end row, by the end code's low byte.
void MainsLogEndResult(int32_t endCode, const char** text, const char** colour);
// The page on disk made whole after a row; 1.
int MainsLogFlush();
