// What a test mode's menu looks like on the panel, for the golden screens of the mode tests: the body
// lines with every shown field's label and value drawn over them, bytes outside printable ASCII written
// as {XX}, and the comparison with a golden file (NEB_UPDATE_GOLDEN=1 writes it instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/variable.h"
#include "panel/interface.h"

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
    put(f.valueColumn, f.valueLine, f.variable ? std::string(f.variable->text) + VariableGetUnit(f.variable) : f.help);
  }
  return lines;
}

inline std::string ModeScreenPrinted(const ControllerContext& ctx) {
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

// Compares got with the golden file line by line; a line starting with titlePrefix carries the clock of
// the top info and is compared up to its first 21 characters.
inline void ModeScreenExpectGolden(const std::string& got, const std::string& path,
                                   const std::vector<std::string>& titlePrefixes) {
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
    bool title = false;
    for (const std::string& p : titlePrefixes) title = title || la.rfind(p, 0) == 0;
    if (title)
      EXPECT_EQ(la.substr(0, 21), lb.substr(0, 21)) << "line " << n;
    else
      EXPECT_EQ(la, lb) << "line " << n;
  }
  EXPECT_FALSE(std::getline(a, la)) << "more lines than the golden file";
  EXPECT_GT(n, 0);
}
