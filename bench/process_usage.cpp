// Per-process and per-thread usage from /proc (see process_usage.h).
#include "bench/process_usage.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kx::bench {
namespace {

Usage UsageIn(const std::string& folder) {
  Usage u;
  std::ifstream stat(folder + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return u;
  // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return u;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && rest >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
  }
  u.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status(folder + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      u.wakeUps += std::stoull(line.substr(line.find(':') + 1));
    }
  }
  u.valid = true;
  return u;
}

}  // namespace

Usage UsageOfProcess(int pid) {
  // The process's own status counts only its main thread's switches: add up its threads.
  Usage total = UsageIn("/proc/" + std::to_string(pid));
  if (!total.valid) return total;
  total.wakeUps = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    total.wakeUps += UsageIn(entry.path().string()).wakeUps;
  }
  return total;
}

Usage UsageOfThread(int pid, int tid) {
  return UsageIn("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid));
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

UsageRate RateBetween(const Usage& earlier, const Usage& later, double seconds) {
  if (!earlier.valid || !later.valid || seconds <= 0) return {};
  return {(later.cpuSeconds - earlier.cpuSeconds) / seconds,
          static_cast<double>(later.wakeUps - earlier.wakeUps) / seconds};
}

}  // namespace kx::bench
