// A real small flash for the tests of the free-space rules: a tmpfs on the unit root's "yaffs" inside a
// child's own mount namespace, so the mount is the test's and never the machine's.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs check in a child with its own mount namespace and a small tmpfs (3 MB unless given) on <root>/yaffs, so
// the free-space rules see a real small file system; returns what the child reported ("" when all
// held, "SKIP ..." when the namespace cannot be had).
inline std::string InSmallFlash(const std::string& root, const std::function<std::string()>& check,
                                const char* size = "size=3m") {
  if (geteuid() != 0) return "SKIP not root";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::string result;
    std::string flash = root + "/yaffs";
    if (unshare(CLONE_NEWNS) != 0) {
      result = "SKIP unshare failed";
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      result = "SKIP cannot make / private";
    } else if (mount("tmpfs", flash.c_str(), "tmpfs", 0, size) != 0) {
      result = "SKIP tmpfs mount failed";
    } else if (mkdir((flash + "/home").c_str(), 0777) != 0 || chdir((flash + "/home").c_str()) != 0 ||
               mkdir("ext", 0777) != 0) {
      result = "cannot prepare the flash";
    } else {
      result = check();
    }
    ssize_t w = write(pipeFds[1], result.data(), result.size());
    (void)w;
    _exit(0);
  }
  close(pipeFds[1]);
  std::string result;
  char buf[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child crashed";
  return result;
}
