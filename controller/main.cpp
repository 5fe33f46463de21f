// Entry point of the controller daemon: platform check, the platform's priority, fork into the background,
// start-up, the main loop until a stop is requested, and the orderly end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "controller/process.h"
#include "core/stop.h"
#include "platform/platform.h"

namespace {

// On a host the unit root and the working directory below it must be writable, or nothing the
// controller keeps (logs, settings, exchange files) could be written: say so and stop.
int WorkplaceWritable() {
  const char* root = PlatformRoot();
  if (root[0] == '\0') return 1;
  if (access(root, W_OK) != 0) {
    fprintf(stderr, "nebm7200: the unit root %s is not writable: %s\n", root, strerror(errno));
    return 0;
  }
  if (access(".", W_OK) != 0) {
    fprintf(stderr, "nebm7200: the working directory is not writable (start in %s/yaffs/home): %s\n", root,
            strerror(errno));
    return 0;
  }
  return 1;
}

}  // namespace

int main() {
  if (!PlatformInit()) return 1;
  if (!WorkplaceWritable()) return 1;
  // Without the privilege the controller simply runs at the priority it was started with.
  PlatformRaisePriority();
  umask(0);
  pid_t pid = fork();
  if (pid < 0) {
    fprintf(stderr, "nebm7200: cannot start the daemon: %s\n", strerror(errno));
    return 1;
  }
  if (pid > 0) return 0;

  StopOnSignals();
  ControllerContext ctx;
  ProcessContextInit(&ctx);
  InitNEBM7200(&ctx);
  MainLoopDeadlines deadlines{};
  MainLoopArm(&deadlines, PlatformTicks());
  while (!StopRequested()) MainLoopPass(&ctx, &deadlines);
  EndNEBM7200(&ctx);
  return 0;
}
