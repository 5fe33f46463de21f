// Test doubles of the operator interface's tests: a scratch working folder, the three message sources
// and the two outputs at the operation level, and a test-mode row whose operations record their calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/format.h"
#include "controller/connect.h"
#include "core/general.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "remote/dispatch.h"
#include "core/test_mode.h"
#include "modes/modes.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace doubles {

// A fresh working folder with "var/", removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() : dir_("iface_test") {
    EXPECT_TRUE(dir_.Ok()) << dir_.Error();
    char cwd[512];
    old_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
    mkdir("var", 0755);
  }
  ~ScratchFolder() {
    EXPECT_EQ(chdir(old_.c_str()), 0);
    EXPECT_TRUE(dir_.Remove()) << dir_.Path();
  }

 private:
  nebtest::ScratchDir dir_;
  std::string old_;
};

inline std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  FILE* f = fopen(path, "r");
  if (f == nullptr) return lines;
  char buffer[512];
  std::string current;
  while (fgets(buffer, sizeof buffer, f) != nullptr) {
    current += buffer;
    if (!current.empty() && current.back() == '\n') {
      current.pop_back();
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  fclose(f);
  return lines;
}

inline void WriteFile(const char* path, const std::string& text) {
  FILE* f = fopen(path, "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// The sources and outputs; every queue is consumed one entry per call.
struct Io {
  std::deque<std::string> remote;            // remote lines
  std::deque<std::pair<int, std::string>> web;  // WebRequestCode and text
  std::deque<std::string> panelStatus;       // status replies; empty: no reply
  std::deque<std::string> panelReceive;      // edited-values replies
  int remoteError = 0;                       // a result other than 0 or 1 for the next poll
  int32_t remoteCode = 0x1234;               // what the parser makes of every remote line
  int remoteResult = '0';
  int statusPolls = 0;
  int receivePolls = 0;
  std::vector<std::string> panel;            // texts sent to the panel
  std::vector<std::string> webSent;          // texts sent to the web mirror
  std::vector<std::string> parsed;           // remote lines parsed
};
inline Io* IO = nullptr;

inline int RemotePoll(char* dst) {
  if (IO->remoteError != 0) {
    int r = IO->remoteError;
    IO->remoteError = 0;
    return r;
  }
  if (IO->remote.empty()) return 0;
  strcpy(dst, IO->remote.front().c_str());
  IO->remote.pop_front();
  return 1;
}
inline int RemoteRead(char* text, int32_t* code, char* args, uint32_t) {
  IO->parsed.push_back(text);
  *code = IO->remoteCode;
  args[0] = '\0';
  return IO->remoteResult;
}
inline int WebGet(char* dst, int) {
  if (IO->web.empty()) return 0;
  strcpy(dst, IO->web.front().second.c_str());
  int code = IO->web.front().first;
  IO->web.pop_front();
  return code;
}
inline int PanelStatus(char* dst) {
  ++IO->statusPolls;
  if (IO->panelStatus.empty()) return 0;
  strcpy(dst, IO->panelStatus.front().c_str());
  IO->panelStatus.pop_front();
  return 1;
}
inline int PanelReceive(char* dst) {
  ++IO->receivePolls;
  if (IO->panelReceive.empty()) return 0;
  strcpy(dst, IO->panelReceive.front().c_str());
  IO->panelReceive.pop_front();
  return 1;
}
inline int PanelSend(const char* text) {
  IO->panel.push_back(text);
  return 1;
}
inline int WebSend(const char* text) {
  IO->webSent.push_back(text);
  return 1;
}

// A test mode 1 with four records (101 integer, 102 choice, 103 integer, 104 integer) and menus 101 and 102.
struct FakeMode {
  Variable vars[4];
  int testCalls = 0;
  int runs = 0;
  int shutDowns = 0;
  int lastTested = 0;
  int rebuildOnEdit = 0;
  std::vector<int> keys;
};
inline FakeMode* MODE = nullptr;

inline int FakeInitVars() {
  VariableMake(101, &MODE->vars[0], '1', "5", 0, 100, 1, 0, nullptr);
  VariableMake(102, &MODE->vars[1], '3', "on", 0, 0, 1, 0, "on\toff");
  VariableMake(103, &MODE->vars[2], '1', "30", 0, 100, 1, 0, nullptr);
  VariableMake(104, &MODE->vars[3], '1', "40", 0, 100, 1, 0, nullptr);
  return 1;
}
inline Variable* FakeGetVariable(int id) { return id >= 101 && id <= 104 ? &MODE->vars[id - 101] : nullptr; }
inline int FakeTestVariable(int id) {
  ++MODE->testCalls;
  MODE->lastTested = id;
  return 0;
}
inline int FakeVariableModif(ControllerContext* ctx) {
  FakeTestVariable(ctx->fields.changedId);
  return MODE->rebuildOnEdit;
}
inline int FakeGetLcdvars(ControllerContext* ctx) {
  Lcdvars* f = &ctx->fields;
  f->count = 2;
  f->fields[0].kind = 'a';
  f->fields[0].variable = &MODE->vars[0];
  f->fields[0].valueColumn = 10;
  f->fields[0].valueLine = 3;
  f->fields[1].kind = 'a';
  f->fields[1].variable = &MODE->vars[2];
  f->fields[1].valueColumn = 10;
  f->fields[1].valueLine = 4;
  return 1;
}
inline int FakeGetLcdscreen(ControllerContext* ctx) {
  if (ctx->screen.part & 1) strcpy(ctx->screen.lines[0], "Fake title");
  if (ctx->screen.part & 4) strcpy(ctx->screen.lines[2], "line three");
  if (ctx->screen.part & 8) {
    strcpy(ctx->screen.lines[6], "keys 7");
    Format(ctx->screen.lines[7], sizeof ctx->screen.lines[7], "page %d", ctx->screen.page);
  }
  return 1;
}
// RUN in these tests starts no run, and the shutdown key shuts nothing down: their own waits would wait
// for keys no test sends, and the shut-down ends the process.
inline int FakeRun(ControllerContext*) {
  ++MODE->runs;
  return 0;
}
inline int FakeShutDown(ControllerContext*) {
  ++MODE->shutDowns;
  return 0;
}
inline int FakeMenuAction(ControllerContext* ctx, int key) {
  MODE->keys.push_back(key);
  if (ctx->menu == 101) return MenuActionClassic(ctx, key, 0, 102, 0);
  if (ctx->menu == 102) return MenuActionClassic(ctx, key, 101, 101, 0);
  return 2;
}

// Installs the doubles for one test and takes them away afterwards.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    IO = &io;
    MODE = &mode;
    savedCalls = INTERFACE_CALLS;
    savedMenuCalls = MENU_CALLS;
    savedRemoteCalls = REMOTE_CALLS;
    ControllerConnectLayers();
    MENU_CALLS.run = FakeRun;
    MENU_CALLS.stopAllSlaves = FakeShutDown;
    INTERFACE_CALLS.stop = FakeShutDown;
    INTERFACE_CALLS.remotePolling = RemotePoll;
    INTERFACE_CALLS.remoteRead = RemoteRead;
    INTERFACE_CALLS.webGet = WebGet;
    INTERFACE_CALLS.panelStatus = PanelStatus;
    INTERFACE_CALLS.panelReceive = PanelReceive;
    INTERFACE_CALLS.panelSend = PanelSend;
    INTERFACE_CALLS.webSend = WebSend;
    for (int m = 0; m < TEST_MODE_COUNT; ++m) {
      rows[m] = *TEST_MODE_TABLE[m];
      table[m] = &rows[m];
    }
    rows[0].initVars = FakeInitVars;
    rows[0].getVariable = FakeGetVariable;
    rows[0].testVariable = FakeTestVariable;
    rows[0].variableModif = FakeVariableModif;
    rows[0].getLcdvars = FakeGetLcdvars;
    rows[0].getLcdscreen = FakeGetLcdscreen;
    rows[0].menuAction = FakeMenuAction;
    TestModeSetTable(table);
    GeneralInitVars();
    FakeInitVars();
    InitLanguage(1);
    // A clock already taken: the first clock of a status would set the system clock, which a test never does.
    const int32_t clock[6] = {1, 1, 11, 0, 0, 0};
    for (int i = 0; i < 6; ++i) RTC_VALUES[i] = clock[i];
    INTERFACE_STR = InterfaceStruct{};
    INTERFACE_STR.contrast = 50;
    INTERFACE_STR.brightness = 100;
    InterfaceSetLed(LED_COUNT, '0');
    ctx = ControllerContext{};
    ctx.testMode = 1;
    ctx.menu = 101;
    GetMenuLcd(&ctx);
    io.panel.clear();
    io.webSent.clear();
  }
  void TearDown() override {
    INTERFACE_CALLS = savedCalls;
    MENU_CALLS = savedMenuCalls;
    REMOTE_CALLS = savedRemoteCalls;
    TestModeSetTable(TEST_MODE_TABLE);
    IO = nullptr;
    MODE = nullptr;
  }

  Io io;
  FakeMode mode;
  InterfaceCalls savedCalls{};
  MenuCalls savedMenuCalls{};
  RemoteCalls savedRemoteCalls{};
  TestModeOperations rows[TEST_MODE_COUNT];  // copies of the real rows, row 1 (EFT) played by the fake mode
  const TestModeOperations* table[TEST_MODE_COUNT];
  ControllerContext ctx{};
};

// The parameter record's list positions are there (the choice lookup is built).
inline bool ListPositionsWork() {
  Variable v;
  VariableMake(1, &v, '3', "b", 0, 0, 1, 0, "a\tb");
  return VariableGetPositionInList(&v, nullptr) == 2;
}

}  // namespace doubles
