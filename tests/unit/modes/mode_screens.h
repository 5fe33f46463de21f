// What the mode tests read off a built menu: the screen as the panel draws it (the lines, then every shown
// field's label and value over them), the field labels, and the check of a whole set of menus against its
// golden file (NEB_UPDATE_GOLDEN=1 writes the file).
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
#include "core/variable.h"

// bars: a bar field shows as its percentage ("[bar 60%]") in place of its empty text.
inline std::vector<std::string> ModeScreenDrawn(const ControllerContext& ctx, bool bars = false) {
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
    if (bars && f.kind == FIELD_BAR) value = "[bar " + std::to_string(f.extra) + "%]";
    put(f.valueColumn, f.valueLine, value);
  }
  return lines;
}

inline std::vector<std::string> ModeFieldLabels(const ControllerContext& ctx) {
  std::vector<std::string> labels;
  for (int i = 0; i < ctx.fields.count; ++i) labels.push_back(ctx.fields.fields[i].name);
  return labels;
}

// One screen for a golden file, bytes outside 0x20..0x7E as {XX}.
inline void ModeScreenWrite(std::ostream& out, const ControllerContext& ctx, bool bars = false) {
  for (const std::string& line : ModeScreenDrawn(ctx, bars)) {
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

// Compares got with the golden file at path. Line 1 of a screen carries the clock of the top info: lines
// that begin with one of titlePrefixes are compared up to the title's end only.
inline void ModeGoldenCompare(const std::string& got, const std::string& path,
                              const std::vector<std::string>& titlePrefixes, int minimumLines) {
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
    bool title = false;
    for (const std::string& prefix : titlePrefixes) title = title || la.rfind(prefix, 0) == 0;
    if (!title) {
      EXPECT_EQ(la, lb) << "line " << n;
    }
  }
  EXPECT_GT(n, minimumLines);
}
