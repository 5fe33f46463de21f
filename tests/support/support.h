// Test support for system tests: fresh unit roots, the simulator and the controller as real processes in
// their own process groups, bounded waits, the files the peers leave, and loopback HTTP.
//
// Nothing here links or includes the controller's code: the system tests see the controller only as its
// peers do (bus, panel, files, web). Everything a UnitRoot starts is stopped in its destructor, also when
// a test fails, so no process outlives its test.
//
//   nebtest::UnitRoot unit;                       // fresh root laid by unit/lay-root.sh from this build
//   ASSERT_TRUE(unit.Ok()) << unit.Error();
//   ASSERT_TRUE(unit.StartSimInProcess());        // or unit.StartSim() for the unitsim program
//   ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
//   ASSERT_TRUE(nebtest::WaitFor([&] { return unit.ActionLog().find("] Initialize") != std::string::npos; },
//                                std::chrono::seconds(30)));
//   unit.Sim()->PressKey("F1");                   // the simulator's own calls drive the panel and faults
//   std::string page;
//   ASSERT_TRUE(nebtest::HttpGet(unit.HttpPort(), "/vestra.cgi?VERSION", &page));
//
// A failed test keeps its root (the path is printed); NEB_KEEP_ROOT=1 keeps every root; TMPDIR moves them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/scratch.h"

namespace nebtest {

using std::chrono::milliseconds;

// Paths of the source tree and of the build tree the tests were built in.
std::string SourcePath(const std::string& relative);
std::string BinaryPath(const std::string& relative);

// Polls predicate every few milliseconds until it holds or timeout has passed; returns its last result.
bool WaitFor(const std::function<bool()>& predicate, milliseconds timeout);

// Whole file ("" when it is missing), its lines (without line ends), and writing one.
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

class UnitRoot;
// Lays the settings folder of a unit whose display language was changed to German (before the start).
bool SaveGermanAsLanguage(const UnitRoot& unit);
// A display line for golden files: bytes outside 0x20 to 0x7E (and '{') as {XX}.
std::string PanelEscaped(const std::string& line);
// A golden file of named panel screens: "screen NAME" lines, each followed by the screen's lines between bars.
std::map<std::string, std::vector<std::string>> ReadGoldenScreens(const std::string& path);
// The screen against its entry in the golden file; with NEB_UPDATE_GOLDEN set, the entry is written first
// (the file rewritten under its head, a text of "# " lines). False, with why, when they differ or the entry
// is missing.
bool MatchesGoldenScreen(const std::string& path, const std::string& head, const std::string& name,
                         const std::vector<std::string>& screen, std::string* why);

// Menu 1, the main menu, is shown when line 1 of the display is its title: the unit's name, the package
// version and "  S/N:" with the serial number at column 30 (the same in every language).
inline constexpr const char MAIN_MENU_MARK[] = "  S/N:";
inline bool IsMainMenuTitle(const std::string& line1) {
  return line1.size() == 40 && line1.compare(29, sizeof MAIN_MENU_MARK - 1, MAIN_MENU_MARK) == 0;
}

// Index of the first line at or after from that contains needle; -1 when there is none.
int FindLine(const std::vector<std::string>& lines, const std::string& needle, int from = 0);
// Number of lines that start with prefix.
int CountLinesStarting(const std::vector<std::string>& lines, const std::string& prefix);

// True when an IPv4 address of some interface of the machine is address ("192.168.0.140").
bool SomeInterfaceHas(const std::string& address);

// A TCP port on 127.0.0.1 that nothing listens on now.
int FreeTcpPort();
// True when something accepts connections on 127.0.0.1:port.
bool PortOpen(int port);
// One HTTP/1.0 GET of target ("/", "/vestra.cgi?STAT") from 127.0.0.1:port; the whole response (status
// line, headers, body) into response. False when no complete response came within timeout.
bool HttpGet(int port, const std::string& target, std::string* response, milliseconds timeout = milliseconds(5000));
// The same as a POST of body (form-encoded, with its length).
bool HttpPost(int port, const std::string& target, const std::string& body, std::string* response,
              milliseconds timeout = milliseconds(5000));

// A program started as a child process.
struct ChildOptions {
  std::vector<std::string> argv;       // argv[0] is the program's path (executed as given, no PATH search)
  std::vector<std::string> setEnv;     // "NAME=VALUE" added to (or replacing in) the test's environment
  std::vector<std::string> unsetEnv;   // names removed from it
  std::string cwd;                     // working directory ("" keeps the test's)
  std::string outPath;                 // standard output and error appended to this file ("" = /dev/null)
  bool ownGroup = true;                // a process group of its own (its id is the child's pid)
  uid_t uid = static_cast<uid_t>(-1);  // when the test runs as root: run the child as this user
};
// Returns the child's pid, or -1 when it could not be started.
pid_t StartChild(const ChildOptions& options);
// Waits for a child to end; true with its wait status when it ended within timeout.
bool WaitChild(pid_t pid, milliseconds timeout, int* status);
// Runs a child to its end; its exit status, or -1 when it did not exit normally within timeout.
int RunChild(const ChildOptions& options, milliseconds timeout);
bool ProcessAlive(pid_t pid);
bool GroupAlive(pid_t pgid);
// SIGTERM, a bounded wait, then SIGKILL; a child of this process is reaped.
void StopProcess(pid_t pid);
void StopGroup(pid_t pgid);

// Installs the unit's busybox stand-in as <root>/bin/busybox (for tests that make their own roots): the
// machine-changing applets are then recorded in <root>/record.log and never run. Never link the real
// busybox there: "date" would set the host clock.
bool InstallBusyboxStandIn(const std::string& root);

// A fresh unit root in a scratch folder (see scratch.h), laid by unit/lay-root.sh from this build, with the simulator
// and the controller started in it on demand.
// Headless Chromium (Debian's chromium) loads http://127.0.0.1:port + target and gives the page as it built
// it; profile is a folder of the test for the browser's state. Fails the test when the browser is missing
// or does not end in time (never skipped).
std::string BrowserDom(const std::string& profile, int port, const std::string& target);

class UnitRoot {
 public:
  UnitRoot();
  ~UnitRoot();
  UnitRoot(const UnitRoot&) = delete;
  UnitRoot& operator=(const UnitRoot&) = delete;

  // False (with the reason in Error()) when the root could not be laid.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  const std::string& Path() const { return path_; }
  // A path below the root ("yaffs/home/log/action").
  std::string At(const std::string& relative) const { return path_ + "/" + relative; }
  // The controller's working directory, "<root>/yaffs/home".
  std::string Home() const { return At("yaffs/home"); }
  // The web server port the controller passes to start_webserv.sh (picked free for this root).
  int HttpPort() const { return httpPort_; }

  // Starts unitsim (from the build folder) on this root, "--root <root> --headless" and args, and waits
  // until it has linked the ports (dev/ttyS2, dev/ttyS1). False when it did not come up.
  bool StartSim(const std::vector<std::string>& args = {"--scenario", "full"});
  // Or the simulator inside the test process, through the sim library: its calls (PressKey, PanelLine,
  // Fault, WaitFor, ...) then drive it directly, and the control FIFO works as with the program. False with
  // the reason in Error() when it did not start.
  bool StartSimInProcess(const std::string& scenario = "full");
  // The in-process simulator (null unless StartSimInProcess succeeded).
  nebsim::Sim* Sim() const { return simLib_.get(); }
  // Writes one command line to the simulator's control FIFO (sim/control).
  bool SimCommand(const std::string& line);
  // Presses soft key F1..F6 on the panel and waits until the panel's status reply has reported it to the
  // controller, so that the next key meets the screen this one led to. False when it was not reported.
  bool PressSoftKey(const std::string& key, milliseconds timeout = milliseconds(10000));

  // Starts nebm7200 from the root's yaffs/home with NEB_UNIT_ROOT and NEB_HTTP_PORT, in its own process
  // group, and waits for the started process to end (the daemon's parent exits at once). Returns its
  // exit status, or -1 when it did not exit within the timeout or died by a signal.
  struct ControllerOptions {
    bool withRoot = true;                // set NEB_UNIT_ROOT
    std::vector<std::string> setEnv;     // more "NAME=VALUE"
    uid_t uid = static_cast<uid_t>(-1);  // run as this user (test running as root)
  };
  int StartController();
  int StartController(const ControllerOptions& options);
  // Process group of the controller (0 before StartController); alive while the daemon runs.
  pid_t ControllerGroup() const { return controllerGroup_; }
  // Whether a process runs the root's controller program (its web server shares the process group, so the
  // group alone does not tell).
  bool ControllerRunning() const;

  // Stops the controller's process group, the web server from its pid file and the simulator.
  void Stop();

  // The files the peers leave.
  std::string ActionLog() const { return ReadFile(At("yaffs/home/log/action")); }
  std::string ErrorLog() const { return ReadFile(At("yaffs/home/log/error")); }
  std::string Record() const { return ReadFile(At("record.log")); }
  std::vector<std::string> RecordLines() const { return ReadLines(At("record.log")); }
  std::string BusLog() const { return ReadFile(At("sim/bus.log")); }
  std::string Violations() const { return ReadFile(At("sim/violations.log")); }
  std::string Panel() const { return ReadFile(At("sim/panel.txt")); }
  // What the controller wrote on its standard output and error.
  std::string ControllerOutput() const { return ReadFile(At("nebm7200.out")); }
  std::string SimOutput() const { return ReadFile(At("unitsim.out")); }

 private:
  ScratchDir dir_;  // first: removed last, after everything started in it has stopped
  std::string path_;
  std::string error_;
  int httpPort_ = 0;
  pid_t sim_ = 0;
  std::unique_ptr<nebsim::Sim> simLib_;
  pid_t controllerGroup_ = 0;
};

}  // namespace nebtest
