// Test support: the test binary started again in a child role, and small waits on files.
//
// A test file lists its roles and asks once, at static-initialisation time, whether this
// process was started as one of them:
//   static const bool kRoles = kxtest::runChildRoleIfRequested({{"hold-mutex", holdMutex}});
// A child started with startChild("hold-mutex", {...}) runs that function with its arguments
// and exits with its result before any test runs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace kxtest {

using ChildRole = std::function<int(const std::vector<std::string>& args)>;

bool runChildRoleIfRequested(const std::map<std::string, ChildRole>& roles);

// Options for a child that stays in the test's session and writes to the test's output.
plat::SpawnOptions attachedChild();

// Starts this test binary in the given role (not detached, output to the test's output).
plat::ProcessRef startChild(const std::string& role, const std::vector<std::string>& args,
                            const plat::SpawnOptions& options = attachedChild());

// Starts the program argv[0] (a path) with its arguments as SpawnProcess does, tied to this test
// process: it is killed when the test process ends, however that happens (a test that timed out
// and was killed by CTest leaves no program behind). The child is this binary at first; it asks
// for the parent-death signal and then becomes the program (same process id).
std::optional<plat::ProcessRef> spawnTiedToTest(const std::vector<std::string>& argv,
                                                const plat::SpawnOptions& options = attachedChild());

// Waits (polling) until the file exists; false after timeoutMs.
bool waitForFile(const std::string& path, int timeoutMs = 30000);
void writeFile(const std::string& path, const std::string& text = "");

// The system call that thread tid of process pid sleeps in: its number and six arguments, read
// from /proc (the process must be this one or a child); empty while the thread runs.
std::vector<uint64_t> sleepingCall(int pid, int tid);
// Waits (polling) until the thread sleeps in a call that `matches`; false after timeoutMs. Tests
// wait on this, never on a sleep that lets the other side "reach its wait".
bool waitUntilSleepingIn(int pid, int tid, const std::function<bool(const std::vector<uint64_t>&)>& matches,
                         int timeoutMs = 30000);
// The wait of a platform semaphore: a futex wait on its shared count.
bool isSemaphoreWait(const std::vector<uint64_t>& call);
// A wait for a descriptor to become ready (poll).
bool isPollWait(const std::vector<uint64_t>& call);
// This thread's id, for sleepingCall from another thread.
int currentThreadId();

// Ways a child stops in the middle of a save, for tests of what the next start finds. A child
// calls one of them before it saves; a stop lasts for the rest of the process.
// - killOnWritePast: a write that would take any file this process writes past `bytes` kills the
//   process (SIGXFSZ), as a kill in the middle of the write would, whatever the writer.
// - holdStagedRenames: a staged copy ("<name>.new") written whole and closed waits on its way
//   to the rename that puts it in place: the process creates the file `heldMarker` and waits
//   until the file `releaseMarker` exists before the rename looks at the copy.
void killOnWritePast(std::uint64_t bytes);
void holdStagedRenames(const std::string& heldMarker, const std::string& releaseMarker);

// A child's save stopped by one of the above: killed in the middle of writing a file of
// `bytes`, killed with its staged copy written and not yet in place, or held there alive.
enum class SaveStop { killedWhileWriting, killedBeforeRename, heldBeforeRename };
const char* saveStopName(SaveStop stop);
// In the child, before its save: arranges the stop, with its markers in `markerFolder`.
void stopSaveAt(SaveStop stop, std::uint64_t bytes, const std::string& markerFolder);
// In the test, for the child started to save: waits until the stop is reached (the child
// killed and reaped, or held).
void awaitSaveStop(const plat::ProcessRef& saver, SaveStop stop, const std::string& markerFolder);
// Lets a held save go on and waits for the child's end: its exit code.
uint32_t releaseHeldSave(const plat::ProcessRef& saver, const std::string& markerFolder);

// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& folder);

// Kills the child (identity checked) and waits until it ended.
void killAndReap(const plat::ProcessRef& child);

// A name unique to this process and test, for kernel objects, files and endpoints (short: it
// may end up in a socket path).
std::string uniqueName(const std::string& stem);

// Keeps the values the named environment variables have at construction and puts them back
// (or removes a variable that had none) at destruction: a fixture that points the folders of
// the process elsewhere leaves the next test the folders of the test process, which the
// processes it starts share.
class EnvironmentGuard {
 public:
  EnvironmentGuard(std::initializer_list<const char*> names);
  ~EnvironmentGuard();
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh private folder under the temporary folder, removed by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }   // ends in "/"
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace kxtest
