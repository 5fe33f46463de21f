// The execution layer's parts that are not built yet, as their callers meet them: PRINT on the panel. It
// fails and leaves one line in the error log saying what was not done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/connect.h"
#include "core/context.h"
#include "execution/protocol.h"
#include "execution/run.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "tests/unit/core_root.h"

namespace {

class ExecutionStubs : public CoreRoot {
 protected:
  ControllerContext ctx{};
  void SetUp() override {
    CoreRoot::SetUp();
    ControllerConnectLayers();
    LogReInit();
    ctx.menu = 101;
  }
};

TEST_F(ExecutionStubs, PrintCopiesNothingToUsbAndSaysSo) {
  const std::string line = "] Protocol export to USB not built: nothing copied (CopyRunLogToUsb)\n";
  ASSERT_EQ(system("mkdir -p usb"), 0);
  EXPECT_EQ(MenuAction(&ctx, KEY_PRINT), 1);  // the key itself is taken
  EXPECT_EQ(CountOf(ReadText("log/error"), line), 1) << ReadText("log/error");
  EXPECT_EQ(CopyRunLogToUsb(&ctx), 0);
  EXPECT_EQ(CountOf(ReadText("log/error"), line), 2);
  EXPECT_EQ(TakeCalls(), "") << "nothing copied";
  EXPECT_TRUE(std::filesystem::is_empty("usb"));
}

}  // namespace
