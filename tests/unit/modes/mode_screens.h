// The screens of a test mode's menus for the modes' golden-screen tests: each screen as the panel draws
// it, and the comparison with a golden file (NEB_UPDATE_GOLDEN=1 writes it) that skips the clock of the
// top info on line 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "tests/unit/panel_screen.h"

namespace modetest {

inline void WriteScreen(std::ostream& out, const ControllerContext& ctx) {
  for (const std::string& line : PanelScreen(ctx)) out << "|" << PanelBytes(line) << "|\n";
}

// Compares got with the golden file; line 1 of each screen (it starts with titlePrefix) only up to the
// title's end, since it carries the clock.
inline void ExpectGolden(const std::string& got, const std::string& path, const std::vector<std::string>& titlePrefixes) {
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
    for (const std::string& p : titlePrefixes) title = title || la.rfind(p, 0) == 0;
    if (!title) {
      EXPECT_EQ(la, lb) << "line " << n;
    }
  }
  EXPECT_FALSE(std::getline(a, la)) << "more lines than the golden file: " << la;
  EXPECT_GT(n, 0) << path;
}

}  // namespace modetest
