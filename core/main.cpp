// Entry point of the controller daemon.
#include <cstdio>
#include <cstdlib>

#include "core/process.h"
#include "platform/platform.h"

int main() {
  if (!PlatformInit()) return 1;
  ControllerContext ctx{};
  // STUB: replaced by the daemon start with InitNEBM7200 and the main loop.
  (void)ctx;
  return 0;
}
