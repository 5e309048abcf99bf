// Processes (being implemented; declarations land first).
#include "platform/last_error.h"
#include "platform/process.h"

namespace plat {

int NiceValueFor(PriorityClass) { return 0; }
std::optional<ProcessRef> SpawnProcess(const std::vector<std::string>&, const SpawnOptions&, DWORD* error) {
  if (error) *error = ERROR_NOT_SUPPORTED;
  return std::nullopt;
}
std::optional<ProcessRef> ProcessRefFromPid(int32_t) { return std::nullopt; }
bool IsProcessAlive(const ProcessRef&) { return false; }
bool TerminateProcessChecked(const ProcessRef&) { return false; }
DWORD GetExitCodeProcess(const ProcessRef&) { return WAIT_FAILED; }
DWORD WaitForProcess(const ProcessRef&, DWORD) { return WAIT_FAILED; }
int32_t GetCurrentProcessId() { return 0; }
uint32_t GetCurrentThreadId() { return 0; }
ProcessRef CurrentProcess() { return {}; }
bool GetProcessAffinityMask(int32_t, uint32_t*, uint32_t*) { return false; }
bool SetProcessAffinityMask(int32_t, uint32_t) { return false; }
int32_t GetProcessNiceValue(int32_t) { return 0; }

}  // namespace plat
