// The request for the orderly stop of the controller. SIGTERM and SIGINT (a reboot, Ctrl-C, the launcher)
// and the remote "KILL" set it; the main loop and every operator wait see it, and the main loop then runs
// the orderly end (EUT power off, settings saved, "Stop" logged, ports closed) once, in its own time.
#pragma once

// Notes the request. Async-signal-safe: the signal handlers call it and nothing else.
void StopRequest();
// 1 once a stop was requested.
int StopRequested();
// Installs StopRequest as the handler of SIGTERM and SIGINT. Returns 1, or 0 when a handler could not be
// installed.
int StopOnSignals();
