// The web interface end to end: the real controller and the simulator in a fresh unit root, the web
// server the controller starts, and a web client that speaks only HTTP to it. What the simulated panel
// changes reaches the client through the mirrored screen ("R"); a key sent from the web moves the menu
// as the panel's key does, seen on the simulated panel; remote commands from the web are answered
// through the controller's answer file; the bus carries no violation meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/support.h"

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
    ASSERT_TRUE(WaitFor([&] { return PanelLine(0).rfind(" Test ", 0) == 0; }, seconds(30)))
        << unit_.Panel() << unit_.ErrorLog() << unit_.ControllerOutput();
    ASSERT_TRUE(WaitFor([&] { return PortOpen(unit_.HttpPort()); }, seconds(10)));
    // The panel shows menu 1 before the start-up is over; the mirror answers once the main loop polls
    // the web, and from then on the controller mirrors what it shows.
    EXPECT_EQ(Get("MENU"), "");
    ASSERT_TRUE(MirrorShows(" Test ")) << mirror_;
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

  UnitRoot unit_;
  std::string mirror_;
};

// The panel's clock comes with its key status; the controller takes it and shows it in the top line,
// on the panel and in the mirror.
TEST_F(WebE2e, ThePanelsClockReachesTheWebThroughTheMirror) {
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
  EXPECT_TRUE(MirrorShows(" Test ")) << mirror_;
  EXPECT_TRUE(PanelShows(" Test ")) << unit_.Panel();

  EXPECT_EQ(Get("REMOTE+REN"), "");
  ASSERT_TRUE(PanelShows(" Remote Mode ")) << unit_.Panel();
  EXPECT_EQ(Get("STAT+7+1"), "");
  EXPECT_TRUE(PanelShows(" Test ")) << unit_.Panel();
}

// A remote command from the web goes through the remote language: an unknown header shows the remote
// error on the top line. The identity queries are answered by the web program from the identity file
// the controller wrote at start-up, without reaching the controller.
TEST_F(WebE2e, RemoteCommandsFromTheWebReachTheRemoteLanguage) {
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
  EXPECT_EQ(Get("REMOTE+XYZ+1"), "");
  ASSERT_TRUE(WaitFor([&] { return PanelLine(0).find("REMOTE ERROR!") != std::string::npos; }, seconds(15)))
      << unit_.Panel();
  EXPECT_EQ(Get("REMOTE+E?"), ":\n");
  EXPECT_EQ(Get("REMOTE+E?"), "0\n");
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
