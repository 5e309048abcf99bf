// Per-process and per-thread usage from /proc (see process_usage.h).
#include "bench/process_usage.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kx::bench {
namespace {

// The number after `key` in the io file in `folder` (0 when it cannot be read).
std::uint64_t IoFigure(const std::string& folder, const std::string& key) {
  std::ifstream io(folder + "/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

// One task's figures: CPU time and the time it waited to run from schedstat (nanoseconds),
// wake-ups from status, write calls from io.
Usage UsageIn(const std::string& folder) {
  Usage u;
  std::ifstream schedstat(folder + "/schedstat");
  unsigned long long onCpuNs = 0, runQueueNs = 0;
  if (!(schedstat >> onCpuNs >> runQueueNs)) return u;
  u.cpuSeconds = static_cast<double>(onCpuNs) / 1e9;
  u.runQueueSeconds = static_cast<double>(runQueueNs) / 1e9;
  std::ifstream status(folder + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeUps = std::stoull(line.substr(line.find(':') + 1));
  }
  u.writeCalls = IoFigure(folder, "syscw:");
  u.valid = true;
  return u;
}

}  // namespace

Usage UsageOfProcess(int pid) {
  // The process's own files count only its main thread: add up its threads.
  Usage total;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const Usage task = UsageIn(entry.path().string());
    if (!task.valid) continue;
    total.valid = true;
    total.cpuSeconds += task.cpuSeconds;
    total.runQueueSeconds += task.runQueueSeconds;
    total.wakeUps += task.wakeUps;
  }
  total.bytesRead = IoFigure("/proc/" + std::to_string(pid), "rchar:");
  return total;
}

Usage UsageOfThread(int pid, int tid) {
  return UsageIn("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid));
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

UsageRate RateBetween(const Usage& earlier, const Usage& later, double seconds) {
  if (!earlier.valid || !later.valid || seconds <= 0) return {};
  return {(later.cpuSeconds - earlier.cpuSeconds) / seconds,
          static_cast<double>(later.wakeUps - earlier.wakeUps) / seconds,
          static_cast<double>(later.bytesRead - earlier.bytesRead) / seconds};
}

}  // namespace kx::bench
