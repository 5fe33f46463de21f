// The web program run as the web server runs it (environment, body on standard input, answer on
// standard output): every request word's answer and file effects, the pages, and bad input.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "core/commands.h"
#include "core/exchange_files.h"
#include "tests/unit/web_root.h"

namespace {

using nebtest::FileExists;
using nebtest::ReadFile;
using nebtest::WriteFile;
using std::chrono::milliseconds;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::string TEXT = "Content-type: text/plain\n\n";
const std::string HTML = "Content-type: text/html\n\n";

class Vestra : public WebRoot {
 protected:
  void SetUp() override {
    WebRoot::SetUp();
    ASSERT_TRUE(WriteFile(Tmp("identity"), "NEB7200 BASIS\nNEB-7200 1.47\n0042\n"));
  }
  void TearDown() override {
    StopController();
    WebRoot::TearDown();
  }

  // One run: the query string (unset when null), the body with its CONTENT_LENGTH (none when null).
  std::string Run(const char* query, const std::string* body = nullptr, const char* contentLength = nullptr) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "<no pipe>";
    std::string exe = nebtest::BinaryPath("vestra");
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (query != nullptr) setenv("QUERY_STRING", query, 1); else unsetenv("QUERY_STRING");
      if (body != nullptr)
        setenv("CONTENT_LENGTH", contentLength != nullptr ? contentLength : std::to_string(body->size()).c_str(), 1);
      else
        unsetenv("CONTENT_LENGTH");
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    if (body != nullptr && !body->empty()) {
      ssize_t w = write(in[1], body->data(), body->size());
      (void)w;
    }
    close(in[1]);
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
    return answer;
  }
  std::string Action() const { return ReadFile(Tmp("vestra.action")); }

  // An idle process working in folder: one of the machine ("/") or one of the unit (its home).
  pid_t StartIdle(const std::string& folder) {
    nebtest::ChildOptions idle;
    idle.argv = {"/bin/sleep", "60"};
    idle.cwd = folder;
    return nebtest::StartChild(idle);
  }

  // A stand-in for the controller: answers every REMOTE request it takes over with the answer given
  // for its command ("" for none), as the controller appends answers to "vestra.remote": after the
  // request's tag line.
  void StartController(std::function<std::string(const std::string&)> answer) {
    stop_ = false;
    controller_ = std::thread([this, answer] {
      while (!stop_) {
        std::string requests = ReadFile(Tmp("vestra.action"));
        if (!requests.empty() && rename(Tmp("vestra.action").c_str(), Tmp("taken").c_str()) == 0) {
          requests = ReadFile(Tmp("taken"));
          taken_ += requests;
          size_t at = 0;
          while ((at = requests.find("REMOTE ", at)) != std::string::npos) {
            size_t end = requests.find('\n', at);
            size_t sep = requests.find("NEXT_COM\n", end);
            std::string tag = requests.substr(end + 1, sep - end - 1);
            std::string a = answer(requests.substr(at + 7, end - at - 7));
            if (!a.empty()) WriteFile(Tmp("vestra.remote"), ReadFile(Tmp("vestra.remote")) + tag + a);
            at = end;
          }
        }
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
  }
  // Stops the stand-in once it has taken what the last runs appended (a run that waits for no answer
  // ends before the stand-in's next look), bounded.
  void StopController() {
    nebtest::WaitFor([&] { return ReadFile(Tmp("vestra.action")).empty(); }, milliseconds(2000));
    stop_ = true;
    if (controller_.joinable()) controller_.join();
  }

  std::thread controller_;
  std::atomic<bool> stop_{false};
  std::string taken_;
};

TEST_F(Vestra, PlainAnswersAndWhatIsForwarded) {
  struct Case {
    const char* query;
    std::string answer;
    std::string forwarded;
  };
  const Case cases[] = {
      {"", TEXT + "No command!\r\n", ""},
      {nullptr, TEXT + "No command!\r\n", ""},
      {"REMOTE+FID?", TEXT + "NEB7200 BASIS\n", ""},
      {"REMOTE+IDN?", TEXT + "NEB-7200 1.47\n", ""},
      {"REMOTE=SIN?", TEXT + "0042\n", ""},
      {"REMOTE+VNOM+55", TEXT, "REMOTE VNOM 55\nNEXT_COM\n"},
      {"STAT+7+1+18+12+26+10+0+0", TEXT, "STAT 7 1 18 12 26 10 0 0\nNEXT_COM\n"},
      {"RECEI+46;1234;1", TEXT, "RECEI 46;1234;1\nNEXT_COM\n"},
      {"MENU", TEXT, "MENU\nNEXT_COM\n"},
      {"   ", TEXT + "This is not a command: \r\n", "   \nNEXT_COM\n"},
      {"exit", TEXT + "This is not a command: exit\r\n", "exit\nNEXT_COM\n"},
      {"DELP&x", TEXT + "This is not a command: DELP\r\n", "DELP x\nNEXT_COM\n"},
      {"GO+STATS",
       HTML + "<BODY>\n<P align=\"center\"> <IFRAME name=\"iframe\" width=100% height=80% "
              "src=\"home/statistics/stat.html\" ></IFRAME> </P>\n</BODY>\n",
       ""},
      {"GO", HTML + "<BODY>\nWhere?\r\n</BODY>\n", ""},
      {"GO+STAT", HTML + "<BODY>\nWhere?\r\n</BODY>\n", ""},
  };
  for (const Case& c : cases) {
    unlink(Tmp("vestra.action").c_str());
    EXPECT_EQ(Run(c.query), c.answer) << (c.query ? c.query : "(no query string)");
    EXPECT_EQ(Action(), c.forwarded) << (c.query ? c.query : "(no query string)");
  }
  std::string version = Run("VERSION");
  EXPECT_TRUE(std::regex_match(version, std::regex(TEXT + "[0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9]"))) << version;
}

TEST_F(Vestra, AMissingIdentityFileGivesAnEmptyAnswerAndForwardsNothing) {
  unlink(Tmp("identity").c_str());
  EXPECT_EQ(Run("REMOTE+FID?"), TEXT);
  ASSERT_TRUE(WriteFile(Tmp("identity"), "only one line\n"));
  EXPECT_EQ(Run("REMOTE+SIN?"), TEXT);
  EXPECT_FALSE(FileExists(Tmp("vestra.action")));
}

TEST_F(Vestra, TheMirrorIsDeliveredOnce) {
  EXPECT_EQ(Run("R"), TEXT);
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "e\nd\n1\n1\nGeneral\nf\n"));
  EXPECT_EQ(Run("R"), TEXT + "e\nd\n1\n1\nGeneral\nf\n\r");
  EXPECT_EQ(Run("R"), TEXT);
  EXPECT_FALSE(FileExists(Tmp("vestra.send.tmp")));
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "k\n"));
  EXPECT_EQ(Run("MOVE"), TEXT);
  EXPECT_EQ(ReadFile(Tmp("vestra.send.tmp")), "k\n");
  EXPECT_EQ(Run("R"), TEXT);  // R deletes what MOVE took over
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "k\n"));
  ASSERT_TRUE(WriteFile(Tmp("vestra.send.tmp"), "k\n"));
  EXPECT_EQ(Run("REMOVE"), TEXT);
  EXPECT_FALSE(FileExists(Tmp("vestra.send.tmp")));
  EXPECT_TRUE(FileExists(Tmp("vestra.send")));
  ASSERT_TRUE(WriteFile(Tmp("vestra.send.tmp"), "k\n"));
  EXPECT_EQ(Run("ERASE"), TEXT);
  EXPECT_FALSE(FileExists(Tmp("vestra.send")));
  EXPECT_FALSE(FileExists(Tmp("vestra.send.tmp")));
}

TEST_F(Vestra, ARemoteQueryWaitsForTheControllersAnswer) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.remote"), "stale\n"));
  StartController([](const std::string& cmd) { return cmd == "V?" ? std::string("230V\n") : std::string(); });
  EXPECT_EQ(Run("REMOTE+V?"), TEXT + "230V\n");
  EXPECT_EQ(Run("REMOTE+X?"), TEXT);  // no answer within the wait
  StopController();
  EXPECT_EQ(taken_, "REMOTE V?\n@1\nNEXT_COM\nREMOTE X?\n@2\nNEXT_COM\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.remote.tmp")));
}

TEST_F(Vestra, RemoteBoxPage) {
  const std::string head =
      HTML + "<BODY>\n<BR>\nVSKL Remote Box <BR><FORM action=\"vestra.cgi\" method=\"get\">\n"
             "<Input name=\"REMBOX\" type=\"text\" value=\"V?\">\n<Input type=\"submit\" value=\"Send\">\n</FORM>\n<BR>\n"
             ">V?< <BR>";
  // No controller: the box asks for the result code and shows that none came.
  EXPECT_EQ(Run("REMBOX=V%3F"), head + "<BR> ERROR: Unknow command error<BR> ERROR code: ><</BODY>\n");
  EXPECT_EQ(Action(), "REMOTE V?\n@1\nNEXT_COM\nREMOTE E?\n@2\nNEXT_COM\n");
  unlink(Tmp("vestra.action").c_str());

  StartController([](const std::string& cmd) {
    if (cmd == "V?") return std::string("230V\t1\n");
    if (cmd == "E?") return std::string(":\n");
    return std::string();
  });
  EXPECT_EQ(Run("REMBOX=V%3F"), head + "230V [TAB] 1<BR></BODY>\n");
  std::string unknown = Run("REMBOX=XYZ%3F");
  EXPECT_NE(unknown.find(">XYZ?< <BR><BR> ERROR: Unknown header<BR> ERROR code: >:\n<</BODY>\n"), std::string::npos)
      << unknown;
  EXPECT_TRUE(EndsWith(Run("REMBOX=VNOM+55"), "<BR>\n>VNOM 55< <BR></BODY>\n"));
  EXPECT_TRUE(EndsWith(Run("REMBOX=ID%3F"), "<BR>\n>ID?< <BR>NEB-7200 1.47\n</BODY>\n"));
  StopController();
  EXPECT_EQ(taken_.find("ID?"), std::string::npos);
  EXPECT_NE(taken_.find("REMOTE VNOM 55\nNEXT_COM\n"), std::string::npos);
}

// The box names a failed command's result with the texts of the controller's own table, so the two can
// never tell an operator different things.
TEST_F(Vestra, RemoteBoxResultTextsComeFromTheCommandTable) {
  StartController([](const std::string& cmd) {
    static int next = 0;
    static const char RESULTS[] = "34:NRlre1";
    return cmd == "E?" ? std::string(1, RESULTS[next++ % 9]) + "\n" : std::string();
  });
  for (char result : std::string("34:NRlre")) {
    std::string page = Run("REMBOX=X%3F");
    EXPECT_NE(page.find(std::string("<BR> ERROR: ") + RemoteResultText(result) + "<BR>"), std::string::npos)
        << result << ": " << page;
  }
  // The command error has no text of its own in the box.
  EXPECT_NE(Run("REMBOX=X%3F").find("<BR> ERROR: Unknow command error<BR>"), std::string::npos);
  StopController();
}

TEST_F(Vestra, OutsideTextIsEscapedInPages) {
  ASSERT_TRUE(WriteFile(Tmp("identity"), "<b>name</b>\n\"NEB\" & <i>x</i>\n0042\n"));
  std::string page = Run("REMBOX=\"><script>alert(1)</script>ID%3F");
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;ID?\""), std::string::npos) << page;
  EXPECT_NE(page.find(">&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;ID?< <BR>&quot;NEB&quot; &amp; &lt;i&gt;x&lt;/i&gt;\n"),
            std::string::npos)
      << page;
  // The plain-text answers stay byte for byte.
  EXPECT_EQ(Run("REMOTE+FID?"), TEXT + "<b>name</b>\n");
}

TEST_F(Vestra, RequestsAreCutAt999CharactersAndAtTheirFirstLineEnd) {
  const std::string longText = "STAT+" + std::string(1995, 'x');
  EXPECT_EQ(Run(longText.c_str()), TEXT);
  EXPECT_EQ(Action(), "STAT " + std::string(994, 'x') + "\nNEXT_COM\n");
  unlink(Tmp("vestra.action").c_str());
  EXPECT_EQ(Run(nullptr, &longText, "2000"), TEXT);
  EXPECT_EQ(Action(), "STAT " + std::string(994, 'x') + "\nNEXT_COM\n");
  unlink(Tmp("vestra.action").c_str());

  // A body is read up to its first line end; a line end made of a carriage return cuts it too, so no
  // second request (and no separator line) reaches the controller.
  struct Case {
    std::string body;
    std::string forwarded;
  };
  const Case cases[] = {
      {"STAT+1\nexit\n", "STAT 1\n\nNEXT_COM\n"},
      {"STAT+1\rNEXT_COM\rexit\r", "STAT 1\n\nNEXT_COM\n"},
      {"MENU\r\nexit", "MENU\n\nNEXT_COM\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(nullptr, &c.body), TEXT);
    EXPECT_EQ(Action(), c.forwarded);
    unlink(Tmp("vestra.action").c_str());
  }
  EXPECT_EQ(Run("STAT+1\rNEXT_COM\rexit"), TEXT);
  EXPECT_EQ(Action(), "STAT 1\n\nNEXT_COM\n");
  unlink(Tmp("vestra.action").c_str());
  // A body shorter than announced is taken as far as it goes; the body wins over the query string.
  const std::string shortBody = "MENU";
  EXPECT_EQ(Run("exit", &shortBody, "500"), TEXT);
  EXPECT_EQ(Action(), "MENU\nNEXT_COM\n");
}

TEST_F(Vestra, ALongRequestIsAssembledAndAddedWithoutLosingWaitingRequests) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), "STAT 1\nNEXT_COM\n"));
  EXPECT_EQ(Run("FOLLOW+REMOTE+LRN+"), TEXT);
  EXPECT_EQ(Run("FOLLOW+abc"), TEXT);
  EXPECT_EQ(ReadFile(Tmp("vestra.follow")), "REMOTE LRN abc");
  EXPECT_EQ(Run("ENDF+def"), TEXT);
  EXPECT_EQ(Action(), "STAT 1\nNEXT_COM\nREMOTE LRN abcdef\nNEXT_COM\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.follow")));
  // Pieces that together would hold a separator line of their own are refused whole.
  EXPECT_EQ(Run("FOLLOW+x\r"), TEXT);
  EXPECT_EQ(Run("FOLLOW+NEXT_COM\r"), TEXT);
  EXPECT_EQ(Run("ENDF+exit"), TEXT);
  EXPECT_EQ(Action(), "STAT 1\nNEXT_COM\nREMOTE LRN abcdef\nNEXT_COM\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.follow")));
  // So are pieces holding a tag line, which would take another client's answers.
  EXPECT_EQ(Run("FOLLOW+REMOTE+V?\r"), TEXT);
  EXPECT_EQ(Run("ENDF+@1"), TEXT);
  EXPECT_EQ(Action(), "STAT 1\nNEXT_COM\nREMOTE LRN abcdef\nNEXT_COM\n");
}

// A query takes only the answers after its own tag line: one left by a run that gave up (an older tag)
// or an untagged one is no one's; a full request file refuses the request with an answer that says so.
TEST_F(Vestra, AQueryTakesOnlyItsOwnAnswerAndAFullFileRefuses) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.remote.lock"), "0000000041\n"));
  StartController([this](const std::string& cmd) {
    // The late answer of the query before reaches the file first.
    EXPECT_TRUE(WriteFile(Tmp("vestra.remote"), "@41\n9999\nuntagged\n"));
    return cmd == "V?" ? std::string("230V\n") : std::string();
  });
  EXPECT_EQ(Run("REMOTE+V?"), TEXT + "230V\n");
  StopController();
  EXPECT_EQ(taken_, "REMOTE V?\n@42\nNEXT_COM\n");
  EXPECT_EQ(ReadFile(Tmp("vestra.remote.lock")), "0000000042\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.remote.tmp.42")));

  const std::string refused = "Refused: the unit is busy, request not sent\n";
  std::string full(EXCHANGE_FILE_MAX - 10, 'x');
  full += "\nNEXT_COM\n";
  ASSERT_TRUE(WriteFile(Tmp("vestra.action"), full));
  for (const char* q : {"REMOTE+V?", "REMOTE+VNOM+55", "STAT+1", "MENU", "exit"})
    EXPECT_TRUE(EndsWith(Run(q), refused)) << q;
  EXPECT_NE(Run("REMBOX=V%3F").find(">V?< <BR>Refused: the unit is busy, request not sent<BR></BODY>"), std::string::npos);
  EXPECT_EQ(Action(), full);
}

const std::string GATE =
    HTML + "<BODY>\n<BR>\nVSKL Gate <BR><FORM action=\"vestra.cgi\" method=\"get\">\n"
           "<Input name=\"INTERDIT\" type=\"text\" value=\"\">\n<Input type=\"submit\" value=\"Send\">\n</FORM>\n<BR>\n";

TEST_F(Vestra, DiagnosticPageRunsOnlyItsProgramsWithoutAShell) {
  std::string listing = Run("INTERDIT+ls+-l+/var/tmp");
  EXPECT_EQ(listing.rfind(GATE + ">ls -l /var/tmp< <BR>", 0), 0u) << listing;
  EXPECT_NE(listing.find("identity<BR>"), std::string::npos) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 8), "</BODY>\n");

  for (const char* refused : {"INTERDIT+lsof", "INTERDIT+ls;+echo+x", "INTERDIT+sh+-c+id", "INTERDIT+/bin/ls"}) {
    std::string page = Run(refused);
    EXPECT_NE(page.find("< <BR>Invalid command.</BODY>\n"), std::string::npos) << refused << ": " << page;
  }
  EXPECT_EQ(Run("INTERDIT+cd+/"), GATE + ">cd /< <BR></BODY>\n");
  ASSERT_TRUE(WriteFile(Tmp("out"), "a\tb\n<i>\n"));
  EXPECT_EQ(Run("INTERDIT+cat+/var/tmp/out"), GATE + ">cat /var/tmp/out< <BR>a [TAB] b<BR>&lt;i&gt;<BR></BODY>\n");

  // "ls -l ; echo x": ls gets the four words as its arguments; nothing else runs.
  std::string page = Run("INTERDIT+ls+-l+;+echo+x");
  EXPECT_EQ(page, GATE + ">ls -l ; echo x< <BR></BODY>\n");
  std::vector<std::string> record = nebtest::ReadLines(root_ + "/record.log");
  EXPECT_EQ(nebtest::FindLine(record, "ls -l ; echo x"), static_cast<int>(record.size()) - 1);
  EXPECT_EQ(nebtest::CountLinesStarting(record, "sh "), 0);
  EXPECT_EQ(nebtest::CountLinesStarting(record, "lsof"), 0);
}

// On a host the page's "kill" reaches only the unit's own processes: one whose working directory is
// outside the unit root is not signalled, nor are process groups or every process (signal 0 probes
// whether the stand-in passed a call on, without signalling anything).
TEST_F(Vestra, DiagnosticKillSignalsOnlyTheUnitsProcesses) {
  pid_t host = StartIdle("/");
  pid_t unit = StartIdle(Home());
  ASSERT_GT(host, 0);
  ASSERT_GT(unit, 0);
  const std::string hostPid = std::to_string(host);
  const std::string unitPid = std::to_string(unit);

  EXPECT_EQ(Run(("INTERDIT+kill+" + hostPid).c_str()), GATE + ">kill " + hostPid + "< <BR></BODY>\n");
  EXPECT_EQ(Run(("INTERDIT+kill+-9+" + unitPid + "+" + hostPid).c_str()),
            GATE + ">kill -9 " + unitPid + " " + hostPid + "< <BR></BODY>\n");
  EXPECT_TRUE(nebtest::ProcessAlive(host));
  EXPECT_TRUE(nebtest::ProcessAlive(unit));
  std::vector<std::string> record = nebtest::ReadLines(root_ + "/record.log");
  EXPECT_GE(nebtest::FindLine(record, "kill " + hostPid), 0);

  const std::string busybox = root_ + "/bin/busybox";
  auto status = [&](std::vector<std::string> args) {
    nebtest::ChildOptions o;
    o.argv = {busybox, "kill"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    return nebtest::RunChild(o, milliseconds(10000));
  };
  for (const auto& refused : std::vector<std::vector<std::string>>{
           {"-0", "1"}, {"-0", "-1"}, {"-0", "0"}, {"-0", "-" + unitPid}, {"-0", hostPid}, {"-0", unitPid, hostPid},
           {"-0"}, {"-0", "--", unitPid}, {"-0", unitPid + "x"}})
    EXPECT_EQ(status(refused), 1) << refused.back();
  EXPECT_EQ(status({"-0", unitPid}), 0);
  EXPECT_EQ(status({"-s", "0", unitPid}), 0);

  EXPECT_EQ(Run(("INTERDIT+kill+" + unitPid).c_str()), GATE + ">kill " + unitPid + "< <BR></BODY>\n");
  int wait = 0;
  EXPECT_TRUE(nebtest::WaitChild(unit, milliseconds(10000), &wait));
  EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGTERM) << wait;
  EXPECT_TRUE(nebtest::ProcessAlive(host));
  nebtest::StopProcess(host);
}

// On a host the diagnostic page stays inside the unit root: a path, absolute or relative (from the
// unit's home), is taken below the root, ".." stops at the root, and whatever a symbolic link would lead
// to outside the root is refused without running anything. No file of the machine reaches the page.
TEST_F(Vestra, DiagnosticPathsStayInsideTheUnit) {
  nebtest::ScratchDir outside("nebweb-outside");
  ASSERT_TRUE(outside.Ok()) << outside.Error();
  const std::string secret = "machine-file-" + std::to_string(getpid());
  ASSERT_TRUE(WriteFile(outside.At("secret"), secret + "\n"));
  ASSERT_EQ(mkdir((root_ + "/etc").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(root_ + "/etc/hostname", "unit-host\n"));
  ASSERT_EQ(mkdir((Home() + "/log").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(Home() + "/log/today.log", "x\n"));
  // Links in the home: out of the root to a folder, to a file, up to the machine's "/", to nothing; and
  // one that stays inside.
  ASSERT_EQ(symlink(outside.Path().c_str(), (Home() + "/away").c_str()), 0);
  ASSERT_EQ(symlink(outside.At("secret").c_str(), (Home() + "/<i>secret").c_str()), 0);
  ASSERT_EQ(symlink("../../../../../../../../../..", (Home() + "/up").c_str()), 0);
  ASSERT_EQ(symlink((outside.Path() + "/none").c_str(), (Home() + "/gone").c_str()), 0);
  ASSERT_EQ(symlink("../../var/tmp/identity", (Home() + "/near").c_str()), 0);
  const std::string machineName = ReadFile("/etc/hostname");

  struct Case {
    std::string text;  // the request's text, words separated by blanks
    std::string shown;  // a piece of the answer from inside the root ("" for none)
    const char* refused;  // the refused word as the page names it, or null
  };
  const Case cases[] = {
      {"ls /var/tmp", "identity<BR>", nullptr},
      {"ls log", "today.log<BR>", nullptr},
      {"ls ..", "home<BR>", nullptr},
      {"ls /..", "yaffs<BR>", nullptr},
      {"ls -a /../../../..", "yaffs<BR>", nullptr},
      {"cat ../../../../etc/hostname", "unit-host<BR>", nullptr},
      {"cat /../../../../etc/hostname", "unit-host<BR>", nullptr},
      {"cat ../../../../../../../../../etc/hostname", "unit-host<BR>", nullptr},
      {"cat log/../../../../etc/hostname", "unit-host<BR>", nullptr},
      {"cat near", "NEB7200 BASIS<BR>", nullptr},
      {"cat " + outside.At("secret"), "", nullptr},
      {"cat /../../.." + outside.At("secret"), "", nullptr},
      {"echo /etc/hostname", "/etc/hostname<BR>", nullptr},  // echo's words are text, not paths
      {"cat away/secret", "", "away/secret"},
      {"ls -l away", "", "away"},
      {"cat <i>secret", "", "&lt;i&gt;secret"},
      {"cat up/etc/hostname", "", "up/etc/hostname"},
      {"cat gone", "", "gone"},
      {"ls -lL /yaffs/home", "", "-lL"},
      {"du -L", "", "-L"},
  };
  for (const Case& c : cases) {
    std::string query = "INTERDIT+" + c.text;
    for (char& ch : query)
      if (ch == ' ') ch = '+';
    const size_t records = nebtest::ReadLines(root_ + "/record.log").size();
    std::string page = Run(query.c_str());
    std::string echo = GATE + ">" + c.text + "< <BR>";
    for (size_t at = 0; (at = echo.find("<i>", at)) != std::string::npos;) echo.replace(at, 3, "&lt;i&gt;");
    EXPECT_EQ(page.rfind(echo, 0), 0u) << c.text << ": " << page;
    EXPECT_EQ(page.find(secret), std::string::npos) << c.text << ": " << page;
    if (!machineName.empty() && machineName != "unit-host\n") {
      EXPECT_EQ(page.find(machineName.substr(0, machineName.find('\n'))), std::string::npos) << c.text << ": " << page;
    }
    EXPECT_EQ(page.find("usr<BR>"), std::string::npos) << c.text << ": " << page;  // the machine's "/"
    if (c.refused != nullptr) {
      EXPECT_EQ(page, echo + "Refused: " + c.refused + " (it would reach outside the unit)<BR></BODY>\n") << c.text;
      EXPECT_EQ(nebtest::ReadLines(root_ + "/record.log").size(), records) << c.text << ": something ran";
    } else if (c.shown.empty()) {
      EXPECT_EQ(page, echo + "</BODY>\n") << c.text;
    } else {
      EXPECT_NE(page.find(c.shown, echo.size()), std::string::npos) << c.text << ": " << page;
    }
  }
}

// The lines of a program's output on the diagnostic page (after the echo of the request).
std::vector<std::string> DiagnosticLines(const std::string& page) {
  std::vector<std::string> lines;
  size_t at = page.find("< <BR>");
  const size_t end = page.rfind("</BODY>");
  if (at == std::string::npos || end == std::string::npos) return lines;
  at += 6;
  for (size_t next; (next = page.find("<BR>", at)) != std::string::npos && next <= end; at = next + 4)
    lines.push_back(page.substr(at, next - at));
  return lines;
}

std::string FirstWord(const std::string& line) {
  const size_t begin = line.find_first_not_of(' ');
  return begin == std::string::npos ? std::string() : line.substr(begin, line.find(' ', begin) - begin);
}

// On a host "ps" lists only the unit's processes (working directory or program inside the root), also
// with columns of the caller's choice, and "df" only the file system the unit root lies on.
TEST_F(Vestra, DiagnosticPsAndDfShowOnlyTheUnit) {
  pid_t host = StartIdle("/");
  pid_t unit = StartIdle(Home());
  ASSERT_GT(host, 0);
  ASSERT_GT(unit, 0);
  ASSERT_EQ(chdir("/"), 0);  // the test runner and the web program are then processes of the machine

  for (const char* query : {"INTERDIT+ps", "INTERDIT+ps+-o+args", "INTERDIT+ps+-T"}) {
    std::vector<std::string> lines = DiagnosticLines(Run(query));
    ASSERT_GE(lines.size(), 2u) << query;
    EXPECT_NE(lines[0].find("PID"), std::string::npos) << query << ": no heading: " << lines[0];
    std::vector<std::string> pids;
    for (size_t i = 1; i < lines.size(); ++i) pids.push_back(FirstWord(lines[i]));
    auto listed = [&](pid_t pid) { return std::find(pids.begin(), pids.end(), std::to_string(pid)) != pids.end(); };
    EXPECT_TRUE(listed(unit)) << query;
    EXPECT_FALSE(listed(host)) << query;
    EXPECT_FALSE(listed(1)) << query;
    EXPECT_FALSE(listed(getpid())) << query;
  }

  // One file system: the heading and six fields (a long device name takes a line of its own), mounted
  // on a folder that holds the unit root.
  std::vector<std::string> lines = DiagnosticLines(Run("INTERDIT+df"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Filesystem", 0), 0u) << lines[0];
  std::vector<std::string> fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    for (std::string w; words >> w;) fields.push_back(w);
  }
  ASSERT_EQ(fields.size(), 6u) << testing::PrintToString(fields);
  char real[PATH_MAX];
  ASSERT_NE(realpath(root_.c_str(), real), nullptr);
  const std::string mountedOn = fields.back();
  EXPECT_TRUE(mountedOn == "/" || (std::string(real) + "/").rfind(mountedOn + "/", 0) == 0) << mountedOn;

  nebtest::StopProcess(host);
  nebtest::StopProcess(unit);
}

TEST_F(Vestra, DiagnosticProgramsAreBoundedInInputAndOutput) {
  // Standard input is /dev/null: "cat" alone ends at once instead of reading the request pipe.
  EXPECT_EQ(Run("INTERDIT+cat"), GATE + ">cat< <BR></BODY>\n");
  // A long output is cut; a program that does not end is stopped at the time limit.
  ASSERT_TRUE(WriteFile(Tmp("big"), std::string(200 * 1024, 'z')));
  std::string flood = Run("INTERDIT+cat+/var/tmp/big");
  EXPECT_EQ(flood, GATE + ">cat /var/tmp/big< <BR>" + std::string(64 * 1024, 'z') + "</BODY>\n");
  ASSERT_EQ(mkfifo(Tmp("never").c_str(), 0600), 0);
  EXPECT_EQ(Run("INTERDIT+cat+/var/tmp/never"), GATE + ">cat /var/tmp/never< <BR></BODY>\n");
}

TEST_F(Vestra, NothingOutsideTheExchangeFolderIsTouched) {
  const std::string sentinel = Home() + "/ext/www/keep.html";
  ASSERT_TRUE(WriteFile(sentinel, "keep\n"));
  for (const char* q : {"REMOTE+FID?", "R", "ERASE", "MOVE", "REMOVE", "FOLLOW+..%2F..%2Fx", "ENDF+y", "GO+STATS",
                        "INTERDIT+lsof", "INTERDIT+ls+/", "REMBOX=..%2Fx", "STAT+../../x", "nothing"})
    Run(q);
  nebtest::ScratchDir out("nebweb-changed");  // outside the root, so the list does not list itself
  ASSERT_TRUE(out.Ok()) << out.Error();
  std::string cmd = "cd '" + root_ + "' && find . -newer yaffs/home/ext/www/keep.html -type f | sort > '" +
                    out.At("changed") + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::vector<std::string> changed = nebtest::ReadLines(out.At("changed"));
  for (const auto& f : changed) EXPECT_TRUE(f.rfind("./var/tmp/", 0) == 0 || f == "./record.log") << f;
  EXPECT_EQ(ReadFile(sentinel), "keep\n");
}

}  // namespace
