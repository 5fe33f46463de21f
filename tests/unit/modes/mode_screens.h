// The screen of a mode's menu as the panel draws it, for the tests of the modes' menus: the body lines, then
// every shown field's label and value over them; and the golden-file comparison of a set of such screens
// (NEB_UPDATE_GOLDEN=1 writes the file), with the clock of the top line left out.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/screen.h"

inline std::vector<std::string> ModeScreenDrawn(const ControllerContext& ctx) {
  std::vector<std::string> lines;
  for (const auto& l : ctx.screen.lines) lines.push_back((std::string(l) + std::string(40, ' ')).substr(0, 40));
  auto put = [&](int column, int line, const std::string& text) {
    if (column < 1 || line < 1 || line > 8) return;
    for (size_t i = 0; i < text.size() && column - 1 + i < 40; ++i) lines[line - 1][column - 1 + i] = text[i];
  };
  for (int i = 0; i < ctx.fields.count; ++i) {
    const Lcdvar& f = ctx.fields.fields[i];
    if (LcdvarIsHide(&f)) continue;
    if (f.nameColumn && f.nameLine) put(f.nameColumn, f.nameLine, f.name);
    std::string value = f.variable ? std::string(f.variable->text) + VariableGetUnit(f.variable) : f.help;
    put(f.valueColumn, f.valueLine, value);
  }
  return lines;
}

// One screen in the golden file's form: each line between bars, bytes outside 0x20..0x7E as {XX}.
inline std::string ModeScreenText(const ControllerContext& ctx) {
  std::string out;
  for (const std::string& line : ModeScreenDrawn(ctx)) {
    out += "|";
    for (unsigned char ch : line) {
      if (ch >= 0x20 && ch < 0x7F) {
        out += static_cast<char>(ch);
      } else {
        char hex[8];
        snprintf(hex, sizeof hex, "{%02X}", ch);
        out += hex;
      }
    }
    out += "|\n";
  }
  return out;
}

// Compares got with the golden file; a title line ("| " and the title) is compared up to column 21, where
// the clock of the top info begins.
inline void ModeScreensMatchGolden(const std::string& got, const std::string& path, const std::string& titlePrefix) {
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got;
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  ASSERT_FALSE(want.str().empty()) << path;
  std::istringstream a(got), b(want.str());
  std::string la, lb;
  int n = 0;
  while (std::getline(b, lb)) {
    ASSERT_TRUE(std::getline(a, la)) << "line " << n;
    ++n;
    if (la.rfind("| " + titlePrefix, 0) == 0 || la.rfind("| Gen.", 0) == 0)
      EXPECT_EQ(la.substr(0, 21), lb.substr(0, 21)) << "line " << n;
    else
      EXPECT_EQ(la, lb) << "line " << n;
  }
  EXPECT_FALSE(std::getline(a, la)) << "more screens than the golden file holds";
}
