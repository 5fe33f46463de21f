// A real FTP server on 127.0.0.1 for the tests of the FTP fetches (Debian's python3-pyftpdlib, run by
// the system's python3), serving one folder read-only, to anonymous users and to one user when given.
//
//   nebtest::FtpServer ftp(folder, "update", "secret");
//   ASSERT_TRUE(ftp.Ok()) << ftp.Error();     // up and accepting on ftp.Port()
#pragma once

#include <sys/types.h>

#include <string>

namespace nebtest {

class FtpServer {
 public:
  explicit FtpServer(const std::string& folder, const std::string& user = "", const std::string& password = "");
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  // Stops the server: its port is then closed (a dead server).
  void Stop();

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::string error_;
};

}  // namespace nebtest
