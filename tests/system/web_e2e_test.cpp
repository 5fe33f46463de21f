// The web interface end to end: the real controller and the simulator in a fresh unit root, the web
// server the controller starts, and a web client that speaks only HTTP to it. What the simulated panel
// changes reaches the client through the mirrored screen ("R"); a key sent from the web moves the menu
// as the panel's key does, seen on the simulated panel; remote commands from the web are answered
// through the controller's answer file; the bus carries no violation meanwhile. Many web clients at
// once: every remote answer reaches the client that asked and no other, a full request file refuses the
// next request with an answer, and requests nobody waits for any more are never executed later.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

using namespace nebtest;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The body of an HTTP response: after the server's header block (CR LF) or the program's own (LF).
std::string Body(const std::string& response) {
  size_t crlf = response.find("\r\n\r\n");
  size_t lf = response.find("\n\n");
  if (crlf == std::string::npos && lf == std::string::npos) return "";
  if (lf < crlf) return response.substr(lf + 2);
  return response.substr(crlf + 4);
}

class WebE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit_.Ok()) << unit_.Error();
    ASSERT_TRUE(unit_.StartSim()) << unit_.SimOutput();
    ASSERT_EQ(unit_.StartController(), 0) << unit_.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] { return IsMainMenuTitle(PanelLine(0)); }, seconds(30)))
        << unit_.Panel() << unit_.ErrorLog() << unit_.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] { return PortOpen(unit_.HttpPort()); }, seconds(10)));
    // The panel shows menu 1 before the start-up is over; the mirror answers once the main loop polls
    // the web, and from then on the controller mirrors what it shows.
    EXPECT_EQ(Get("MENU"), "");
    ASSERT_TRUE(MirrorShows(MAIN_MENU_MARK)) << mirror_;
    mirror_.clear();
  }
  void TearDown() override {
    EXPECT_EQ(unit_.Violations(), "");
    unit_.Stop();
  }

  // One request from the web client, GET with a query string; the answer's body.
  std::string Get(const std::string& query) {
    std::string response;
    EXPECT_TRUE(HttpGet(unit_.HttpPort(), "/vestra.cgi?" + query, &response, seconds(10))) << query;
    return Body(response);
  }
  // Collects the mirror with "R" until it holds needle (each "R" takes over what came since the last).
  bool MirrorShows(const std::string& needle, milliseconds timeout = seconds(30)) {
    return WaitFor([&] {
      mirror_ += Get("R");
      return mirror_.find(needle) != std::string::npos;
    }, timeout);
  }
  std::string PanelLine(size_t index) const {
    std::vector<std::string> lines = ReadLines(unit_.At("sim/panel.txt"));
    return index < lines.size() ? lines[index] : "";
  }
  bool PanelShows(const std::string& title, milliseconds timeout = seconds(15)) {
    return WaitFor([&] { return PanelLine(0).rfind(title, 0) == 0; }, timeout);
  }
  // Menu 1's top line is its title alone; the top-line items and messages show on the settings pages. Menu
  // 4 ("Power") is reached from the test mode's first menu: F6, then the second soft-key page and F1.
  void GoToPowerMenu() {
    for (const char* key : {"key F6", "key F5", "key F1"}) ASSERT_TRUE(unit_.SimCommand(key));
    ASSERT_TRUE(PanelShows(" Power ", seconds(20))) << unit_.Panel();
  }
  bool PanelShowsMainMenu() {
    return WaitFor([&] { return IsMainMenuTitle(PanelLine(0)); }, seconds(15));
  }

  UnitRoot unit_;
  std::string mirror_;
};

// The panel's clock comes with its key status; the controller takes it and shows it in the top line of
// the menu shown, on the panel and in the mirror.
TEST_F(WebE2e, ThePanelsClockReachesTheWebThroughTheMirror) {
  GoToPowerMenu();
  ASSERT_TRUE(unit_.SimCommand("clock 18 12 26 10 07 00 hold"));
  EXPECT_TRUE(MirrorShows("18-12-2026 10:07")) << mirror_;
  EXPECT_TRUE(WaitFor([&] { return PanelLine(0).find("18-12-2026 10:07") != std::string::npos; }, seconds(15)))
      << unit_.Panel();
}

// In remote mode the RUN key leaves it for menu 1: pressed on the panel, the web client sees menu 1
// through the mirror; sent from the web as a key status, the panel shows menu 1 as after its own key.
TEST_F(WebE2e, RunLeavesRemoteModeFromThePanelAndFromTheWeb) {
  EXPECT_EQ(Get("REMOTE+REN"), "");
  ASSERT_TRUE(PanelShows(" Remote Mode ")) << unit_.Panel() << unit_.ErrorLog();
  ASSERT_TRUE(MirrorShows(" Remote Mode ")) << mirror_;
  mirror_.clear();
  ASSERT_TRUE(unit_.SimCommand("key RUN"));
  EXPECT_TRUE(MirrorShows(MAIN_MENU_MARK)) << mirror_;
  EXPECT_TRUE(PanelShowsMainMenu()) << unit_.Panel();

  EXPECT_EQ(Get("REMOTE+REN"), "");
  ASSERT_TRUE(PanelShows(" Remote Mode ")) << unit_.Panel();
  EXPECT_EQ(Get("STAT+7+1"), "");
  EXPECT_TRUE(PanelShowsMainMenu()) << unit_.Panel();
}

// A remote command from the web goes through the remote language: an unknown header shows the remote
// error on the top line. The identity queries are answered by the web program from the identity file
// the controller wrote at start-up, without reaching the controller.
TEST_F(WebE2e, RemoteCommandsFromTheWebReachTheRemoteLanguage) {
  GoToPowerMenu();
  EXPECT_EQ(Get("REMOTE+XYZ+1"), "");
  EXPECT_TRUE(WaitFor([&] { return PanelLine(0).find("REMOTE ERROR!") != std::string::npos; }, seconds(15)))
      << unit_.Panel();

  std::vector<std::string> identity = ReadLines(unit_.At("var/tmp/identity"));
  ASSERT_EQ(identity.size(), 3u) << ReadFile(unit_.At("var/tmp/identity"));
  EXPECT_EQ(identity[1].rfind("NEB-7200 ", 0), 0u);
  EXPECT_EQ(Get("REMOTE+FID?"), identity[0] + "\n");
  EXPECT_EQ(Get("REMOTE+IDN?"), identity[1] + "\n");
  EXPECT_EQ(Get("REMOTE+SIN?"), identity[2] + "\n");
}

// The error query answers the result of the command before it, through "vestra.remote", and resets it.
TEST_F(WebE2e, TheErrorQueryIsAnsweredThroughTheAnswerFile) {
  GoToPowerMenu();
  EXPECT_EQ(Get("REMOTE+XYZ+1"), "");
  ASSERT_TRUE(WaitFor([&] { return PanelLine(0).find("REMOTE ERROR!") != std::string::npos; }, seconds(15)))
      << unit_.Panel();
  EXPECT_EQ(Get("REMOTE+E?"), ":\n");
  EXPECT_EQ(Get("REMOTE+E?"), "0\n");
}

bool Status200(const std::string& response) {
  return response.rfind("HTTP/", 0) == 0 && response.substr(0, response.find('\n')).find(" 200 ") != std::string::npos;
}

// Queries whose answers differ and stay as they are in remote mode with nobody changing them: a client
// given another client's answer gets one of a different query.
struct Query {
  const char* request;
  const char* answer;
};
const Query QUERIES[] = {
    {"REMOTE+TST?", "eft\n"},
    {"REMOTE+ST?", "S\n"},
    {"REMOTE+PS1V?", "100\n"},
    {"REMOTE+M?", "0\n"},
};

const std::string REFUSED = "Refused: the unit is busy, request not sent\n";

class WebLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit_.Ok()) << unit_.Error();
    ASSERT_TRUE(unit_.StartSim()) << unit_.SimOutput();
    ASSERT_EQ(unit_.StartController(), 0) << unit_.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] { return PortOpen(unit_.HttpPort()); }, seconds(30)));
    ASSERT_TRUE(WaitFor([&] { return Get("REMOTE+E?") != ""; }, seconds(30))) << unit_.ControllerOutput();
    EXPECT_EQ(Get("REMOTE+REN"), "");
    ASSERT_TRUE(WaitFor([&] { return Get("REMOTE+TST?") == "eft\n"; }, seconds(10)));
  }
  void TearDown() override {
    if (stopped_ > 0) kill(stopped_, SIGCONT);
    EXPECT_EQ(ViolationsBesidesPauses(), "");
    unit_.Stop();
  }

  // The simulator's violations but those a pause makes: a controller stopped between two pieces of a
  // frame leaves that frame cut, its first part dropped after the idle gap and the rest outside any frame.
  std::string ViolationsBesidesPauses() const {
    std::string rest;
    int cut = 0;
    for (const std::string& line : ReadLines(unit_.At("sim/violations.log"))) {
      if (cut < 2 * pauses_ && (line.find("unfinished frame dropped after an idle gap") != std::string::npos ||
                                line.find("bytes outside any frame") != std::string::npos)) {
        ++cut;
        continue;
      }
      rest += line + "\n";
    }
    return rest;
  }

  std::string Get(const std::string& query, bool* ok = nullptr) {
    std::string response;
    bool got = HttpGet(unit_.HttpPort(), "/vestra.cgi?" + query, &response, seconds(20)) && Status200(response);
    if (ok != nullptr) *ok = got;
    return Body(response);
  }
  std::string Tmp(const std::string& name) const { return unit_.At("var/tmp/" + name); }
  std::string PanelTitle() const {
    std::vector<std::string> lines = ReadLines(unit_.At("sim/panel.txt"));
    return lines.empty() ? std::string() : lines[0];
  }

  // The controller's own process: the one of its group named nebm7200 whose parent is not (a child it
  // has just forked has the name too until it runs its program); 0 when none is found.
  pid_t ControllerPid() const {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    std::vector<std::pair<long, long>> named;  // pid, parent
    while (dirent* e = readdir(proc)) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string pid, comm, state;
      long ppid = 0, pgrp = 0;
      if (stat >> pid >> comm >> state >> ppid >> pgrp && comm == "(nebm7200)" && state != "Z" &&
          pgrp == unit_.ControllerGroup())
        named.emplace_back(std::stol(pid), ppid);
    }
    closedir(proc);
    for (const auto& [pid, parent] : named) {
      bool child = false;
      for (const auto& other : named) child = child || other.first == parent;
      if (!child) return static_cast<pid_t>(pid);
    }
    return 0;
  }
  // What the controller is doing, for a failure's message.
  std::string ControllerState() const {
    const pid_t pid = ControllerPid();
    const std::string at = "/proc/" + std::to_string(pid) + "/";
    std::string state = ReadFile(at + "stat");
    return "controller " + std::to_string(pid) + ": " + state + " wchan " + ReadFile(at + "wchan") + ", syscall " +
           ReadFile(at + "syscall") + "; last bus lines:\n" + LastLines(unit_.At("sim/bus.log"), 6);
  }
  static std::string LastLines(const std::string& path, size_t n) {
    std::vector<std::string> lines = ReadLines(path);
    std::string text;
    for (size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
  }
  // Holds the controller still (it takes no request over) or lets it go on.
  void Pause() {
    stopped_ = ControllerPid();
    ASSERT_GT(stopped_, 0);
    ASSERT_EQ(kill(stopped_, SIGSTOP), 0);
    ++pauses_;
  }
  void Resume() {
    ASSERT_EQ(kill(stopped_, SIGCONT), 0);
    stopped_ = 0;
  }
  bool BatchDone() const { return !FileExists(Tmp("vestra.action")) && !FileExists(Tmp("vestra.action.tmp")); }

  UnitRoot unit_;
  pid_t stopped_ = 0;
  int pauses_ = 0;
};

// 50 clients for 30 s, each asking its own query again and again and collecting the mirror: no answer
// is another query's, no request fails, and the panel and the remote line are served right meanwhile;
// after the burst the next query is answered right at once.
TEST_F(WebLoad, FiftyClientsGetOnlyTheirOwnAnswers) {
  RemotePc pc;
  ASSERT_TRUE(pc.Open(unit_.At("dev/pc")));
  constexpr int CLIENTS = 50;
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, unanswered{0}, refused{0}, httpErrors{0};
  std::vector<std::string> wrong(CLIENTS);
  std::vector<std::thread> clients;
  for (int c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&, c] {
      const Query& q = QUERIES[c % std::size(QUERIES)];
      for (int round = 0; !stop; ++round) {
        bool ok = false;
        std::string a = Get(q.request, &ok);
        if (!ok) ++httpErrors;
        if (a == q.answer) {
          ++answered;
        } else if (a.empty()) {
          ++unanswered;
        } else if (a == REFUSED) {
          ++refused;  // the queries before it held the answer longer than its wait
        } else if (wrong[c].empty()) {
          wrong[c] = std::string(q.request) + " answered " + a;
        }
        if (round % 2 == 0) {
          if (Get("STAT+0+0", &ok) != "" || !ok) ++httpErrors;
          Get("R", &ok);
          if (!ok) ++httpErrors;
        }
      }
    });
  }
  const auto end = std::chrono::steady_clock::now() + seconds(30);
  int lineAnswers = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::string a;
    EXPECT_TRUE(pc.Ask("TST?", &a) && a == "eft") << a;
    ++lineAnswers;
    EXPECT_EQ(PanelTitle().rfind(" Remote Mode ", 0), 0u) << unit_.Panel();
  }
  stop = true;
  for (std::thread& t : clients) t.join();
  for (int c = 0; c < CLIENTS; ++c) EXPECT_EQ(wrong[c], "") << "client " << c;
  EXPECT_EQ(httpErrors, 0);
  // Each query waits its turn for the answer; one whose turn would come too late is refused, so it is
  // answered by its own client or by none. The controller takes a few web requests a second, fewer on a
  // loaded machine: the burst shows that answers are never mixed, not how many there are (the benchmark
  // measures that).
  EXPECT_GT(answered, 0) << answered << " answered, " << unanswered << " not, " << refused << " refused";
  EXPECT_GT(lineAnswers, 30);
  RecordProperty("answered", answered.load());
  RecordProperty("unanswered", unanswered.load());
  RecordProperty("refused", refused.load());

  // Nothing is left over: once the requests of the burst are worked off (bounded), the next query gets its
  // own answer the first time.
  EXPECT_TRUE(WaitFor(
      [&] {
        return ReadFile(unit_.At("var/tmp/vestra.action")).empty() &&
               !FileExists(unit_.At("var/tmp/vestra.action.tmp"));
      },
      seconds(30)));
  EXPECT_EQ(Get("REMOTE+PS1V?"), "100\n");
  EXPECT_EQ(Get("REMOTE+TST?"), "eft\n");
  std::string a;
  EXPECT_TRUE(pc.Ask("ST?", &a) && a == "S") << a;
}

// A request file at its limit (the controller not taking it over) refuses the next request with an
// answer that says so; the queries in it, whose clients have given up, are never executed, and a request
// file past the limit is not taken over at all.
TEST_F(WebLoad, AFullRequestFileRefusesAndNothingStaleIsExecuted) {
  // Queries of clients long gone, each also setting a value that would show if it ran; exactly size
  // bytes (the last one padded with blanks).
  auto stale = [](size_t size, bool tagged) {
    std::string text;
    for (unsigned tag = 4000000000u;; ++tag) {
      std::string end;
      if (tagged) end.append("@").append(std::to_string(tag)).append("\n");
      end.append("NEXT_COM\n");
      std::string one = std::string("REMOTE PS1V 9999;PS1V?\n").append(end);
      if (text.size() + 2 * one.size() > size) {
        const size_t pad = size - text.size() - one.size();
        text.append("REMOTE PS1V 9999;PS1V?").append(pad, ' ').append("\n").append(end);
        return text;
      }
      text += one;
    }
  };
  Pause();
  const std::string full = stale(50000, true);
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), full));
  EXPECT_EQ(Get("REMOTE+PS1V?"), REFUSED);
  EXPECT_EQ(Get("REMOTE+PS1V+50"), REFUSED);
  EXPECT_EQ(Get("STAT+0+0"), REFUSED);
  std::string box = Get("REMBOX=PS1V%3F");
  EXPECT_NE(box.find(">PS1V?< <BR>Refused: the unit is busy, request not sent<BR></BODY>"), std::string::npos) << box;
  EXPECT_EQ(ReadFile(Tmp("vestra.action")), full);  // nothing was added
  Resume();
  ASSERT_TRUE(WaitFor([&] { return BatchDone(); }, seconds(30))) << ControllerState();
  EXPECT_EQ(Get("REMOTE+PS1V?"), "100\n");

  // Past the limit (not written by the web program): deleted unread, even its untagged requests.
  Pause();
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), stale(50100, false)));
  Resume();
  ASSERT_TRUE(WaitFor([&] { return BatchDone(); }, seconds(30))) << ControllerState();
  EXPECT_EQ(Get("REMOTE+PS1V?"), "100\n");
  EXPECT_NE(unit_.ErrorLog().find("Request file over its limit deleted"), std::string::npos) << unit_.ErrorLog();
}

}  // namespace

namespace {

// The protocol list in headless Chromium: its frame page shows the list, a protocol opens from it, and
// its delete form makes the controller delete that protocol (through the web program's "DELP"); a
// "DELP" whose name reaches outside the protocol folder deletes nothing.
TEST_F(WebE2e, TheProtocolListOpensAndDeletesProtocols) {
  const std::string folder = unit_.At("yaffs/home/ext/www/protocols/");
  const std::string first = "eft_2026-12-18_10H07M09S.html";
  const std::string second = "surge_2026-12-19_08H00M00S.html";
  for (const std::string& name : {first, second})
    ASSERT_TRUE(WriteFile(folder + name, "<HTML><HEAD><title>" + name + "</title></HEAD><BODY>Test Completed</BODY></HTML>\n"));
  ASSERT_TRUE(WriteFile(unit_.At("yaffs/home/ext/www/secret.html"), "keep"));
  // Refused names first; a plain name that is no protocol then makes the controller rebuild the list.
  for (const char* q : {"REMOTE+DELP+../secret.html", "REMOTE+DELP+protocols/../../secret.html",
                               "REMOTE+DELP+..", "REMOTE+DELP+none.html"})
    Get(q);
  const std::string list = unit_.At("yaffs/home/ext/www/protocol_list.html");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(list).find(second) != std::string::npos; }, seconds(15))) << ReadFile(list);
  EXPECT_EQ(ReadFile(unit_.At("yaffs/home/ext/www/secret.html")), "keep");
  EXPECT_TRUE(FileExists(folder + first));

  const std::string profile = unit_.At("chromium-profile");
  std::string frames = BrowserDom(profile, unit_.HttpPort(), "/protocol_list_header.html");
  EXPECT_NE(frames.find("<frame src=\"protocol_list.html\""), std::string::npos) << frames;
  std::string shown = BrowserDom(profile, unit_.HttpPort(), "/protocols/" + first);
  EXPECT_NE(shown.find("<title>" + first + "</title>"), std::string::npos) << shown;

  // A page of the test loads the list in a frame, checks its entries and presses the first Delete.
  ASSERT_TRUE(WriteFile(unit_.At("yaffs/home/ext/www/list_test.html"), R"(<html><head><title>list</title></head><body>
<iframe id="list" src="protocol_list.html"></iframe><pre id="seen">waiting</pre>
<script>
var step = 0;
document.getElementById('list').onload = function () {
  var d = this.contentDocument;
  if (step++ != 0) return;
  var links = d.querySelectorAll('a');
  var names = [];
  for (var i = 0; i < links.length; ++i) names.push(links[i].textContent);
  document.getElementById('seen').textContent = 'LINKS[' + names.join(',') + ']';
  d.querySelector('input[type=submit][value=Delete]').click();
};
</script></body></html>
)"));
  std::string dom = BrowserDom(profile, unit_.HttpPort(), "/list_test.html");
  EXPECT_NE(dom.find("LINKS[" + second + "," + first + "," + first + "," + second + "]"), std::string::npos) << dom;
  // The newest protocol comes first, so its form is the first Delete.
  EXPECT_TRUE(WaitFor([&] { return !FileExists(folder + second); }, seconds(15)));
  EXPECT_TRUE(WaitFor([&] { return ReadFile(list).find(second) == std::string::npos; }, seconds(15)));
  EXPECT_TRUE(FileExists(folder + first));
  EXPECT_EQ(ReadFile(unit_.At("yaffs/home/ext/www/secret.html")), "keep");
}

}  // namespace
