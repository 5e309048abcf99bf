// Requests to end the process from outside (SIGTERM, SIGHUP, optionally SIGINT) turned into
// ordinary calls: once
// watched, such a signal no longer ends the process by itself; a watcher thread passes it on,
// and the program decides (the window layer asks its windows whether the session may end).
#pragma once

#include <functional>

#include "platform/process.h"

namespace plat {

enum class TerminationSignal { Terminate = 1, HangUp = 2, Interrupt = 3 };

// From now on SIGTERM and SIGHUP (and SIGINT, the terminal's Ctrl-C, with interruptToo) call
// `handler` on a watcher thread (never inside the signal handler itself). Only the first call
// in a process installs; later calls return false.
bool WatchTerminationSignals(std::function<void(TerminationSignal)> handler, bool interruptToo = false);

// Ends this process the way the signal ends a process that does not catch it (the parent sees
// the signal as the cause).
[[noreturn]] void EndProcessBySignal(TerminationSignal signal);

// Sends the signal to the recorded process after checking through a pidfd that the id still
// names it; false (ERROR_INVALID_HANDLE) when it ended or the id names another process.
bool SendTerminationSignal(const ProcessRef& process, TerminationSignal signal);

}  // namespace plat
