// The web program behind the unit's real web server (busybox httpd on 127.0.0.1, started by the unit's
// start_webserv.sh): every request word as a GET with a query string and as a POST with a body, the
// answer's content type and body, and the exchange files it leaves. The controller's side is played by
// the test where an answer is needed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace {

using nebtest::FileExists;
using nebtest::ReadFile;
using nebtest::WriteFile;
using std::chrono::milliseconds;

struct Answer {
  bool ok = false;
  std::string type;  // the Content-Type header's value
  std::string body;
};

Answer Parse(const std::string& response) {
  Answer a;
  // The server's header lines end with CR LF; the program's own header (and the blank line after it)
  // with LF alone, as it writes them.
  size_t crlf = response.find("\r\n\r\n");
  size_t lf = response.find("\n\n");
  size_t headEnd = std::min(crlf, lf);
  if (response.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos) return a;
  std::string head = response.substr(0, headEnd);
  size_t t = head.find("Content-type: ");
  if (t == std::string::npos) t = head.find("Content-Type: ");
  if (t != std::string::npos) {
    size_t end = head.find_first_of("\r\n", t);
    a.type = head.substr(t + 14, end == std::string::npos ? std::string::npos : end - t - 14);
  }
  a.ok = head.find(" 200 ") != std::string::npos;
  a.body = response.substr(headEnd + (headEnd == crlf ? 4 : 2));
  return a;
}

// One HTTP/1.0 POST of body to target on 127.0.0.1:port.
bool HttpPost(int port, const std::string& target, const std::string& body, std::string* response) {
  response->clear();
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  std::string request = "POST " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: "
                        "application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  ok = ok && send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  char buf[4096];
  while (ok) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) {
      ok = false;
      break;
    }
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    response->append(buf, static_cast<size_t>(n));
  }
  close(s);
  return ok;
}

class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.Ok()) << root_.Error();
    ASSERT_TRUE(FileExists(root_.At("yaffs/home/ext/www/vestra.cgi")));
    ASSERT_TRUE(WriteFile(Tmp("identity"), "NEB7200 BASIS\nNEB-7200 1.47\n0042\n"));
    nebtest::ChildOptions o;
    o.argv = {"/bin/sh", root_.Home() + "/start_webserv.sh"};
    o.setEnv = {"NEB_UNIT_ROOT=" + root_.Path(), "NEB_HTTP_PORT=" + std::to_string(root_.HttpPort()),
                "ASAN_OPTIONS=detect_leaks=0"};
    o.cwd = root_.Home();
    ASSERT_EQ(nebtest::RunChild(o, milliseconds(10000)), 0);
    ASSERT_TRUE(nebtest::WaitFor([&] { return nebtest::PortOpen(root_.HttpPort()); }, milliseconds(5000)));
  }
  void TearDown() override {
    stop_ = true;
    if (controller_.joinable()) controller_.join();
  }
  std::string Tmp(const std::string& name) const { return root_.At("var/tmp/" + name); }

  std::string BrowserDom(const std::string& target) {
    return nebtest::BrowserDom(root_.At("chromium-profile"), root_.HttpPort(), target);
  }

  Answer Get(const std::string& query) {
    std::string response;
    EXPECT_TRUE(nebtest::HttpGet(root_.HttpPort(), "/vestra.cgi" + (query.empty() ? "" : "?" + query), &response,
                                 milliseconds(10000)))
        << query;
    return Parse(response);
  }
  Answer Post(const std::string& body) {
    std::string response;
    EXPECT_TRUE(HttpPost(root_.HttpPort(), "/vestra.cgi", body, &response)) << body;
    return Parse(response);
  }
  // Takes the forwarded requests over (as the controller's rename does) and returns them.
  std::string Forwarded() {
    std::string text = ReadFile(Tmp("vestra.action"));
    unlink(Tmp("vestra.action").c_str());
    return text;
  }
  // Plays the controller: answers the REMOTE request "V?" with "230V", after the request's tag line.
  void AnswerQueries() {
    controller_ = std::thread([this] {
      while (!stop_) {
        std::string requests = ReadFile(Tmp("vestra.action"));
        size_t at = requests.find("REMOTE V?\n@");
        if (at != std::string::npos && rename(Tmp("vestra.action").c_str(), Tmp("taken").c_str()) == 0) {
          size_t tag = at + 10;  // the answer follows the request's tag line
          WriteFile(Tmp("vestra.remote"), requests.substr(tag, requests.find('\n', tag) + 1 - tag) + "230V\n");
        }
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
  }

  nebtest::UnitRoot root_;
  std::thread controller_;
  std::atomic<bool> stop_{false};
};

TEST_F(Web, EveryRequestWordByGetAndByPost) {
  struct Case {
    std::string request;
    std::string type;
    std::string body;
    std::string forwarded;
  };
  const std::string gate = "<BODY>\n<BR>\nVSKL Gate <BR><FORM action=\"vestra.cgi\" method=\"get\">\n"
                           "<Input name=\"INTERDIT\" type=\"text\" value=\"\">\n<Input type=\"submit\" value=\"Send\">\n"
                           "</FORM>\n<BR>\n";
  const Case cases[] = {
      {"", "text/plain", "No command!\r\n", ""},
      {"REMOTE+FID?", "text/plain", "NEB7200 BASIS\n", ""},
      {"REMOTE+IDN?", "text/plain", "NEB-7200 1.47\n", ""},
      {"REMOTE+SIN?", "text/plain", "0042\n", ""},
      {"REMOTE+VNOM+55", "text/plain", "", "REMOTE VNOM 55\nNEXT_COM\n"},
      {"STAT+7+1+18+12+26+10+0+0", "text/plain", "", "STAT 7 1 18 12 26 10 0 0\nNEXT_COM\n"},
      {"RECEI+46;1234;1", "text/plain", "", "RECEI 46;1234;1\nNEXT_COM\n"},
      {"MENU", "text/plain", "", "MENU\nNEXT_COM\n"},
      {"ERASE", "text/plain", "", ""},
      {"MOVE", "text/plain", "", ""},
      {"REMOVE", "text/plain", "", ""},
      {"R", "text/plain", "", ""},
      {"FOLLOW+REMOTE+TST+", "text/plain", "", ""},
      {"ENDF+dipac", "text/plain", "", "REMOTE TST dipac\nNEXT_COM\n"},
      {"+++", "text/plain", "This is not a command: \r\n", "   \nNEXT_COM\n"},
      {"exit", "text/plain", "This is not a command: exit\r\n", "exit\nNEXT_COM\n"},
      {"GO+STATS", "text/html",
       "<BODY>\n<P align=\"center\"> <IFRAME name=\"iframe\" width=100% height=80% "
       "src=\"home/statistics/stat.html\" ></IFRAME> </P>\n</BODY>\n",
       ""},
      {"GO", "text/html", "<BODY>\nWhere?\r\n</BODY>\n", ""},
      {"INTERDIT+lsof", "text/html", gate + ">lsof< <BR>Invalid command.</BODY>\n", ""},
      {"INTERDIT+ls;+echo+x", "text/html", gate + ">ls; echo x< <BR>Invalid command.</BODY>\n", ""},
      {"INTERDIT+cd", "text/html", gate + ">cd< <BR></BODY>\n", ""},
  };
  for (bool post : {false, true}) {
    for (const Case& c : cases) {
      Answer a = post ? Post(c.request) : Get(c.request);
      const std::string what = (post ? "POST " : "GET ") + c.request;
      EXPECT_TRUE(a.ok) << what;
      EXPECT_EQ(a.type, c.type) << what;
      EXPECT_EQ(a.body, c.body) << what;
      EXPECT_EQ(Forwarded(), c.forwarded) << what;
    }
  }
  Answer version = Get("VERSION");
  EXPECT_EQ(version.type, "text/plain");
  EXPECT_EQ(version.body.size(), 10u);
  EXPECT_EQ(version.body[2], '.');
  EXPECT_EQ(Post("VERSION").body, version.body);
}

TEST_F(Web, TheMirrorIsDeliveredOnceAndRemoteQueriesAreAnswered) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "e\nd\n1\n1\nGeneral\nf\n"));
  EXPECT_EQ(Get("R").body, "e\nd\n1\n1\nGeneral\nf\n\r");
  EXPECT_EQ(Get("R").body, "");
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "k\n"));
  EXPECT_EQ(Post("MOVE").body, "");
  EXPECT_EQ(Post("R").body, "");

  AnswerQueries();
  EXPECT_EQ(Get("REMOTE+V?").body, "230V\n");
  EXPECT_EQ(Post("REMOTE+V?").body, "230V\n");
  Answer box = Get("REMBOX=V%3F");
  EXPECT_EQ(box.type, "text/html");
  EXPECT_EQ(box.body,
            "<BODY>\n<BR>\nVSKL Remote Box <BR><FORM action=\"vestra.cgi\" method=\"get\">\n"
            "<Input name=\"REMBOX\" type=\"text\" value=\"V?\">\n<Input type=\"submit\" value=\"Send\">\n</FORM>\n"
            "<BR>\n>V?< <BR>230V<BR></BODY>\n");
  EXPECT_EQ(Post("REMBOX=V%3F").body, box.body);
}

TEST_F(Web, LongAndMultiLineRequests) {
  const std::string longRequest = "STAT+" + std::string(1995, 'x');
  const std::string cut = "STAT " + std::string(994, 'x') + "\nNEXT_COM\n";
  EXPECT_EQ(Get(longRequest).body, "");
  EXPECT_EQ(Forwarded(), cut);
  EXPECT_EQ(Post(longRequest).body, "");
  EXPECT_EQ(Forwarded(), cut);
  // A second line in the body never reaches the controller.
  EXPECT_EQ(Post("STAT+1\r\nNEXT_COM\r\nexit\r\n").body, "");
  EXPECT_EQ(Forwarded(), "STAT 1\n\nNEXT_COM\n");
}

TEST_F(Web, TheStatisticsFrameReachesTheStatisticsPage) {
  // The controller writes "ext/www/stat.html" and, at start-up, links "ext/www/home/statistics" to the
  // web folder; the framed address is then served from the page.
  ASSERT_TRUE(WriteFile(root_.At("yaffs/home/ext/www/stat.html"), "<BODY>statistics</BODY>\n"));
  ASSERT_EQ(mkdir(root_.At("yaffs/home/ext/www/home").c_str(), 0755), 0);
  ASSERT_EQ(symlink("..", root_.At("yaffs/home/ext/www/home/statistics").c_str()), 0);
  std::string response;
  ASSERT_TRUE(nebtest::HttpGet(root_.HttpPort(), "/home/statistics/stat.html", &response));
  EXPECT_EQ(Parse(response).body, "<BODY>statistics</BODY>\n");
}

// Headless Chromium opens the remote box, types a query into its form and submits it, then submits a
// text holding a script through the same form: the page shows the echo and the answer, and shows the
// script as text without running it.
TEST_F(Web, BrowserUsesTheRemoteBox) {
  // A page of the test (the system's pages that drive the box are not part of it): it loads the box in a
  // frame, and on each load fills in and submits the box's own form.
  ASSERT_TRUE(WriteFile(root_.At("yaffs/home/ext/www/box_test.html"), R"(<html><head><title>box</title></head><body>
<iframe id="box" src="vestra.cgi?REMBOX="></iframe>
<pre id="first">waiting</pre><pre id="second">waiting</pre>
<script>
var step = 0;
document.getElementById('box').onload = function () {
  var d = this.contentDocument;
  var input = d.querySelector('input[name=REMBOX]');
  if (step == 0) {
    step = 1;
    input.value = 'V?';
    d.querySelector('input[type=submit]').click();
  } else if (step == 1) {
    step = 2;
    document.getElementById('first').textContent = 'FIRST[' + d.body.innerText + ']';
    var form = d.querySelector('form');
    form.method = 'post';          // sent as typed, not percent-encoded
    form.enctype = 'text/plain';
    input.value = "<script>parent.document.title='pwned'<\/script>";
    d.querySelector('input[type=submit]').click();
  } else {
    document.getElementById('second').textContent = 'SECOND[' + d.body.innerText + ']';
  }
};
</script></body></html>
)"));
  AnswerQueries();
  std::string dom = BrowserDom("/box_test.html");
  // The serialised page escapes the texts again: "&gt;V?&lt;" is the echo ">V?<".
  EXPECT_NE(dom.find("FIRST[\nVSKL Remote Box"), std::string::npos) << dom;
  size_t first = dom.find("FIRST[");
  size_t second = dom.find("SECOND[");
  ASSERT_NE(first, std::string::npos) << dom;
  ASSERT_NE(second, std::string::npos) << dom;
  std::string one = dom.substr(first, second - first);
  EXPECT_NE(one.find("&gt;V?&lt;\n230V\n]"), std::string::npos) << one;
  std::string two = dom.substr(second);
  EXPECT_NE(two.find("&gt;&lt;script&gt;parent.document.title 'pwned'&lt;/script&gt; &lt;"), std::string::npos) << two;
  EXPECT_NE(dom.find("<title>box</title>"), std::string::npos);  // the script was shown, not run
  EXPECT_EQ(dom.find("pwned</title>"), std::string::npos);
}

// The web root, opened in headless Chromium, is the unit's index page: it links the remote box, the
// diagnostic page, the statistics frame and the protocol list's frame page, each of which answers with
// that page.
TEST_F(Web, TheWebRootLinksTheUnitsPages) {
  // The frame page of the protocol list as the controller writes it at start-up.
  ASSERT_TRUE(WriteFile(root_.At("yaffs/home/ext/www/protocol_list_header.html"),
                        "<HTML>\n<FRAMESET ROWS=\"10%,*\">\n<FRAME SRC=\"protocol_list.html\" FRAMEBORDER=\"NO\" "
                        "NORESIZE>\n</FRAMESET>\n</HTML>\n"));
  std::string dom = BrowserDom("/");
  EXPECT_NE(dom.find("<title>NEB 7200 unit</title>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("comes later"), std::string::npos) << dom;
  // What each link's page holds: the remote box's and the gate's form, the frame of the statistics page.
  const std::pair<std::string, std::string> pages[] = {
      {"vestra.cgi?REMBOX=", "VSKL Remote Box <BR><FORM action=\"vestra.cgi\""},
      {"vestra.cgi?INTERDIT=", "VSKL Gate <BR><FORM action=\"vestra.cgi\""},
      {"vestra.cgi?GO+STATS", "src=\"home/statistics/stat.html\""},
      {"protocol_list_header.html", "<FRAME SRC=\"protocol_list.html\""},
  };
  std::vector<std::string> links;
  for (size_t at = dom.find("href=\""); at != std::string::npos; at = dom.find("href=\"", at + 1)) {
    size_t begin = at + 6;
    links.push_back(dom.substr(begin, dom.find('"', begin) - begin));
  }
  ASSERT_EQ(links.size(), std::size(pages)) << dom;
  for (size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(links[i], pages[i].first);
    std::string response;
    ASSERT_TRUE(nebtest::HttpGet(root_.HttpPort(), "/" + links[i], &response, milliseconds(10000))) << links[i];
    Answer a = Parse(response);
    EXPECT_TRUE(a.ok) << links[i] << "\n" << response;
    EXPECT_NE(a.type.find("text/html"), std::string::npos) << links[i];
    EXPECT_NE(a.body.find(pages[i].second), std::string::npos) << links[i] << "\n" << a.body;
  }
}

}  // namespace
