// Test support: child roles of the test binary, file waits and unique names.
#include "platform/tests/support/child_process.h"

#include <gtest/gtest.h>
#include <linux/futex.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/syscalls.h"

namespace kxtest {

namespace {

// The kernel ends each argument with a NUL, so an empty argument keeps its place. Reading /proc
// lets static initialisers see the arguments before main has them.
std::vector<std::string> commandLineOfSelf() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(file, arg, '\0')) args.push_back(arg);
  return args;
}

// Follows the link to the running binary, so a child can be started whatever argv[0] or the
// working folder is.
std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

constexpr const char* kRoleFlag = "--kx-child-role";
constexpr const char* kTiedFlag = "--kx-tied-exec";

// This binary started by spawnTiedToTest: "<self> --kx-tied-exec <parent pid> <program> <args>".
// It asks for SIGKILL at its parent's end, makes sure the parent has not ended already, and
// becomes the program, before anything of the test binary runs.
bool ExecTiedIfRequested() {
  std::vector<std::string> args = commandLineOfSelf();
  if (args.size() < 4 || args[1] != kTiedFlag) return false;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that ends after the prctl call. One that ended earlier
  // shows here as a changed parent pid, so the check has to come second.
  if (::getppid() != std::stoi(args[2])) ::_exit(127);
  std::vector<char*> argv;
  // Skips self, flag and pid: "self --kx-tied-exec 812 /bin/cat x" runs {"/bin/cat", "x"}. The
  // pointers lead into args, which must stay unchanged until execv.
  for (std::size_t i = 3; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}
[[maybe_unused]] const bool kTiedExec = ExecTiedIfRequested();

}  // namespace

namespace {

// Runs the role once every static object of the program exists: as the test environment is
// set up, before any test.
class ChildRoleEnvironment : public ::testing::Environment {
 public:
  ChildRoleEnvironment(ChildRole role, std::vector<std::string> args)
      : role_(std::move(role)), args_(std::move(args)) {}
  // Never returns to the test framework, so a child runs its role and no tests. _exit skips the
  // usual flushing of stdio, hence the fflush before it.
  void SetUp() override {
    int code = role_(args_);
    std::fflush(nullptr);
    ::_exit(code);
  }

 private:
  ChildRole role_;
  std::vector<std::string> args_;
};

}  // namespace

// Only registers the role; it runs later, when the framework sets up its environments. Call it
// before then, as a static initialiser does. The framework takes ownership of the environment
// object.
bool runChildRoleIfRequested(const std::map<std::string, ChildRole>& roles) {
  std::vector<std::string> args = commandLineOfSelf();
  if (args.size() < 3 || args[1] != kRoleFlag) return false;
  auto role = roles.find(args[2]);
  if (role == roles.end()) return false;   // another file's role
  // Drops self, flag and role name, so the role's args[0] is the first argument given to
  // startChild.
  std::vector<std::string> rest(args.begin() + 3, args.end());
  ::testing::AddGlobalTestEnvironment(new ChildRoleEnvironment(role->second, rest));
  return true;
}

plat::SpawnOptions attachedChild() {
  plat::SpawnOptions options;
  options.detached = false;
  return options;
}

// The pid passed along must be that of the new process's direct parent, since ExecTiedIfRequested
// compares it with getppid and exits with 127 on a difference.
std::optional<plat::ProcessRef> spawnTiedToTest(const std::vector<std::string>& argv,
                                                const plat::SpawnOptions& options) {
  std::vector<std::string> tied{selfPath(), kTiedFlag, std::to_string(::getpid())};
  tied.insert(tied.end(), argv.begin(), argv.end());
  return plat::SpawnProcess(tied, options);
}

// The role must be registered in this same binary, or the child would go on to run the tests. A
// failed spawn is recorded as a test failure and yields an empty ProcessRef.
plat::ProcessRef startChild(const std::string& role, const std::vector<std::string>& args,
                            const plat::SpawnOptions& options) {
  std::vector<std::string> argv{selfPath(), kRoleFlag, role};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::DWORD error = 0;
  auto child = plat::SpawnProcess(argv, options, &error);
  EXPECT_TRUE(child.has_value()) << "spawn failed, error " << error;
  return child.value_or(plat::ProcessRef{});
}

// Looks before it checks the time, so a file already there is found even with a timeout of 0.
bool waitForFile(const std::string& path, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The stream is a temporary, closed at the end of its statement, so the text is written out before
// the rename. A process waiting for the path therefore never finds it half written.
void writeFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".part";
  std::ofstream(temporary) << text;
  std::filesystem::rename(temporary, path);
}

// Element 0 is the call number, read as decimal, and elements 1 to 6 are its arguments, read as
// hex. The stack and program counters that follow are left out. The result is empty for a running
// thread, one blocked outside a call, or an unreadable file.
std::vector<uint64_t> sleepingCall(int pid, int tid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
  std::string number;
  if (!(file >> number) || number == "running" || number.empty() || number[0] == '-') return {};
  std::vector<uint64_t> call{std::stoull(number)};
  std::string argument;
  for (int k = 0; k < 6 && file >> argument; ++k) call.push_back(std::stoull(argument, nullptr, 16));
  return call;
}

bool waitUntilSleepingIn(int pid, int tid, const std::function<bool(const std::vector<uint64_t>&)>& matches,
                         int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const std::vector<uint64_t> call = sleepingCall(pid, tid);
    if (!call.empty() && matches(call)) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Element 2 is the futex operation. The mask removes the private and clock flags: 0x189 becomes 9,
// which is FUTEX_WAIT_BITSET.
bool isSemaphoreWait(const std::vector<uint64_t>& call) {
  return call.size() > 2 && call[0] == SYS_futex && (call[2] & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET;
}

bool isPollWait(const std::vector<uint64_t>& call) {
  return !call.empty() && (call[0] == SYS_poll || call[0] == SYS_ppoll);
}

// The kernel's thread id, the number that names the thread's folder under /proc and that
// sleepingCall expects as tid.
int currentThreadId() { return static_cast<int>(::gettid()); }

// A write starting at the limit raises SIGXFSZ, which by default ends the process. The limit holds
// for every file the process writes, so this belongs in a child.
void killOnWritePast(std::uint64_t bytes) {
  const rlimit limit{bytes, bytes};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

namespace {

std::string gHeldMarker, gReleaseMarker;

// True when a descriptor of this process has `path` open for writing.
bool openForWriting(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    // Compares the link's text, so path must be spelled as the kernel reports it, absolute and
    // with symlinks resolved. A link that can't be read gives an empty path and is skipped.
    if (fs::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string key; info >> key;) {
      if (key != "flags:") continue;
      std::string octal;
      info >> octal;
      // The flags are printed in octal: 0100001 has access mode 1, write only, and counts; 0100000
      // has mode 0, read only, and the search moves to the next descriptor.
      if ((std::stoi(octal, nullptr, 8) & O_ACCMODE) != O_RDONLY) return true;
      break;
    }
  }
  return false;
}

// A read-only open of a staged copy that this process no longer writes is the look of the
// rename that puts it in place: it waits there, before the rename takes any lock.
int openHeld(const char* path, int flags, unsigned mode) {
  const std::string name = path;
  if ((flags & O_ACCMODE) == O_RDONLY && name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0 &&
      !openForWriting(name)) {
    // The marker comes before the wait, so whoever sees it knows the save is held. The wait has no
    // time limit: it ends with the release file or the process's death.
    writeFile(gHeldMarker);
    while (!std::filesystem::exists(gReleaseMarker)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Goes to the real table, as the installed one leads back to this function.
  return plat::realSyscalls().open(path, flags, mode);
}

}  // namespace

// The markers are set before the hook that reads them is installed. Table and guard are static, so
// the hook outlives this call and stays for the rest of the process.
void holdStagedRenames(const std::string& heldMarker, const std::string& releaseMarker) {
  gHeldMarker = heldMarker;
  gReleaseMarker = releaseMarker;
  static plat::Syscalls calls = plat::realSyscalls();
  calls.open = openHeld;
  static plat::ScopedSyscalls held(calls);
}

// Indexed by the enumerator's value, so the names must stay in the order of SaveStop.
const char* saveStopName(SaveStop stop) {
  static const char* const names[] = {"KilledWhileWriting", "KilledBeforeRename", "HeldBeforeRename"};
  return names[static_cast<int>(stop)];
}

void stopSaveAt(SaveStop stop, std::uint64_t bytes, const std::string& markerFolder) {
  if (stop == SaveStop::killedWhileWriting) {
    // Half the size makes the kill fall inside the contents: for 1048576 bytes the limit is
    // 524288.
    killOnWritePast(bytes / 2);
  } else {
    holdStagedRenames(markerFolder + "held", markerFolder + "release");
  }
}

// The test's side of stopSaveAt, with the same stop and folder. The folder name must end in a
// slash, as the marker names are simply appended. Its ASSERTs only leave this function, so callers
// check for fatal failures themselves.
void awaitSaveStop(const plat::ProcessRef& saver, SaveStop stop, const std::string& markerFolder) {
  if (stop == SaveStop::killedWhileWriting) {
    ASSERT_EQ(plat::WaitForProcess(saver, 30000), plat::WAIT_OBJECT_0);
    EXPECT_NE(plat::GetExitCodeProcess(saver), 0u) << "the save was to be stopped part-way";
    return;
  }
  ASSERT_TRUE(waitForFile(markerFolder + "held")) << "the save never reached its rename";
  // A save that is only held keeps running here, until releaseHeldSave lets it go on.
  if (stop == SaveStop::killedBeforeRename) killAndReap(saver);
}

uint32_t releaseHeldSave(const plat::ProcessRef& saver, const std::string& markerFolder) {
  writeFile(markerFolder + "release");
  EXPECT_EQ(plat::WaitForProcess(saver, 30000), plat::WAIT_OBJECT_0);
  return plat::GetExitCodeProcess(saver);
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void killAndReap(const plat::ProcessRef& child) {
  plat::TerminateProcessChecked(child);
  EXPECT_EQ(plat::WaitForProcess(child, 30000), plat::WAIT_OBJECT_0);
  plat::GetExitCodeProcess(child);   // reaps it
}

std::string uniqueName(const std::string& stem) {
  static std::atomic<int> counter{0};
  // The test's name goes in as a short hash: names end up in socket paths, which are short.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "";
  std::ostringstream name;
  // The pid separates processes and the counter separates calls within one. The hash is cut to 32
  // bits, at most 8 hex digits.
  name << stem << "-" << ::getpid() << "-" << std::hex << (std::hash<std::string>{}(test) & 0xFFFFFFFFu)
       << std::dec << "-" << counter++;
  return name.str();
}

EnvironmentGuard::EnvironmentGuard(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // Keeps an unset variable apart from one set to empty, so the destructor knows whether to
    // unset or restore it. The value is copied because later changes to the environment may
    // invalidate the pointer.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
}

EnvironmentGuard::~EnvironmentGuard() {
  for (const auto& [name, value] : saved_) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}

TempFolder::TempFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kx-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
  const char* made = ::mkdtemp(buffer.data());
  path_ = std::string(made != nullptr ? made : "/tmp") + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kxtest
