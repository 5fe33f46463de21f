// A throw-away unit root for the core's unit tests: <root>/bin/busybox is a stand-in that records every
// call's argv as "[arg][arg]..." in <root>/busybox.calls and hands cp, rm, mv and tar to the host's
// tools; the test runs in <root>/yaffs/home as the controller does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/log.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// How often piece occurs in text (a log line that must be written once).
inline int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

inline bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The platform seam: every write and pause in order ("w20", "s1"), and a settable clock.
struct SeamRecord {
  std::string events;
  uint32_t now = 0;
  size_t maxWrite = 0;  // when set, a write takes at most this many bytes (a full port)
};
inline SeamRecord SEAM;

class FakeSeam {
 public:
  FakeSeam() {
    saved_ = PLATFORM_CALLS;
    SEAM = SeamRecord{};
    PLATFORM_CALLS.write = [](int, const void*, size_t size) -> ssize_t {
      if (SEAM.maxWrite && size > SEAM.maxWrite) size = SEAM.maxWrite;
      SEAM.events.append("w").append(std::to_string(size)).append(" ");
      return static_cast<ssize_t>(size);
    };
    PLATFORM_CALLS.sleepMs = [](int ms) { SEAM.events.append("s").append(std::to_string(ms)).append(" "); };
    PLATFORM_CALLS.ticks = [] { return SEAM.now; };
  }
  ~FakeSeam() { PLATFORM_CALLS = saved_; }
  FakeSeam(const FakeSeam&) = delete;
  FakeSeam& operator=(const FakeSeam&) = delete;

 private:
  PlatformCalls saved_{};
};

class CoreRoot : public ::testing::Test {
 protected:
  std::unique_ptr<nebtest::ScratchDir> scratch;
  std::string root;
  std::string home;
  char oldCwd[1024] = "";

  void SetUp() override {
    scratch = std::make_unique<nebtest::ScratchDir>("neb-core");
    ASSERT_TRUE(scratch->Ok()) << scratch->Error();
    root = scratch->Path();
    home = root + "/yaffs/home";
    ASSERT_EQ(system(("mkdir -p " + root + "/bin " + root + "/var/tmp " + home).c_str()), 0);
    WriteText(root + "/bin/busybox",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$NEB_UNIT_ROOT/busybox.calls\"\n"
              "echo >> \"$NEB_UNIT_ROOT/busybox.calls\"\n"
              "case \"$1\" in\n"
              "  cp|rm|mv|tar) a=$1; shift; exec \"$a\" \"$@\" 2>/dev/null ;;\n"
              "esac\n"
              "exit 0\n");
    chmod((root + "/bin/busybox").c_str(), 0755);
    setenv("NEB_UNIT_ROOT", root.c_str(), 1);
    ASSERT_EQ(PlatformInit(), 1);
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(chdir(home.c_str()), 0);
    LOG_VALID = 1;
    LOG_SLAVE = 0;
    for (int32_t& v : RTC_VALUES) v = 0;
  }

  void TearDown() override {
    if (oldCwd[0]) {
      EXPECT_EQ(chdir(oldCwd), 0);
    }
    if (scratch) {
      EXPECT_TRUE(scratch->Remove()) << root;
    }
  }

  // The busybox calls since the last call of this, one "[arg]..." line each.
  std::string TakeCalls() {
    std::string calls = ReadText(root + "/busybox.calls");
    unlink((root + "/busybox.calls").c_str());
    return calls;
  }
};
