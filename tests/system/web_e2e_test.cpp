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

}  // namespace
