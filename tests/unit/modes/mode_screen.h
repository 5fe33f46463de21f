// What a test mode's menu looks like on the panel, for the golden screens of the mode tests: the screen as
// the panel draws it (tests/unit/panel_screen.h) printed line by line, and the comparison with a golden file
// (NEB_UPDATE_GOLDEN=1 writes it instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "tests/unit/panel_screen.h"

inline std::string ModeScreenPrinted(const ControllerContext& ctx) {
  std::string out;
  for (const std::string& line : PanelScreen(ctx)) out += "|" + PanelBytes(line) + "|\n";
  return out;
}

// Compares got with the golden file line by line; a line starting with one of titlePrefixes carries the
// clock of the top info and is compared up to its first 21 characters.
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
