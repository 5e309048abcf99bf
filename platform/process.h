// Processes: start from an argument vector (never through a shell), detached in their own
// session with output to a log file; priority classes as nice values (never a real-time
// scheduling class); 32-bit affinity masks applied to every thread; identity-checked
// termination (a process id is only acted on while it still names the process recorded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace plat {

// A process as recorded: its id plus its start time (clock ticks since boot, /proc/<pid>/stat
// field 22), which together name one process even after the id is reused.
struct ProcessRef {
  int32_t pid = 0;
  uint64_t startTime = 0;
  bool operator==(const ProcessRef&) const = default;
};

// Windows priority classes; mapped to nice values 19, 10, 0, -5, -10, -15. Raising priority
// above normal needs the right to lower nice values: without it the process runs at normal
// priority (the start does not fail).
enum class PriorityClass { Idle, BelowNormal, Normal, AboveNormal, High, RealTime };
int NiceValueFor(PriorityClass priority);

// Runs the calling thread alone at the nice value of a priority class. false when the system
// refuses (the right to raise a priority is missing): the thread then runs as it did.
bool SetCurrentThreadPriority(PriorityClass priority);

struct SpawnOptions {
  PriorityClass priority = PriorityClass::Normal;
  uint32_t affinityMask = 0;   // 0 = inherit
  bool detached = true;        // own session, stdin from /dev/null
  std::string logFile;         // stdout and stderr appended here; empty = inherit (or /dev/null when detached)
  std::string workingDir;      // empty = inherit
};

// Starts argv[0] with the arguments argv[1..]. argv[0] without a "/" is a system name
// ("KXCOM105.EXE") resolved through ResolveProgram. On failure returns nullopt and, when error
// is given, the Windows error code (ERROR_FILE_NOT_FOUND for a missing program).
std::optional<ProcessRef> SpawnProcess(const std::vector<std::string>& argv,
                                       const SpawnOptions& options, DWORD* error = nullptr);

// Splits a command line by the Windows rules (blanks separate, double quotes group, backslashes
// escape quotes only when they precede one).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The identity of a running process, nullopt when no such process runs.
std::optional<ProcessRef> ProcessRefFromPid(int32_t pid);

// True while the recorded process still runs (a zombie counts as ended).
bool IsProcessAlive(const ProcessRef& process);

// A descriptor that becomes ready when the recorded process ends, for asking often at the cost
// of one poll (the process table is read once, here); -1 when it has ended, the id names
// another process or the system has no such descriptors. Closed with CloseProcessEndDescriptor.
int OpenProcessEndDescriptor(const ProcessRef& process);
// True once the process of the descriptor has ended (a zombie counts as ended).
bool ProcessEndedOn(int descriptor);
void CloseProcessEndDescriptor(int descriptor);

// Kills the recorded process, only after checking through a pidfd that the id still names it.
// FALSE (ERROR_INVALID_HANDLE) when it ended or the id now names another process.
bool TerminateProcessChecked(const ProcessRef& process);

// Exit code of a child started by SpawnProcess: STILL_ACTIVE while it runs, its exit status, or
// 128 + signal number when a signal ended it. For a process that is not our child: STILL_ACTIVE
// while it runs, else WAIT_FAILED with ERROR_INVALID_HANDLE.
DWORD GetExitCodeProcess(const ProcessRef& process);

// Waits until the recorded process ends: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForProcess(const ProcessRef& process, DWORD timeoutMs);

int32_t GetCurrentProcessId();
uint32_t GetCurrentThreadId();
ProcessRef CurrentProcess();
// The process that started this one (a helper's owner), while it runs; once it has ended the
// process is adopted and this names the adopting process.
std::optional<ProcessRef> ParentProcess();

// Affinity as 32-bit masks (processors 0-31). The system mask holds the processors this system
// lets the process use. Setting applies to every thread of the process.
bool GetProcessAffinityMask(int32_t pid, uint32_t* processMask, uint32_t* systemMask);
bool SetProcessAffinityMask(int32_t pid, uint32_t mask);

// Nice value of a process's main thread (for checks); INT32_MIN when it cannot be read.
int32_t GetProcessNiceValue(int32_t pid);

}  // namespace plat
