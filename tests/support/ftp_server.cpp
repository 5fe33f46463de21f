// The tests' loopback FTP server: tests/support/ftp_server.py in a child process of its own.
#include "tests/support/ftp_server.h"

#include <unistd.h>

#include "tests/support/support.h"

namespace nebtest {

namespace {
constexpr const char* PYTHON = "/usr/bin/python3";  // the system's, which has the Debian package
}

FtpServer::FtpServer(const std::string& folder, const std::string& user, const std::string& password) {
  if (access(PYTHON, X_OK) != 0) {
    error_ = "no /usr/bin/python3";
    return;
  }
  port_ = FreeTcpPort();
  ChildOptions o;
  o.argv = {PYTHON, SourcePath("tests/support/ftp_server.py"), std::to_string(port_), folder};
  if (!user.empty()) {
    o.argv.push_back(user);
    o.argv.push_back(password);
  }
  pid_ = StartChild(o);
  if (pid_ <= 0) {
    error_ = "the FTP server did not start";
    pid_ = 0;
    return;
  }
  if (!WaitFor([&] { return PortOpen(port_) || !ProcessAlive(pid_); }, milliseconds(15000)) || !PortOpen(port_))
    error_ = "the FTP server does not listen on 127.0.0.1:" + std::to_string(port_) +
             " (is python3-pyftpdlib installed?)";
}

FtpServer::~FtpServer() { Stop(); }

void FtpServer::Stop() {
  if (pid_ > 0) StopProcess(pid_);
  pid_ = 0;
}

}  // namespace nebtest
