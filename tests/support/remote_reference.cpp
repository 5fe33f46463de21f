// Reading the remote command reference back: Markdown table rows split into cells, under the "Commands"
// and "Result codes" headings.
#include "tests/support/remote_reference.h"

#include <strings.h>

#include <fstream>

namespace nebtest {

namespace {

std::string Trim(const std::string& s) {
  // Only blanks are cut, not tabs; a cell of nothing but blanks becomes empty.
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The cells of a table row "| a | b |", with "\|" inside a cell read as "|".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  // Starts after the leading bar. A cell is stored only when its closing bar is met, so "| a | b
  // |" gives two cells and anything after the last bar is dropped. Empty cells are kept, so the
  // columns keep their positions.
  for (size_t i = 1; i < line.size(); ++i) {
    // Tested before the plain bar, or an escaped bar would end the cell.
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// A cell that holds only `text` gives text.
std::string Unquoted(const std::string& cell) {
  const auto quoted = QuotedTexts(cell);
  // With no quoted text, or several, the cell is returned unchanged.
  return quoted.size() == 1 ? quoted[0] : cell;
}

}  // namespace

// Matches the header or an alias in any case; the first row wins. The pointer is into commands, so
// it must not be kept once that list changes.
const ReferenceCommand* RemoteReference::Find(const std::string& header) const {
  for (const ReferenceCommand& c : commands) {
    if (strcasecmp(c.header.c_str(), header.c_str()) == 0) return &c;
    for (const std::string& a : c.aliases)
      if (strcasecmp(a.c_str(), header.c_str()) == 0) return &c;
  }
  return nullptr;
}

std::string RemoteReference::ResultWithText(const std::string& text) const {
  for (const ReferenceResult& r : results)
    if (r.text == text) return r.code;
  return "";
}

std::vector<std::string> QuotedTexts(const std::string& cell) {
  std::vector<std::string> texts;
  size_t at = 0;
  // The search resumes after each closing quote, so "`A`, `B`" gives A and B, not the ", " between
  // them. An unclosed quote ends it.
  while ((at = cell.find('`', at)) != std::string::npos) {
    const size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    texts.push_back(cell.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return texts;
}

// For "refused with `3` and changes nothing" this returns "3"; without the phrase or its closing
// quote, the empty string.
std::string RefusedWith(const std::string& cell) {
  const std::string phrase = "refused with `";
  const size_t at = cell.find(phrase);
  if (at == std::string::npos) return "";
  const size_t from = at + phrase.size(), end = cell.find('`', from);
  return end == std::string::npos ? "" : cell.substr(from, end - from);
}

bool ReadRemoteReference(const std::string& path, RemoteReference* reference, std::string* error) {
  *reference = RemoteReference();
  std::ifstream in(path);
  if (!in.good()) {
    *error = "cannot read " + path;
    return false;
  }
  enum { OTHER, COMMANDS, RESULTS } section = OTHER;
  std::string line;
  while (std::getline(in, line)) {
    // The blank in "## " keeps "### " group titles from matching, so they leave the section
    // unchanged.
    if (line.rfind("## ", 0) == 0)
      section = line == "## Commands" ? COMMANDS : line == "## Result codes" ? RESULTS : OTHER;
    // Column titles and the dashed line lack the backquote and are skipped.
    if (line.rfind("| `", 0) != 0) continue;
    const auto cells = Cells(line);
    if (section == COMMANDS && cells.size() == 6) {
      ReferenceCommand c;
      c.header = Unquoted(cells[0]);
      c.aliases = QuotedTexts(cells[1]);
      c.accepted = cells[2];
      c.argument = cells[3];
      c.answer = cells[4];
      c.today = cells[5];
      // "remote mode, outside a test" sets remote and outside only.
      c.local = c.accepted.find("local") != std::string::npos;
      c.remote = c.accepted.find("remote") != std::string::npos;
      c.outside = c.accepted.find("outside") != std::string::npos;
      c.during = c.accepted.find("during") != std::string::npos;
      reference->commands.push_back(c);
    } else if (section == RESULTS && cells.size() == 3) {
      reference->results.push_back({Unquoted(cells[0]), cells[1], cells[2]});
    }
  }
  // Either list being empty is a failure, so a changed layout is not taken for an empty reference.
  if (reference->commands.empty() || reference->results.empty()) {
    *error = path + " has no command rows or no result rows";
    return false;
  }
  return true;
}

}  // namespace nebtest
