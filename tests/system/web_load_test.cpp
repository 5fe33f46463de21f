// Many web clients at once on a whole unit (simulator, controller, the real web server): every remote
// answer reaches the client that asked and no other, a full request file refuses the next request with
// an answer, and requests nobody waits for any more are never executed later.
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
    EXPECT_EQ(unit_.Violations(), "");
    unit_.Stop();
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

  // The controller's own process (the one of its group named nebm7200), 0 when none is found.
  pid_t ControllerPid() const {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    while (dirent* e = readdir(proc)) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string pid, comm, state;
      long ppid = 0, pgrp = 0;
      if (stat >> pid >> comm >> state >> ppid >> pgrp && comm == "(nebm7200)" && pgrp == unit_.ControllerGroup())
        found = static_cast<pid_t>(std::stol(pid));
    }
    closedir(proc);
    return found;
  }
  // Holds the controller still (it takes no request over) or lets it go on.
  void Pause() {
    stopped_ = ControllerPid();
    ASSERT_GT(stopped_, 0);
    ASSERT_EQ(kill(stopped_, SIGSTOP), 0);
  }
  void Resume() {
    ASSERT_EQ(kill(stopped_, SIGCONT), 0);
    stopped_ = 0;
  }
  bool BatchDone() const { return !FileExists(Tmp("vestra.action")) && !FileExists(Tmp("vestra.action.tmp")); }

  UnitRoot unit_;
  pid_t stopped_ = 0;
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
  // answered by its own client or by none. The controller takes a few web requests a second.
  EXPECT_GE(answered, CLIENTS) << answered << " answered, " << unanswered << " not, " << refused << " refused";
  EXPECT_GT(lineAnswers, 30);
  RecordProperty("answered", answered.load());
  RecordProperty("unanswered", unanswered.load());
  RecordProperty("refused", refused.load());

  // Nothing is left over: the next query gets its own answer the first time.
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
      std::string end = (tagged ? "@" + std::to_string(tag) + "\n" : "") + "NEXT_COM\n";
      std::string one = "REMOTE PS1V 9999;PS1V?\n" + end;
      if (text.size() + 2 * one.size() > size) return text + "REMOTE PS1V 9999;PS1V?" +
                                                      std::string(size - text.size() - one.size(), ' ') + "\n" + end;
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
  ASSERT_TRUE(WaitFor([&] { return BatchDone(); }, seconds(10)));
  EXPECT_EQ(Get("REMOTE+PS1V?"), "100\n");

  // Past the limit (not written by the web program): deleted unread, even its untagged requests.
  Pause();
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), stale(50100, false)));
  Resume();
  ASSERT_TRUE(WaitFor([&] { return BatchDone(); }, seconds(10)));
  EXPECT_EQ(Get("REMOTE+PS1V?"), "100\n");
  EXPECT_NE(unit_.ErrorLog().find("Request file over its limit deleted"), std::string::npos) << unit_.ErrorLog();
}

}  // namespace
