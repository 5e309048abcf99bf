// RestartDevice: reconnects to the instrument after it dropped out and restarts scanning, on a
// thread of the acquisition program while the scan helper waits on KXDevSem1. The thread is
// never terminated from outside: StopRestartDevice asks it to end, it checks that request
// between its attempts (and wakes from its pauses at once), releases KXDevSem1 and returns, and
// the caller joins it. A stop request while no restart runs is dropped: it never ends a restart
// that starts later (the caller repeats its request until its thread has ended).
#pragma once

#include <cstdint>

namespace kx::tcp {

// restarting is 1 from the start until an attempt brought the link back (it stays 1 when the
// restart gave up or was stopped).
uint32_t RestartDevice(const char* commandLine);
void StopRestartDevice();

}  // namespace kx::tcp
