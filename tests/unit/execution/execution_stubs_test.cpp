// The execution layer as the panel's keys meet it: PRINT without a USB stick.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/connect.h"
#include "core/codes.h"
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

// PRINT copies the logs and the web folder to the stick; without one it shows "Copy failed!" and copies
// nothing.
TEST_F(ExecutionStubs, PrintWithoutAStickCopiesNothingAndSaysSo) {
  ASSERT_EQ(system("mkdir -p usb"), 0);
  EXPECT_EQ(MenuAction(&ctx, KEY_PRINT), 1);  // the key itself is taken
  EXPECT_EQ(ctx.screen.popup & 0xFF, POPUP_COPY_FAILED);
  EXPECT_EQ(CopyRunLogToUsb(&ctx), 0);
  EXPECT_EQ(TakeCalls(), "") << "nothing copied";
  EXPECT_TRUE(std::filesystem::is_empty("usb"));
}

}  // namespace
