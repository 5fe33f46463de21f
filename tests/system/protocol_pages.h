// The test protocols a run leaves in the unit, for the system tests of the modes' runs: the kept protocols of
// a mode (by their file word), the next one a run keeps, and the order of pieces in a page.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace nebtest {

inline std::set<std::string> KeptProtocols(const std::string& folder, const std::string& fileWord) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(fileWord + "_", 0) == 0) names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// The whole page of the first protocol kept under a name not in before; "" when none came in time.
inline std::string NextKeptProtocol(const std::string& folder, const std::string& fileWord,
                                    const std::set<std::string>& before, std::chrono::seconds limit) {
  std::string page;
  WaitFor([&] {
    for (const std::string& name : KeptProtocols(folder, fileWord))
      if (!before.count(name)) {
        page = ReadFile(folder + "/" + name);
        return page.find("</HTML>") != std::string::npos;
      }
    return false;
  }, limit);
  return page;
}

inline size_t PiecesIn(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The pieces in this order in the page.
inline void ExpectPiecesInOrder(const std::string& page, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page;
    at = found + piece.size();
  }
}

}  // namespace nebtest
