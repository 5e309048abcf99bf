// Processes on Linux: identity from /proc, posix_spawn without a shell, nice values for priority
// classes, affinity on every thread, pidfd-checked termination and waits.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/filenames.h"
#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"

extern char** environ;

namespace plat {

namespace {

struct ProcStat {
  char state = '?';
  uint64_t startTime = 0;
};

// Reads the state (field 3) and start time (field 22) of /proc/<pid>/stat (through the system
// call table, so a test can make the read wait for a state of the process).
std::optional<ProcStat> readProcStat(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  long got = 0;
  got = RetryOnInterrupt([&] { return sys().read(fd, buffer, sizeof buffer - 1); });
  sys().close(fd);
  if (got <= 0) return std::nullopt;
  const std::string text(buffer, static_cast<size_t>(got));
  size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcStat result;
  std::string skipped;
  fields >> result.state;
  for (int field = 4; field < 22; ++field) fields >> skipped;
  fields >> result.startTime;
  if (!fields) return std::nullopt;
  return result;
}

bool isRunning(const ProcStat& stat) { return stat.state != 'Z' && stat.state != 'X'; }

// Whether pid still names the recorded process (and, with requireRunning, has not ended); a pidfd
// of it is left in *descriptor when the system gives one (else -1). The identity is checked
// after the pidfd is open, so the descriptor cannot refer to a later process.
bool identifyProcess(const ProcessRef& process, bool requireRunning, int* descriptor) {
  *descriptor = -1;
  if (process.pid <= 0) return false;
  const int fd = sys().pidfdOpen(process.pid, 0);
  if (fd < 0 && errno == ESRCH) return false;   // no process has that id
  auto stat = readProcStat(process.pid);
  const bool same = stat && stat->startTime == process.startTime && (!requireRunning || isRunning(*stat));
  if (!same) {
    if (fd >= 0) sys().close(fd);
    return false;
  }
  *descriptor = fd;
  return true;
}

// Opens a pidfd for the recorded process, or -1 when the id no longer names it (or the system
// has no pidfds).
int openCheckedPidfd(const ProcessRef& process, bool requireRunning) {
  int fd = -1;
  if (!identifyProcess(process, requireRunning, &fd)) {
    errno = ESRCH;
    return -1;
  }
  return fd;
}

// The end descriptors of the processes IsProcessAlive was last asked about. A process asked
// about again and again (a helper's owner, the acquisition program's peers at each display
// update) is answered by one poll of its descriptor instead of a read of the process table;
// the least recently asked one gives way to a new one, and one seen ended is dropped.
class AliveDescriptors {
 public:
  // Whether the process still runs, when it has a descriptor here.
  std::optional<bool> ask(const ProcessRef& process) {
    std::lock_guard lock(mutex_);
    Entry* entry = find(process);
    if (entry == nullptr) return std::nullopt;
    if (ProcessEndedOn(entry->descriptor)) {
      drop(*entry);
      return false;
    }
    entry->lastAsked = ++turn_;
    return true;
  }

  // Keeps the descriptor of a process just found running (closes it when one is kept already).
  void keep(const ProcessRef& process, int descriptor) {
    std::lock_guard lock(mutex_);
    if (find(process) != nullptr) {
      sys().close(descriptor);
      return;
    }
    Entry* slot = &entries_[0];
    for (Entry& entry : entries_) {
      if (entry.descriptor < 0) {
        slot = &entry;
        break;
      }
      if (entry.lastAsked < slot->lastAsked) slot = &entry;
    }
    drop(*slot);
    *slot = Entry{process, descriptor, ++turn_};
  }

 private:
  struct Entry {
    ProcessRef process;
    int descriptor = -1;
    uint64_t lastAsked = 0;
  };
  static constexpr size_t kKept = 8;

  Entry* find(const ProcessRef& process) {
    for (Entry& entry : entries_) {
      if (entry.descriptor >= 0 && entry.process == process) return &entry;
    }
    return nullptr;
  }
  static void drop(Entry& entry) {
    if (entry.descriptor >= 0) sys().close(entry.descriptor);
    entry = Entry{};
  }

  std::mutex mutex_;
  std::array<Entry, kKept> entries_{};
  uint64_t turn_ = 0;
};

AliveDescriptors& aliveDescriptors() {
  static AliveDescriptors instance;
  return instance;
}

// Exit codes of reaped children, so that a later query still answers.
struct ExitCodes {
  std::mutex mutex;
  std::map<std::pair<int32_t, uint64_t>, DWORD> codes;
};

ExitCodes& exitCodes() {
  static ExitCodes instance;
  return instance;
}

DWORD exitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return static_cast<DWORD>(128 + WTERMSIG(status));
  return STILL_ACTIVE;
}

std::vector<int32_t> threadsOf(int32_t pid) {
  std::vector<int32_t> tids;
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (dir == nullptr) return tids;
  while (struct dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') tids.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return tids;
}

// Applies fn to every thread of pid; true when it succeeded on each. Repeats once so that a
// thread started during the first pass is not missed.
template <typename Fn>
bool forEachThread(int32_t pid, Fn fn) {
  bool ok = true;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int32_t> tids = threadsOf(pid);
    if (tids.empty()) {
      errno = ESRCH;
      return false;
    }
    for (int32_t tid : tids) ok = fn(tid) && ok;
  }
  return ok;
}

uint32_t parseCpuList(const std::string& text) {
  uint32_t mask = 0;
  std::istringstream parts(text);
  std::string range;
  while (std::getline(parts, range, ',')) {
    if (range.empty() || range == "\n") continue;
    int first = std::atoi(range.c_str());
    size_t dash = range.find('-');
    int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
    for (int cpu = first; cpu <= last && cpu < 32; ++cpu) mask |= 1u << cpu;
  }
  return mask;
}

uint32_t readCpuListFile(const char* path) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return 0;
  return parseCpuList(text);
}

// Processors this system lets our processes use: the online ones, limited by the cgroup.
uint32_t systemAffinityMask() {
  uint32_t online = readCpuListFile("/sys/devices/system/cpu/online");
  if (online == 0) online = 1;
  uint32_t cgroup = readCpuListFile("/sys/fs/cgroup/cpuset.cpus.effective");
  return (cgroup & online) != 0 ? (cgroup & online) : online;
}

bool setThreadAffinity(int32_t tid, uint32_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (mask & (1u << cpu)) CPU_SET(cpu, &set);
  }
  return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

struct SpawnResources {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnResources() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnResources() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

void prepareSpawn(SpawnResources& r, const SpawnOptions& options) {
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.detached) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&r.attributes, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&r.attributes, &none);
  posix_spawnattr_setsigdefault(&r.attributes, &all);

  if (options.detached) {
    posix_spawn_file_actions_addopen(&r.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (!options.logFile.empty()) {
    posix_spawn_file_actions_addopen(&r.actions, 1, options.logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&r.actions, 1, 2);
  } else if (options.detached) {
    posix_spawn_file_actions_addopen(&r.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&r.actions, 1, 2);
  }
  if (!options.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&r.actions, options.workingDir.c_str());
  }
  // Our descriptors (locks, sockets, mappings) stay ours.
  posix_spawn_file_actions_addclosefrom_np(&r.actions, 3);
}

// Runs spawn with the calling thread's affinity set to mask, so the child starts with it.
template <typename Spawn>
int spawnWithAffinity(uint32_t mask, Spawn spawn) {
  if (mask == 0) return spawn();
  cpu_set_t saved;
  bool restored = ::sched_getaffinity(0, sizeof saved, &saved) == 0 && setThreadAffinity(0, mask);
  int result = spawn();
  if (restored) ::sched_setaffinity(0, sizeof saved, &saved);
  return result;
}

}  // namespace

int NiceValueFor(PriorityClass priority) {
  static constexpr std::pair<PriorityClass, int> kNice[] = {
      {PriorityClass::Idle, 19},      {PriorityClass::BelowNormal, 10},
      {PriorityClass::Normal, 0},     {PriorityClass::AboveNormal, -5},
      {PriorityClass::High, -10},     {PriorityClass::RealTime, -15},
  };
  for (const auto& [cls, nice] : kNice) {
    if (cls == priority) return nice;
  }
  return 0;
}

bool SetCurrentThreadPriority(PriorityClass priority) {
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), NiceValueFor(priority)) == 0) return true;
  SetLastErrorFromErrno();
  return false;
}

std::optional<ProcessRef> SpawnProcess(const std::vector<std::string>& argv,
                                       const SpawnOptions& options, DWORD* error) {
  auto fail = [&](DWORD code) -> std::optional<ProcessRef> {
    SetLastError(code);
    if (error != nullptr) *error = code;
    return std::nullopt;
  };
  if (argv.empty() || argv[0].empty()) return fail(ERROR_INVALID_PARAMETER);
  std::string program = ResolveProgram(argv[0]);
  if (program.empty()) return fail(ERROR_FILE_NOT_FOUND);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnResources resources;
  prepareSpawn(resources, options);
  pid_t pid = 0;
  int rc = spawnWithAffinity(options.affinityMask, [&] {
    return ::posix_spawn(&pid, program.c_str(), &resources.actions, &resources.attributes,
                         args.data(), environ);
  });
  if (rc != 0) return fail(errnoToWin(rc));

  int nice = NiceValueFor(options.priority);
  if (nice != 0) {
    // Raising priority may be refused to an unprivileged user; the process then runs normally.
    forEachThread(pid, [&](int32_t tid) { return ::setpriority(PRIO_PROCESS, tid, nice) == 0; });
  }
  // The identity of our own child stays readable until we reap it, also when it has already
  // ended (a zombie): its id cannot name another process before then.
  auto stat = readProcStat(pid);
  const ProcessRef ref{pid, stat ? stat->startTime : 0};
  if (error != nullptr) *error = ERROR_SUCCESS;
  SetLastError(ERROR_SUCCESS);
  return ref;
}

std::optional<ProcessRef> ProcessRefFromPid(int32_t pid) {
  auto stat = readProcStat(pid);
  if (!stat || !isRunning(*stat)) return std::nullopt;
  return ProcessRef{pid, stat->startTime};
}

bool IsProcessAlive(const ProcessRef& process) {
  if (auto known = aliveDescriptors().ask(process)) return *known;
  int descriptor = -1;
  if (!identifyProcess(process, true, &descriptor)) return false;
  // Without pidfds every question reads the process table.
  if (descriptor >= 0) aliveDescriptors().keep(process, descriptor);
  return true;
}

int OpenProcessEndDescriptor(const ProcessRef& process) { return openCheckedPidfd(process, true); }

bool ProcessEndedOn(int descriptor) {
  struct pollfd entry{descriptor, POLLIN, 0};
  const int rc = RetryOnInterrupt([&] { return ::poll(&entry, 1, 0); });
  return rc != 0;  // readable once the process has ended; a failed poll says nothing runs there
}

void CloseProcessEndDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

bool TerminateProcessChecked(const ProcessRef& process) {
  int fd = openCheckedPidfd(process, true);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0));
  int savedErrno = errno;
  ::close(fd);
  if (rc != 0) {
    SetLastError(errnoToWin(savedErrno));
    return false;
  }
  return true;
}

DWORD GetExitCodeProcess(const ProcessRef& process) {
  auto key = std::make_pair(process.pid, process.startTime);
  {
    std::lock_guard lock(exitCodes().mutex);
    auto found = exitCodes().codes.find(key);
    if (found != exitCodes().codes.end()) return found->second;
  }
  auto stat = readProcStat(process.pid);
  if (!stat || stat->startTime != process.startTime) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (isRunning(*stat)) return STILL_ACTIVE;
  int status = 0;
  if (::waitpid(process.pid, &status, WNOHANG) != process.pid) {
    SetLastError(ERROR_INVALID_HANDLE);   // an ended process that is not our child
    return WAIT_FAILED;
  }
  DWORD code = exitCodeFromStatus(status);
  std::lock_guard lock(exitCodes().mutex);
  exitCodes().codes[key] = code;
  return code;
}

DWORD WaitForProcess(const ProcessRef& process, DWORD timeoutMs) {
  int fd = openCheckedPidfd(process, false);
  if (fd < 0) return IsProcessAlive(process) ? WAIT_FAILED : WAIT_OBJECT_0;
  struct pollfd entry{fd, POLLIN, 0};
  int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, INT_MAX));
  int rc;
  rc = RetryOnInterrupt([&] { return ::poll(&entry, 1, timeout); });
  ::close(fd);
  if (rc < 0) {
    SetLastErrorFromErrno();
    return WAIT_FAILED;
  }
  return rc == 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

int32_t GetCurrentProcessId() { return static_cast<int32_t>(::getpid()); }
uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

ProcessRef CurrentProcess() {
  static thread_local std::pair<int32_t, ProcessRef> cached{0, {}};
  int32_t pid = GetCurrentProcessId();
  if (cached.first != pid) {
    auto ref = ProcessRefFromPid(pid);
    cached = {pid, ref.value_or(ProcessRef{pid, 0})};
  }
  return cached.second;
}

std::optional<ProcessRef> ParentProcess() {
  return ProcessRefFromPid(static_cast<int32_t>(::getppid()));
}

bool GetProcessAffinityMask(int32_t pid, uint32_t* processMask, uint32_t* systemMask) {
  cpu_set_t set;
  if (::sched_getaffinity(pid, sizeof set, &set) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  uint32_t mask = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
  }
  if (processMask != nullptr) *processMask = mask;
  if (systemMask != nullptr) *systemMask = systemAffinityMask();
  return true;
}

bool SetProcessAffinityMask(int32_t pid, uint32_t mask) {
  if (mask == 0 || (mask & ~systemAffinityMask()) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (pid == 0) pid = GetCurrentProcessId();
  if (!forEachThread(pid, [&](int32_t tid) { return setThreadAffinity(tid, mask); })) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

int32_t GetProcessNiceValue(int32_t pid) {
  errno = 0;
  int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
  if (value == -1 && errno != 0) return INT32_MIN;
  return value;
}

}  // namespace plat
