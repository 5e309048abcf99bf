// The hand-shake with the scan helper of an active open: the library wakes it on KXDevSem1
// (a scan to serve, or the close) and the helper answers each wake-up once on KXDevSem2.
//
// A wait for the answer is bounded (kScanHelperAnswerMs), so that a helper that is gone or held
// up does not hang its caller. An answer that arrives after its wait gave up stays due in the
// shared block; the next wake-up takes it first, and drops any answer nobody waits for, so that
// the wait after that wake-up gets its own answer and not an old one.
#pragma once

#include "driver/core/build_variant.h"

namespace kx::drv {

inline constexpr plat::DWORD kScanHelperAnswerMs = 5000;
inline constexpr plat::DWORD kScanHelperAliveCheckMs = 50;  // how often a wait looks at the helper

// A new helper was started with new objects: nothing is due.
void ScanHelperStarted(SharedDriverBlock& b);

// The helper recorded in process-table slot 1 still runs.
bool ScanHelperRuns(const SharedDriverBlock& b);

// Wakes the helper after settling earlier answers (each waited for at most the bound while the
// helper of slot 1 runs). The release's success flag; the answer is then due.
plat::BOOL WakeScanHelper(SharedDriverBlock& b);

// Waits at most the bound for the answer to the last wake-up, and no longer than the helper of
// slot 1 runs: the wait result (WAIT_FAILED without the semaphore). A time-out leaves the answer
// due.
plat::DWORD AwaitScanHelper(SharedDriverBlock& b);

}  // namespace kx::drv
