// The stop request and its signal handlers.
#include "core/stop.h"

#include <csignal>

namespace {

volatile sig_atomic_t STOP_REQUESTED = 0;

void OnStopSignal(int) { StopRequest(); }

}  // namespace

void StopRequest() { STOP_REQUESTED = 1; }

int StopRequested() { return STOP_REQUESTED != 0 ? 1 : 0; }

int StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns at once, and every wait looks at the request.
  action.sa_flags = 0;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0 ? 1 : 0;
}
