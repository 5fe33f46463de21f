// Scratch folders and pseudo-terminals for every test, fuzz target and benchmark: one place that decides
// where temporary folders go ($TMPDIR when it names a folder, else /tmp), so a run pointed elsewhere
// leaves nothing in /tmp, and one way of opening a pty pair.
//
// Header only and free of GoogleTest, so the fuzz targets and the benchmark, which link neither the test
// support library nor GoogleTest, use it as well.
//
//   nebtest::ScratchDir dir("neb-core");   // "<tmp>/neb-core-XXXXXX", removed with its contents at the end
//   if (!dir.Ok()) ...;                    // the reason in dir.Error()
//   nebtest::Pty pty;                      // master and slave of a fresh pseudo-terminal
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nebtest {

// The folder temporary folders are made below: $TMPDIR when set to an absolute path, else /tmp.
inline std::string TempBase() {
  const char* tmp = getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// A fresh folder "<TempBase()>/<prefix>-XXXXXX", removed with everything in it when the object ends,
// unless Keep() was called (a failed test keeps its folder to be looked at).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = TempBase() + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
      error_ = "cannot make a folder " + pattern + ": " + strerror(errno);
      return;
    }
    path_ = buf.data();
  }
  ~ScratchDir() { Remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  // A path below the folder ("var/tmp").
  std::string At(const std::string& relative) const { return path_ + "/" + relative; }
  // Leaves the folder in place at the end.
  void Keep() { keep_ = true; }
  // Removes the folder now (a second call does nothing); false when something stayed.
  bool Remove() {
    if (path_.empty() || keep_ || removed_) return true;
    removed_ = true;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    return !std::filesystem::exists(path_, ec);
  }

 private:
  std::string path_;
  std::string error_;
  bool keep_ = false;
  bool removed_ = false;
};

// A pseudo-terminal pair: the master for the test's side, the slave (opened non-blocking, as the
// controller opens its ports) for the side under test. Both close-on-exec and closed at the end.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slavePath;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name == nullptr) return;
    slavePath = name;
    slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool Ok() const { return master >= 0 && slave >= 0; }
};

}  // namespace nebtest
