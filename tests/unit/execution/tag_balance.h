// The tag checker of the page tests: every element opened in a page is closed in order.
#pragma once

#include <cctype>
#include <string>
#include <vector>

// Checks that every element opened in a page is closed in order and nothing is left open. Void
// elements and comments are skipped. Returns "" for a well-formed page, else what is wrong.
inline std::string TagBalance(const std::string& page) {
  static const std::vector<std::string> VOID = {"BR", "HR", "IMG", "META", "INPUT", "FRAME", "LINK"};
  std::vector<std::string> open;
  size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    if (page.compare(i, 4, "<!--") == 0) {
      size_t end = page.find("-->", i);
      if (end == std::string::npos) return "comment not closed";
      i = end + 3;
      continue;
    }
    size_t end = page.find('>', i);
    if (end == std::string::npos) return "tag not closed at " + std::to_string(i);
    bool closing = page[i + 1] == '/';
    size_t b = i + (closing ? 2 : 1);
    std::string name;
    while (b < end && isalpha(static_cast<unsigned char>(page[b]))) name += static_cast<char>(toupper(page[b++]));
    i = end + 1;
    if (name.empty()) return "empty tag";
    bool isVoid = false;
    for (const auto& v : VOID) isVoid = isVoid || v == name;
    if (isVoid) continue;
    if (!closing) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : open.back());
    } else {
      open.pop_back();
    }
  }
  if (!open.empty()) return "left open: " + open.back();
  return "";
}
