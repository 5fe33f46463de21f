// Log capture for the bus tests: the tests run in a scratch folder, so the controller's own log
// writes "log/action" and "log/error" there, and the lines are read back without their time and
// address prefix as "level|text" (1 for the action log, 2 for the error log).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "core/serial.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

// Moves into a fresh scratch folder with an empty "log/" (once per process; the folder goes when the
// process ends).
inline void BusLogScratchFolder() {
  static nebtest::ScratchDir dir("bus_test");
  static bool done = false;
  if (done) return;
  done = true;
  if (!dir.Ok() || chdir(dir.Path().c_str()) != 0) abort();
  mkdir("log", 0777);
}

inline void ClearLog() {
  for (const char* name : {"log/action", "log/error"})
    if (FILE* f = fopen(name, "we")) fclose(f);
}

inline std::vector<std::string> Logs() {
  std::vector<std::string> lines;
  for (const char* name : {"log/action", "log/error"}) {
    std::ifstream in(name);
    std::string line;
    const char* level = name[4] == 'a' ? "1|" : "2|";
    while (std::getline(in, line)) {
      size_t at = line.find("] ");  // "hh:mm:ss : [XX] text"
      lines.push_back(level + (at == std::string::npos ? line : line.substr(at + 2)));
    }
  }
  return lines;
}
