// The PC end of the remote line for system tests: opens <root>/dev/pc with its own line settings (the
// simulator's null-modem cable passes bytes only while both ends' settings match) and speaks the remote
// command language as a PC does: a line with the terminator out, an answer up to its terminator bytes
// back, within a bounded deadline.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace nebtest {

// The PC's line settings and the terminator it uses ("CR+LF" is LF then CR).
enum RemoteEnding { REMOTE_CR, REMOTE_LF, REMOTE_CR_LF };
struct RemotePcSettings {
  speed_t speed = B115200;
  int bits = 8;
  char parity = 'N';  // 'N', 'E' or 'O'
  int stop = 1;
  RemoteEnding ending = REMOTE_CR;
};

class RemotePc {
 public:
  using Settings = RemotePcSettings;

  RemotePc() = default;
  ~RemotePc() { Close(); }
  RemotePc(const RemotePc&) = delete;
  RemotePc& operator=(const RemotePc&) = delete;

  // Opens the PC's end and applies the settings; false when the port cannot be opened or set.
  bool Open(const std::string& path, const Settings& settings = Settings()) {
    Close();
    settings_ = settings;
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= CREAD | CLOCAL | (settings.bits == 7 ? CS7 : CS8);
    if (settings.parity == 'E') t.c_cflag |= PARENB;
    if (settings.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (settings.stop == 2) t.c_cflag |= CSTOPB;
    cfsetispeed(&t, settings.speed);
    cfsetospeed(&t, settings.speed);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    tcflush(fd_, TCIOFLUSH);
    return true;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The terminator bytes a command line ends with ("CR+LF" is LF then CR).
  std::string Terminator() const {
    return settings_.ending == REMOTE_CR ? "\r" : settings_.ending == REMOTE_LF ? "\n" : "\n\r";
  }

  // Writes raw bytes (all of them, or false).
  bool SendBytes(const std::string& bytes) {
    size_t done = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done == bytes.size();
  }
  // One command line with the terminator.
  bool Send(const std::string& line) { return SendBytes(line + Terminator()); }

  // Reads one answer: its text up to the first terminator byte, then the second byte (NUL with a single
  // terminator, CR with "CR+LF"). raw receives every byte read. False when no whole answer came in time.
  bool ReadAnswer(std::string* text, std::string* raw = nullptr,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const char first = settings_.ending == REMOTE_CR ? '\r' : '\n';
    std::string got;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      char c = 0;
      ssize_t n = read(fd_, &c, 1);
      if (n != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      got += c;
      const size_t at = got.find(first);
      if (at != std::string::npos && got.size() == at + 2) {
        *text = got.substr(0, at);
        if (raw) *raw = got;
        return true;
      }
    }
    if (raw) *raw = got;
    return false;
  }

  // Sends a line and reads its answer; "" with false when none came.
  bool Ask(const std::string& line, std::string* answer) { return Send(line) && ReadAnswer(answer); }
  // The result of the last command, as "E?" reports it ("" when no answer came).
  std::string LastResult() {
    std::string a;
    return Ask("E?", &a) ? a : std::string();
  }

  // Waits until the controller answers on the line (it takes commands once it runs its main loop), then
  // drops whatever came before.
  bool WaitForController(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool up = false;
    while (!up && std::chrono::steady_clock::now() < end)
      up = Send("E?") && ReadAnswer(&answer, nullptr, std::chrono::milliseconds(300));
    while (up && ReadAnswer(&answer, nullptr, std::chrono::milliseconds(500))) {
    }
    return up;
  }
  // The same within a timeout of milliseconds.
  bool WaitUntilAnswering(std::chrono::milliseconds timeout) {
    return WaitForController(std::chrono::duration_cast<std::chrono::seconds>(timeout + std::chrono::milliseconds(999)));
  }

  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  Settings settings_;
};

}  // namespace nebtest
