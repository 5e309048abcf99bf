// Helper program start and the named objects of the launchers.
#include "driver/core/helper_launch.h"

#include "driver/core/attach_bookkeeping.h"
#include "driver/core/text_fields.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/sync_objects.h"

namespace kx::drv {

// Starts the helper programs of an instance and creates the semaphores and the ring mutex they
// share with it. StartHelper gets the program from PrepareHelperProgram, spawns it and records it
// in the process table. The create functions return 0 or a system error code, and write the slot
// or block only on success. Handles listed in launcherObjects are closed by DetachProcess, while
// CloseScanHelperObjects closes those of the scan helper.
std::string PatchedHelperName(const char* nameTemplate, const char instanceCode[4]) {
  std::string name(nameTemplate);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() >= 8) name.replace(5, 3, instanceCode, 3);
  return name;
}

std::string PrepareHelperProgram(const InstancePaths& paths, const char* nameTemplate) {
  std::string name = PatchedHelperName(nameTemplate, paths.instanceCode);
  if (!paths.loadedFromTemp) return name;
  std::string target = plat::JoinPath(paths.tempFolder, plat::DiskNameFor(name));
  // The source keeps the template's digits while the target carries the instance code: with code
  // 107, KXCMP100.EXE is the source for KXCMP107.EXE.
  std::string source(nameTemplate);   // the unpatched program, without the trailing blank
  while (!source.empty() && source.back() == ' ') source.pop_back();
  std::string sourcePath = plat::FindFileNoCase(plat::SystemFolder(), plat::DiskNameFor(source));
  if (!sourcePath.empty()) plat::CopyFile(sourcePath, target, false);
  return target;
}

plat::DWORD StartHelper(const HelperStart& helper, const char* argument, plat::ProcessRef* started) {
  auto& process = Process();
  auto& block = Block();
  std::vector<std::string> argv{PrepareHelperProgram(process.paths, helper.nameTemplate)};
  if (argument && *argument) argv.emplace_back(argument);
  plat::SpawnOptions options;
  options.priority = helper.priority;
  options.affinityMask = helper.pinToInstance ? block.helperAffinityMask : 0;
  options.detached = true;
  plat::DWORD error = plat::ERROR_SUCCESS;
  auto child = plat::SpawnProcess(argv, options, &error);
  if (!child) return error ? error : plat::ERROR_FILE_NOT_FOUND;
  // Passes the whole process reference, so the slot gets the start time from the spawn itself and
  // no second lookup by pid is needed.
  RecordProcess(block, static_cast<uint32_t>(helper.slot), *child);
  if (started) *started = *child;
  return plat::ERROR_SUCCESS;
}

plat::DWORD CreateHandshakeSemaphore(const char* name, HANDLE32* slot) {
  HANDLE32 handle = plat::CreateSemaphore(name, 0, 1);
  if (handle == kNoHandle) {
    plat::DWORD error = plat::GetLastError();
    return error ? error : plat::ERROR_INVALID_HANDLE;
  }
  *slot = handle;
  return plat::ERROR_SUCCESS;
}

plat::DWORD CreateLauncherSemaphore(const char* name, HANDLE32* slot) {
  const plat::DWORD error = CreateHandshakeSemaphore(name, slot);
  if (error == plat::ERROR_SUCCESS) Process().launcherObjects.push_back(*slot);
  return error;
}

plat::DWORD CreateRingMutex(const char* name) {
  auto& process = Process();
  HANDLE32 handle = plat::CreateMutex(name, false);
  if (handle == kNoHandle) {
    plat::DWORD error = plat::GetLastError();
    return error ? error : plat::ERROR_INVALID_HANDLE;
  }
  // The comparison guards against closing the handle just obtained, should the create call return
  // the one already held.
  if (process.circularMutex != kNoHandle && process.circularMutex != handle) {
    plat::CloseHandle(process.circularMutex);
  }
  process.circularMutex = handle;
  CopyTextField(Block().circularMutexName, name ? name : "");
  return plat::ERROR_SUCCESS;
}

void CloseScanHelperObjects() {
  auto& process = Process();
  auto& block = Block();
  for (HANDLE32 handle : {block.devSem1Handle, block.devSem2Handle, process.circularMutex}) {
    if (handle != kNoHandle) plat::CloseHandle(handle);
  }
  // Without this reset, RingMutex() would go on returning the closed handle and DetachProcess
  // would close it a second time. With it, the next RingMutex() call opens the mutex by name
  // again.
  process.circularMutex = kNoHandle;
}

}  // namespace kx::drv
