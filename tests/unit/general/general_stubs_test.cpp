// The general layer's parts that are not built yet, as their callers meet them: the operator's shut-down
// key, and the version check, the modules' report and the statistics page that start-up and the slave
// polling ask for. Each fails and leaves one line in its log saying what was not done.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "controller/connect.h"
#include "core/context.h"
#include "core/tools.h"
#include "general/report.h"
#include "general/service_menus.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"

namespace {

// Every file below the working directory, the logs aside.
std::set<std::string> FilesBesideTheLogs() {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    if (e.path().string().rfind("./log/", 0) != 0) files.insert(e.path().string());
  return files;
}

class GeneralStubs : public CoreRoot {
 protected:
  ControllerContext ctx{};
  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    ctx.menu = 1;
  }
};

TEST_F(GeneralStubs, TheShutDownKeyStopsAndSavesNothingAndSaysSo) {
  const std::string line = "] Shut-down of the modules not built: nothing stopped, nothing saved (StopAllSlaves)\n";
  const std::set<std::string> before = FilesBesideTheLogs();
  EXPECT_EQ(MenuAction(&ctx, KEY_SHUTDOWN), 1);  // the key itself is taken
  EXPECT_EQ(CountOf(ReadText("log/error"), line), 1) << ReadText("log/error");
  EXPECT_EQ(FilesBesideTheLogs(), before) << "nothing saved";
  EXPECT_EQ(StopAllSlaves(&ctx), 0);
  EXPECT_EQ(CountOf(ReadText("log/error"), line), 2);
  EXPECT_EQ(ReadText("log/action").find("StopAllSlaves"), std::string::npos);
}

TEST_F(GeneralStubs, ReportsAndStatisticsFailWithTheirLine) {
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* line;
  } cases[] = {
      {"version check", [&] { return SlavesCheckVersion(&ctx, 0); },
       "] Version check of the modules not built: nothing checked (SlavesCheckVersion)\n"},
      {"pluggable version check", [&] { return SlavesCheckVersion(&ctx, 1); },
       "] Version check of the modules not built: nothing checked (SlavesCheckVersion)\n"},
      {"modules' report", [] { return SlavesMakeLog("00:11:22:33:44:55"); },
       "] Report of the modules not built: nothing written (SlavesMakeLog)\n"},
      {"statistics page", [] { return StatisticsPrint(); },
       "] Statistics page not built: ext/www/stat.html not written (StatisticsPrint)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText("log/action", "");
    WriteText("log/error", "");
    const std::set<std::string> before = FilesBesideTheLogs();
    EXPECT_EQ(c.call(), 0);
    const std::string action = ReadText("log/action");
    EXPECT_EQ(CountOf(action, c.line), 1) << action;
    EXPECT_EQ(ReadText("log/error").find(c.line), std::string::npos) << "an unbuilt part is not an error of the unit";
    EXPECT_EQ(FilesBesideTheLogs(), before) << "nothing written";
  }
  EXPECT_FALSE(ToolsIsFileExist("ext/www/stat.html"));
}

}  // namespace
