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
#include "tests/unit/panel_screen.h"

inline std::vector<std::string> ModeScreenDrawn(const ControllerContext& ctx, bool bars = false) {
  return PanelScreen(ctx, bars);
}

inline std::vector<std::string> ModeFieldLabels(const ControllerContext& ctx) {
  std::vector<std::string> labels;
  for (int i = 0; i < ctx.fields.count; ++i) labels.push_back(ctx.fields.fields[i].name);
  return labels;
}

// One screen for a golden file, bytes outside 0x20..0x7E as {XX}.
inline void ModeScreenWrite(std::ostream& out, const ControllerContext& ctx, bool bars = false) {
  for (const std::string& line : PanelScreen(ctx, bars)) out << "|" << PanelBytes(line) << "|\n";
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
  EXPECT_FALSE(std::getline(a, la)) << "more lines than the golden file: " << la;
  EXPECT_GT(n, minimumLines) << path;
}
