// Web exchange files, controller side: batches of requests, the screen mirror, remote answers, the
// identity file, and many web-program runs appending while the controller takes batches over.
#include "core/web_exchange.h"

#include "core/context.h"
#include "core/exchange_files.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/unit/web_root.h"

namespace {

using nebtest::FileExists;
using nebtest::ReadFile;
using nebtest::WriteFile;
using std::chrono::milliseconds;

class Exchange : public WebRoot {
 protected:
  void SetUp() override {
    WebRoot::SetUp();
    ServerInit();
  }
  void TearDown() override {
    ServerInit();  // closes a screen stream left open
    WebRoot::TearDown();
  }
  // Writes a request file as the web program does, dated far back: how old a batch is decides nothing.
  void Requests(const std::string& text) {
    ASSERT_TRUE(WriteFile(Tmp("vestra.action"), text));
    timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(Tmp("vestra.action").c_str(), old), 0);
  }
  struct Taken {
    int code;
    std::string data;
  };
  Taken Take() {
    char buf[SERVER_REQUEST_SIZE];
    int code = ServerGetVestra(buf, sizeof buf);
    return {code, buf};
  }
  void ClientSpeaks() {
    Requests("MENU\nNEXT_COM\n");
    EXPECT_EQ(Take().code, WEB_REQUEST_MENU);
    EXPECT_EQ(ServerTalvorIsSpeaking(), 1);
  }
};

TEST_F(Exchange, ABatchIsTakenOneRequestPerCallThenEndsAndTheNextIsTakenOver) {
  Requests("STAT 7 1 18 12 26 10 0 0\nNEXT_COM\nRECEI 46;1234;1\nNEXT_COM\nMENU\nNEXT_COM\n");
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_STAT);
  EXPECT_EQ(t.data, "7 1 18 12 26 10 0 0\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.action")));
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_RECEI);
  EXPECT_EQ(t.data, "46\n1234\n1\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_MENU);
  Requests("REMOTE V?\nNEXT_COM\n");  // arrives while the batch is still in work
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_FALSE(FileExists(Tmp("vestra.action.tmp")));
  EXPECT_EQ(ServerIntern.batchLine, 0);
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_REMOTE);
  EXPECT_EQ(t.data, "V?\n");
}

TEST_F(Exchange, RequestWordsAndTheirData) {
  struct Case {
    std::string request;
    int code;
    std::string data;
  };
  const Case cases[] = {
      {"exit\n", WEB_REQUEST_EXIT, ""},
      {"REMOTE+VNOM=55&x\n", WEB_REQUEST_REMOTE, "VNOM 55 x\n"},
      {"REMOTE\rVNOM?\n", WEB_REQUEST_REMOTE, "VNOM?\n"},
      {"DELP x\n", WEB_REQUEST_NONE, ""},
      {"stat 1\n", WEB_REQUEST_NONE, ""},
      {"E\n", WEB_REQUEST_NONE, ""},  // shorter than two characters: the request is dropped
      {"STAT\n", WEB_REQUEST_STAT, ""},
      {"  MENU x\n", WEB_REQUEST_MENU, "x\n"},
  };
  for (const Case& c : cases) {
    Requests(c.request + "NEXT_COM\n");
    Taken t = Take();
    EXPECT_EQ(t.code, c.code) << c.request;
    EXPECT_EQ(t.data, c.data) << c.request;
    EXPECT_EQ(Take().code, WEB_REQUEST_NONE);  // the batch ends
    EXPECT_EQ(ServerIntern.batchLine, 0);
  }
}

TEST_F(Exchange, AnOverLongRequestIsRefusedAndTheRestOfItsBatchIsStillTaken) {
  ASSERT_EQ(mkdir("log", 0755), 0);
  LOG_VALID = 1;
  std::string longText = "REMOTE LRN " + std::string(1200, 'x') + "\n";
  Requests("STAT 1\nNEXT_COM\n" + longText + "NEXT_COM\nRECEI 5;6;1\nNEXT_COM\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_STAT);
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_NONE);
  EXPECT_EQ(t.data, "");
  EXPECT_NE(ReadFile(Home() + "/log/error").find("] Message is too long (ServerGetVestra), max: 999\n"), std::string::npos);
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_RECEI);
  EXPECT_EQ(t.data, "5\n6\n1\n");
  // 999 characters still fit.
  std::string longest = "REMOTE " + std::string(991, 'y') + "\n";
  ASSERT_EQ(longest.size(), 999u);
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  Requests(longest + "NEXT_COM\n");
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_REMOTE);
  EXPECT_EQ(t.data.size(), 992u);
}

TEST_F(Exchange, ARequestMissingItsEndIsWaitedForSoALateLineIsNotLost) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), "STAT 1\nNEXT_COM\nSTAT 2\n"));  // the second still being written
  EXPECT_EQ(Take().code, WEB_REQUEST_STAT);
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  // The web program that opened the file before the take-over writes the rest of its line now.
  FILE* late = fopen(Tmp("vestra.action.tmp").c_str(), "a");
  ASSERT_NE(late, nullptr);
  fputs("NEXT_COM\nMENU\nNEXT_COM\n", late);
  fclose(late);
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_STAT);
  EXPECT_EQ(t.data, "2\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_MENU);
  EXPECT_TRUE(nebtest::WaitFor([&] { return Take().code == WEB_REQUEST_NONE && !FileExists(Tmp("vestra.action.tmp")); },
                               milliseconds(3000)));
}

// A web program that opened the request file before the take-over appends into the taken batch under
// its lock: the batch is not ended while the lock is held, the late request is taken, and a request
// appended to the new request file meanwhile is taken over at the call after the batch's end.
TEST_F(Exchange, ARequestAppendedWhileABatchIsServedIsTakenAtTheCallAfterItsEnd) {
  Requests("STAT 1\nNEXT_COM\n");
  int late = open(Tmp("vestra.action").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(late, 0);
  ASSERT_EQ(flock(late, LOCK_SH), 0);
  EXPECT_EQ(Take().code, WEB_REQUEST_STAT);
  Requests("MENU 3\nNEXT_COM\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_TRUE(FileExists(Tmp("vestra.action.tmp"))) << "ended while a web program appends to it";
  const std::string request = "RECEI 4;5;1\nNEXT_COM\n";
  ASSERT_EQ(write(late, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  close(late);
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_RECEI);
  EXPECT_EQ(t.data, "4\n5\n1\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);  // the batch ends at once
  EXPECT_FALSE(FileExists(Tmp("vestra.action.tmp")));
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_MENU);
  EXPECT_EQ(t.data, "3\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_FALSE(FileExists(Tmp("vestra.action.tmp")));
}

uint32_t FAKE_TICKS = 0;
uint32_t FakeTicks() { return FAKE_TICKS; }

// What a batch waits for, on the process clock: a request without its end (a torn last line, complete
// lines without "NEXT_COM") is read again until it is complete, and a writer's lock is waited out; past
// 500 ms the request is handled as far as it goes and the batch ends.
TEST_F(Exchange, AnUnfinishedBatchIsWaitedForAtMost500Ms) {
  const PlatformCalls saved = PLATFORM_CALLS;
  PLATFORM_CALLS.ticks = FakeTicks;
  struct Case {
    const char* what;
    std::string tail;  // after "STAT 1\nNEXT_COM\n"
    bool lockHeld;     // a writer holds its lock throughout
    int code;          // what the bound then hands on
    std::string data;
  };
  const Case cases[] = {
      {"torn line", "STAT 2", false, WEB_REQUEST_STAT, "2"},
      {"no end line", "RECEI 5;6\n", false, WEB_REQUEST_RECEI, "5\n6\n"},
      {"writer's lock", "", true, WEB_REQUEST_NONE, ""},
  };
  for (const Case& c : cases) {
    Requests("STAT 1\nNEXT_COM\n" + c.tail);
    int writer = open(Tmp("vestra.action").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0) << c.what;
    if (c.lockHeld) {
      ASSERT_EQ(flock(writer, LOCK_SH), 0) << c.what;
    }
    EXPECT_EQ(Take().code, WEB_REQUEST_STAT) << c.what;
    for (uint32_t wait : {0u, 10u, 40u}) {  // 0, 10 and 50 ticks after the wait began
      FAKE_TICKS += wait;
      EXPECT_EQ(Take().code, WEB_REQUEST_NONE) << c.what << " after " << wait;
      EXPECT_TRUE(FileExists(Tmp("vestra.action.tmp"))) << c.what;
    }
    FAKE_TICKS += 1;
    Taken t = Take();
    EXPECT_EQ(t.code, c.code) << c.what;
    EXPECT_EQ(t.data, c.data) << c.what;
    EXPECT_FALSE(FileExists(Tmp("vestra.action.tmp"))) << c.what;
    EXPECT_EQ(ServerIntern.batchLine, 0) << c.what;
    close(writer);
    EXPECT_EQ(Take().code, WEB_REQUEST_NONE) << c.what;
  }
  // A torn line completed within the bound is one whole request, and the wait starts anew after it.
  Requests("STAT 1\nNEXT_COM\nSTAT 2");
  EXPECT_EQ(Take().code, WEB_REQUEST_STAT);
  FAKE_TICKS += 40;
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  ASSERT_TRUE(WriteFile(Tmp("vestra.action.tmp"), "STAT 1\nNEXT_COM\nSTAT 2\nNEXT_COM\nMENU"));
  FAKE_TICKS += 40;
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_STAT);
  EXPECT_EQ(t.data, "2\n");
  FAKE_TICKS += 40;
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  FAKE_TICKS += 40;
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_TRUE(FileExists(Tmp("vestra.action.tmp")));
  PLATFORM_CALLS = saved;
}

// Whether a process waits for a lock on the file with this inode number (see proc(5), /proc/locks).
bool LockWaiterOn(ino_t inode) {
  const std::string id = ":" + std::to_string(inode) + " ";
  for (const std::string& line : nebtest::ReadLines("/proc/locks"))
    if (line.find("->") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

// The web program's half of the lock: a run that opened the request file before the take-over but gets
// its lock only after the batch was deleted appends its request, once, to a new request file.
TEST_F(Exchange, AWebRunThatFindsItsBatchDeletedAppendsToANewRequestFile) {
  Requests("STAT 1\nNEXT_COM\n");
  int controller = open(Tmp("vestra.action").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(flock(controller, LOCK_EX), 0);  // as the controller holds it while it ends the batch
  struct stat st {};
  ASSERT_EQ(fstat(controller, &st), 0);
  nebtest::ChildOptions o;
  o.argv = {nebtest::BinaryPath("vestra")};
  o.setEnv = {"QUERY_STRING=MENU+7", "ASAN_OPTIONS=detect_leaks=0"};
  o.unsetEnv = {"CONTENT_LENGTH"};
  pid_t pid = nebtest::StartChild(o);
  ASSERT_GT(pid, 0);
  bool waiting = nebtest::WaitFor([&] { return LockWaiterOn(st.st_ino); }, milliseconds(10000));
  EXPECT_TRUE(waiting) << "the web program did not wait for the lock";
  ASSERT_EQ(rename(Tmp("vestra.action").c_str(), Tmp("vestra.action.tmp").c_str()), 0);
  ASSERT_EQ(unlink(Tmp("vestra.action.tmp").c_str()), 0);
  close(controller);
  int status = 0;
  ASSERT_TRUE(nebtest::WaitChild(pid, milliseconds(10000), &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(Tmp("vestra.action")), "MENU 7\nNEXT_COM\n");
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_MENU);
  EXPECT_EQ(t.data, "7\n");
}

// A request as the web program maps and appends it, split by the controller: both sides agree on the
// first word and on where the data starts, and the controller alone also ends lines at ';'.
TEST_F(Exchange, ARequestFormattedByTheWebSideIsSplitAlikeByTheController) {
  ClientSpeaks();
  struct Case {
    const char* sent;  // as the browser sends it
    const char* word;  // the web program's first word
    int code;          // the controller's request
    const char* data;  // and its data
  };
  const Case cases[] = {
      {"STAT+2", "STAT", WEB_REQUEST_STAT, "2\n"},
      {"  MENU&12=3", "MENU", WEB_REQUEST_MENU, "12 3\n"},
      {"RECEI\t7\r", "RECEI", WEB_REQUEST_RECEI, "7\n\n"},
      {"STAT  2", "STAT", WEB_REQUEST_STAT, " 2\n"},  // one separator after the word, no more
      {"REMOTE a;b", "REMOTE", WEB_REQUEST_REMOTE, "a\nb\n"},
      {"REMOTE *IDN%3F", "REMOTE", WEB_REQUEST_REMOTE, "*IDN%3F\n"},
      {"MENU", "MENU", WEB_REQUEST_MENU, ""},
      {"exit", "exit", WEB_REQUEST_EXIT, ""},
      {"STATS 1", "STATS", WEB_REQUEST_NONE, ""},
      {"+STAT+", "STAT", WEB_REQUEST_STAT, "\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Take().code, WEB_REQUEST_NONE) << c.sent;  // the batch before ends
    char request[EXCHANGE_REQUEST_SIZE];
    size_t n = CopyText(request, c.sent);
    for (size_t i = 0; i < n; ++i) request[i] = ExchangeMapChar(request[i]);
    EXPECT_EQ(ExchangeFirstWord(request), c.word) << c.sent;
    char line[EXCHANGE_REQUEST_SIZE + 16];
    int length = ExchangeFormatRequest(line, sizeof line, request);
    EXPECT_EQ(ExchangeFindSeparatorLine(std::string_view(line, static_cast<size_t>(length))),
              static_cast<size_t>(length) - EXCHANGE_SEPARATOR_LINE.size())
        << c.sent;
    Requests(line);
    Taken t = Take();
    EXPECT_EQ(t.code, c.code) << c.sent;
    EXPECT_EQ(t.data, c.data) << c.sent;
  }
  // The separator counts only as a line of its own.
  for (auto [text, at] : std::vector<std::pair<std::string_view, size_t>>{
           {"NEXT_COM\n", 0}, {"x\nNEXT_COM\n", 2}, {"xNEXT_COM\n", std::string_view::npos},
           {"xNEXT_COM\nNEXT_COM\n", 10}, {"x\nNEXT_COM", std::string_view::npos}})
    EXPECT_EQ(ExchangeFindSeparatorLine(text), at) << text;
}

TEST_F(Exchange, NothingIsMirroredBeforeAClientHasSpoken) {
  ServerSetVestraBegin();
  ServerSetVestra("e", nullptr);
  ServerSetVestra("d\n1\n1\nMenu", nullptr);
  ServerSetVestraEnd();
  ServerSetVestra("f", nullptr);
  ServerSetVestra("r", "46");
  EXPECT_FALSE(FileExists(Tmp("vestra.send")));
  EXPECT_FALSE(FileExists(Tmp("vestra.ctrltmp")));
  EXPECT_EQ(ServerIntern.sendState, WEB_SEND_LINES);
}

TEST_F(Exchange, AScreenUpdateReplacesTheMirrorInOneRenameAndSingleLinesAreAppended) {
  ClientSpeaks();
  ServerSetVestra("k", "old");
  ASSERT_TRUE(WriteFile(Tmp("vestra.ctrltmp"), "stale half screen\n"));
  ServerSetVestraBegin();
  EXPECT_EQ(ServerIntern.sendState, WEB_SEND_BEGIN);
  ServerSetVestra("e", nullptr);
  ServerSetVestra("d\n1\n1\nGeneral", nullptr);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "old k\n");  // the screen is not visible half-written
  ServerSetVestraEnd();
  ServerSetVestra("f", nullptr);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "e\nd\n1\n1\nGeneral\nf\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.ctrltmp")));
  EXPECT_EQ(ServerIntern.sendState, WEB_SEND_LINES);
  ServerSetVestra("2", "r\n46");
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "e\nd\n1\n1\nGeneral\nf\nr\n46 2\n");
}

TEST_F(Exchange, AMirrorNobodyCollectsIsResetAt50000Bytes) {
  ClientSpeaks();
  std::string text(999, 'a');
  for (int i = 0; i < 50; ++i) ServerSetVestra(text.c_str(), nullptr);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")).size(), 50000u);
  ServerSetVestra(text.c_str(), nullptr);
  EXPECT_FALSE(FileExists(Tmp("vestra.send")));
  ServerSetVestra("k", nullptr);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "k\n");
}

TEST_F(Exchange, RemoteAnswersAndStartUp) {
  EXPECT_EQ(ServerSetVestraRemote("55", nullptr), 1);
  EXPECT_EQ(ServerSetVestraRemote("B", "ST"), 1);
  EXPECT_EQ(ReadFile(Tmp("vestra.remote")), "55\nST B\n");
  for (const char* f : {"vestra.action", "vestra.action.tmp", "vestra.send", "vestra.ctrltmp"})
    ASSERT_TRUE(WriteFile(Tmp(f), "x\n"));
  ClientSpeaks();
  CopyText(DEVICE_FULL_NAME, "NEB7200 BASIS");
  CopyText(PACKET_VERSION, "1.47");
  CopyText(SERIALNB, "0042");
  ServerInit();
  for (const char* f : {"vestra.action", "vestra.action.tmp", "vestra.send", "vestra.ctrltmp"})
    EXPECT_FALSE(FileExists(Tmp(f))) << f;
  EXPECT_EQ(ServerTalvorIsSpeaking(), 0);
  EXPECT_EQ(ReadFile(Tmp("identity")), "NEB7200 BASIS\nNEB-7200 1.47\n0042\n");
}

// A tagged query is handed on when its tag is the one the lock file names (its asker still waits), and
// its answers follow its tag line; the queries of askers that gave up are passed over in the same call,
// unexecuted; untagged requests are taken as ever. A request file past its limit is never taken over.
TEST_F(Exchange, TaggedQueriesOfAskersThatGaveUpArePassedOver) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.remote.lock"), "0000000007\n"));
  Requests("REMOTE PS1V 9999;PS1V?\n@5\nNEXT_COM\nREMOTE V?\n@6\nNEXT_COM\nREMOTE TST?\n@7\nNEXT_COM\n"
           "REMOTE VNOM 55\nNEXT_COM\nREMOTE X?\n@6\nNEXT_COM\n");
  Taken t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_REMOTE);
  EXPECT_EQ(t.data, "TST?\n");
  EXPECT_EQ(ServerIntern.remoteTag, 7u);
  EXPECT_EQ(ServerSetVestraRemote("eft", nullptr), 1);
  EXPECT_EQ(ReadFile(Tmp("vestra.remote")), "@7\neft\n");
  t = Take();
  EXPECT_EQ(t.code, WEB_REQUEST_REMOTE);
  EXPECT_EQ(t.data, "VNOM 55\n");
  EXPECT_EQ(ServerIntern.remoteTag, 0u);
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);  // the last query's asker is gone too
  EXPECT_EQ(ServerIntern.batchLine, 0);

  // Without a lock file nobody waits: every tagged query is passed over.
  unlink(Tmp("vestra.remote.lock").c_str());
  Requests("REMOTE V?\n@8\nNEXT_COM\n");
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);

  std::string over;
  while (over.size() <= static_cast<size_t>(EXCHANGE_FILE_MAX)) over += "REMOTE VNOM 1\nNEXT_COM\n";
  Requests(over);
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
  EXPECT_FALSE(FileExists(Tmp("vestra.action")));
  EXPECT_FALSE(FileExists(Tmp("vestra.action.tmp")));
  EXPECT_EQ(Take().code, WEB_REQUEST_NONE);
}

// Fifty web-program runs at once append their requests while the controller takes batches over: every
// request arrives exactly once and whole.
TEST_F(Exchange, ConcurrentWebRunsLoseAndTearNoRequest) {
  const std::string vestra = nebtest::BinaryPath("vestra");
  ASSERT_TRUE(FileExists(vestra)) << vestra;
  const int runs = 50;
  std::vector<pid_t> children;
  for (int i = 0; i < runs; ++i) {
    nebtest::ChildOptions o;
    o.argv = {vestra};
    // Long requests (about 900 characters) make a torn line likely if a line were written in pieces.
    o.setEnv = {"QUERY_STRING=STAT+" + std::to_string(i) + "+" + std::string(900, static_cast<char>('a' + i % 26)),
                "ASAN_OPTIONS=detect_leaks=0"};
    o.unsetEnv = {"CONTENT_LENGTH"};
    pid_t pid = nebtest::StartChild(o);
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  std::map<int, int> seen;
  bool torn = false;
  auto collect = [&] {
    char buf[SERVER_REQUEST_SIZE];
    int code;
    while ((code = ServerGetVestra(buf, sizeof buf)) != WEB_REQUEST_NONE) {
      int n = -1;
      char fill = 0;
      std::string data(buf);
      if (code != WEB_REQUEST_STAT || sscanf(buf, "%d %c", &n, &fill) != 2 || n < 0 || n >= runs) {
        torn = true;
        continue;
      }
      std::string expected = std::to_string(n) + " " + std::string(900, static_cast<char>('a' + n % 26)) + "\n";
      torn = torn || data != expected;
      ++seen[n];
    }
  };
  for (pid_t pid : children) {
    int status = 0;
    while (!nebtest::WaitChild(pid, milliseconds(20), &status)) collect();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(nebtest::WaitFor(
      [&] {
        collect();
        return static_cast<int>(seen.size()) == runs && !FileExists(Tmp("vestra.action")) &&
               !FileExists(Tmp("vestra.action.tmp"));
      },
      milliseconds(10000)));
  EXPECT_FALSE(torn);
  EXPECT_EQ(static_cast<int>(seen.size()), runs);
  for (const auto& [n, count] : seen) EXPECT_EQ(count, 1) << "request " << n;
}

// Both halves of the exchange with their own code: the web program's remote query and the remote box
// are taken over by the controller's poll and answered through its answer operation.
TEST_F(Exchange, TheWebProgramsRemoteQueriesAreAnsweredThroughTheControllersOperations) {
  const std::string vestra = nebtest::BinaryPath("vestra");
  auto run = [&](const std::string& query, const std::function<const char*(const std::string&)>& answer) {
    nebtest::ChildOptions o;
    o.argv = {vestra};
    o.setEnv = {"QUERY_STRING=" + query, "ASAN_OPTIONS=detect_leaks=0"};
    o.unsetEnv = {"CONTENT_LENGTH"};
    o.outPath = Tmp("page");
    unlink(o.outPath.c_str());
    pid_t pid = nebtest::StartChild(o);
    EXPECT_GT(pid, 0);
    std::string taken;
    int status = 0;
    while (!nebtest::WaitChild(pid, milliseconds(5), &status)) {
      Taken t = Take();
      if (t.code == WEB_REQUEST_NONE) continue;
      EXPECT_EQ(t.code, WEB_REQUEST_REMOTE) << t.data;
      taken += t.data;
      if (const char* a = answer(t.data)) {
        EXPECT_EQ(ServerSetVestraRemote(a, nullptr), 1);
      }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return std::make_pair(taken, ReadFile(o.outPath));
  };

  auto [taken, page] = run("REMOTE+E?", [](const std::string&) { return "0"; });
  EXPECT_EQ(taken, "E?\n");
  EXPECT_EQ(page, "Content-type: text/plain\n\n0\n");

  // An unknown header gets no answer: the box then asks for the result code itself.
  std::tie(taken, page) = run("REMBOX=XYZ%3F", [](const std::string& data) { return data == "E?\n" ? ":" : nullptr; });
  EXPECT_EQ(taken, "XYZ?\nE?\n");
  EXPECT_NE(page.find(">XYZ?< <BR><BR> ERROR: Unknown header<BR> ERROR code: >:\n<</BODY>\n"), std::string::npos)
      << page;
  EXPECT_FALSE(FileExists(Tmp("vestra.remote")));
  EXPECT_FALSE(FileExists(Tmp("vestra.remote.tmp")));
}

}  // namespace
