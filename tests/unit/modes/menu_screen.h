// What a test mode's menu looks like on the panel, for the modes' menu tests: the screen lines with every
// shown field's label and value drawn over them, the field labels in cursor order, and the comparison of
// a set of screens with the mode's golden file (NEB_UPDATE_GOLDEN=1 writes it).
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

inline std::vector<std::string> MenuScreenLines(const ControllerContext& ctx) {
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

inline std::vector<std::string> MenuLabels(const ControllerContext& ctx) {
  std::vector<std::string> labels;
  for (int i = 0; i < ctx.fields.count; ++i) labels.push_back(ctx.fields.fields[i].name);
  return labels;
}

// The screen's lines between bars, bytes outside 0x20..0x7E as {XX}.
inline void MenuScreenWrite(std::ostream& out, const ControllerContext& ctx) {
  for (const std::string& line : MenuScreenLines(ctx)) {
    out << "|";
    for (unsigned char ch : line) {
      if (ch >= 0x20 && ch < 0x7F) {
        out << ch;
      } else {
        char hex[8];
        snprintf(hex, sizeof hex, "{%02X}", ch);
        out << hex;
      }
    }
    out << "|\n";
  }
}

// Compares got with the golden file line by line; the top line (title, then the clock of the top info:
// lines starting with one of titles) is compared up to the title's end.
inline void MenuGoldenCompare(const std::string& got, const std::string& path, const std::vector<std::string>& titles) {
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got;
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  std::istringstream a(got), b(want.str());
  std::string la, lb;
  int n = 0;
  while (std::getline(b, lb)) {
    ASSERT_TRUE(std::getline(a, la)) << "line " << n;
    ++n;
    EXPECT_EQ(la.substr(0, 21), lb.substr(0, 21)) << "line " << n;
    bool top = false;
    for (const std::string& t : titles) top = top || la.rfind(t, 0) == 0;
    if (!top) {
      EXPECT_EQ(la, lb) << "line " << n;
    }
  }
  EXPECT_GT(n, 100);
}
