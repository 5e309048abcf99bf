// What a process (or one thread) did between two looks, from the kernel's accounting: CPU
// seconds and wake-ups (voluntary context switches: each is a sleep that ended; being preempted
// by a process it woke is not counted).
// Benchmarks report these beside their rates, so a figure says what happened, not what was asked.
#pragma once

#include <cstdint>
#include <string>

namespace kx::bench {

struct Usage {
  bool valid = false;
  double cpuSeconds = 0;      // user + system
  double runQueueSeconds = 0;  // ready to run but waiting for a processor (others ran on it)
  std::uint64_t wakeUps = 0;  // voluntary context switches
  std::uint64_t bytesRead = 0;  // bytes its reads returned (a process only: files, ports, pipes)
  std::uint64_t writeCalls = 0;  // its write system calls (write, writev and the like)
};

// The usage so far of process pid (all its threads), or of one thread: tid of pid.
Usage UsageOfProcess(int pid);
Usage UsageOfThread(int pid, int tid);

// The thread id of the caller.
int CurrentThreadId();

// later - earlier, per second of `seconds`.
struct UsageRate {
  double cpuShare = 0;       // CPU seconds per second
  double wakeUpsPerS = 0;
  double bytesReadPerS = 0;
};
UsageRate RateBetween(const Usage& earlier, const Usage& later, double seconds);

}  // namespace kx::bench
