// EUT power, the VS7 source and the coupling I/O module against the instrument simulator: what the
// switching sends in which order and what it leaves in the record and on the LEDs, the supervision's
// findings, the source's exchanges and the coupling I/O commands with the port speed around them; the
// automatic start before a test with its waiting screen on the simulated panel, and the automatic stop
// after it, on a clock the tests let whole minutes pass on.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bus/drivers/coupling_io.h"
#include "bus/drivers/modules.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "controller/connect.h"
#include "core/codes.h"
#include "core/general.h"
#include "core/serial.h"
#include "core/variable.h"
#include "general/rules.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "panel/power.h"
#include "panel/wait.h"
#include "platform/platform.h"
#include "remote/dispatch.h"
#include "sim/sim.h"
#include "tests/support/scratch.h"
#include "tests/unit/bus_log.h"

namespace {

using Lines = std::vector<std::string>;

std::vector<int> POPUPS;       // every power pop-up shown, in order
char LEDS[17] = {};
std::vector<long> SPEEDS;      // every bus port speed the controller set
std::vector<std::string> WRITTEN;  // every write to the bus port, as text
PlatformCalls REAL{};

void ShowError(ControllerContext*, int popup) { POPUPS.push_back(popup); }
void ShowPopup(ControllerContext*, int popup) { POPUPS.push_back(popup); }
int SetLed(int i, char c) { return LEDS[i] = c, 1; }
char GetLed(int i) { return LEDS[i]; }
// A source's start takes seconds; those pauses let the clock run on instead of being waited for.
void QuickSleep(int ms) {
  if (ms >= 500) PlatformTicksAdvance(static_cast<uint32_t>(ms / 10));
  else REAL.sleepMs(ms);
}
int RecordTermios(int fd, const struct termios* t) {
  if (fd == FD_TTY) SPEEDS.push_back(cfgetospeed(t) == B9600 ? 9600 : cfgetospeed(t) == B115200 ? 115200 : -1);
  return REAL.setTermios(fd, t);
}
ssize_t RecordWrite(int fd, const void* data, size_t n) {
  if (fd == FD_TTY) WRITTEN.emplace_back(static_cast<const char*>(data), n);
  return REAL.write(fd, data, n);
}

class PowerAgainstSim : public ::testing::Test {
 protected:
  void SetUp() override {
    BusLogScratchFolder();
    ASSERT_TRUE(dir_.Ok()) << dir_.Error();
    std::string error;
    ASSERT_TRUE(sim_.Start(dir_.Path(), "full", &error)) << error;
    FD_TTY = open(sim_.BusPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(FD_TTY, 0);
    REAL = PLATFORM_CALLS;
    PLATFORM_CALLS.sleepMs = QuickSleep;
    PLATFORM_CALLS.setTermios = RecordTermios;
    PLATFORM_CALLS.write = RecordWrite;
    ComPortSetParameters(FD_TTY, 115200, 8, 1, 0);
    LOG_VALID = 1;
    ASSERT_EQ(GeneralInitVars(), 1);
    SlavesInternValues = SlavesIntern{};
    SlavesInternValues.slaves[SLAVE_BASIS].address = 0xA0;
    saved_ = POWER_CALLS;
    POWER_CALLS = PowerCalls{ShowError, ShowPopup, nullptr, SetLed, GetLed, nullptr};
    memset(LEDS, '0', sizeof LEDS);
    POPUPS.clear();
    SPEEDS.clear();
    WRITTEN.clear();
  }
  void TearDown() override {
    PLATFORM_CALLS = REAL;
    POWER_CALLS = saved_;
    if (FD_TTY >= 0) close(FD_TTY);
    FD_TTY = -1;
    sim_.Stop();
  }
  void Setting(int id, const char* text) { ASSERT_EQ(VariableSetValue(GeneralGetVariable(id), text, 0, 0), 1) << id; }
  // Starts the power record with the settings and the dip module as a case has them.
  void Init(bool dip) {
    SlavesInternValues.slaves[SLAVE_DIP].address = dip ? 0x30 : 0;
    PowerInit(nullptr);
  }
  void Mark() { mark_ = sim_.BusLog().size(); }
  // What the simulator received since the mark: requests, without their times, that contain one of the
  // words (all of them when none is given).
  Lines Received(const std::vector<std::string>& words = {}) const {
    Lines out;
    std::string log = sim_.BusLog().substr(mark_);
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(at, end - at);
      at = end + 1;
      size_t gt = line.find(" > ");
      if (gt == std::string::npos) continue;
      line = line.substr(gt + 3);
      bool keep = words.empty();
      for (const auto& w : words) keep = keep || line.find(w) != std::string::npos;
      if (keep) out.push_back(line);
    }
    return out;
  }
  nebtest::ScratchDir dir_{"bus_power"};
  nebsim::Sim sim_;
  PowerCalls saved_{};
  size_t mark_ = 0;
};

const std::vector<std::string> SWITCHING = {"SEND W", "SEND X", "source", "ecm"};

TEST_F(PowerAgainstSim, SwitchingOnEveryTargetAndSourceAndAlwaysOff) {
  struct Case {
    const char* what;
    Lines sim;        // control lines first
    const char* source1;
    const char* source2;
    bool dip;
    int target;
    int result, active;
    std::vector<int> popups;
    Lines sent;       // the switching messages, in order
  } cases[] = {
      {"mains on input 1", {}, "Main", "Variac", false, POWER_INPUT1, 1, 1, {},
       {"A0 SEND W[0A]1[0A]3[0A]1[0A]0[0A]1[0A]2", "ecm aaa#060040"}},
      {"toggle of input 2 (variac)", {}, "Main", "Variac", false, POWER_TOGGLE2, 1, 2, {},
       {"A0 SEND W[0A]2[0A]3[0A]1[0A]0[0A]1[0A]2", "ecm aaa#060080"}},
      {"mains on input 2", {}, "No", "Main", false, POWER_INPUT2, 1, 2, {},
       {"A0 SEND W[0A]2[0A]3[0A]1[0A]0[0A]0[0A]1", "ecm aaa#060080"}},
      {"with the dip module the basis uses its switch", {}, "Main", "Variac", true, POWER_INPUT1, 1, 1, {},
       {"30 SEND X[0A]0", "A0 SEND W[0A]1[0A]2[0A]1[0A]0[0A]1[0A]2", "30 SEND X[0A]1", "ecm aaa#060040"}},
      {"input 1 'No' carrying mains", {}, "No", "Variac", false, POWER_INPUT1, 0, 0, {POPUP_POWER_NOT_ZERO},
       {"A0 SEND W[0A]0[0A]3[0A]1[0A]0[0A]0[0A]2"}},
      {"DC above 110 V on input 1 without dip", {"set basis in1v 120", "set basis in1f 0"}, "Main", "Variac", false,
       POWER_INPUT1, POWER_SET_DC_REFUSED, 0, {POPUP_DC_TOO_HIGH}, {}},
      {"DC above 110 V on input 1 with dip", {"set basis in1v 120", "set basis in1f 0"}, "Main", "Variac", true,
       POWER_INPUT1, 1, 1, {},
       {"30 SEND X[0A]0", "A0 SEND W[0A]1[0A]2[0A]0[0A]0[0A]1[0A]2", "30 SEND X[0A]1", "ecm aaa#060040"}},
      {"DC above 20 V on input 2, relay mode 3", {"set basis in2v 48", "set basis in2f 0"}, "Main", "Main", false,
       POWER_INPUT2, 0, 0, {POPUP_DC_ON_INPUT_2}, {}},
      {"variac input at 47 Hz", {"set basis varinf 47"}, "Main", "Variac", false, POWER_INPUT2, 0, 0,
       {POPUP_VARIAC_FREQUENCY}, {"A0 SEND W[0A]0[0A]3[0A]1[0A]0[0A]1[0A]2"}},
      {"VS7 at 230 V 50 Hz on input 2", {}, "Main", "VS7", false, POWER_INPUT2, 1, 2, {POPUP_VS7_STARTING},
       {"source 11 STAT ?", "source 11 START:[00];[01]", "A0 SEND W[0A]2[0A]3[0A]1[0A]0[0A]1[0A]3", "ecm aaa#060080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim_.Command("set basis in1v 230") && sim_.Command("set basis in1f 50") &&
                sim_.Command("set basis in2v 230") && sim_.Command("set basis in2f 50") &&
                sim_.Command("set basis varinf 50"));
    for (const auto& line : c.sim) ASSERT_TRUE(sim_.Command(line)) << line;
    Setting(SETTING_POWER1_SOURCE, c.source1);
    Setting(SETTING_POWER2_SOURCE, c.source2);
    Init(c.dip);
    POPUPS.clear();
    ControllerContext ctx{};
    Mark();
    EXPECT_EQ(PowerSet(&ctx, c.target), c.result);
    EXPECT_EQ(POWER.activeInput, c.active);
    EXPECT_EQ(POPUPS, c.popups);
    EXPECT_EQ(Received(SWITCHING), c.sent);
    EXPECT_EQ(LEDS[5], c.active == 1 ? '1' : '0');
    EXPECT_EQ(LEDS[8], c.active == 2 ? '1' : '0');
    // Switching off always succeeds, whatever refused or allowed switching on.
    EXPECT_EQ(PowerSet(&ctx, POWER_OFF), 1);
    EXPECT_EQ(POWER.activeInput, 0);
    EXPECT_EQ(LEDS[5], '0');
    EXPECT_EQ(LEDS[8], '0');
    ASSERT_TRUE(sim_.Command("set vs7 error 0"));
    ASSERT_TRUE(sim_.Command("set basis sw 0"));
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(PowerAgainstSim, SwitchingOffWithHighDcOnTheActiveInputIsNotRefused) {
  Setting(SETTING_POWER1_SOURCE, "Main");
  Init(false);
  ASSERT_EQ(PowerSet(nullptr, POWER_INPUT1), 1);
  ASSERT_TRUE(sim_.Command("set basis in1v 150") && sim_.Command("set basis in1f 0"));
  PowerGetMeas();
  Mark();
  EXPECT_EQ(PowerSet(nullptr, POWER_TOGGLE1), 1);
  EXPECT_EQ(POWER.activeInput, 0);
  EXPECT_EQ(Received({"SEND W"}), Lines{"A0 SEND W[0A]0[0A]3[0A]0[0A]0[0A]1[0A]2"});
}

// A general setting changed on a menu or by a remote command reaches the switching through the general
// rules: a new source on the active input switches EUT power off, a rule's correction as well (also the
// check after a menu build), and any other power setting leaves it on with the record renewed.
TEST_F(PowerAgainstSim, GeneralPowerSettingsReachTheSwitching) {
  struct Case {
    const char* what;
    const char* source2;
    int target;
    int id;
    const char* setting;  // the new text of setting id, null for the menu build's check
    int active;           // the active input afterwards
    int source2After;     // POWER.sourceType2 afterwards
    Lines sent;
  } cases[] = {
      {"input 1 source changed", "Variac", POWER_INPUT1, SETTING_POWER1_SOURCE, "No", 0, POWER2_SOURCE_VARIAC,
       {"ecm aaa#060000", "A0 SEND W[0A]0[0A]3[0A]1[0A]0[0A]0[0A]2"}},
      {"on angle changed", "Variac", POWER_INPUT1, SETTING_POWER_ON_ANGLE, "90", 1, POWER2_SOURCE_VARIAC, {}},
      {"input 2 VS7 set back beside mains", "Variac", POWER_INPUT1, SETTING_POWER2_SOURCE, "VS7", 1, POWER_SOURCE_NO,
       {}},
      {"menu check sets back the active VS7", "VS7", POWER_INPUT2, SETTING_CHECK_POWER2, nullptr, 0, POWER_SOURCE_NO,
       {"ecm aaa#060000", "A0 SEND W[0A]0[0A]3[0A]1[0A]0[0A]1[0A]0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim_.Command("set basis in1v 230") && sim_.Command("set basis in1f 50") &&
                sim_.Command("set basis in2v 230") && sim_.Command("set basis in2f 50"));
    ASSERT_EQ(GeneralInitVars(), 1);
    Setting(SETTING_POWER1_SOURCE, "Main");
    Setting(SETTING_POWER2_SOURCE, c.source2);
    Init(false);
    ASSERT_EQ(PowerSet(nullptr, c.target), 1);
    if (c.setting != nullptr) Setting(c.id, c.setting);
    Mark();
    GeneralTestVariable(c.id);
    EXPECT_EQ(POWER.activeInput, c.active);
    EXPECT_EQ(POWER.sourceType2, c.source2After);
    EXPECT_EQ(POWER.onAngle, c.id == SETTING_POWER_ON_ANGLE ? 90 : 0);
    EXPECT_EQ(Received(SWITCHING), c.sent);
    PowerSet(nullptr, POWER_OFF);
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(PowerAgainstSim, BothModulesClaimingTheSwitchingAreBothToldToLetGo) {
  Setting(SETTING_POWER1_SOURCE, "Main");
  Init(true);
  ASSERT_EQ(PowerSet(nullptr, POWER_INPUT1), 1);
  ASSERT_TRUE(sim_.Command("set dip power 1"));  // the dip module claims the switching as well
  ClearLog();
  Mark();
  // The reading that finds both claiming tells both to let go; the next one finds them both let go.
  EXPECT_EQ(PowerGetCurrentPower(), 0);
  EXPECT_EQ(PowerGetCurrentPower(), 1);
  const Lines logs = Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "2|Switch hand error, Dip says: I have Hand (PowerGetCurrentPower)"),
            logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "2|Says to slaves not do what they want. Hardware crash possibility. (PowerGetCurrentPower)"),
            logs.end());
  EXPECT_EQ(Received({"SEND W"}), (Lines{"30 SEND W[0A]N", "A0 SEND W[0A]0[0A]0[0A]0[0A]0[0A]1[0A]2"}));
  EXPECT_EQ(POWER.hand, POWER_HAND_NONE);
}

TEST_F(PowerAgainstSim, SupervisionSwitchesOffBeforeTheNextMeasurement) {
  struct Case {
    const char* what;
    const char* source1;
    Lines inject;
    int popup;
    const char* log;
  } cases[] = {
      {"overcurrent", "Main", {"fault basis overcurrent 1"}, POPUP_EUT_OVERCURRENT, nullptr},
      {"overvoltage", "Main", {"set basis in1v 340"}, POPUP_INPUT_ABOVE_330V, nullptr},
      {"input lost", "Main", {"set basis in1v 0"}, POPUP_NO_POWER_INPUT, nullptr},
      {"VS7 error", "VS7", {"set vs7 error:10 7"}, POPUP_VS7_NO_ANSWER, "2|Power VS7 stop: bad VS7 1 values (PowerPolling)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim_.Command("set basis in1v 230"));
    Setting(SETTING_POWER1_SOURCE, c.source1);
    Init(false);
    ControllerContext ctx{};
    ASSERT_EQ(PowerSet(&ctx, POWER_INPUT1), 1);
    PowerPolling(&ctx);  // a pass with nothing to find
    POPUPS.clear();
    ClearLog();
    for (const auto& line : c.inject) ASSERT_TRUE(sim_.Command(line));
    Mark();
    PowerPolling(&ctx);
    EXPECT_EQ(POWER.activeInput, 0);
    ASSERT_FALSE(POPUPS.empty());
    EXPECT_EQ(POPUPS.back(), c.popup);
    if (c.log) {
      const Lines logs = Logs();
      EXPECT_NE(std::find(logs.begin(), logs.end(), c.log), logs.end());
    }
    PowerPolling(&ctx);
    const Lines seen = Received({"A0 RECEI", "A0 SEND W"});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "A0 RECEI");
    EXPECT_EQ(seen[1].rfind("A0 SEND W[0A]0", 0), 0u) << seen[1];
    EXPECT_EQ(seen[2], "A0 RECEI");
    ASSERT_TRUE(sim_.Command("fault basis overcurrent 0") && sim_.Command("set vs7 error 0"));
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(PowerAgainstSim, Vs7StartStatusStopAndLostAnswers) {
  VS7State s{};
  s.address = 10;
  s.mode = VS7_MODE_230V_50HZ;
  ASSERT_EQ(VS7Start(&s), 1);
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_OK);
  s.mode = VS7_MODE_115V_60HZ;  // the record asks another output than the source delivers
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_OTHER);
  EXPECT_EQ(VS7Stop(&s), 1);
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_OFF);
  EXPECT_EQ(s.running, 0);

  // A user level: 230 V AC at 50 Hz goes out as program 8 with 8, 0, 500, 325.
  s.mode = VS7_MODE_USER;
  s.voltage = 230;
  s.frequency = 50;
  Mark();
  ASSERT_EQ(VS7Start(&s), 1);
  const Lines sent = Received({"source"});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].rfind("source 10 TSTP :[00];[08];[00];[00];[01];[F4];[01];E;", 0), 0u) << sent[0];
  EXPECT_EQ(sent[1], "source 10 START:[00];[08]");
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_OK);

  // The source reports an error: it is stopped and the output counts as wrong.
  ClearLog();
  ASSERT_TRUE(sim_.Command("set vs7 error:10 5"));
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_OTHER);
  EXPECT_EQ(Logs(), Lines{"2|VS7: Stop because error nb (VS7Status): 5"});

  // Lost answers: logged on the first, disconnected on the second, then quiet.
  ASSERT_TRUE(sim_.Command("unplug vs7"));
  ClearLog();
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_NO_ANSWER);
  EXPECT_EQ(Logs(), Lines{"2|VS7: Status error (VS7Status)"});
  ClearLog();
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_NO_ANSWER);
  EXPECT_EQ(Logs(), (Lines{"2|VS7: disconnected (VS7Status)", "2|VS7: Status error (VS7Status)"}));
  ClearLog();
  EXPECT_EQ(VS7Status(&s), VS7_STATUS_NO_ANSWER);
  EXPECT_EQ(VS7Stop(&s), 0);
  EXPECT_EQ(Logs(), Lines{});
  EXPECT_EQ(VS7IsConnected(1), VS7_STATUS_NO_ANSWER);

  // The frame on the wire: START with program 1 to the address 0x0102.
  WRITTEN.clear();
  s.address = 0x0102;
  s.mode = VS7_MODE_230V_50HZ;
  VS7Start(&s);
  const std::string frame("\x02\x0C\x01\x01\x02START:\x00;\x01\x16\x04", 16);
  ASSERT_FALSE(WRITTEN.empty());
  EXPECT_EQ(WRITTEN.front(), frame);
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(PowerAgainstSim, CouplingIoCommandsAt9600BaudAndThePortBackAt115200) {
  struct Case {
    const char* text;
    int result;
    const char* sent;  // "" nothing
  } cases[] = {
      {"07", 1, "aaa$07"},     {"0A0B", 1, "aaa%0A0B"}, {"%0A0B", 1, "aaa%0A0B"}, {"06xxFF", 1, "aaa#0600FF"},
      {"06xx1FF", 1, "aaa#0600FF"}, {"08", 0, ""},       {"0G0B", 0, ""},           {"06xxZZ", 0, ""},
      {"1", 0, ""},            {"123456789", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WRITTEN.clear();
    SPEEDS.clear();
    EXPECT_EQ(ECMCommand(c.text), c.result);
    if (c.sent[0] == '\0') {
      EXPECT_TRUE(WRITTEN.empty());
      EXPECT_TRUE(SPEEDS.empty());
      continue;
    }
    EXPECT_EQ(WRITTEN, Lines{c.sent});
    EXPECT_EQ(SPEEDS, (std::vector<long>{9600, 115200}));
  }
  // A read: the module answers what channel 0 was given last; a module that does not answer times out.
  ASSERT_TRUE(sim_.Command("set ecm modules 06"));
  int value = -1;
  ASSERT_EQ(ECMSendValue(6, 0, 0x12), 1);
  SPEEDS.clear();
  EXPECT_EQ(ECMAsk(6, 0, &value), 1);
  EXPECT_EQ(value, 0x12);
  EXPECT_EQ(SPEEDS, (std::vector<long>{9600, 115200}));
  ClearLog();
  SPEEDS.clear();
  EXPECT_EQ(ECMAsk(7, 0, &value), 0);
  EXPECT_EQ(Logs(), Lines{"2|ECM Timeout (ECMSendReceive)"});
  EXPECT_EQ(SPEEDS, (std::vector<long>{9600, 115200}));
  // The PFS outputs keep the word last written, also when it was written directly.
  EXPECT_EQ(POWER.lastCouplingOutput, 0x12);
  WRITTEN.clear();
  PowerSetPFS(0x12, 0);
  EXPECT_TRUE(WRITTEN.empty());
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}


// Ticks of the process clock in a minute.
constexpr uint32_t MINUTE = 6000;

int SHUTDOWNS = 0;
int CountShutdown(ControllerContext*) { return ++SHUTDOWNS, 1; }
int NoWebRequest(char*, int) { return 0; }
int WebMirror(const char*) { return 1; }

// The automatic start and stop: the layers wired as the controller wires them, the front panel on the
// simulated bus (its keys and display), the web mirror quiet, and automatic power on with input 1 on mains.
class PowerAutoAgainstSim : public PowerAgainstSim {
 protected:
  void SetUp() override {
    PowerAgainstSim::SetUp();
    if (HasFatalFailure()) return;
    savedInterface_ = INTERFACE_CALLS;
    savedMenu_ = MENU_CALLS;
    savedRemote_ = REMOTE_CALLS;
    savedSteps_ = OPERATOR_WAIT_STEPS;
    const PowerCalls doubles = POWER_CALLS;
    ControllerConnectLayers();
    POWER_CALLS = doubles;
    MENU_CALLS.stopAllSlaves = CountShutdown;
    INTERFACE_CALLS.webGet = NoWebRequest;
    INTERFACE_CALLS.webSend = WebMirror;
    SlavesInternValues.slaves[SLAVE_FRONT].address = 0x40;
    InitLanguage(1);
    INTERFACE_STR = InterfaceStruct{};
    InterfaceSetLed(LED_COUNT, '0');
    // A clock already taken: the first clock of a panel status would set the system clock.
    const int32_t clock[6] = {1, 1, 11, 0, 0, 0};
    for (int i = 0; i < 6; ++i) RTC_VALUES[i] = clock[i];
    SHUTDOWNS = 0;
    Setting(SETTING_POWER1_SOURCE, "Main");
    Setting(SETTING_POWER_AUTO, "on");
    ASSERT_TRUE(sim_.Command("set basis in1v 230") && sim_.Command("set basis in1f 50"));
  }
  void TearDown() override {
    if (starter_.joinable()) starter_.join();
    INTERFACE_CALLS = savedInterface_;
    MENU_CALLS = savedMenu_;
    REMOTE_CALLS = savedRemote_;
    OPERATOR_WAIT_STEPS = savedSteps_;
    PowerAgainstSim::TearDown();
  }
  // The power record with these minutes before and after a test.
  void Minutes(const char* before, const char* after) {
    Setting(SETTING_POWER_BEFORE, before);
    Setting(SETTING_POWER_AFTER, after);
    Init(false);
  }
  // PowerAutoStart in a thread of its own, as a test's start runs it; its result once it has returned.
  static constexpr int RUNNING = -100;
  void StartInBackground() {
    result_ = RUNNING;
    starter_ = std::thread([this] { result_ = PowerAutoStart(&ctx_); });
  }
  bool Returned(int timeoutMs = 10000) {
    return sim_.WaitFor([&] { return result_ != RUNNING; }, timeoutMs) && (starter_.join(), true);
  }
  bool PanelShows(int line, const std::string& text, int timeoutMs = 5000) {
    return sim_.WaitFor([&] { return sim_.PanelLine(line).find(text) != std::string::npos; }, timeoutMs);
  }
  std::string Panel() const {
    std::string text;
    for (const auto& l : sim_.PanelLines()) text += l + "\n";
    return text;
  }
  // The connection character of the last "W" the basis module got: the input that feeds the EUT.
  char EutInput() const {
    const std::string w = sim_.LastSend("basis", 'W');
    return w.size() > 2 ? w[2] : '?';
  }

  ControllerContext ctx_{};
  std::atomic<int> result_{RUNNING};
  std::thread starter_;
  InterfaceCalls savedInterface_{};
  MenuCalls savedMenu_{};
  RemoteCalls savedRemote_{};
  OperatorWaitSteps savedSteps_{};
};

TEST_F(PowerAutoAgainstSim, TheWaitCountsTheMinutesDownAndEndsWhenTheyHavePassed) {
  Minutes("2", "0");
  StartInBackground();
  ASSERT_TRUE(PanelShows(2, "Please wait  2min before start")) << Panel();
  EXPECT_EQ(EutInput(), '1');
  ASSERT_TRUE(PanelShows(4, "Remaining time :  2min")) << Panel();
  EXPECT_TRUE(PanelShows(6, std::string(38, '-'))) << Panel();
  // A minute later: one minute left, half the bar; the wait goes on.
  PlatformTicksAdvance(MINUTE);
  ASSERT_TRUE(PanelShows(4, "Remaining time :  1min")) << Panel();
  EXPECT_TRUE(PanelShows(6, std::string(19, '#') + std::string(19, '-'))) << Panel();
  EXPECT_EQ(result_, RUNNING);
  PlatformTicksAdvance(MINUTE);
  ASSERT_TRUE(Returned());
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(POWER.activeInput, 1);
  EXPECT_EQ(POWER.autoStopDeadline, 0);  // the test starts: nothing switches EUT power off
  EXPECT_EQ(EutInput(), '1');
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

// What ends the wait before its minutes have passed, and what it leaves.
TEST_F(PowerAutoAgainstSim, WhatEndsTheWaitEarly) {
  struct Case {
    const char* what;
    Lines sim;  // control lines once the wait runs
    int result;
    int active;       // the input that feeds the EUT afterwards
    bool armed;       // the deadline still armed
    int shutdowns;
    std::vector<int> popups;
  } cases[] = {
      {"F6 starts the test at once", {"key F6"}, 1, 1, false, 0, {}},
      {"RUN starts the test at once", {"key RUN"}, 1, 1, false, 0, {}},
      {"F1 aborts; the deadline stays armed", {"key F1"}, 0, 1, true, 0, {}},
      {"PWR1 switches input 1 off and the wait goes on", {"key PWR1", "key F6"}, 1, 0, false, 0, {}},
      {"PWR2 switches to input 2 and the wait goes on", {"key PWR2", "key F6"}, 1, 2, false, 0, {}},
      {"the emergency stop switches EUT power off", {"fault basis estop 1"}, 0, 0, true, 0, {}},
      {"the shutdown key shuts the unit down", {"key SHUTDOWN"}, 0, 1, true, 1, {}},
      {"the supervision keeps running: an overcurrent", {"fault basis overcurrent 1"}, 0, 0, true, 0,
       {POPUP_EUT_OVERCURRENT}},
  };
  Setting(SETTING_POWER2_SOURCE, "Main");
  ASSERT_TRUE(sim_.Command("set basis in2v 230") && sim_.Command("set basis in2f 50"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Minutes("5", "0");
    POPUPS.clear();
    SHUTDOWNS = 0;
    StartInBackground();
    ASSERT_TRUE(PanelShows(4, "Remaining time :  5min")) << Panel();
    for (const auto& line : c.sim) ASSERT_TRUE(sim_.Command(line)) << line;
    ASSERT_TRUE(Returned());
    EXPECT_EQ(result_, c.result);
    EXPECT_EQ(POWER.activeInput, c.active);
    EXPECT_EQ(EutInput(), '0' + c.active);
    EXPECT_EQ(POWER.autoStopDeadline != 0, c.armed);
    EXPECT_EQ(SHUTDOWNS, c.shutdowns);
    EXPECT_EQ(POPUPS, c.popups);
    ASSERT_TRUE(sim_.Command("fault basis estop 0") && sim_.Command("fault basis overcurrent 0"));
    PowerSet(nullptr, POWER_OFF);
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

TEST_F(PowerAutoAgainstSim, StartWithoutAWait) {
  struct Case {
    const char* what;
    const char* automatic;
    const char* before;
    const char* source1;
    int result;
    int active;
    int topMessage;
  } cases[] = {
      {"automatic power off", "off", "5", "Main", 1, 0, TOP_NONE},
      {"no minutes before", "on", "0", "Main", 1, 1, TOP_NONE},
      {"input 1 refused", "on", "5", "No", 0, 0, TOP_POWER_INPUT_FAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setting(SETTING_POWER_AUTO, c.automatic);
    Setting(SETTING_POWER1_SOURCE, c.source1);
    Minutes(c.before, "0");
    ControllerContext ctx{};
    EXPECT_EQ(PowerAutoStart(&ctx), c.result);
    EXPECT_EQ(POWER.activeInput, c.active);
    EXPECT_EQ(POWER.autoStopDeadline, 0);
    EXPECT_EQ(ctx.screen.topMessage, c.topMessage);
    PowerSet(nullptr, POWER_OFF);
  }
}

// The automatic stop after a test: EUT power goes off the minutes after it, by the supervision, and not
// before; never when automatic power is off or EUT power went off in between.
TEST_F(PowerAutoAgainstSim, AutomaticStopAfterTheMinutes) {
  struct Case {
    const char* what;
    const char* automatic;
    const char* after;
    bool offBetween;   // EUT power off and on again before the minutes have passed
    int activeAtOnce;  // after PowerAutoStopBegin
    int activeBefore;  // a second before the minutes have passed
    int activeAfter;   // a second after
  } cases[] = {
      {"5 minutes", "on", "5", false, 1, 1, 0},
      {"no minutes: off at once", "on", "0", false, 0, 0, 0},
      {"automatic power off", "off", "5", false, 1, 1, 1},
      {"EUT power off and on again in between", "on", "5", true, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setting(SETTING_POWER_AUTO, c.automatic);
    Minutes("0", c.after);
    ControllerContext ctx{};
    ASSERT_EQ(PowerSet(nullptr, POWER_INPUT1), 1);
    EXPECT_EQ(PowerAutoStopBegin(), 1);
    PowerPolling(&ctx);
    EXPECT_EQ(POWER.activeInput, c.activeAtOnce);
    if (c.offBetween) {
      ASSERT_EQ(PowerSet(nullptr, POWER_OFF), 1);
      PowerPolling(&ctx);
      ASSERT_EQ(PowerSet(nullptr, POWER_INPUT1), 1);
    }
    PlatformTicksAdvance(5 * MINUTE - 100);
    PowerPolling(&ctx);
    EXPECT_EQ(POWER.activeInput, c.activeBefore);
    PlatformTicksAdvance(200);
    PowerPolling(&ctx);
    EXPECT_EQ(POWER.activeInput, c.activeAfter);
    EXPECT_EQ(EutInput(), '0' + c.activeAfter);
    PowerSet(nullptr, POWER_OFF);
  }
  EXPECT_EQ(sim_.ViolationCount(), 0) << sim_.BusLog();
}

}  // namespace
