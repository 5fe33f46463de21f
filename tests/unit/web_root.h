// A small unit root for the tests of the web exchange, the HTML writer and the web program: a fresh
// scratch folder with "var/tmp/", the unit's busybox stand-in as "bin/busybox" and the working
// directory "yaffs/home/", made the process's unit root and working directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch.h"
#include "tests/support/support.h"

class WebRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<nebtest::ScratchDir>("nebweb");
    ASSERT_TRUE(scratch_->Ok()) << scratch_->Error();
    root_ = scratch_->Path();
    for (const char* d : {"/var", "/var/tmp", "/bin", "/yaffs", "/yaffs/home", "/yaffs/home/ext", "/yaffs/home/ext/www"})
      ASSERT_EQ(mkdir((root_ + d).c_str(), 0755), 0);
    std::string script = nebtest::ReadFile(nebtest::SourcePath("unit/busybox"));
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(nebtest::WriteFile(root_ + "/bin/busybox", script));
    ASSERT_EQ(chmod((root_ + "/bin/busybox").c_str(), 0755), 0);
    setenv("NEB_UNIT_ROOT", root_.c_str(), 1);
    ASSERT_EQ(PlatformInit(), 1);
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(Home().c_str()), 0);
  }
  void TearDown() override {
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd_;
    if (!scratch_) return;
    if (HasFailure()) {
      scratch_->Keep();  // a failed test keeps its root to be looked at
    } else if (!scratch_->Remove()) {
      ADD_FAILURE() << "cannot remove " << root_;
    }
  }
  std::string Tmp(const std::string& name) const { return root_ + "/var/tmp/" + name; }
  std::string Home() const { return root_ + "/yaffs/home"; }

  std::unique_ptr<nebtest::ScratchDir> scratch_;
  std::string root_;
  std::string oldCwd_;
};
