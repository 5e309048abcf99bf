// Starting processes from an argument vector (system names, no shell, log file, working folder,
// own session), priority classes as nice values, affinity on every thread, exit codes, and
// termination only of the process that was recorded.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/ticks.h"
#include "platform/tests/support/child_process.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Writes its arguments (one a line) and working folder to args[0], says hello on stdout, and
// exits with the code in args[1].
int report(const std::vector<std::string>& args) {
  std::ostringstream text;
  for (const std::string& a : args) text << a << "\n";
  text << fs::current_path().string() << "\n";
  kxtest::writeFile(args[0], text.str());
  std::printf("hello log\n");
  return std::stoi(args[1]);
}

// Starts a second thread, then waits to be killed.
int twoThreads(const std::vector<std::string>& args) {
  std::thread([] { Sleep(INFINITE); }).detach();
  kxtest::writeFile(args[0]);
  Sleep(INFINITE);
  return 0;
}

int exitAtOnce(const std::vector<std::string>& args) { return std::stoi(args.at(0)); }

int sleepForever(const std::vector<std::string>& args) {
  kxtest::writeFile(args[0]);
  Sleep(INFINITE);
  return 0;
}

// Starts /bin/sleep tied to this process, writes its id to args[0], then waits to be killed.
int tiedSleeper(const std::vector<std::string>& args) {
  const std::optional<ProcessRef> sleeper = kxtest::spawnTiedToTest({"/bin/sleep", "600"});
  if (!sleeper) return 3;
  kxtest::writeFile(args[0], std::to_string(sleeper->pid));
  Sleep(INFINITE);
  return 0;
}

const bool kRoles = kxtest::runChildRoleIfRequested({
    {"tied-sleeper", tiedSleeper},
    {"report", report},
    {"two-threads", twoThreads},
    {"sleep", sleepForever},
    {"exit", exitAtOnce},
});

// An open of /proc/<pid>/stat that first waits until that process, when it is our child, has
// ended (without reaping it): the spawn then reads the identity of a child that is already gone.
int openAfterChildEnded(const char* path, int flags, unsigned mode) {
  int pid = 0;
  char rest[8] = {};
  if (std::sscanf(path, "/proc/%d/%7s", &pid, rest) == 2 && std::string(rest) == "stat") {
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  }
  return realSyscalls().open(path, flags, mode);
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Field n (1-based) of /proc/<pid>/stat.
std::string statField(int32_t pid, int n) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(file, text);
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string value;
  for (int i = 3; i <= n; ++i) fields >> value;
  return value;
}

std::vector<int32_t> threadIds(int32_t pid) {
  std::vector<int32_t> tids;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    tids.push_back(std::stoi(entry.path().filename().string()));
  }
  return tids;
}

uint32_t lowestBit(uint32_t mask) { return mask & (~mask + 1); }
uint32_t highestBit(uint32_t mask) { return 1u << (31 - __builtin_clz(mask)); }

}  // namespace

TEST(Process, StartsASystemNameWithArgumentsUntouchedByAShell) {
  kxtest::TempFolder folder;
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), folder / "KXCOM105");
  fs::create_directory(folder / "work");
  ::setenv("KX_SYSTEM_DIR", folder.path().c_str(), 1);
  SpawnOptions options;
  options.logFile = folder / "helper.log";
  options.workingDir = folder / "work";
  const std::string tricky = "a \"b\" $HOME; `id` *";
  DWORD error = 1;
  auto child = SpawnProcess({"KXCOM105.EXE", "--kx-child-role", "report", folder / "report", "7",
                             tricky},
                            options, &error);
  ::unsetenv("KX_SYSTEM_DIR");
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(error, ERROR_SUCCESS);
  ASSERT_EQ(WaitForProcess(*child, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(*child), 7u);
  EXPECT_EQ(GetExitCodeProcess(*child), 7u);   // remembered after reaping

  std::vector<std::string> lines = readLines(folder / "report");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], tricky);
  EXPECT_EQ(lines[3], fs::canonical(folder / "work").string());
  std::vector<std::string> log = readLines(folder / "helper.log");
  EXPECT_NE(std::find(log.begin(), log.end(), "hello log"), log.end());
}

// A child that has ended before the spawn reads its identity is still ours: its exit code is
// there and it is reaped.
TEST(Process, AChildThatEndsAtOnceKeepsItsExitCode) {
  Syscalls slow = realSyscalls();
  slow.open = openAfterChildEnded;
  std::optional<ProcessRef> child;
  {
    ScopedSyscalls scoped(slow);
    child = kxtest::startChild("exit", {"7"});
  }
  ASSERT_TRUE(child.has_value());
  EXPECT_NE(child->startTime, 0u);
  EXPECT_EQ(WaitForProcess(*child, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(*child), 7u);
  siginfo_t info{};
  EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOHANG), -1)
      << "reaped: no such child any more";
}

TEST(Process, MissingProgramIsReported) {
  DWORD error = 0;
  EXPECT_FALSE(SpawnProcess({"KXNOPE999.EXE"}, SpawnOptions{}, &error).has_value());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SpawnProcess({}, SpawnOptions{}, &error).has_value());
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST(Process, PriorityClassesBecomeNiceValuesNeverRealTime) {
  kxtest::TempFolder folder;
  const PriorityClass classes[] = {PriorityClass::Idle, PriorityClass::BelowNormal,
                                   PriorityClass::Normal, PriorityClass::High,
                                   PriorityClass::RealTime};
  const int baseNice = GetProcessNiceValue(GetCurrentProcessId());
  for (PriorityClass priority : classes) {
    std::string ready = folder / ("ready" + std::to_string(static_cast<int>(priority)));
    SpawnOptions options = kxtest::attachedChild();
    options.priority = priority;
    auto child = kxtest::startChild("sleep", {ready}, options);
    ASSERT_TRUE(kxtest::waitForFile(ready));
    int nice = GetProcessNiceValue(child.pid);
    int wanted = NiceValueFor(priority);
    if (wanted >= baseNice) {
      EXPECT_EQ(nice, wanted);
    } else {
      // Raising priority needs a privilege the test may lack; then the child runs normally.
      EXPECT_TRUE(nice == wanted || nice == baseNice) << nice;
    }
    EXPECT_EQ(statField(child.pid, 41), "0");   // scheduling policy: SCHED_OTHER
    kxtest::killAndReap(child);
  }
}

TEST(Process, AffinityMaskIsGivenAtStartAndSetOnEveryThread) {
  uint32_t processMask = 0, systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcessId(), &processMask, &systemMask));
  ASSERT_NE(processMask, 0u);
  EXPECT_EQ(processMask & ~systemMask, 0u);
  kxtest::TempFolder folder;
  SpawnOptions options = kxtest::attachedChild();
  options.affinityMask = highestBit(processMask);
  auto child = kxtest::startChild("two-threads", {folder / "ready"}, options);
  ASSERT_TRUE(kxtest::waitForFile(folder / "ready"));
  uint32_t childMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(child.pid, &childMask, nullptr));
  EXPECT_EQ(childMask, highestBit(processMask));
  uint32_t ownAfter = 0;
  GetProcessAffinityMask(GetCurrentProcessId(), &ownAfter, nullptr);
  EXPECT_EQ(ownAfter, processMask);   // the spawning thread got its own mask back

  ASSERT_TRUE(SetProcessAffinityMask(child.pid, lowestBit(processMask)));
  std::vector<int32_t> tids = threadIds(child.pid);
  EXPECT_EQ(tids.size(), 2u);
  for (int32_t tid : tids) {
    uint32_t mask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(tid, &mask, nullptr));
    EXPECT_EQ(mask, lowestBit(processMask)) << "thread " << tid;
  }
  EXPECT_FALSE(SetProcessAffinityMask(child.pid, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  kxtest::killAndReap(child);
}

TEST(Process, DetachedChildLeadsItsOwnSession) {
  kxtest::TempFolder folder;
  SpawnOptions options;   // detached
  auto child = kxtest::startChild("sleep", {folder / "ready"}, options);
  ASSERT_TRUE(kxtest::waitForFile(folder / "ready"));
  EXPECT_EQ(statField(child.pid, 6), std::to_string(child.pid));   // session id
  kxtest::killAndReap(child);
}

TEST(Process, TerminateRefusesAProcessWhoseIdentityChanged) {
  kxtest::TempFolder folder;
  auto child = kxtest::startChild("sleep", {folder / "ready"});
  ASSERT_TRUE(kxtest::waitForFile(folder / "ready"));
  ASSERT_TRUE(IsProcessAlive(child));
  EXPECT_EQ(ProcessRefFromPid(child.pid), child);
  EXPECT_EQ(GetExitCodeProcess(child), STILL_ACTIVE);

  ProcessRef impostor{child.pid, child.startTime + 1};   // the id reused by another process
  EXPECT_FALSE(IsProcessAlive(impostor));
  EXPECT_FALSE(TerminateProcessChecked(impostor));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForProcess(child, 100), WAIT_TIMEOUT);
  EXPECT_TRUE(IsProcessAlive(child));

  EXPECT_TRUE(TerminateProcessChecked(child));
  EXPECT_EQ(WaitForProcess(child, 60000), WAIT_OBJECT_0);
  EXPECT_FALSE(IsProcessAlive(child));   // a zombie counts as ended
  EXPECT_EQ(GetExitCodeProcess(child), 128u + 9u);
  EXPECT_FALSE(TerminateProcessChecked(child));
  EXPECT_FALSE(ProcessRefFromPid(child.pid).has_value());
}

TEST(Process, AnEndDescriptorTurnsReadyWhenItsProcessEnds) {
  kxtest::TempFolder folder;
  auto child = kxtest::startChild("sleep", {folder / "ready"});
  ASSERT_TRUE(kxtest::waitForFile(folder / "ready"));
  EXPECT_EQ(OpenProcessEndDescriptor(ProcessRef{child.pid, child.startTime + 1}), -1)
      << "the id reused by another process";
  const int end = OpenProcessEndDescriptor(child);
  ASSERT_GE(end, 0);
  EXPECT_FALSE(ProcessEndedOn(end));
  EXPECT_FALSE(ProcessEndedOn(end)) << "asking again changes nothing";
  EXPECT_TRUE(TerminateProcessChecked(child));
  EXPECT_EQ(WaitForProcess(child, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(ProcessEndedOn(end)) << "a zombie counts as ended";
  EXPECT_EQ(GetExitCodeProcess(child), 128u + 9u);
  EXPECT_TRUE(ProcessEndedOn(end)) << "and so does a reaped process";
  CloseProcessEndDescriptor(end);
  EXPECT_EQ(OpenProcessEndDescriptor(child), -1) << "an ended process has none";
}

// Opens of /proc/<pid>/stat of the processes in gCounted, through the system call table.
std::vector<int32_t> gCounted;
std::atomic<int> gStatOpens{0};
int countingOpen(const char* path, int flags, unsigned mode) {
  int pid = 0;
  char rest[8] = {};
  if (std::sscanf(path, "/proc/%d/%7s", &pid, rest) == 2 && std::string(rest) == "stat" &&
      std::find(gCounted.begin(), gCounted.end(), pid) != gCounted.end()) {
    ++gStatOpens;
  }
  return realSyscalls().open(path, flags, mode);
}
int noPidfds(int, unsigned) {
  errno = ENOSYS;
  return -1;
}

// A watcher asks about the same processes at every turn: the process table is read once for
// each of them (while at most eight are asked about in turn), and the answers stay right where
// the system has no process descriptors. More processes than that are asked about here, a
// process asked about under another identity is not the one running, and each is seen to end
// (killed and not yet reaped, and reaped).
TEST(Process, AskingWhetherAProcessRunsReadsTheProcessTableOncePerProcess) {
  struct Case {
    const char* name;
    bool pidfds;
  };
  for (const Case& c : {Case{"with process descriptors", true}, Case{"without them", false}}) {
    SCOPED_TRACE(c.name);
    kxtest::TempFolder folder;
    std::vector<ProcessRef> children;
    for (int i = 0; i < 10; ++i) {
      const std::string ready = folder / ("ready" + std::to_string(i));
      children.push_back(kxtest::startChild("sleep", {ready}));
      ASSERT_TRUE(kxtest::waitForFile(ready));
    }
    gCounted.clear();
    for (const ProcessRef& child : children) gCounted.push_back(child.pid);
    Syscalls table = realSyscalls();
    table.open = countingOpen;
    if (!c.pidfds) table.pidfdOpen = noPidfds;
    const auto asking = [&](const std::function<void()>& questions) {
      ScopedSyscalls hooked(table);
      questions();
    };
    constexpr int kAsks = 4;
    gStatOpens = 0;
    asking([&] {
      for (const ProcessRef& child : children) {
        for (int ask = 0; ask < kAsks; ++ask) EXPECT_TRUE(IsProcessAlive(child)) << child.pid;
      }
    });
    EXPECT_EQ(gStatOpens.load(), c.pidfds ? 10 : 10 * kAsks);
    asking([&] {
      for (const ProcessRef& child : children) {
        EXPECT_FALSE(IsProcessAlive(ProcessRef{child.pid, child.startTime + 1})) << "another process";
        EXPECT_TRUE(IsProcessAlive(child));
      }
    });

    for (const ProcessRef& child : children) {
      ASSERT_TRUE(TerminateProcessChecked(child));
      ASSERT_EQ(WaitForProcess(child, 60000), WAIT_OBJECT_0);
    }
    asking([&] {
      for (const ProcessRef& child : children) EXPECT_FALSE(IsProcessAlive(child)) << "a zombie: " << child.pid;
    });
    for (const ProcessRef& child : children) EXPECT_EQ(GetExitCodeProcess(child), 128u + 9u);
    asking([&] {
      for (const ProcessRef& child : children) EXPECT_FALSE(IsProcessAlive(child)) << "reaped: " << child.pid;
    });
  }
}

TEST(Process, CurrentProcessIdentity) {
  ProcessRef self = CurrentProcess();
  EXPECT_EQ(self.pid, GetCurrentProcessId());
  EXPECT_NE(self.startTime, 0u);
  EXPECT_TRUE(IsProcessAlive(self));
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

// A program a test starts tied to itself ends when the test process ends, however it ends: the
// test's child is killed and the program it started goes with it.
TEST(TiedChild, EndsWithTheProcessThatStartedIt) {
  kxtest::TempFolder folder;
  const std::string ready = folder / "sleeper";
  const ProcessRef starter = kxtest::startChild("tied-sleeper", {ready});
  ASSERT_TRUE(kxtest::waitForFile(ready));
  const auto lines = readLines(ready);
  ASSERT_EQ(lines.size(), 1u);
  const std::optional<ProcessRef> sleeper = ProcessRefFromPid(std::stoi(lines[0]));
  ASSERT_TRUE(sleeper);
  const auto program = [&] {
    std::ifstream cmdline("/proc/" + lines[0] + "/cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    return first;
  };
  std::uint64_t end = GetTickCount64() + 30000;
  while (program() != "/bin/sleep" && GetTickCount64() < end) Sleep(10);
  EXPECT_EQ(program(), "/bin/sleep") << "the child became the program";
  EXPECT_EQ(ProcessRefFromPid(sleeper->pid), sleeper) << "the same process";
  kxtest::killAndReap(starter);
  end = GetTickCount64() + 30000;
  while (IsProcessAlive(*sleeper) && GetTickCount64() < end) Sleep(10);
  EXPECT_FALSE(IsProcessAlive(*sleeper)) << "the program ended with its starter";
}
