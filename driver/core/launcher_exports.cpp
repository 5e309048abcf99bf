// Launchers of the disk writer and the compressor (both builds): create the hand-shake objects
// under the caller's names, start the helper on the instance's processor, record it.
#include "driver/core/driver_exports.h"
#include "driver/core/helper_launch.h"
#include "platform/last_error.h"
#include "platform/sync_objects.h"

namespace kx::drv {
namespace {

plat::DWORD ExecKvrDsk32(const char* argument, const char* semaphoreName, const char* mutexName) {
  auto& block = Block();
  if (auto error = CreateLauncherSemaphore(semaphoreName, &block.kivrelSemHandle)) return error;
  HANDLE32 mutex = plat::CreateMutex(mutexName, true);
  if (mutex == kNoHandle) {
    plat::DWORD error = plat::GetLastError();
    return error ? error : plat::ERROR_INVALID_HANDLE;
  }
  Process().launcherObjects.push_back(mutex);
  block.kivrelMutexHandle = mutex;
  block.diskWriterThreadId = plat::GetCurrentThreadId();
  return StartHelper({kDiskWriterTemplate, plat::PriorityClass::High, kSlotDiskWriter, true},
                     argument, nullptr);
}

plat::DWORD ExecKXCmpr32(const char* argument, const char* sem1Name, const char* sem2Name) {
  auto& block = Block();
  if (auto error = CreateLauncherSemaphore(sem1Name, &block.cmprSem1Handle)) return error;
  if (auto error = CreateLauncherSemaphore(sem2Name, &block.cmprSem2Handle)) return error;
  return StartHelper({kCompressorTemplate, plat::PriorityClass::High, kSlotCompressor, true},
                     argument, nullptr);
}

KX_DRIVER_EXPORT_LINK(ExecKvrDsk32, 12)
KX_DRIVER_EXPORT(ExecKXCmpr32, 12)

}  // namespace
}  // namespace kx::drv
