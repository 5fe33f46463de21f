// Test support for system tests: unit roots, child processes in their own groups, bounded waits, files,
// loopback HTTP. See support.h.
#include "tests/support/support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// Gives system tests what they need to run the simulator and controller as real processes and look
// at them from outside. Most waiting goes through one polling loop, WaitFor, which the child,
// process, group and simulator helpers share. UnitRoot ties the rest together: its constructor
// lays a root and picks a web port, the start calls record what they launched, and Stop ends the
// controller before the simulator whose ports it uses. Process state is read from /proc, so this
// part needs Linux. The closing functions compare panel screens with golden files and prepare a
// unit set to German.
extern char** environ;

namespace nebtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string SourcePath(const std::string& relative) { return std::string(NEB_SOURCE_DIR) + "/" + relative; }
std::string BinaryPath(const std::string& relative) { return std::string(NEB_BINARY_DIR) + "/" + relative; }

// The predicate runs at least once, even with a zero timeout, and is asked again after the
// deadline, so a condition that came true during the last sleep still counts. With 50 ms and a
// quick predicate it is asked at about 0, 20, 40 and 60 ms, then once more.
bool WaitFor(const std::function<bool()>& predicate, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (predicate()) return true;
    if (Clock::now() >= end) return predicate();
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// Copies the stream to its end instead of asking for the size first, because the /proc files read
// through here report a size of 0. A missing file and an empty one give the same "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// lstat does not follow links, so a symbolic link counts as soon as it exists, whatever it points
// to.
bool FileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool SomeInterfaceHas(const std::string& address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, and the cast below is valid only for
    // AF_INET entries.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    found = found || text == address;
  }
  freeifaddrs(list);
  return found;
}

int FindLine(const std::vector<std::string>& lines, const std::string& needle, int from) {
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<size_t>(i)].find(needle) != std::string::npos) return i;
  return -1;
}

int CountLinesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines)
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor twice, perhaps after its number had been given to
  // another file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

// Binding to port 0 lets the kernel choose an unused port, and getsockname reads back which one.
// The socket closes on return, which releases the port for the server that is to use it. 0 means
// failure.
int FreeTcpPort() {
  Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return 0;
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  if (getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool PortOpen(int port) {
  Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return false;
  sockaddr_in a = Loopback(port);
  return connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

namespace {

// One HTTP/1.0 request on 127.0.0.1:port, read to the server's close.
bool HttpExchange(int port, const std::string& request, std::string* response, milliseconds timeout) {
  response->clear();
  Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return false;
  sockaddr_in a = Loopback(port);
  if (connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  // MSG_NOSIGNAL turns a connection closed by the server into an error return; a SIGPIPE would end
  // the whole test program. A partly sent request counts as failed.
  if (send(s.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  const auto end = Clock::now() + timeout;
  char buf[4096];
  for (;;) {
    // Recomputed each round, so the timeout bounds the whole response and a server sending a byte
    // now and then cannot extend it.
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{s.fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    ssize_t n = recv(s.fd, buf, sizeof buf, 0);
    if (n < 0) return false;
    // The server's close marks the end of the response; Content-Length is not looked at. A server
    // that holds the connection open therefore ends in a timeout and false, even when the text has
    // arrived.
    if (n == 0) break;
    response->append(buf, static_cast<size_t>(n));
  }
  return response->compare(0, 5, "HTTP/") == 0;
}

}  // namespace

bool HttpGet(int port, const std::string& target, std::string* response, milliseconds timeout) {
  return HttpExchange(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", response, timeout);
}

bool HttpPost(int port, const std::string& target, const std::string& body, std::string* response,
              milliseconds timeout) {
  return HttpExchange(port,
                      "POST " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body,
                      response, timeout);
}

// A positive pid only says that the fork worked. Later failures show in the exit status: 126 when
// the child's setup failed, 127 when the program could not be executed.
pid_t StartChild(const ChildOptions& options) {
  if (options.argv.empty()) return -1;
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : options.unsetEnv) drop = drop || name == u;
    // An inherited entry is dropped when setEnv names it too, so with "HOME=/x" in setEnv the
    // inherited "HOME=/root" goes and only the new one is passed on.
    for (const auto& s : options.setEnv) drop = drop || name == s.substr(0, s.find('='));
    if (!drop) env.push_back(entry);
  }
  for (const auto& s : options.setEnv) env.push_back(s);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not grow or change from here until execve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = options.outPath.empty() ? "/dev/null" : options.outPath;
  // Only root can change user, so for any other caller the uid option is ignored and the child
  // runs as the test's own user.
  const bool asUser = options.uid != static_cast<uid_t>(-1) && geteuid() == 0;

  pid_t pid = fork();
  if (pid != 0) return pid;  // parent (or -1)
  // Done before execve, so whatever the program forks inherits the group. StopGroup can then reach
  // a daemon whose parent has already exited.
  if (options.ownGroup) setpgid(0, 0);
  int in = open("/dev/null", O_RDONLY);
  // Opened before the chdir and the change of user: a relative outPath is taken from the test's
  // folder, and the file is opened with the test's rights.
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (in < 0 || o < 0) _exit(126);
  dup2(in, 0);
  dup2(o, 1);
  dup2(o, 2);
  // Closes everything above standard error, so the child holds none of the test's sockets, ptys or
  // files open.
  close_range(3, ~0U, 0);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  if (asUser) {
    // The order matters: after setuid the process has lost the right to change its groups. The
    // group id is taken to be the same number as the user id.
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.uid)) != 0 || setuid(options.uid) != 0)
      _exit(126);
  }
  execve(argv[0], argv.data(), envp.data());
  // Reached only when execve failed. _exit skips the exit handlers and stream buffers copied from
  // the test, which would otherwise run or be written a second time.
  _exit(127);
}

bool WaitChild(pid_t pid, milliseconds timeout, int* status) {
  bool ended = false;
  WaitFor(
      [&] {
        pid_t r = waitpid(pid, status, WNOHANG);
        // ECHILD means the child was already reaped elsewhere, for example by ProcessAlive. It
        // counts as ended, but its exit status is gone, so callers set status beforehand.
        ended = r == pid || (r < 0 && errno == ECHILD);
        return ended;
      },
      timeout);
  return ended;
}

int RunChild(const ChildOptions& options, milliseconds timeout) {
  pid_t pid = StartChild(options);
  if (pid < 0) return -1;
  int status = 0;
  if (!WaitChild(pid, timeout, &status)) {
    // Stopping the group covers what the child has forked; the second call covers a child started
    // with ownGroup off, for which no group with this id exists.
    StopGroup(pid);
    StopProcess(pid);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// State letter and process group of a process from /proc/<pid>/stat; false when it does not exist.
// Zombies count as ended: a killed orphan may wait long for a reaper in a container.
bool ProcStat(const std::string& pid, char* state, long* pgrp) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  // The command name stands in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last one. In "12 (a) b) S 1 12" the rest reads state S, parent 1, group 12.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  char s = 0;
  long ppid = 0, group = 0;
  if (sscanf(stat.c_str() + close + 1, " %c %ld %ld", &s, &ppid, &group) != 3) return false;
  *state = s;
  *pgrp = group;
  return true;
}

}  // namespace

bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  // Without this an ended child would stay a zombie. Its exit status is discarded here, so take it
  // with WaitChild first when it matters.
  waitpid(pid, &status, WNOHANG);  // reap it when it is a child of this process
  char state = 0;
  long group = 0;
  return ProcStat(std::to_string(pid), &state, &group) && state != 'Z' && state != 'X';
}

bool GroupAlive(pid_t pgid) {
  if (pgid <= 0) return false;
  int status = 0;
  // Reaps every ended child of the group; the loop stops at 0 (some still run) or -1 (no children
  // left).
  while (waitpid(-pgid, &status, WNOHANG) > 0) {
  }
  std::error_code ec;
  // /proc is searched because kill with signal 0 also succeeds for a group that holds only
  // zombies.
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    long group = 0;
    if (ProcStat(name, &state, &group) && group == pgid && state != 'Z' && state != 'X') return true;
  }
  return false;
}

// May take about six seconds: three for SIGTERM to work and three more after SIGKILL.
void StopProcess(pid_t pid) {
  if (!ProcessAlive(pid)) return;
  kill(pid, SIGTERM);
  if (!WaitFor([&] { return !ProcessAlive(pid); }, milliseconds(3000))) {
    kill(pid, SIGKILL);
    WaitFor([&] { return !ProcessAlive(pid); }, milliseconds(3000));
  }
}

void StopGroup(pid_t pgid) {
  if (!GroupAlive(pgid)) return;
  // A negative pid sends the signal to every process of the group.
  kill(-pgid, SIGTERM);
  if (!WaitFor([&] { return !GroupAlive(pgid); }, milliseconds(3000))) {
    kill(-pgid, SIGKILL);
    WaitFor([&] { return !GroupAlive(pgid); }, milliseconds(3000));
  }
}

namespace {

// The process named in a pid file, when its command line holds what (so a reused id is left alone).
pid_t PidFromFile(const std::string& pidFile, const std::string& what) {
  std::string text = ReadFile(pidFile);
  pid_t pid = static_cast<pid_t>(atoi(text.c_str()));
  if (pid <= 0) return 0;
  std::string cmd = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  // /proc separates the arguments with NUL bytes. As spaces, they let what span an option and its
  // value, such as "-h <folder>".
  for (auto& c : cmd)
    if (c == '\0') c = ' ';
  return cmd.find(what) != std::string::npos ? pid : 0;
}

}  // namespace

bool InstallBusyboxStandIn(const std::string& root) {
  std::error_code ec;
  fs::create_directories(root + "/bin", ec);
  const std::string target = root + "/bin/busybox";
  // copy_file refuses an existing target, so an older copy or link goes first. Removing a link
  // leaves the file it points to untouched.
  fs::remove(target, ec);
  if (!fs::copy_file(SourcePath("unit/busybox"), target, ec)) return false;
  return chmod(target.c_str(), 0755) == 0;
}

UnitRoot::UnitRoot() : dir_("nebunit") {
  if (!dir_.Ok()) {
    error_ = dir_.Error();
    return;
  }
  path_ = dir_.Path();
  // mkdtemp makes the folder with mode 0700.
  chmod(path_.c_str(), 0755);  // a controller run as another user must reach its root
  httpPort_ = FreeTcpPort();
  ChildOptions lay;
  lay.argv = {"/bin/sh", SourcePath("unit/lay-root.sh"), path_, BinaryPath("")};
  lay.outPath = At("lay-root.out");
  if (RunChild(lay, milliseconds(30000)) != 0) error_ = "unit/lay-root.sh failed: " + ReadFile(At("lay-root.out"));
}

// Runs before the members are destroyed, so everything has stopped when dir_ removes the folder.
// Processes are stopped even when the root is kept, and NEB_KEEP_ROOT counts with whatever value
// it has.
UnitRoot::~UnitRoot() {
  Stop();
  if (path_.empty()) return;
  const bool failed = ::testing::Test::HasFailure();
  if (failed || getenv("NEB_KEEP_ROOT") != nullptr) {
    std::cerr << "unit root kept: " << path_ << "\n";
    dir_.Keep();
  }
}

bool UnitRoot::StartSim(const std::vector<std::string>& args) {
  if (!Ok()) return false;
  ChildOptions o;
  o.argv = {BinaryPath("unitsim"), "--root", path_, "--headless"};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.outPath = At("unitsim.out");
  sim_ = StartChild(o);
  if (sim_ < 0) {
    sim_ = 0;
    return false;
  }
  // On a timeout sim_ stays set, so Stop still ends the simulator.
  return WaitFor([&] { return FileExists(At("dev/ttyS2")) && FileExists(At("dev/ttyS1")); }, milliseconds(10000));
}

bool UnitRoot::StartSimInProcess(const std::string& scenario) {
  if (!Ok()) return false;
  simLib_ = std::make_unique<nebsim::Sim>();
  std::string why;
  if (simLib_->Start(path_, scenario, &why) != 1) {
    // Setting error_ also makes Ok() false, so later start calls on this root refuse at once.
    error_ = "the simulator did not start: " + why;
    simLib_.reset();
    return false;
  }
  return true;
}

bool UnitRoot::SimCommand(const std::string& line) {
  // Non-blocking open: with no simulator reading the FIFO this fails instead of hanging the test.
  Fd f(open(At("sim/control").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return false;
  std::string text = line + "\n";
  return write(f.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool UnitRoot::PressSoftKey(const std::string& key, milliseconds timeout) {
  if (key.size() != 2 || key[0] != 'F') return false;
  // For "F3" this is "< 40 FRAME 3 "; the space at the end keeps a longer field such as 31 from
  // matching.
  const std::string reply = std::string("< 40 FRAME ") + key[1] + " ";
  auto reported = [&] {
    int n = 0;
    for (const auto& l : ReadLines(At("sim/bus.log"))) n += l.find(reply) != std::string::npos ? 1 : 0;
    return n;
  };
  // Counted before the key is sent, since earlier presses of the same key are still in the log:
  // with two such replies there, the wait ends at the third.
  const int before = reported();
  return SimCommand("key " + key) && WaitFor([&] { return reported() > before; }, timeout);
}

bool UnitRoot::ControllerRunning() const {
  const std::string program = Home() + "/nebm7200";
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    // Entries that are no process, or whose link cannot be read, set linkError and are passed
    // over. Comparing the full path keeps controllers of other roots apart.
    auto exe = std::filesystem::read_symlink(it->path() / "exe", linkError);
    if (!linkError && exe.string() == program) return true;
  }
  return false;
}

int UnitRoot::StartController() { return StartController(ControllerOptions{}); }

int UnitRoot::StartController(const ControllerOptions& options) {
  if (!Ok()) return -1;
  ChildOptions o;
  o.argv = {"./nebm7200"};  // as on the board: started in its working directory
  o.cwd = Home();
  // Values in the test's own environment would otherwise reach the controller, and a start with
  // withRoot off would still see a root.
  o.unsetEnv = {"NEB_UNIT_ROOT", "NEB_HTTP_PORT"};
  if (options.withRoot) o.setEnv.push_back("NEB_UNIT_ROOT=" + path_);
  o.setEnv.push_back("NEB_HTTP_PORT=" + std::to_string(httpPort_));
  o.setEnv.insert(o.setEnv.end(), options.setEnv.begin(), options.setEnv.end());
  o.outPath = At("nebm7200.out");
  o.uid = options.uid;
  pid_t pid = StartChild(o);
  if (pid < 0) return -1;
  // Kept before the wait, so Stop can end the group even when this call returns -1. The id stays
  // usable after the started process has exited, as long as the daemon is in the group.
  controllerGroup_ = pid;
  int status = 0;
  if (!WaitChild(pid, milliseconds(10000), &status)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UnitRoot::Stop() {
  // The controller first, so it never sees its ports vanish while it runs.
  if (controllerGroup_ > 0) {
    StopGroup(controllerGroup_);
    controllerGroup_ = 0;
  }
  if (!path_.empty()) {
    // The document folder is part of the match, so only a web server serving this root is stopped.
    pid_t httpd = PidFromFile(At("var/run/httpd.pid"), "-h " + At("yaffs/home/ext/www"));
    if (httpd > 0) StopProcess(httpd);
  }
  if (sim_ > 0) {
    StopProcess(sim_);
    sim_ = 0;
  }
  // Like the ids above, the simulator is cleared once stopped, so the destructor may call Stop
  // again after a test did.
  if (simLib_) {
    simLib_->Stop();
    simLib_.reset();
  }
}

std::string BrowserDom(const std::string& profile, int port, const std::string& target) {
  const std::string chromium = "/usr/bin/chromium";
  EXPECT_TRUE(FileExists(chromium)) << "the browser test needs Debian's chromium at " << chromium;
  ChildOptions o;
  o.argv = {chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-quic", "--user-data-dir=" + profile,
            "--virtual-time-budget=20000", "--dump-dom", "http://127.0.0.1:" + std::to_string(port) + target};
  // Chromium will not start as root with its sandbox on. The option goes in after argv[0], which
  // must remain the program.
  if (geteuid() == 0) o.argv.insert(o.argv.begin() + 1, "--no-sandbox");
  o.setEnv = {"HOME=" + profile};
  o.outPath = profile + ".out";
  // StartChild appends to its output file, so a page from an earlier call with this profile would
  // stand before the new one.
  unlink(o.outPath.c_str());
  EXPECT_EQ(RunChild(o, milliseconds(90000)), 0) << ReadFile(o.outPath);
  return ReadFile(o.outPath);
}

std::string PanelEscaped(const std::string& line) {
  std::string out;
  // Unsigned, so byte 0xE4 prints as {E4}; a negative char would be widened to {FFFFFFE4}.
  // Escaping '{' as {7B} keeps a real brace distinct from an escape.
  for (unsigned char c : line) {
    if (c >= 0x20 && c <= 0x7E && c != '{') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "{%02X}", c);
      out += buf;
    }
  }
  return out;
}

// Only the outer bars are removed, so blanks at the ends of a row and bars inside it survive:
// "|a|b |" gives "a|b ". Lines of other forms, such as the head, are skipped, and a missing file
// gives an empty map.
std::map<std::string, std::vector<std::string>> ReadGoldenScreens(const std::string& path) {
  std::map<std::string, std::vector<std::string>> golden;
  std::string name;
  for (const std::string& l : ReadLines(path)) {
    if (l.rfind("screen ", 0) == 0) name = l.substr(7);
    else if (l.size() >= 2 && l.front() == '|' && l.back() == '|') golden[name].push_back(l.substr(1, l.size() - 2));
  }
  return golden;
}

bool MatchesGoldenScreen(const std::string& path, const std::string& head, const std::string& name,
                         const std::vector<std::string>& screen, std::string* why) {
  // The other entries are read and written back, so updating one screen keeps the rest; the map
  // puts them in name order. The comparison below then reads the new file like any other.
  if (getenv("NEB_UPDATE_GOLDEN") != nullptr) {
    std::map<std::string, std::vector<std::string>> all = ReadGoldenScreens(path);
    all[name] = screen;
    std::string text = head;
    for (const auto& [n, lines] : all) {
      text += "screen " + n + "\n";
      for (const auto& l : lines) text += "|" + l + "|\n";
    }
    if (!WriteFile(path, text)) return *why = "cannot write " + path, false;
  }
  const auto golden = ReadGoldenScreens(path);
  const auto it = golden.find(name);
  if (it == golden.end()) return *why = "no golden screen " + name, false;
  if (it->second == screen) return true;
  *why = name + ":\n";
  // Runs to the longer of the two, showing a row that one side lacks as empty.
  for (size_t i = 0; i < std::max(screen.size(), it->second.size()); ++i)
    *why += "got  |" + (i < screen.size() ? screen[i] : "") + "|\nwant |" + (i < it->second.size() ? it->second[i] : "") + "|\n";
  return false;
}

bool SaveGermanAsLanguage(const UnitRoot& unit) {
  std::error_code error;
  std::filesystem::create_directories(unit.At("yaffs/home/var"), error);
  std::string general;
  for (int id = 1; id < 32; ++id) general += "\n";
  general += "32 51 1 0 0 0 Deutsch\n";
  return WriteFile(unit.At("yaffs/home/var/version"), "1.02\n") && WriteFile(unit.At("yaffs/home/var/general"), general);
}

}  // namespace nebtest

